// The format table: Direct3D formats as OpenGL stores and samples them.
#include "Platform/Gpu/Format.h"

#include <epoxy/gl.h>

namespace Gpu {

namespace {

// Short names for the swizzle sources written in each table entry.
constexpr int R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, Z = GL_ZERO, O = GL_ONE;

// Entries follow EFormat's order because FormatInfo indexes by the enumerator value; Unknown is
// entry 0.
const SFormatInfo kFormats[] = {
    {"UNKNOWN", 0, 0, 0, {R, G, B, A}, 0, false, false, false},
    {"A8R8G8B8", GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, 4, false, true, false},
    {"X8R8G8B8", GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, O}, 4, false, true, false},
    {"A4R4G4B4", GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}, 2, false, true, false},
    {"A1R5G5B5", GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}, 2, false, true, false},
    {"A2R10G10B10", GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, 4, false, true, false},
    {"R8G8B8", GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {R, G, B, O}, 3, false, false, false},
    {"R5G6B5", GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, O}, 2, false, true, false},
    {"X1R5G5B5", GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, O}, 2, false, true, false},
    {"R32F", GL_R32F, GL_RED, GL_FLOAT, {R, O, O, O}, 4, false, true, false},
    {"A8L8", GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, 2, false, false, false},
    {"A4L4", GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, 1, false, false, true},
    {"L8", GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, O}, 1, false, false, false},
    {"A8", GL_R8, GL_RED, GL_UNSIGNED_BYTE, {Z, Z, Z, R}, 1, false, false, false},
    {"V8U8", GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, O, O}, 2, false, false, false},
    {"DXT1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, {R, G, B, A}, 8, true, false, false},
    {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, {R, G, B, A}, 16, true, false, false},
    {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, {R, G, B, A}, 16, true, false, false},
    {"D24S8", GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, G, B, A}, 4, false, false, false},
};
// Ensures one entry per format; the order of the entries is not checked.
static_assert(sizeof(kFormats) / sizeof(kFormats[0]) == static_cast<size_t>(EFormat::Count));

} // namespace

const SFormatInfo& FormatInfo(EFormat format)
{
    const auto index = static_cast<size_t>(format);
    // Values at or beyond Count fall back to the UNKNOWN entry rather than reading past the table.
    return kFormats[index < static_cast<size_t>(EFormat::Count) ? index : 0];
}

bool IsCompressed(EFormat format)
{
    return FormatInfo(format).compressed;
}

int LevelSide(int size, int level)
{
    // Shifting an int by 31 or more is not defined, so such levels give 0, raised to 1.
    // LevelSide(256, 3) is 32; LevelSide(5, 3) is 0, raised to 1.
    const int side = level < 31 ? size >> level : 0;
    return side > 0 ? side : 1;
}

int RowCount(EFormat format, int height)
{
    // Compressed formats count rows of 4x4 blocks, rounded up: height 10 gives 3.
    return IsCompressed(format) ? (height + 3) / 4 : height;
}

size_t RowPitch(EFormat format, int width)
{
    const SFormatInfo& info = FormatInfo(format);
    // Compressed widths count blocks: DXT1 at width 10 is 3 blocks of 8 bytes, 24 bytes, while
    // A8R8G8B8 at width 10 is 40 bytes.
    const size_t units = info.compressed ? static_cast<size_t>((width + 3) / 4) : static_cast<size_t>(width);
    return units * info.bytesPerBlock;
}

size_t LevelBytes(EFormat format, int width, int height)
{
    // DXT5 at 10x10 is 48 bytes per block row times 3 block rows, 144 bytes.
    return RowPitch(format, width) * static_cast<size_t>(RowCount(format, height));
}

} // namespace Gpu
