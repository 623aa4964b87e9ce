// Pixel formats of the GPU layer: Direct3D's format names mapped to OpenGL
// storage, with the memory layout each format has when it is uploaded or read.
//
// Memory layouts are Direct3D's (A8R8G8B8 is the bytes B, G, R, A; DXT blocks
// as in DDS files); rows are stored top row first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Gpu {

enum class EFormat : uint8_t {
    Unknown,
    A8R8G8B8,
    X8R8G8B8,
    A4R4G4B4,
    A1R5G5B5,
    A2R10G10B10,
    R8G8B8,
    R5G6B5,
    X1R5G5B5,
    R32F,
    A8L8,
    A4L4,
    L8,
    A8,
    V8U8,
    DXT1,
    DXT3,
    DXT5,
    D24S8,
    Count
};

// How a format lives in OpenGL. `swizzle` maps what the shader reads (r, g, b, a)
// to the stored channels (GL_RED.., GL_ZERO, GL_ONE), so that luminance, alpha
// and X formats read as in Direct3D.
struct SFormatInfo {
    const char* name;          // Direct3D's name without the prefix
    unsigned internalFormat;   // GL internal format
    unsigned format;           // GL client format for uploads
    unsigned type;             // GL client type (0 for compressed formats)
    int swizzle[4];
    uint8_t bytesPerBlock;     // bytes per pixel, or per 4x4 block when compressed
    bool compressed;           // 4x4 blocks
    bool renderable;           // may be a colour render target
    bool expandOnUpload;       // stored as another layout (A4L4 -> A8L8)
};

const SFormatInfo& FormatInfo(EFormat format);
bool IsCompressed(EFormat format);
// Bytes of one row of a level `width` pixels wide (one row of blocks when compressed).
size_t RowPitch(EFormat format, int width);
// Rows of a level `height` pixels high (rows of blocks when compressed).
int RowCount(EFormat format, int height);
// Bytes of a whole level.
size_t LevelBytes(EFormat format, int width, int height);
// Size of level `level` of a side `size` (halved per level, not below 1).
int LevelSide(int size, int level);

} // namespace Gpu
