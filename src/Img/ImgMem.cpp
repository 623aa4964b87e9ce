// Images in memory: allocation of the (face, level) pixel blocks.
#include "Img/ImgMem.h"

bool CImgMem::Create(int format, uint32_t width, uint32_t height, uint32_t levels, bool withPalette,
                     uint32_t faces)
{
    // Clearing first means every failing check below leaves an empty image rather than the
    // previous one.
    Clear();
    if (!GrIsValidFormat(format) || !GrImageSizeAcceptable(width, height) || levels == 0 ||
        levels > GrFullMipCount(width, height) || (faces != 1 && faces != 6))
        return false;
    m_format = format;
    m_width = width;
    m_height = height;
    m_levels = levels;
    m_faces = faces;
    m_hasPalette = withPalette;
    // Filled with opaque black whether or not a palette was asked for.
    m_palette.fill(0xFF000000u);
    // Each (face, level) gets one zeroed vector at index face * levels + level; with 6 faces and 3
    // levels, face 2 level 1 sits at index 7.
    m_data.resize(size_t(faces) * levels);
    for (uint32_t face = 0; face < faces; ++face)
        for (uint32_t level = 0; level < levels; ++level)
            m_data[face * levels + level].assign(LevelBytes(level), 0);
    return true;
}

void CImgMem::Clear()
{
    m_format = GR_FMT_NONE;
    m_width = m_height = m_levels = m_faces = 0;
    m_hasPalette = false;
    m_data.clear();
    // Unlike Create, which fills the palette with opaque black, this sets every entry to zero.
    m_palette.fill(0);
}

size_t CImgMem::LevelBytes(uint32_t level) const
{
    return GrLevelBytes(m_format, LevelWidth(level), LevelHeight(level));
}

uint8_t* CImgMem::Pixels(uint32_t level, uint32_t face)
{
    // An out-of-range level or face gives nullptr instead of indexing past m_data.
    return level < m_levels && face < m_faces ? m_data[face * m_levels + level].data() : nullptr;
}

const uint8_t* CImgMem::Pixels(uint32_t level, uint32_t face) const
{
    return level < m_levels && face < m_faces ? m_data[face * m_levels + level].data() : nullptr;
}

void CImgMem::TruncateLevels(uint32_t levels)
{
    // A count of 0, or one not below the current count, leaves the image as it is.
    if (levels == 0 || levels >= m_levels)
        return;
    std::vector<std::vector<uint8_t>> kept;
    kept.reserve(size_t(m_faces) * levels);
    // The index stride is m_levels, so the kept blocks are moved into a new vector. For 6 faces
    // going from 4 levels to 3, face 1 level 0 moves from index 4 to 3.
    for (uint32_t face = 0; face < m_faces; ++face)
        for (uint32_t level = 0; level < levels; ++level)
            kept.push_back(std::move(m_data[face * m_levels + level]));
    m_data = std::move(kept);
    m_levels = levels;
}
