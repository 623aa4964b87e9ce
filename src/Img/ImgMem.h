// An image in memory: pixel format, size, mip levels, cube faces and, for
// "P 8", a palette of 256 ARGB entries. Images own their pixels (RAII) and are
// moved, not shared.
//
// Layout: every (face, level) pair has its own tightly packed pixel block with
// rows of GrRowPitch(format, levelWidth) bytes, top row first, left pixel
// first. Level l measures GrMipSize(width, l) x GrMipSize(height, l). A plain
// image has one face; a cube map has six, in the order +X, -X, +Y, -Y, +Z, -Z.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Img/PixelFormat.h"

class CImgMem {
public:
    CImgMem() = default;
    CImgMem(CImgMem&&) noexcept = default;
    CImgMem& operator=(CImgMem&&) noexcept = default;
    CImgMem(const CImgMem&) = delete;
    CImgMem& operator=(const CImgMem&) = delete;

    // Allocates zeroed pixels for the given layout; false (and an empty image)
    // when the format is not 0..21, the size is not acceptable
    // (GrImageSizeAcceptable), levels is 0 or more than the full chain, or
    // faces is not 1 or 6. A palette, when asked for, starts opaque black.
    bool Create(int format, uint32_t width, uint32_t height, uint32_t levels = 1,
                bool withPalette = false, uint32_t faces = 1);
    // Back to the empty state.
    void Clear();

    bool IsEmpty() const { return m_format == GR_FMT_NONE; }
    int Format() const { return m_format; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t Levels() const { return m_levels; }
    uint32_t Faces() const { return m_faces; }
    bool IsCube() const { return m_faces == 6; }

    uint32_t LevelWidth(uint32_t level) const { return GrMipSize(m_width, level); }
    uint32_t LevelHeight(uint32_t level) const { return GrMipSize(m_height, level); }
    size_t Pitch(uint32_t level) const { return GrRowPitch(m_format, LevelWidth(level)); }
    size_t LevelBytes(uint32_t level) const;
    uint8_t* Pixels(uint32_t level = 0, uint32_t face = 0);
    const uint8_t* Pixels(uint32_t level = 0, uint32_t face = 0) const;

    bool HasPalette() const { return m_hasPalette; }
    // 256 entries 0xAARRGGBB; meaningful only when HasPalette().
    std::array<uint32_t, 256>& Palette() { return m_palette; }
    const std::array<uint32_t, 256>& Palette() const { return m_palette; }

    // Keeps only the first `levels` levels (1 <= levels <= Levels()).
    void TruncateLevels(uint32_t levels);

private:
    int m_format = GR_FMT_NONE;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_levels = 0;
    uint32_t m_faces = 0;
    bool m_hasPalette = false;
    std::vector<std::vector<uint8_t>> m_data;  // index face * m_levels + level
    std::array<uint32_t, 256> m_palette{};
};
