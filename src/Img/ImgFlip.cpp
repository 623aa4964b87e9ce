// Flip converters: mirroring levels vertically, horizontally or both, for
// linear formats pixel by pixel and for DXT formats block by block (rows of
// blocks swapped, the index rows or columns inside each block reversed).
// A DXT level whose sides are not multiples of 4 is decoded, flipped and
// encoded again, since its padding would otherwise move into view.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Img/GrImage.h"
#include "Img/ImgConverters.h"
#include "Img/ImgDxt.h"
#include "Img/ImgPixel.h"

namespace {

// Swaps row 0 with row rows-1, row 1 with rows-2 and so on, stepping by level.pitch; with an odd
// count the middle row stays. Callers pass either pixel rows or rows of 4x4 blocks, so `bytes` is
// the used part of a row rather than the pitch.
void SwapRows(ImgLevelRef level, uint32_t rows, size_t bytes)
{
    std::vector<uint8_t> spare(bytes);
    for (uint32_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = level.pixels + top * level.pitch;
        uint8_t* b = level.pixels + bottom * level.pitch;
        std::memcpy(spare.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, spare.data(), bytes);
    }
}

// Reverses the order of `count` units of `size` bytes in a row.
void ReverseUnits(uint8_t* row, uint32_t count, uint32_t size)
{
    // With count 0, right wraps to the largest value, but the count test stops the loop and the
    // row is untouched. With 5 units, the pairs (0,4) and (1,3) swap and unit 2 stays.
    for (uint32_t left = 0, right = count - 1; left < right && count > 0; ++left, --right)
        std::swap_ranges(row + left * size, row + left * size + size, row + right * size);
}

// Vertical mirror of a linear level: whole pixel rows of GrRowPitch(m_format, width) bytes trade
// places.
class CFlipLinearVert final : public CFlipInterface {
public:
    explicit CFlipLinearVert(int format) : m_format(format) {}
    void Flip(ImgLevelRef level, uint32_t width, uint32_t height) const override
    {
        SwapRows(level, height, GrRowPitch(m_format, width));
    }

private:
    int m_format;
};

// Horizontal mirror of a linear level: in each row the pixels, GrBytesPerPixel(m_format) bytes
// each, are reversed in place.
class CFlipLinearHorz final : public CFlipInterface {
public:
    explicit CFlipLinearHorz(int format) : m_format(format) {}
    void Flip(ImgLevelRef level, uint32_t width, uint32_t height) const override
    {
        for (uint32_t y = 0; y < height; ++y)
            ReverseUnits(level.pixels + y * level.pitch, width, GrBytesPerPixel(m_format));
    }

private:
    int m_format;
};

// Runs the vertical flip and then the horizontal one. One moves rows and the other only reorders
// within a row, so their order does not change the result.
class CFlipLinearBoth final : public CFlipInterface {
public:
    explicit CFlipLinearBoth(int format) : m_vert(format), m_horz(format) {}
    void Flip(ImgLevelRef level, uint32_t width, uint32_t height) const override
    {
        m_vert.Flip(level, width, height);
        m_horz.Flip(level, width, height);
    }

private:
    CFlipLinearVert m_vert;
    CFlipLinearHorz m_horz;
};

// --- Inside a block ---------------------------------------------------------

// Colour block: one byte of four 2-bit indices per row.
void FlipColourVert(uint8_t* colour) { std::reverse(colour + 4, colour + 8); }
void FlipColourHorz(uint8_t* colour)
{
    for (int row = 4; row < 8; ++row) {
        const uint8_t v = colour[row];
        colour[row] = uint8_t((v & 3) << 6 | (v >> 2 & 3) << 4 | (v >> 4 & 3) << 2 | v >> 6);
    }
}
// DXT3 alpha: two bytes of four 4-bit values per row.
void FlipExplicitVert(uint8_t* alpha)
{
    // Row 0 (bytes 0,1) trades places with row 3 (bytes 6,7), and row 1 with row 2.
    for (int row = 0; row < 2; ++row) {
        std::swap(alpha[2 * row], alpha[6 - 2 * row]);
        std::swap(alpha[2 * row + 1], alpha[7 - 2 * row]);
    }
}
void FlipExplicitHorz(uint8_t* alpha)
{
    // The four nibbles of a row reverse: the two bytes trade places and each byte's halves swap.
    // Bytes 0x21, 0x43 (low nibble first: 1,2,3,4) become 0x34, 0x12 (4,3,2,1).
    for (int row = 0; row < 4; ++row) {
        const uint8_t a = alpha[2 * row], b = alpha[2 * row + 1];
        alpha[2 * row] = uint8_t(b >> 4 | b << 4);
        alpha[2 * row + 1] = uint8_t(a >> 4 | a << 4);
    }
}
// DXT5 alpha block: 12 bits of four 3-bit indices per row after two endpoints.
uint64_t LoadAlphaIndices(const uint8_t* block)
{
    // The 48 index bits in bytes 2..7 are read little-endian. This puts pixel p's index at bit 3*p
    // and row r at bits 12*r to 12*r+11.
    uint64_t v = 0;
    for (int i = 0; i < 6; ++i)
        v |= uint64_t(block[2 + i]) << (8 * i);
    return v;
}
void StoreAlphaIndices(uint8_t* block, uint64_t v)
{
    for (int i = 0; i < 6; ++i)
        block[2 + i] = uint8_t(v >> (8 * i));
}
void FlipAlphaVert(uint8_t* block)
{
    const uint64_t v = LoadAlphaIndices(block);
    uint64_t out = 0;
    // Row r's 12 bits move to row 3-r, so the top and bottom rows of the block trade places.
    for (int row = 0; row < 4; ++row)
        out |= (v >> (12 * row) & 0xFFF) << (12 * (3 - row));
    StoreAlphaIndices(block, out);
}
void FlipAlphaHorz(uint8_t* block)
{
    const uint64_t v = LoadAlphaIndices(block);
    uint64_t out = 0;
    // Pixel p keeps its row (p & ~3), and its column c = p & 3 becomes 3-c. For example, pixel 5
    // (row 1, column 1) moves to pixel 6.
    for (int pixel = 0; pixel < 16; ++pixel)
        out |= (v >> (3 * pixel) & 7) << (3 * ((pixel & ~3) + 3 - (pixel & 3)));
    StoreAlphaIndices(block, out);
}

void FlipColour(uint8_t* colour, bool vert, bool horz)
{
    if (vert)
        FlipColourVert(colour);
    if (horz)
        FlipColourHorz(colour);
}

// Mirrors a DXT level for one format and flip mode; the mode's GR_FLIP_VERT and GR_FLIP_HORZ bits
// pick the directions.
class CFlipDxt final : public CFlipInterface {
public:
    CFlipDxt(int format, int mode) : m_format(format), m_mode(mode) {}
    void Flip(ImgLevelRef level, uint32_t width, uint32_t height) const override
    {
        // A side that is not a multiple of 4 leaves padding pixels in the last block row or
        // column. Flipping whole blocks would move that padding to the visible edge, so such
        // levels take the decode route instead.
        if (width % 4 || height % 4)
            return FlipDecoded(level, width, height);
        const bool vert = m_mode & GR_FLIP_VERT, horz = m_mode & GR_FLIP_HORZ;
        const uint32_t blockBytes = GrBytesPerBlock(m_format), blocksWide = width / 4, blocksHigh = height / 4;
        // Each level row here is one row of 4x4 blocks, so swapping rows mirrors the block grid.
        // The rows inside each block are then reversed by FlipInside.
        if (vert)
            SwapRows(level, blocksHigh, GrRowPitch(m_format, width));
        for (uint32_t by = 0; by < blocksHigh; ++by) {
            uint8_t* row = level.pixels + by * level.pitch;
            // Block order within the row reverses first, then each block's own columns are
            // mirrored.
            if (horz)
                ReverseUnits(row, blocksWide, blockBytes);
            for (uint32_t bx = 0; bx < blocksWide; ++bx)
                FlipInside(row + bx * blockBytes, vert, horz);
        }
    }

private:
    void FlipInside(uint8_t* block, bool vert, bool horz) const
    {
        // DXT1 is a colour block only; DXT3 has explicit 4-bit alpha, then colour at offset 8;
        // DXTA is an alpha block only; the other formats have an interpolated alpha block, then
        // colour at offset 8. DXTA and the default case leave the switch to flip the alpha block
        // at offset 0.
        switch (m_format) {
        case GR_FMT_DXT1:
            FlipColour(block, vert, horz);
            return;
        case GR_FMT_DXT3:
            FlipColour(block + 8, vert, horz);
            if (vert)
                FlipExplicitVert(block);
            if (horz)
                FlipExplicitHorz(block);
            return;
        case GR_FMT_DXTA:
            break;
        default:  // DXT5, DXTL, DXTN: alpha block, then colour block
            FlipColour(block + 8, vert, horz);
            break;
        }
        if (vert)
            FlipAlphaVert(block);
        if (horz)
            FlipAlphaHorz(block);
    }

    void FlipDecoded(ImgLevelRef level, uint32_t width, uint32_t height) const
    {
        // Decodes into a tightly packed buffer of width x height 4-byte pixels, which holds no
        // block padding. The pixels are mirrored there and then encoded back over the original
        // level.
        std::vector<uint8_t> argb(size_t(width) * height * 4);
        const ImgLevelRef pixels{argb.data(), size_t(width) * 4};
        ImgDxt::DecodeLevel(m_format, level.pixels, level.pitch, width, height, pixels.pixels, pixels.pitch);
        if (m_mode & GR_FLIP_VERT)
            SwapRows(pixels, height, pixels.pitch);
        if (m_mode & GR_FLIP_HORZ)
            for (uint32_t y = 0; y < height; ++y)
                ReverseUnits(pixels.pixels + y * pixels.pitch, width, 4);
        ImgDxt::EncodeLevel(m_format, pixels.pixels, pixels.pitch, width, height, level.pixels, level.pitch);
    }

    int m_format;
    int m_mode;
};

} // namespace

// Registers one converter per linear format for each of vert, horz and both, and one CFlipDxt per
// block format for each mode from GR_FLIP_VERT to GR_FLIP_BOTH. The registry keeps raw pointers
// into static vectors, so these objects outlive the call.
void ImgRegisterFlips(ImgConverterRegistry& registry)
{
    static std::vector<CFlipLinearVert> verts;
    static std::vector<CFlipLinearHorz> horzs;
    static std::vector<CFlipLinearBoth> boths;
    static std::vector<CFlipDxt> dxts;
    // Reserving first keeps the addresses handed to the registry valid; emplace_back moves the
    // elements whenever a vector grows past its capacity.
    verts.reserve(kGrFormatCount);
    horzs.reserve(kGrFormatCount);
    boths.reserve(kGrFormatCount);
    dxts.reserve(3 * 6);
    for (int format = 0; format < kGrFormatCount; ++format) {
        if (GrIsBlockFormat(format)) {
            for (int mode = GR_FLIP_VERT; mode <= GR_FLIP_BOTH; ++mode) {
                dxts.emplace_back(format, mode);
                registry.flip.Add(CFlipHashKey{format, mode}, &dxts.back());
            }
            continue;
        }
        verts.emplace_back(format);
        horzs.emplace_back(format);
        boths.emplace_back(format);
        registry.flip.Add(CFlipHashKey{format, GR_FLIP_VERT}, &verts.back());
        registry.flip.Add(CFlipHashKey{format, GR_FLIP_HORZ}, &horzs.back());
        registry.flip.Add(CFlipHashKey{format, GR_FLIP_BOTH}, &boths.back());
    }
}
