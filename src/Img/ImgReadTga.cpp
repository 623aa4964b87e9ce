// TGA reader: colour-mapped (type 1), true-colour (type 2) and grey (type 3)
// images, plain or run-length encoded (type bit 3), any orientation, with the
// optional colour map and the optional 26-byte footer whose area offsets
// bound the pixel data.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "Img/ImgPixel.h"
#include "Img/ImgReaders.h"

namespace {

// The header is always 18 bytes; the identification field, the colour map and the pixels follow it
// in that order.
constexpr size_t kHeaderBytes = 18;
// The footer is two 4-byte area offsets, the 17-character signature and a zero byte: 4 + 4 + 17 +
// 1 = 26.
constexpr size_t kFooterBytes = 26;

// Header fields as read, plus the byte ranges and output format that ReadLayout derives from them;
// ImgReadTga, ReadPalette and the pixel sink take everything they need from here.
struct TgaLayout {
    uint32_t imageType;   // low 3 bits: 1, 2 or 3
    bool runLength;
    bool hasColourMap;
    uint32_t mapStart, mapLength, mapBits;
    uint32_t width, height, bits, descriptor;
    // The header size plus the identification field length from byte 0; a 5-byte field puts the
    // map at 23.
    size_t mapOffset;     // first colour-map byte
    size_t pixelStart;    // first pixel byte
    size_t pixelEnd;      // pixel data ends here (footer or its areas)
    // Computed as (bits + 7) / 8, so 15-bit pixels take 2 bytes.
    uint32_t pixelBytes;  // bytes per stored pixel
    int format;
};

// Needs room for both the header and the footer, then matches the last 18 bytes: the signature,
// compared case-insensitively against the upper-case constant, and then a zero byte.
bool HasFooter(const CImgBytes& in)
{
    static const char kSignature[] = "TRUEVISION-XFILE.";  // followed by a zero byte
    if (in.Size() < kHeaderBytes + kFooterBytes)
        return false;
    const uint8_t* tail = in.Data() + in.Size() - 18;
    for (size_t i = 0; i < 17; ++i)
        if (std::toupper(tail[i]) != kSignature[i])
            return false;
    return tail[17] == 0;
}

// Type 1 needs a colour map and 8-bit indices. Type 2 also takes 8-bit pixels, which FormatOf
// turns into grey or alpha. Type 0 falls to the default and is rejected.
bool TypeAndDepthAccepted(const TgaLayout& t)
{
    switch (t.imageType) {
    case 1:
        return t.hasColourMap && t.bits == 8;
    case 2:
        return t.bits == 8 || t.bits == 15 || t.bits == 16 || t.bits == 24 || t.bits == 32;
    case 3:
        return t.bits == 8;
    default:
        return false;
    }
}

// A file without a map passes whatever map fields it holds. With a map, mapStart + mapLength must
// stay within 256 so that ReadPalette's writes fit the 256-entry palette; both values are 16-bit,
// so the sum cannot overflow.
bool ColourMapAccepted(const TgaLayout& t)
{
    if (!t.hasColourMap)
        return true;
    const bool entryBits = t.mapBits == 15 || t.mapBits == 16 || t.mapBits == 24 || t.mapBits == 32;
    return t.mapLength != 0 && t.mapStart + t.mapLength <= 256 && entryBits;
}

// The low 4 descriptor bits give the alpha bit count. Colour-mapped images always give P 8. 8-bit
// pixels are A 8 only with exactly 8 alpha bits, and 16-bit pixels become ARGB 1555 with any alpha
// bit. The default serves 32 bits, the only depth TypeAndDepthAccepted leaves.
int FormatOf(const TgaLayout& t)
{
    const uint32_t alphaBits = t.descriptor & 15;
    if (t.imageType == 1)
        return GR_FMT_P8;
    switch (t.bits) {
    case 8:
        return alphaBits == 8 ? GR_FMT_A8 : GR_FMT_L8;
    case 15:
        return GR_FMT_RGB555;
    case 16:
        return alphaBits ? GR_FMT_ARGB1555 : GR_FMT_RGB555;
    case 24:
        return GR_FMT_RGB888;
    default:
        return GR_FMT_ARGB8888;
    }
}

// Footer areas must lie inside the data and after the image part; the pixel
// data ends where the first of them (or the footer) begins.
bool ApplyFooter(const CImgBytes& in, TgaLayout& t, size_t imageEnd)
{
    // Without a footer, pixelEnd keeps the file size that ReadLayout set.
    if (!HasFooter(in))
        return true;
    const size_t footerStart = in.Size() - kFooterBytes;
    t.pixelEnd = footerStart;
    // The first two footer words are the area offsets. In a 1000-byte file the footer starts at
    // 974, and an area at 700 ends the pixel data at 700.
    for (size_t offset : {size_t(in.U32(footerStart)), size_t(in.U32(footerStart + 4))}) {
        if (offset == 0)  // area absent
            continue;
        // An area past the end of the file, or one overlapping the plain pixel data, fails
        // ApplyFooter and with it ReadLayout.
        if (offset >= in.Size() || offset < imageEnd)
            return false;
        t.pixelEnd = std::min(t.pixelEnd, offset);
    }
    return true;
}

// Fills t from the header and checks that everything outside a run-length stream fits the data.
// False means the data is not a usable TGA; tooLarge is set only for a nonzero size over the
// limits.
bool ReadLayout(const CImgBytes& in, TgaLayout& t, const ImgReadLimits& limits, bool& tooLarge)
{
    if (in.Size() < kHeaderBytes)
        return false;
    const uint32_t type = in.U8(2), mapType = in.U8(1);
    // Only bits 0, 1 and 3 may be set, so types 0-3 and 8-11 pass: 10 is run-length true colour,
    // while 4 or 32 is rejected here.
    if ((type & ~0xBu) != 0 || mapType > 1)
        return false;
    t.imageType = type & 7;
    t.runLength = (type & 8) != 0;
    t.hasColourMap = mapType == 1;
    t.mapStart = in.U16(3);
    t.mapLength = in.U16(5);
    t.mapBits = in.U8(7);
    t.width = in.U16(12);
    t.height = in.U16(14);
    t.bits = in.U8(16);
    t.descriptor = in.U8(17);
    if (!TypeAndDepthAccepted(t) || !ColourMapAccepted(t))
        return false;
    if (!ImgSizeAllowed(t.width, t.height, limits)) {
        // A zero side counts as not a TGA rather than as damage.
        tooLarge = t.width != 0 && t.height != 0;
        return false;
    }
    t.pixelBytes = (t.bits + 7) / 8;
    t.mapOffset = kHeaderBytes + in.U8(0);
    // The map is skipped whatever the image type; 256 entries of 24 bits put the pixels 768 bytes
    // after mapOffset.
    t.pixelStart = t.mapOffset + (t.hasColourMap ? size_t(t.mapLength) * ((t.mapBits + 7) / 8) : 0);
    const size_t plainBytes = size_t(t.width) * t.height * t.pixelBytes;
    // A run-length stream has no known length, so only its start must lie in the data;
    // DecodeRunLength bounds each packet against pixelEnd instead.
    const size_t imageEnd = t.pixelStart + (t.runLength ? 0 : plainBytes);
    if (imageEnd > in.Size())
        return false;
    t.pixelEnd = in.Size();
    if (!ApplyFooter(in, t, imageEnd))
        return false;
    t.format = FormatOf(t);
    return true;
}

// Keeps the low 5 bits and widens them to 8; callers shift first to select the 5-bit field.
uint32_t Widen5(uint32_t x) { return ImgPixel::Widen(x & 31, 5); }

void ReadPalette(const CImgBytes& in, const TgaLayout& t, std::array<uint32_t, 256>& palette)
{
    // Entries the map does not cover stay opaque black.
    palette.fill(0xFF000000u);
    const uint32_t entryBytes = (t.mapBits + 7) / 8;
    for (uint32_t k = 0; k < t.mapLength; ++k) {
        const size_t at = t.mapOffset + size_t(k) * entryBytes;
        uint32_t colour;
        if (entryBytes == 2) {
            const uint32_t v = in.U16(at);
            // 15-bit entries are always opaque; 16-bit entries take all-or-nothing alpha from
            // their top bit.
            const uint32_t alpha = t.mapBits == 15 || (v & 0x8000) ? 255 : 0;
            colour = ImgPixel::Argb(alpha, Widen5(v >> 10), Widen5(v >> 5), Widen5(v));
        } else if (entryBytes == 3) {
            // 3-byte entries are stored blue, green, red.
            colour = ImgPixel::Argb(255, in.U8(at + 2), in.U8(at + 1), in.U8(at));
        } else {
            // 4-byte entries are read as one little-endian word and used as the ARGB value.
            colour = in.U32(at);
        }
        palette[t.mapStart + k] = colour;
    }
}

// Places pixels in file order: rows bottom-up unless descriptor bit 5, pixels
// right-to-left when bit 4.
class CTgaPixelSink {
public:
    // Starts at file row 0, whose image row depends on m_topDown.
    CTgaPixelSink(CImgMem& image, const TgaLayout& t)
        : m_image(image), m_bytes(t.pixelBytes), m_width(t.width), m_height(t.height),
          m_topDown((t.descriptor & 0x20) != 0), m_rightToLeft((t.descriptor & 0x10) != 0)
    {
        StartRow();
    }
    // Counts the pixels still to be placed; DecodeRunLength clamps every packet to it.
    uint64_t Remaining() const { return m_left; }
    // Copies `count` pixels stored one after the other.
    void Literal(const uint8_t* pixels, uint32_t count)
    {
        while (count > 0) {
            // A run never crosses a row end. With width 10, column 7 and count 5, the runs are 3
            // and then 2 on the next file row.
            const uint32_t run = std::min(count, m_width - m_column);
            if (!m_rightToLeft) {
                // Left to right, the run's destination is contiguous, so one copy covers it. Right
                // to left, the addresses descend, so pixels are copied one at a time.
                std::memcpy(At(m_column), pixels, size_t(run) * m_bytes);
            } else {
                for (uint32_t i = 0; i < run; ++i)
                    std::memcpy(At(m_column + i), pixels + size_t(i) * m_bytes, m_bytes);
            }
            pixels += size_t(run) * m_bytes;
            Advance(run);
            count -= run;
        }
    }
    // Writes one pixel `count` times.
    void Repeat(const uint8_t* pixel, uint32_t count)
    {
        // Splits at row ends like Literal, copying the same source pixel every time.
        while (count > 0) {
            const uint32_t run = std::min(count, m_width - m_column);
            for (uint32_t i = 0; i < run; ++i)
                std::memcpy(At(m_column + i), pixel, m_bytes);
            Advance(run);
            count -= run;
        }
    }

private:
    // Where the pixel of the current file row at file column `column` goes.
    uint8_t* At(uint32_t column) const
    {
        // Mirrors the column for right-to-left rows: with width 10, file column 0 lands at image
        // column 9.
        return m_rowBase + size_t(m_rightToLeft ? m_width - 1 - column : column) * m_bytes;
    }
    void StartRow()
    {
        // After the last row there is no next row, so m_rowBase keeps its old value rather than
        // pointing past the image.
        if (m_row >= m_height)
            return;
        // Bottom-up files store the last image row first: file row 0 of a 4-row image goes to y =
        // 3.
        const uint32_t y = m_topDown ? m_row : m_height - 1 - m_row;
        m_rowBase = m_image.Pixels() + y * m_image.Pitch(0);
    }
    void Advance(uint32_t run)
    {
        m_left -= run;
        m_column += run;
        // Completing a row moves to the next file row and recomputes its base.
        if (m_column == m_width) {
            m_column = 0;
            ++m_row;
            StartRow();
        }
    }

    CImgMem& m_image;
    uint32_t m_bytes, m_width, m_height;
    bool m_topDown, m_rightToLeft;
    uint32_t m_row = 0, m_column = 0;
    // Relies on m_width and m_height being declared, and so initialized, before it.
    uint64_t m_left = uint64_t(m_width) * m_height;
    uint8_t* m_rowBase = nullptr;
};

bool DecodeRunLength(const CImgBytes& in, const TgaLayout& t, CTgaPixelSink& sink)
{
    size_t at = t.pixelStart;
    // Each packet starts with a header byte. Its top bit marks a repeat packet holding one pixel,
    // and its low 7 bits hold count - 1, so 0x83 repeats one pixel 4 times and 0x02 carries 3
    // literal pixels.
    while (sink.Remaining() > 0) {
        // Running out of data before every pixel is placed counts as damage.
        if (at >= t.pixelEnd)
            return false;
        const uint32_t header = in.U8(at++);
        // A packet that reaches past the last pixel is cut to what remains, and the loop then
        // ends.
        const uint32_t count = uint32_t(std::min<uint64_t>((header & 0x7F) + 1, sink.Remaining()));
        const size_t bytes = (header & 0x80) ? t.pixelBytes : size_t(count) * t.pixelBytes;
        // Here at < pixelEnd holds, so the subtraction cannot wrap; the packet's bytes must end at
        // or before pixelEnd.
        if (bytes > t.pixelEnd - at)
            return false;
        if (header & 0x80) {
            sink.Repeat(in.Data() + at, count);
        } else {
            sink.Literal(in.Data() + at, count);
        }
        at += bytes;
    }
    return true;
}

} // namespace

ImgReadResult ImgReadTga(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits)
{
    TgaLayout t{};
    bool tooLarge = false;
    // Layout failures other than an oversized image give Rejected, so the next reader may still
    // try the data, even when a malformed footer is the cause.
    if (!ReadLayout(in, t, limits, tooLarge))
        return tooLarge ? ImgReadResult::Failed : ImgReadResult::Rejected;
    // The image is created before the sink, which takes its row addresses from it; only P 8 gets a
    // palette.
    if (!out.Create(t.format, t.width, t.height, 1, t.format == GR_FMT_P8))
        return ImgReadResult::Failed;
    if (t.format == GR_FMT_P8)
        ReadPalette(in, t, out.Palette());
    CTgaPixelSink sink(out, t);
    if (t.runLength) {
        if (!DecodeRunLength(in, t, sink))
            return ImgReadResult::Failed;
    } else {
        // ReadLayout has already checked that these width * height pixels lie inside the data.
        sink.Literal(in.Data() + t.pixelStart, t.width * t.height);
    }
    return ImgReadResult::Decoded;
}
