// Textures and render targets of the GPU layer: 2D (optionally a colour render
// target), cube maps and depth-stencil targets.
//
// Images are stored top row first, so row 0 of Upload and ReadBack is the top
// of the image and texture coordinate v = 0 samples it, as in Direct3D. Render
// targets are rendered the same way round (the device flips clip space).
// Compressed DXT formats go to the driver as they are when it has S3TC, else
// the caller must decode them (CDevice::Caps().s3tc tells).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gpu/Format.h"

namespace Gpu {

class CDevice;

enum class ETextureKind : uint8_t { Tex2D, Cube, Depth };

enum ETextureFlags : uint32_t {
    TEXTURE_RENDER_TARGET = 1,  // may be bound as colour target
    TEXTURE_AUTO_MIPMAP = 2,    // lower levels generated from level 0
};

// Largest side the layer creates; bigger requests are refused.
constexpr int kMaxTextureSide = 16384;

class CTexture {
public:
    // Null when the size, format or level count is unusable or the driver
    // refuses; the reason goes to *error when given.
    static std::unique_ptr<CTexture> Create2D(CDevice& device, EFormat format, int width, int height,
                                              int levels, uint32_t flags, std::string* error = nullptr);
    static std::unique_ptr<CTexture> CreateCube(CDevice& device, EFormat format, int size, int levels,
                                                std::string* error = nullptr);
    static std::unique_ptr<CTexture> CreateDepth(CDevice& device, int width, int height,
                                                 std::string* error = nullptr);
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    ETextureKind Kind() const { return m_kind; }
    EFormat Format() const { return m_format; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Levels() const { return m_levels; }
    uint32_t Flags() const { return m_flags; }

    // Replaces one level (face 0..5 of a cube: +X, -X, +Y, -Y, +Z, -Z) from
    // memory in the format's layout with the given row pitch.
    bool Upload(int level, int face, const void* data, size_t rowPitch);
    // Reads one level of a face in the format's layout (DXT as blocks),
    // tightly packed, top row first.
    bool ReadBack(std::vector<uint8_t>& pixels, int level = 0, int face = 0) const;
    // Regenerates the levels below 0 from level 0.
    void GenerateMipmaps();
    // Marks the levels below 0 out of date after level 0 changed: they are
    // regenerated only when a draw samples them through a mip filter or they
    // are read back (a texture rewritten every frame and sampled without
    // mipmaps never pays for them).
    void InvalidateLowerLevels() { m_lowerLevelsStale = m_levels > 1; }
    // Regenerates the lower levels if they are out of date.
    void RefreshLowerLevels() const;

    unsigned Handle() const { return m_texture; }
    unsigned Target() const;

    // The device's frame in which this target was last cleared whole (the
    // device's watch of reads of earlier frames).
    uint64_t clearedFrame = ~uint64_t(0);

private:
    CTexture(CDevice& device, ETextureKind kind, EFormat format, int width, int height, int levels,
             uint32_t flags);
    bool Allocate(std::string* error);

    CDevice& m_device;
    ETextureKind m_kind;
    EFormat m_format;
    int m_width;
    int m_height;
    int m_levels;
    uint32_t m_flags;
    unsigned m_texture = 0;  // texture, or renderbuffer for depth targets
    mutable bool m_lowerLevelsStale = false;
};

} // namespace Gpu
