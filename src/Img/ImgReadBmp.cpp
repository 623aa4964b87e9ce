// BMP reader: 8-bit palette images (plain or 8-bit run-length), 16-bit 555,
// 24- and 32-bit colour, and 16/32-bit bit-field images whose masks match a
// known format. Information headers of 40 bytes and the longer V2-V5 forms.
#include <algorithm>
#include <cstring>

#include "Img/ImgPixel.h"
#include "Img/ImgReaders.h"

namespace {

// The file header is 14 bytes; the information header starts right after it, at offset 14.
constexpr size_t kFileHeaderBytes = 14;
enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiBitfields = 3 };

struct BmpLayout {
    uint32_t width, height;
    bool topDown;
    uint32_t bits, compression;
    size_t paletteOffset;
    uint32_t paletteEntries;
    size_t pixelOffset;
    uint32_t masks[4];  // red, green, blue, alpha
    int format;
};

struct MaskFormat {
    uint32_t bits, red, green, blue, alpha;
    int format;
};

// Each bit-field layout accepted for 16- and 32-bit images. A file is read only if its bit count
// and all four masks equal one row here exactly. Masks in any other order or width give
// GR_FMT_NONE, and the file is refused.
const MaskFormat kMaskFormats[] = {
    {16, 0xF800, 0x07E0, 0x001F, 0, GR_FMT_RGB565},
    {16, 0x7C00, 0x03E0, 0x001F, 0, GR_FMT_RGB555},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000, GR_FMT_ARGB1555},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000, GR_FMT_ARGB4444},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, GR_FMT_XRGB8888},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, GR_FMT_ARGB8888},
    {32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u, GR_FMT_ARGB1010102},
};

int FormatFromMasks(uint32_t bits, const uint32_t masks[4])
{
    for (const MaskFormat& f : kMaskFormats)
        if (f.bits == bits && f.red == masks[0] && f.green == masks[1] && f.blue == masks[2] && f.alpha == masks[3])
            return f.format;
    return GR_FMT_NONE;
}

// Formats of uncompressed images. 24- and 32-bit both map to RGB 888, so DecodePlain drops the
// fourth byte of 32-bit pixels.
int PlainFormat(uint32_t bits)
{
    switch (bits) {
    case 8:
        return GR_FMT_P8;
    case 16:
        return GR_FMT_RGB555;
    default:
        return GR_FMT_RGB888;
    }
}

// Header checks of the file and information headers.
bool ReadLayout(const CImgBytes& in, BmpLayout& b)
{
    // The size field at offset 2 must equal the whole data length, and the reserved word at 6 must
    // be zero. At least a 40-byte information header must be present before any field of it is
    // read.
    if (!in.Matches(0, "BM", 2) || in.U32(2) != in.Size() || in.U32(6) != 0 || !in.Has(kFileHeaderBytes, 40))
        return false;
    const uint32_t infoBytes = in.U32(14);
    // The word at 26 is the plane count, which must be 1.
    if (infoBytes < 40 || in.U16(26) != 1)
        return false;
    b.bits = in.U16(28);
    b.compression = in.U32(30);
    if (b.bits != 8 && b.bits != 16 && b.bits != 24 && b.bits != 32)
        return false;
    // Run-length is accepted only with 8 bits and bit fields only with 16 or 32. Any other
    // compression and depth pair is refused.
    const bool rle = b.compression == kBiRle8 && b.bits == 8;
    const bool fields = b.compression == kBiBitfields && (b.bits == 16 || b.bits == 32);
    if (b.compression != kBiRgb && !rle && !fields)
        return false;
    // A negative height marks a top-down image and its magnitude is the row count. INT32_MIN
    // cannot be negated, so it becomes 0. A non-positive width also becomes 0.
    const int32_t width = int32_t(in.U32(18)), height = int32_t(in.U32(22));
    b.width = width > 0 ? uint32_t(width) : 0;
    b.topDown = height < 0;
    b.height = height == INT32_MIN ? 0 : uint32_t(height < 0 ? -height : height);
    b.pixelOffset = in.U32(10);
    size_t afterInfo = kFileHeaderBytes + size_t(infoBytes);
    std::memset(b.masks, 0, sizeof b.masks);
    // With a 40-byte header the masks sit in the 12 bytes after it, so the palette start moves
    // past them. For example, 14 + 40 + 12 gives 66. Headers of 56 bytes or more also carry an
    // alpha mask; shorter ones leave alpha at 0.
    if (fields) {
        // Masks follow a 40-byte header; longer headers hold them (and alpha from V3 on).
        const size_t maskAt = kFileHeaderBytes + 40;
        const uint32_t maskCount = infoBytes >= 56 ? 4 : 3;
        for (uint32_t i = 0; i < maskCount; ++i)
            b.masks[i] = in.U32(maskAt + 4 * i);
        if (infoBytes == 40)
            afterInfo += 12;
        b.format = FormatFromMasks(b.bits, b.masks);
    } else {
        b.format = PlainFormat(b.bits);
    }
    b.paletteOffset = afterInfo;
    const uint32_t used = in.U32(46);
    // The colours-used field at 46 limits the palette. Zero or anything above 256 means the full
    // 256 entries. Images that are not 8-bit have no palette.
    b.paletteEntries = b.bits == 8 ? (used == 0 || used > 256 ? 256 : used) : 0;
    // The palette start must lie within the data. The pixel offset is checked later, by the
    // decoders.
    return b.format != GR_FMT_NONE && afterInfo <= in.Size();
}

void ReadPalette(const CImgBytes& in, const BmpLayout& b, std::array<uint32_t, 256>& palette)
{
    // Entries are read as little-endian words, so blue, green, red and the reserved byte land as
    // B, G, R. The top byte is forced to 255 so every colour is opaque. Entries beyond the data
    // stay opaque black.
    palette.fill(0xFF000000u);
    for (uint32_t i = 0; i < b.paletteEntries && in.Has(b.paletteOffset + 4 * size_t(i), 4); ++i)
        palette[i] = in.U32(b.paletteOffset + 4 * size_t(i)) | 0xFF000000u;
}

// Files store rows bottom-up unless topDown is set. File row 0 then goes to output row height - 1.
uint8_t* RowOf(CImgMem& image, const BmpLayout& b, uint32_t fileRow)
{
    const uint32_t y = b.topDown ? fileRow : b.height - 1 - fileRow;
    return image.Pixels() + y * image.Pitch(0);
}

bool DecodePlain(const CImgBytes& in, const BmpLayout& b, CImgMem& image)
{
    // Each file row is padded to a multiple of 4 bytes. For example, 5 pixels at 24 bits take 15
    // bytes, rounded up to 16. All rows must be present, or the decode fails.
    const size_t rowBytes = (size_t(b.width) * b.bits / 8 + 3) & ~size_t(3);
    if (!in.Has(b.pixelOffset, rowBytes * b.height))
        return false;
    const uint32_t outBytes = GrBytesPerPixel(image.Format());
    for (uint32_t row = 0; row < b.height; ++row) {
        const uint8_t* src = in.Data() + b.pixelOffset + row * rowBytes;
        uint8_t* dst = RowOf(image, b, row);
        // 32-bit files without bit fields become RGB 888, so only the first three bytes of each
        // pixel are kept.
        if (b.bits == 32 && image.Format() == GR_FMT_RGB888) {
            for (uint32_t x = 0; x < b.width; ++x)
                std::memcpy(dst + 3 * x, src + 4 * x, 3);
        } else {
            std::memcpy(dst, src, size_t(b.width) * outBytes);
        }
    }
    return true;
}

// 8-bit run-length: (count, index) runs and escapes 0 (end of line),
// 1 (end of bitmap), 2 (move by dx, dy) and 3..255 (that many literal
// indices, padded to an even count). Pixels never written stay index 0.
bool DecodeRle8(const CImgBytes& in, const BmpLayout& b, CImgMem& image)
{
    size_t at = b.pixelOffset;
    uint32_t x = 0, row = 0;
    // Pixels outside the image are dropped but still move x on. A dx/dy jump past the edge
    // therefore cannot write out of bounds.
    auto put = [&](uint8_t index) {
        if (x < b.width && row < b.height)
            RowOf(image, b, row)[x] = index;
        ++x;
    };
    while (in.Has(at, 2)) {
        const uint32_t count = in.U8(at), value = in.U8(at + 1);
        at += 2;
        if (count > 0) {
            // An encoded run stops at the end of the row, and the rest of that run is discarded.
            for (uint32_t i = 0; i < count && x < b.width; ++i)
                put(uint8_t(value));
            continue;
        }
        if (value == 0) {
            x = 0;
            ++row;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (!in.Has(at, 2))
                return false;
            x += in.U8(at);
            row += in.U8(at + 1);
            at += 2;
        } else {
            if (!in.Has(at, value))
                return false;
            for (uint32_t i = 0; i < value; ++i)
                put(in.U8(at + i));
            // Literal data is padded to an even length. For example, 3 indices use 4 bytes and 4
            // indices use 4.
            at += (value + 1) & ~1u;
        }
        // Once the rows run out, nothing more can be written, so decoding ends successfully.
        if (row >= b.height)
            return true;
    }
    return true;  // data ended without an end-of-bitmap escape: keep what came
}

} // namespace

// Rejected means the header is not a BMP this reader takes. Failed means the header passed but the
// size limits, allocation or pixel data did not.
ImgReadResult ImgReadBmp(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits)
{
    BmpLayout b{};
    if (!ReadLayout(in, b))
        return ImgReadResult::Rejected;
    // Only 8-bit images get a palette in the output, filled before the pixels are decoded.
    if (!ImgSizeAllowed(b.width, b.height, limits) || !out.Create(b.format, b.width, b.height, 1, b.bits == 8))
        return ImgReadResult::Failed;
    if (b.bits == 8)
        ReadPalette(in, b, out.Palette());
    const bool decoded = b.compression == kBiRle8 ? DecodeRle8(in, b, out) : DecodePlain(in, b, out);
    return decoded ? ImgReadResult::Decoded : ImgReadResult::Failed;
}
