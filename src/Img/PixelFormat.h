// Pixel formats of the image library: the 22 formats shared with the texture
// layer, their names, bit counts and flags, row pitches and mip-level sizes.
//
// A format index is stable: the texture layer maps it to its own formats.
// Memory layout of one pixel (little-endian words, as Direct3D stores them):
//   ARGB 8888 / XRGB 8888  32-bit word 0xAARRGGBB (bytes B, G, R, A)
//   ARGB 4444 / 1555       16-bit words, alpha in the top bits
//   ARGB 1010102           32-bit word, A in bits 30-31, R 20-29, G 10-19, B 0-9
//   RGB 888                bytes B, G, R
//   RGB 565 / RGB 555      16-bit words (555: bit 15 unused)
//   R 32F                  one float (red; green, blue and alpha read as 1)
//   AL 88                  byte L then byte A;  AL 44: alpha high nibble, L low
//   AL 8                   one byte that is both alpha and luminance
//   L 8 / A 8 / P 8        one byte (P 8: index into a 256-entry ARGB palette)
//   VU 88                  signed bytes U then V
//   DXT1/3/5               standard 4x4 blocks (8/16/16 bytes)
//   DXTA                   one DXT5 alpha block per 4x4 pixels (8 bytes)
//   DXTL                   DXT5 blocks holding opaque colour (alpha block unused)
//   DXTN                   DXT5 blocks holding a normal map: X in the alpha
//                          block, Y in green; Z is rebuilt when decoding
#pragma once

#include <cstddef>
#include <cstdint>

enum GrPixelFormat : int {
    GR_FMT_ARGB8888 = 0,
    GR_FMT_XRGB8888 = 1,
    GR_FMT_ARGB4444 = 2,
    GR_FMT_ARGB1555 = 3,
    GR_FMT_ARGB1010102 = 4,
    GR_FMT_RGB888 = 5,
    GR_FMT_RGB565 = 6,
    GR_FMT_RGB555 = 7,
    GR_FMT_R32F = 8,
    GR_FMT_AL88 = 9,
    GR_FMT_AL44 = 10,
    GR_FMT_AL8 = 11,
    GR_FMT_L8 = 12,
    GR_FMT_A8 = 13,
    GR_FMT_P8 = 14,
    GR_FMT_VU88 = 15,
    GR_FMT_DXT1 = 16,
    GR_FMT_DXT3 = 17,
    GR_FMT_DXT5 = 18,
    GR_FMT_DXTA = 19,
    GR_FMT_DXTL = 20,
    GR_FMT_DXTN = 21,
    GR_FMT_NONE = 22,  // no format
};

constexpr int kGrFormatCount = 22;

// Format flags.
enum : uint32_t {
    GR_FMTF_BLOCK = 1,          // 4x4 block-compressed
    GR_FMTF_DIRECT = 2,         // direct colour
    GR_FMTF_LUMINANCE = 4,
    GR_FMTF_PALETTE = 8,        // 8-bit indices into 256 ARGB entries
    GR_FMTF_COLOUR = 16,        // has colour channels
    GR_FMTF_ALPHA = 32,
    GR_FMTF_ALPHA_1BIT = 64,
    GR_FMTF_ALPHA_MULTI = 128,
    GR_FMTF_SINGLE = 256,       // single channel
    GR_FMTF_NORMAL_MAP = 512,
    GR_FMTF_SIGNED = 1024,
};

struct GrFormatInfo {
    const char* name;    // as used in messages, e.g. "ARGB 8888"
    uint32_t bits;       // per pixel (per pixel of a 4x4 block when compressed)
    uint32_t alphaBits;
    uint32_t luminanceBits;
    uint32_t flags;      // GR_FMTF_*
};

// Description of a format; GR_FMT_NONE and out-of-range values give a record
// named "unknown" with zero bits.
const GrFormatInfo& GrGetFormatInfo(int format);
inline const char* GrFormatName(int format) { return GrGetFormatInfo(format).name; }
// True for 0..21.
bool GrIsValidFormat(int format);
inline bool GrIsBlockFormat(int format) { return (GrGetFormatInfo(format).flags & GR_FMTF_BLOCK) != 0; }
// Format whose name equals text (ASCII case ignored); GR_FMT_NONE when none.
int GrFormatFromName(const char* text);
// Bytes per pixel of a linear format; 0 for block formats and GR_FMT_NONE.
uint32_t GrBytesPerPixel(int format);
// Bytes per 4x4 block of a block format (8 or 16); 0 otherwise.
uint32_t GrBytesPerBlock(int format);

// Row pitch of a level of width w: b * ceil(w / b) * bits / 8 with b = 4 for
// block formats and 1 otherwise. For block formats a "row" is one row of blocks.
size_t GrRowPitch(int format, uint32_t width);
// Number of rows (pixel rows, or block rows for block formats) of a level.
uint32_t GrRowCount(int format, uint32_t height);
// Bytes of one level of the given size.
size_t GrLevelBytes(int format, uint32_t width, uint32_t height);
// Size of mip level `level` of a side `size`: halved per level, never below 1.
inline uint32_t GrMipSize(uint32_t size, uint32_t level)
{
    size = level >= 32 ? 0 : size >> level;
    return size ? size : 1;
}
// Number of levels of a full mip chain down to 1 x 1.
uint32_t GrFullMipCount(uint32_t width, uint32_t height);

// Image sizes the library accepts: both sides at least 1 and at most 16384.
constexpr uint32_t kGrMaxImageSide = 16384;
bool GrImageSizeAcceptable(uint64_t width, uint64_t height);
