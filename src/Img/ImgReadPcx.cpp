// PCX and DCX readers. PCX: version 5 run-length images with 8 bits per
// plane, either one plane with the 256-colour palette at the end (marker 12,
// 769 bytes before the end) or three planes of red, green and blue. DCX: a
// table of up to 1023 page offsets, every page a PCX of one same format; the
// first page is decoded.
#include <algorithm>
#include <vector>

#include "Img/ImgPixel.h"
#include "Img/ImgReaders.h"

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kPaletteBytes = 769;  // marker 12 and 256 RGB entries
constexpr uint32_t kDcxMagic = 0x3ADE68B1u;
constexpr uint32_t kDcxMaxPages = 1023;

struct PcxLayout {
    uint32_t width, height, planes;
    int format;
};

bool ReadLayout(const CImgBytes& in, PcxLayout& p)
{
    if (in.Size() < kHeaderBytes || in.U8(0) != 10 || in.U8(1) <= 4 || in.U8(2) != 1 || in.U8(3) != 8)
        return false;
    const uint32_t xMin = in.U16(4), yMin = in.U16(6), xMax = in.U16(8), yMax = in.U16(10);
    if (xMax < xMin || yMax < yMin)
        return false;
    p.width = xMax - xMin + 1;
    p.height = yMax - yMin + 1;
    p.planes = in.U8(65);
    if (in.U16(66) != p.width)
        return false;
    if (p.planes == 3) {
        p.format = GR_FMT_RGB888;
        return true;
    }
    const bool paletteMarker = in.Size() >= kHeaderBytes + kPaletteBytes && in.U8(in.Size() - kPaletteBytes) == 12;
    if (p.planes != 1 || !paletteMarker)
        return false;
    p.format = in.U16(68) == 2 ? GR_FMT_L8 : GR_FMT_P8;
    return true;
}

// Run-length bytes from the header to `end`: a byte of the form 11xxxxxx
// repeats the next byte xxxxxx times, any other byte stands for itself.
bool Unpack(const CImgBytes& in, size_t end, std::vector<uint8_t>& bytes)
{
    size_t at = kHeaderBytes, filled = 0;
    while (filled < bytes.size()) {
        if (at >= end)
            return false;
        uint32_t value = in.U8(at++), count = 1;
        if ((value & 0xC0) == 0xC0) {
            if (at >= end)
                return false;
            count = value & 0x3F;
            value = in.U8(at++);
        }
        count = uint32_t(std::min<size_t>(count, bytes.size() - filled));
        std::fill_n(bytes.begin() + ptrdiff_t(filled), count, uint8_t(value));
        filled += count;
    }
    return true;
}

ImgReadResult Decode(const CImgBytes& in, const PcxLayout& p, CImgMem& out, const ImgReadLimits& limits)
{
    if (!ImgSizeAllowed(p.width, p.height, limits))
        return ImgReadResult::Failed;
    const bool paletted = p.planes == 1;
    std::vector<uint8_t> bytes(size_t(p.width) * p.planes * p.height);
    if (!Unpack(in, paletted ? in.Size() - kPaletteBytes : in.Size(), bytes) ||
        !out.Create(p.format, p.width, p.height, 1, p.format == GR_FMT_P8))
        return ImgReadResult::Failed;
    for (uint32_t y = 0; y < p.height; ++y) {
        const uint8_t* line = bytes.data() + size_t(y) * p.width * p.planes;
        uint8_t* row = out.Pixels() + y * out.Pitch(0);
        if (paletted) {
            std::copy_n(line, p.width, row);
            continue;
        }
        for (uint32_t x = 0; x < p.width; ++x) {  // planes R, G, B to bytes B, G, R
            row[3 * x] = line[2 * p.width + x];
            row[3 * x + 1] = line[p.width + x];
            row[3 * x + 2] = line[x];
        }
    }
    if (p.format == GR_FMT_P8) {
        const size_t at = in.Size() - kPaletteBytes + 1;
        for (uint32_t i = 0; i < 256; ++i)
            out.Palette()[i] = ImgPixel::Argb(255, in.U8(at + 3 * i), in.U8(at + 3 * i + 1), in.U8(at + 3 * i + 2));
    }
    return ImgReadResult::Decoded;
}

// Offsets of the DCX pages (zero ends the table).
std::vector<uint32_t> DcxPages(const CImgBytes& in)
{
    std::vector<uint32_t> pages;
    for (uint32_t i = 0; i < kDcxMaxPages && in.Has(4 + 4 * size_t(i), 4); ++i) {
        const uint32_t offset = in.U32(4 + 4 * size_t(i));
        if (offset == 0)
            break;
        pages.push_back(offset);
    }
    return pages;
}

// A page runs to the next larger page offset, or to the end of the data.
CImgBytes PageBytes(const CImgBytes& in, const std::vector<uint32_t>& pages, uint32_t offset)
{
    size_t end = in.Size();
    for (uint32_t other : pages)
        if (other > offset)
            end = std::min<size_t>(end, other);
    return CImgBytes(in.Data() + offset, end - offset);
}

} // namespace

ImgReadResult ImgReadPcx(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits)
{
    PcxLayout p{};
    if (!ReadLayout(in, p))
        return ImgReadResult::Rejected;
    return Decode(in, p, out, limits);
}

ImgReadResult ImgReadDcx(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits)
{
    if (in.Size() < 8 || in.U32(0) != kDcxMagic)
        return ImgReadResult::Rejected;
    const std::vector<uint32_t> pages = DcxPages(in);
    if (pages.empty())
        return ImgReadResult::Rejected;
    PcxLayout first{};
    for (uint32_t offset : pages) {
        PcxLayout page{};
        if (offset >= in.Size() || !ReadLayout(PageBytes(in, pages, offset), page))
            return ImgReadResult::Rejected;
        if (offset == pages.front())
            first = page;
        else if (page.format != first.format)
            return ImgReadResult::Rejected;
    }
    return Decode(PageBytes(in, pages, pages.front()), first, out, limits);
}
