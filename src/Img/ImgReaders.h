// Internal to the image library: the readers of the library's own file
// formats, the bounded byte access they share and the size limit they apply.
// Callers outside src/Img use GrImageDecode (Img/GrImage.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Img/ImgMem.h"

// Largest pixel count a reader allocates (fuzzing lowers it to stay fast).
struct ImgReadLimits {
    uint64_t maxPixels = uint64_t(kGrMaxImageSide) * kGrMaxImageSide;
};

// Rejected: not this reader's format (the next reader is tried).
// Failed: this reader's format, but damaged; decoding stops.
enum class ImgReadResult { Rejected, Failed, Decoded };

// Reads little- and big-endian values at offsets checked against the size.
class CImgBytes {
public:
    CImgBytes(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // True when [offset, offset + count) lies inside the data.
    bool Has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }
    uint8_t U8(size_t offset) const { return offset < m_size ? m_data[offset] : 0; }
    uint16_t U16(size_t offset) const { return uint16_t(U8(offset) | U8(offset + 1) << 8); }
    uint32_t U32(size_t offset) const { return U16(offset) | uint32_t(U16(offset + 2)) << 16; }
    uint16_t U16BE(size_t offset) const { return uint16_t(U8(offset) << 8 | U8(offset + 1)); }
    uint32_t U32BE(size_t offset) const { return uint32_t(U16BE(offset)) << 16 | U16BE(offset + 2); }
    bool Matches(size_t offset, const char* text, size_t count) const
    {
        return Has(offset, count) && std::memcmp(m_data + offset, text, count) == 0;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// Both sides at least 1 and the pixel count within the limits.
bool ImgSizeAllowed(uint64_t width, uint64_t height, const ImgReadLimits& limits);

ImgReadResult ImgReadDds(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits);
ImgReadResult ImgReadBmp(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits);
ImgReadResult ImgReadDcx(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits);
ImgReadResult ImgReadPcx(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits);
ImgReadResult ImgReadPsd(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits);
ImgReadResult ImgReadTga(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits);

// All readers in order; the first that does not reject decides. "P 8"
// results are expanded through their palette.
bool ImgDecodeWithLimits(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits);
// As ImgDecodeWithLimits with PNG and JPEG recognised first.
bool ImgDecodeAnyWithLimits(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits);
