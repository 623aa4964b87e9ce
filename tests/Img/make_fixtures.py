"""Writes the image fixtures of the image library's tests into a folder.

Sources are small PNGs with known pixels; Pillow and ImageMagick write the
variants the readers must decode. Variants neither tool can write are built
by the C++ tests themselves.
Usage: make_fixtures.py FOLDER CONVERT
"""
import os
import subprocess
import sys

from PIL import Image

W, H = 7, 5


def rgb_pixel(x, y):
    return ((x * 37 + y * 11) % 256, (y * 53 + 20) % 256, (x * 17 + y * 29 + 90) % 256)


def write_sources(folder, suffix="", width=W):
    rgb = Image.new("RGB", (width, H))
    rgba = Image.new("RGBA", (width, H))
    grey = Image.new("L", (width, H))
    for y in range(H):
        for x in range(width):
            r, g, b = rgb_pixel(x, y)
            rgb.putpixel((x, y), (r, g, b))
            rgba.putpixel((x, y), (r, g, b, (x * 40 + y * 7) % 256))
            grey.putpixel((x, y), (x * 30 + y * 9) % 256)
    # Few colours, so palette writers keep every one.
    pal = rgb.quantize(colors=12, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    rgb.save(os.path.join(folder, "rgb%s.png" % suffix))
    rgba.save(os.path.join(folder, "rgba%s.png" % suffix))
    grey.save(os.path.join(folder, "grey%s.png" % suffix))
    pal.convert("RGB").save(os.path.join(folder, "pal%s.png" % suffix))
    # A smooth 16 x 16 picture for block compression.
    smooth = Image.new("RGBA", (16, 16))
    for y in range(16):
        for x in range(16):
            smooth.putpixel((x, y), (x * 16, y * 16, 128 + x * 4, 255 - y * 12))
    smooth.save(os.path.join(folder, "smooth.png"))
    return rgb, rgba, grey, pal


def pcx_variants(folder, rgb, rgba, grey, pal):
    """PCX lines must be exactly as long as the image is wide, and writers pad
    them to an even length: these sources are 8 pixels wide."""
    out = lambda name: os.path.join(folder, name)
    pal.save(out("pil_pal.pcx"))
    grey.save(out("pil_grey.pcx"))
    rgb.save(out("pil_rgb.pcx"))


def pillow_variants(folder, rgb, rgba, grey, pal):
    out = lambda name: os.path.join(folder, name)
    rgb.save(out("pil_rgb.tga"))
    rgb.save(out("pil_rgb_rle.tga"), compression="tga_rle")
    rgba.save(out("pil_rgba.tga"))
    rgba.save(out("pil_rgba_rle.tga"), compression="tga_rle")
    grey.save(out("pil_grey.tga"))
    pal.save(out("pil_pal.tga"))
    pal.save(out("pil_pal.bmp"))
    rgb.save(out("pil_rgb.bmp"))


def magick_variants(folder, convert):
    out = lambda name: os.path.join(folder, name)
    src = lambda name: os.path.join(folder, name)
    jobs = [
        [src("rgb.png"), out("im_rgb.tga")],
        [src("rgb.png"), "-compress", "RLE", out("im_rgb_rle.tga")],
        [src("pal.png"), "-type", "Palette", "-compress", "RLE", "bmp3:" + out("im_rle8.bmp")],
        [src("rgb.png"), "-type", "TrueColor", "-define", "bmp:subtype=RGB565", out("im_565.bmp")],
        [src("rgb.png"), "-type", "TrueColor", "-define", "bmp:subtype=RGB555", out("im_555.bmp")],
        [src("rgba.png"), "-type", "TrueColorAlpha", out("im_rgba.bmp")],
        [src("pal8.png"), src("pal8.png"), out("im_pal.dcx")],
        [src("grey.png"), "-colorspace", "Gray", out("im_grey.psd")],
        [src("pal.png"), "-type", "Palette", out("im_pal.psd")],
        [src("rgb.png"), "-type", "TrueColor", out("im_rgb.psd")],
        [src("rgba.png"), "-type", "TrueColorAlpha", out("im_rgba.psd")],
        [src("rgb.png"), "-type", "TrueColor", "-compress", "None", out("im_rgb_raw.psd")],
        [src("smooth.png"), "-alpha", "off", "-define", "dds:compression=dxt1", "-define", "dds:mipmaps=0",
         out("im_dxt1.dds")],
        [src("smooth.png"), "-define", "dds:compression=dxt5", "-define", "dds:mipmaps=0", out("im_dxt5.dds")],
        [src("rgba.png"), "-define", "dds:compression=none", "-define", "dds:mipmaps=0", out("im_argb.dds")],
        [src("smooth.png"), "-define", "dds:compression=dxt5", "-define", "dds:mipmaps=4", out("im_mips.dds")],
    ]
    for job in jobs:
        subprocess.run([convert] + job, check=True)


def pillow_decodes(folder):
    """Pillow's own decoding of some files, as reference pixels: the DXT files,
    and ImageMagick's TGA files, whose rows are stored top row first although
    the descriptor says bottom-up (Pillow reads them as the format says)."""
    for name in ("im_dxt1.dds", "im_dxt5.dds", "im_rgb.tga", "im_rgb_rle.tga"):
        Image.open(os.path.join(folder, name)).convert("RGBA").save(os.path.join(folder, name + ".ref.png"))


def main():
    folder, convert = sys.argv[1], sys.argv[2]
    images = write_sources(folder)
    pillow_variants(folder, *images)
    pcx_variants(folder, *write_sources(folder, "8", 8))
    magick_variants(folder, convert)
    pillow_decodes(folder)


if __name__ == "__main__":
    main()
