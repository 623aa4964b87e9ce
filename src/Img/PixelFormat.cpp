// The table of the 22 pixel formats and the size arithmetic built on it.
#include "Img/PixelFormat.h"

#include "Rtl/Str.h"

namespace {

// Indexed by format number; the extra last row, with zero bits and flags, answers for any invalid
// format.
const GrFormatInfo kFormats[kGrFormatCount + 1] = {
    {"ARGB 8888", 32, 8, 0, 0xB2},
    {"XRGB 8888", 32, 8, 0, 0x12},
    {"ARGB 4444", 16, 4, 0, 0xB2},
    {"ARGB 1555", 16, 1, 0, 0x72},
    {"ARGB 1010102", 32, 2, 0, 0xB2},
    {"RGB 888", 24, 0, 0, 0x12},
    {"RGB 565", 16, 0, 0, 0x12},
    {"RGB 555", 16, 0, 0, 0x12},
    {"R 32F", 32, 0, 0, 0x100},
    {"AL 88", 16, 8, 8, 0x1A4},
    {"AL 44", 8, 4, 4, 0x1A4},
    {"AL 8", 8, 8, 8, 0x1A4},
    {"L 8", 8, 0, 8, 0x104},
    {"A 8", 8, 8, 0, 0xA2},
    {"P 8", 8, 1, 0, 0x78},
    {"VU 88", 16, 0, 0, 0x400},
    {"DXT1", 4, 1, 0, 0x71},
    {"DXT3", 8, 4, 0, 0xB1},
    {"DXT5", 8, 4, 0, 0xB1},
    {"DXTA", 4, 4, 0, 0xA1},
    {"DXTL", 8, 0, 0, 0x11},
    {"DXTN", 8, 0, 0, 0x201},
    {"unknown", 0, 0, 0, 0},
};

} // namespace

bool GrIsValidFormat(int format)
{
    return format >= 0 && format < kGrFormatCount;
}

const GrFormatInfo& GrGetFormatInfo(int format)
{
    // An invalid format gets the trailing "unknown" row instead of reading past the table.
    return kFormats[GrIsValidFormat(format) ? format : kGrFormatCount];
}

int GrFormatFromName(const char* text)
{
    // Matches table names case-insensitively, so "dxt1" gives DXT1; the loop stops before the
    // "unknown" row, so that row is never matched.
    for (int format = 0; format < kGrFormatCount; ++format)
        if (Str::EqualsNoCase(text, kFormats[format].name))
            return format;
    return GR_FMT_NONE;
}

uint32_t GrBytesPerPixel(int format)
{
    // Gives zero for block formats, which have no whole number of bytes per pixel.
    return GrIsBlockFormat(format) ? 0 : GrGetFormatInfo(format).bits / 8;
}

uint32_t GrBytesPerBlock(int format)
{
    // Bits per pixel times 16 pixels divided by 8 gives bits * 2: DXT1 gives 8 and DXT5 16.
    return GrIsBlockFormat(format) ? GrGetFormatInfo(format).bits * 2 : 0;
}

size_t GrRowPitch(int format, uint32_t width)
{
    const size_t block = GrIsBlockFormat(format) ? 4 : 1;
    // Block formats round the width up to whole blocks, and each of their rows covers 4 pixel
    // rows. For width 5, DXT1 gives 4 * 2 * 4 / 8 * 4 = 16 bytes and RGB 888 gives 15.
    return block * ((width + block - 1) / block) * GrGetFormatInfo(format).bits / 8 * block;
}

uint32_t GrRowCount(int format, uint32_t height)
{
    return GrIsBlockFormat(format) ? (height + 3) / 4 : height;
}

size_t GrLevelBytes(int format, uint32_t width, uint32_t height)
{
    return GrRowPitch(format, width) * GrRowCount(format, height);
}

// Counts halvings of the larger side down to 1: 256x64 gives 9 levels, while 1x1 and 0x0 give 1.
uint32_t GrFullMipCount(uint32_t width, uint32_t height)
{
    uint32_t side = width > height ? width : height;
    uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

bool GrImageSizeAcceptable(uint64_t width, uint64_t height)
{
    // Capping each side at 32 bits keeps the product within 64 bits for the comparison below.
    if (width == 0 || height == 0 || width > 0xFFFFFFFFu || height > 0xFFFFFFFFu)
        return false;
    return width * height <= uint64_t(kGrMaxImageSide) * kGrMaxImageSide;
}
