#!/usr/bin/python3
"""The sample demo's pictures, drawn by this script (PIL) at build time:

  title.png   512x128  the title in our own stroke letters, white on clear
  splash.tga  360x120  the launch window's picture: dusk sky and the title
  tile.png    128x128  a grey ring-and-diamond pattern that effects tint
  glow.png     64x64   a soft round sprite (white, alpha falling off)

Deterministic: the same files every run.

usage: make_images.py OUT_DIR
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

# Our stroke letters: polylines on a 4 x 6 grid, y down.
GLYPHS = {
    "A": [[(0, 6), (0, 2), (2, 0), (4, 2), (4, 6)], [(0, 4), (4, 4)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "M": [[(0, 6), (0, 0), (2, 3), (4, 0), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "O": [[(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]],
    "P": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "S": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "U": [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]],
    "W": [[(0, 0), (1, 6), (2, 3), (3, 6), (4, 0)]],
    " ": [],
}


def draw_text(draw, text, left, top, cell, width, fill):
    """Draws text in stroke letters; a letter is 4 x 6 cells, 2 cells apart."""
    x = left
    for ch in text:
        for line in GLYPHS[ch]:
            points = [(x + px * cell, top + py * cell) for px, py in line]
            draw.line(points, fill=fill, width=width, joint="curve")
            for p in (points[0], points[-1]):
                r = width / 2
                draw.ellipse((p[0] - r, p[1] - r, p[0] + r, p[1] + r), fill=fill)
        x += 6 * cell


def text_width(text, cell):
    return (6 * len(text) - 2) * cell


def title(path):
    size = (512, 128)
    cell = 7
    word = "SHOWRUNNER"
    left = (size[0] - text_width(word, cell)) // 2
    top = (size[1] - 6 * cell) // 2
    # A soft halo under sharp strokes, both in the alpha channel.
    halo = Image.new("L", size, 0)
    draw_text(ImageDraw.Draw(halo), word, left, top, cell, 12, 150)
    halo = halo.filter(ImageFilter.GaussianBlur(6))
    strokes = Image.new("L", size, 0)
    draw_text(ImageDraw.Draw(strokes), word, left, top, cell, 6, 255)
    alpha = halo.copy()
    alpha.paste(strokes, (0, 0), strokes)
    image = Image.new("RGBA", size, (255, 255, 255, 0))
    image.putalpha(alpha)
    image.save(path)


def splash(path):
    w, h = 360, 120
    image = Image.new("RGB", (w, h))
    pixels = image.load()
    for y in range(h):
        t = y / (h - 1)
        for x in range(w):
            # Night blue at the top into an orange horizon, with faint scan lines.
            r = int(20 + 200 * t * t)
            g = int(24 + 90 * t * t)
            b = int(70 + 40 * (1 - t))
            if y % 4 == 0:
                r, g, b = r * 7 // 8, g * 7 // 8, b * 7 // 8
            pixels[x, y] = (r, g, b)
    draw = ImageDraw.Draw(image)
    # A setting sun behind the title.
    draw.ellipse((w // 2 - 46, h - 52, w // 2 + 46, h + 40), fill=(255, 170, 60))
    draw_text(draw, "SHOWRUNNER", (w - text_width("SHOWRUNNER", 5)) // 2, 18, 5, 4, (255, 255, 255))
    draw_text(draw, "SAMPLE", (w - text_width("SAMPLE", 3)) // 2, 64, 3, 2, (255, 230, 200))
    image.save(path, compression=None)


def tile(path):
    n = 128
    image = Image.new("RGB", (n, n))
    pixels = image.load()
    for y in range(n):
        for x in range(n):
            u, v = (x + 0.5) / n * 2 - 1, (y + 0.5) / n * 2 - 1
            ring = 0.5 + 0.5 * math.cos(math.hypot(u, v) * 14.0)
            diamond = 1.0 if abs(u) + abs(v) < 0.55 else 0.0
            edge = 0.55 if max(abs(u), abs(v)) > 0.9 else 1.0
            level = edge * (0.35 + 0.45 * ring + 0.2 * diamond)
            g = int(255 * min(level, 1.0))
            pixels[x, y] = (g, g, g)
    image.save(path)


def glow(path):
    n = 64
    image = Image.new("RGBA", (n, n))
    pixels = image.load()
    for y in range(n):
        for x in range(n):
            d = math.hypot((x + 0.5) / n * 2 - 1, (y + 0.5) / n * 2 - 1)
            a = max(0.0, 1.0 - d) ** 2
            pixels[x, y] = (255, 255, 255, int(255 * a))
    image.save(path)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    title(os.path.join(out, "title.png"))
    splash(os.path.join(out, "splash.tga"))
    tile(os.path.join(out, "tile.png"))
    glow(os.path.join(out, "glow.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
