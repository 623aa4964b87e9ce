// Internal to the image library: the DDS header's constants and the mapping
// between DDS pixel-format descriptions and the library's formats, shared by
// the DDS reader and writer.
#pragma once

#include <cstdint>

namespace ImgDds {

constexpr uint32_t kMagic = 0x20534444u;  // "DDS "
constexpr uint32_t kHeaderBytes = 124;    // after the magic
constexpr uint32_t kDataOffset = 128;

enum : uint32_t {
    kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8, kFlagPixelFormat = 0x1000,
    kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000, kFlagDepth = 0x800000,
};
enum : uint32_t {
    kPfAlphaPixels = 0x1, kPfAlpha = 0x2, kPfFourCC = 0x4, kPfRgb = 0x40, kPfLuminance = 0x20000,
    kPfBumpDuDv = 0x80000,
};
enum : uint32_t {
    kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000,
    kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000,
};
constexpr uint32_t kFourCCR32F = 114;  // D3DFMT_R32F

// A pixel format as the DDS header describes it.
struct PixelFormat {
    uint32_t flags, fourCC, bits, red, green, blue, alpha;
};

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Library format of a DDS pixel format; GR_FMT_NONE (22) when none matches.
int FormatOf(const PixelFormat& pf);
// DDS description of a library format ("P 8" has none: false).
bool DescribeFormat(int format, PixelFormat& pf);

} // namespace ImgDds
