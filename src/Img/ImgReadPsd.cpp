// PSD reader: the merged image of 8-bit grey, indexed and RGB(A) documents,
// raw or PackBits-compressed. All numbers are big-endian.
#include <algorithm>
#include <vector>

#include "Img/ImgPixel.h"
#include "Img/ImgReaders.h"

namespace {

constexpr size_t kHeaderBytes = 26;
// Only colour modes 1, 2 and 3 are read: grey, indexed and RGB.
enum : uint32_t { kModeGrey = 1, kModeIndexed = 2, kModeRgb = 3 };

struct PsdLayout {
    uint32_t channels, width, height, mode;
    size_t colourData;      // start of the colour-mode data (after its length)
    // Length of the colour-mode data. Indexed documents keep their palette here.
    uint32_t colourBytes;
    size_t imageData;       // compression word of the merged image
    uint32_t usedChannels;  // channels decoded
    int format;
};

// Extra channels beyond those the format needs are ignored. Grey with any channel count keeps one,
// and RGB with 4 or more keeps 4, the fourth becoming alpha. Indexed must have exactly 1 channel.
int FormatOf(uint32_t mode, uint32_t channels)
{
    if (mode == kModeGrey && channels >= 1)
        return GR_FMT_L8;
    if (mode == kModeIndexed && channels == 1)
        return GR_FMT_P8;
    if (mode == kModeRgb && channels == 3)
        return GR_FMT_RGB888;
    if (mode == kModeRgb && channels >= 4)
        return GR_FMT_ARGB8888;
    return GR_FMT_NONE;
}

// Skips a section that starts with its 32-bit length; false past the end.
bool SkipSection(const CImgBytes& in, size_t& at)
{
    if (!in.Has(at, 4))
        return false;
    const size_t length = in.U32BE(at);
    at += 4;
    if (!in.Has(at, length))
        return false;
    at += length;
    return true;
}

bool ReadLayout(const CImgBytes& in, PsdLayout& p)
{
    // Version 1 only, and the depth word at 22 must be 8 bits per channel.
    if (in.Size() < kHeaderBytes || !in.Matches(0, "8BPS", 4) || in.U16BE(4) != 1 || in.U16BE(22) != 8)
        return false;
    p.channels = in.U16BE(12);
    p.height = in.U32BE(14);
    p.width = in.U32BE(18);
    p.mode = in.U16BE(24);
    p.format = FormatOf(p.mode, p.channels);
    if (p.format == GR_FMT_NONE)
        return false;
    p.usedChannels = p.format == GR_FMT_ARGB8888 ? 4 : p.format == GR_FMT_RGB888 ? 3 : 1;
    return true;
}

// The header is followed by three length-prefixed sections, the first being the colour-mode data.
// The merged image starts after the third. Its 2-byte compression word must exist, or the read
// fails.
bool ReadSections(const CImgBytes& in, PsdLayout& p)
{
    size_t at = kHeaderBytes;
    p.colourData = at + 4;
    p.colourBytes = in.U32BE(at);
    if (!SkipSection(in, at) || !SkipSection(in, at) || !SkipSection(in, at) || !in.Has(at, 2))
        return false;
    p.imageData = at;
    return true;
}

// PackBits: n < 128 copies n + 1 bytes, n > 128 repeats the next byte
// 257 - n times, 128 does nothing.
bool UnpackBits(const CImgBytes& in, size_t at, size_t end, uint8_t* out, size_t count)
{
    size_t filled = 0;
    while (filled < count) {
        if (at >= end)
            return false;
        const uint32_t n = in.U8(at++);
        if (n == 128)
            continue;
        if (n < 128) {
            const size_t run = std::min<size_t>(n + 1, count - filled);
            if (!in.Has(at, n + 1) || at + n + 1 > end)
                return false;
            std::copy_n(in.Data() + at, run, out + filled);
            at += n + 1;
            filled += run;
        } else {
            if (at >= end)
                return false;
            const size_t run = std::min<size_t>(257 - n, count - filled);
            std::fill_n(out + filled, run, in.U8(at++));
            filled += run;
        }
    }
    return true;
}

// The planes of the first usedChannels channels, each width x height bytes.
bool ReadPlanes(const CImgBytes& in, const PsdLayout& p, std::vector<uint8_t>& planes)
{
    const size_t planeBytes = size_t(p.width) * p.height;
    // Each channel is one whole plane. Plane c starts at c * width * height.
    planes.assign(planeBytes * p.usedChannels, 0);
    const uint32_t compression = in.U16BE(p.imageData);
    const size_t data = p.imageData + 2;
    if (compression == 0) {
        // Raw data is the planes back to back; only the first usedChannels planes are copied.
        if (!in.Has(data, planeBytes * p.usedChannels))
            return false;
        std::copy_n(in.Data() + data, planes.size(), planes.begin());
        return true;
    }
    if (compression != 1)
        return false;
    // A table of byte counts, one per row of every channel, then the rows.
    const size_t rows = size_t(p.height) * p.channels;
    // The count table covers all channels, not just the used ones. For example, 5 channels of 100
    // rows give 500 counts, 1000 bytes, before the first row.
    if (!in.Has(data, rows * 2))
        return false;
    size_t at = data + rows * 2;
    // Rows of the used channels come first in the data, channel by channel. Row index r therefore
    // lands at r * width in planes, and later channels are never read.
    for (size_t row = 0; row < size_t(p.height) * p.usedChannels; ++row) {
        const size_t bytes = in.U16BE(data + 2 * row);
        // A row's packed bytes must exactly cover width pixels; running short fails the whole
        // image.
        if (!in.Has(at, bytes) || !UnpackBits(in, at, at + bytes, planes.data() + row * p.width, p.width))
            return false;
        at += bytes;
    }
    return true;
}

void StorePixels(const PsdLayout& p, const std::vector<uint8_t>& planes, CImgMem& out)
{
    const size_t planeBytes = size_t(p.width) * p.height;
    const uint32_t bytes = GrBytesPerPixel(p.format);
    for (uint32_t y = 0; y < p.height; ++y) {
        uint8_t* row = out.Pixels() + y * out.Pitch(0);
        for (uint32_t x = 0; x < p.width; ++x) {
            const size_t i = size_t(y) * p.width + x;
            if (bytes == 1) {
                row[x] = planes[i];
                continue;
            }
            // Planes are red, green, blue and alpha. They are interleaved into B, G, R(, A) bytes.
            row[bytes * x] = planes[2 * planeBytes + i];  // B, G, R(, A)
            row[bytes * x + 1] = planes[planeBytes + i];
            row[bytes * x + 2] = planes[i];
            if (bytes == 4)
                row[bytes * x + 3] = planes[3 * planeBytes + i];
        }
    }
}

void ReadPalette(const CImgBytes& in, const PsdLayout& p, std::array<uint32_t, 256>& palette)
{
    // 256 reds, then 256 greens, then 256 blues.
    palette.fill(0xFF000000u);
    // Fewer than 768 bytes of colour data leave every entry opaque black. ReadSections has already
    // checked that the section's bytes exist.
    if (p.colourBytes < 768)
        return;
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = ImgPixel::Argb(255, in.U8(p.colourData + i), in.U8(p.colourData + 256 + i),
                                    in.U8(p.colourData + 512 + i));
}

} // namespace

ImgReadResult ImgReadPsd(const CImgBytes& in, CImgMem& out, const ImgReadLimits& limits)
{
    PsdLayout p{};
    if (!ReadLayout(in, p))
        return ImgReadResult::Rejected;
    std::vector<uint8_t> planes;
    // ReadSections must run before ReadPlanes, since it sets imageData. The output is created only
    // after the pixel data has been read successfully.
    if (!ImgSizeAllowed(p.width, p.height, limits) || !ReadSections(in, p) || !ReadPlanes(in, p, planes) ||
        !out.Create(p.format, p.width, p.height, 1, p.format == GR_FMT_P8))
        return ImgReadResult::Failed;
    StorePixels(p, planes, out);
    if (p.format == GR_FMT_P8)
        ReadPalette(in, p, out.Palette());
    return ImgReadResult::Decoded;
}
