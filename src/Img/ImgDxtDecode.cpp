// DXT block decoding: colour blocks, DXT5 alpha blocks, DXT3 explicit alpha,
// and whole levels of every DXT format into ARGB 8888.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Img/ImgDxt.h"
#include "Img/ImgPixel.h"
#include "Img/PixelFormat.h"

namespace ImgDxt {

namespace {

// Widens a 565 word to opaque ARGB by repeating each channel's top bits in its low bits, so 31
// maps to 255 (31 << 3 | 31 >> 2) and 0 stays 0.
uint32_t Expand565(uint32_t c)
{
    const uint32_t r = c >> 11, g = c >> 5 & 63, b = c & 31;
    return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Weighted mix (wa * a + wb * b) / (wa + wb) of the colour channels.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb)
{
    // Division truncates: with weights 2 and 1, red channels 255 and 0 give 510 / 3 = 170; alpha
    // is always 255.
    const uint32_t sum = wa + wb;
    const uint32_t r = (ImgPixel::R(a) * wa + ImgPixel::R(b) * wb) / sum;
    const uint32_t g = (ImgPixel::G(a) * wa + ImgPixel::G(b) * wb) / sum;
    const uint32_t bl = (ImgPixel::B(a) * wa + ImgPixel::B(b) * wb) / sum;
    return ImgPixel::Argb(255, r, g, bl);
}

// Decodes one block of `format` into 16 ARGB pixels.
void DecodeBlock(int format, const uint8_t* block, uint32_t pixels[16])
{
    uint8_t alpha[16];
    // Formats with 16-byte blocks keep the alpha part in the first 8 bytes and the colour block at
    // offset 8.
    switch (format) {
    case GR_FMT_DXT1:
        DecodeColourBlock(block, pixels, true);
        return;
    case GR_FMT_DXT3:
        DecodeColourBlock(block + 8, pixels, false);
        DecodeExplicitAlpha(block, alpha);
        break;
    // DXTA carries only an alpha block, so its colour channels decode as zero.
    case GR_FMT_DXTA:
        DecodeAlphaBlock(block, alpha);
        for (int i = 0; i < 16; ++i)
            pixels[i] = uint32_t(alpha[i]) << 24;
        return;
    // The first 8 bytes are ignored; four-colour tables have alpha 255, so DXTL pixels are always
    // opaque.
    case GR_FMT_DXTL:
        DecodeColourBlock(block + 8, pixels, false);
        return;
    case GR_FMT_DXTN:
        DecodeColourBlock(block + 8, pixels, false);
        DecodeAlphaBlock(block, alpha);
        for (int i = 0; i < 16; ++i) {
            // X from alpha, Y from green, Z rebuilt for a unit normal.
            const float x = alpha[i] / 127.5f - 1.0f, y = ImgPixel::G(pixels[i]) / 127.5f - 1.0f;
            // Clamped at zero when x² + y² exceeds 1; z in 0..1 maps to blue 128..255, e.g. z = 0
            // gives 127.5 + 0.5, stored as 128.
            const float z = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y));
            pixels[i] = ImgPixel::Argb(255, alpha[i], ImgPixel::G(pixels[i]), uint32_t((z + 1.0f) * 127.5f + 0.5f));
        }
        return;
    default:  // DXT5
        DecodeColourBlock(block + 8, pixels, false);
        DecodeAlphaBlock(block, alpha);
        break;
    }
    // DXT3 and DXT5 replace the colour block's alpha with the decoded alpha values.
    for (int i = 0; i < 16; ++i)
        pixels[i] = (pixels[i] & 0xFFFFFFu) | uint32_t(alpha[i]) << 24;
}

} // namespace

void AlphaTable(uint32_t a0, uint32_t a1, uint8_t table[8])
{
    table[0] = uint8_t(a0);
    table[1] = uint8_t(a1);
    // a0 > a1 selects eight interpolated values, e.g. ends 255 and 0 give table[2] = 6 * 255 / 7 =
    // 218; otherwise, equal ends included, six values plus fixed 0 and 255, e.g. ends 0 and 255
    // give table[2] = 51.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i)
            table[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
    } else {
        for (uint32_t i = 1; i < 5; ++i)
            table[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
        table[6] = 0;
        table[7] = 255;
    }
}

void DecodeColourBlock(const uint8_t* block, uint32_t out[16], bool dxt1)
{
    const uint32_t c0 = ImgPixel::Load16(block), c1 = ImgPixel::Load16(block + 2);
    uint32_t table[4];
    table[0] = Expand565(c0);
    table[1] = Expand565(c1);
    // The mode test compares the raw 565 words, not the widened colours; non-DXT1 blocks always
    // use four colours, and in three-colour mode index 3 is 0, transparent black.
    if (c0 > c1 || !dxt1) {
        table[2] = Mix(table[0], table[1], 2, 1);
        table[3] = Mix(table[0], table[1], 1, 2);
    } else {
        table[2] = Mix(table[0], table[1], 1, 1);
        table[3] = 0;
    }
    // Two bits per pixel, with pixel 0 in the lowest bits.
    const uint32_t indices = ImgPixel::Load32(block + 4);
    for (int i = 0; i < 16; ++i)
        out[i] = table[indices >> (2 * i) & 3];
}

void DecodeAlphaBlock(const uint8_t* block, uint8_t out[16])
{
    uint8_t table[8];
    AlphaTable(block[0], block[1], table);
    // The six index bytes form a 48-bit value with the first byte lowest, read as three bits per
    // pixel.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i] = table[indices >> (3 * i) & 7];
}

void DecodeExplicitAlpha(const uint8_t* block, uint8_t out[16])
{
    // Two pixels per byte, low nibble first; multiplying by 17 maps 15 to 255 and 8 to 136.
    for (int i = 0; i < 16; ++i)
        out[i] = uint8_t((block[i / 2] >> (4 * (i & 1)) & 15) * 17);
}

void DecodeLevel(int format, const uint8_t* src, size_t srcPitch, uint32_t width, uint32_t height, uint8_t* argb,
                 size_t argbPitch)
{
    // DXT1 and DXTA blocks are 8 bytes and all others 16; each block row starts srcPitch bytes
    // after the previous one.
    const uint32_t blockBytes = format == GR_FMT_DXT1 || format == GR_FMT_DXTA ? 8 : 16;
    uint32_t pixels[16];
    for (uint32_t by = 0; by < height; by += 4) {
        const uint8_t* block = src + size_t(by / 4) * srcPitch;
        // Edge blocks are clipped: width 6 gives blocks at x 0 and 4, and the second copies only 2
        // columns.
        const uint32_t rows = std::min<uint32_t>(4, height - by);
        for (uint32_t bx = 0; bx < width; bx += 4, block += blockBytes) {
            DecodeBlock(format, block, pixels);
            const uint32_t cols = std::min<uint32_t>(4, width - bx);
            for (uint32_t y = 0; y < rows; ++y)
                std::memcpy(argb + size_t(by + y) * argbPitch + size_t(bx) * 4, pixels + 4 * y, cols * 4);
        }
    }
}

} // namespace ImgDxt
