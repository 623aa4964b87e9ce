// Image writers: TGA, BMP and DDS encoded here, PNG and JPEG handed to libpng
// and libjpeg, and the choice of writer by file extension.
#include "Img/ImgWrite.h"

#include <cstdio>
#include <cstring>

#include "Img/GrImage.h"
#include "Img/ImgDdsFormat.h"
#include "Img/ImgPixel.h"
#include "Img/ImgPngJpeg.h"
#include "Rtl/Str.h"

namespace {

void Put8(std::vector<uint8_t>& out, uint32_t v) { out.push_back(uint8_t(v)); }
// Writes little-endian, low byte first; Put32 builds on Put16 the same way.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    Put8(out, v);
    Put8(out, v >> 8);
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v);
    Put16(out, v >> 16);
}
void PutBytes(std::vector<uint8_t>& out, const uint8_t* bytes, size_t count) { out.insert(out.end(), bytes, bytes + count); }
// Text including its terminating zero when withZero.
void PutText(std::vector<uint8_t>& out, const char* text, bool withZero)
{
    for (; *text; ++text)
        out.push_back(uint8_t(*text));
    if (withZero)
        out.push_back(0);
}

// A P 8 image has alpha when any palette entry is not fully opaque; other formats go by the
// GR_FMTF_ALPHA flag.
bool HasAlpha(const CImgMem& image)
{
    if (image.Format() == GR_FMT_P8) {
        for (uint32_t entry : image.Palette())
            if (entry >> 24 != 255)
                return true;
        return false;
    }
    return (GrGetFormatInfo(image.Format()).flags & GR_FMTF_ALPHA) != 0;
}

// Level 0 of face 0, converted to `format`.
bool FirstPicture(const CImgMem& image, int format, CImgMem& out)
{
    // An empty image gives false before anything is allocated.
    if (image.IsEmpty())
        return false;
    CImgMem top;
    // Copies level 0 of face 0 into a one-level image, keeping the palette, so the conversion sees
    // no other levels or faces.
    if (!top.Create(image.Format(), image.Width(), image.Height(), 1, image.HasPalette()))
        return false;
    std::memcpy(top.Pixels(), image.Pixels(), top.LevelBytes(0));
    top.Palette() = image.Palette();
    // With the same format and no palette, the copy is the result; a palette always forces
    // conversion, so P 8 gets expanded.
    if (format == image.Format() && !image.HasPalette()) {
        out = std::move(top);
        return true;
    }
    return GrImageConvertTo(out, top, format);
}

// Returns the five formats the TGA writer stores as they are; every other format, P 8 and DXT
// included, is converted to ARGB 8888.
int TgaFormatFor(int format)
{
    switch (format) {
    case GR_FMT_L8:
    case GR_FMT_A8:
    case GR_FMT_RGB555:
    case GR_FMT_ARGB1555:
    case GR_FMT_RGB888:
        return format;
    default:
        return GR_FMT_ARGB8888;
    }
}

// Samples of level 0 as R, G, B(, A) bytes for libpng and libjpeg.
bool RgbSamples(const CImgMem& image, int channels, std::vector<uint8_t>& samples)
{
    CImgMem argb;
    if (!FirstPicture(image, GR_FMT_ARGB8888, argb))
        return false;
    // Rows are packed without padding, width * channels bytes each, which is the stride the PNG
    // and JPEG writers pass.
    samples.resize(size_t(argb.Width()) * argb.Height() * channels);
    uint8_t* out = samples.data();
    for (uint32_t y = 0; y < argb.Height(); ++y) {
        const uint8_t* row = argb.Pixels() + y * argb.Pitch(0);
        for (uint32_t x = 0; x < argb.Width(); ++x, out += channels) {
            // Splits the 32-bit ARGB value into channels; alpha is written only for 4 channels.
            const uint32_t c = ImgPixel::Load32(row + 4 * x);
            out[0] = uint8_t(ImgPixel::R(c));
            out[1] = uint8_t(ImgPixel::G(c));
            out[2] = uint8_t(ImgPixel::B(c));
            if (channels == 4)
                out[3] = uint8_t(ImgPixel::A(c));
        }
    }
    return true;
}

std::string ExtensionOf(const std::string& path)
{
    // Looks only at the file name part, so a dot in a directory name does not count. A name with
    // no dot gives an empty extension that no writer knows.
    const std::string_view name = Str::FileNamePart(path);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : Str::FoldAscii(name.substr(dot + 1));
}

} // namespace

bool GrImageWriteTga(const CImgMem& image, std::vector<uint8_t>& out)
{
    CImgMem picture;
    if (!FirstPicture(image, TgaFormatFor(image.Format()), picture))
        return false;
    const int format = picture.Format();
    const uint32_t bits = GrGetFormatInfo(format).bits;
    const bool grey = format == GR_FMT_L8 || format == GR_FMT_A8;
    // Sets the descriptor's alpha bits: 8 for A 8 and ARGB 8888, 1 for ARGB 1555, else 0. The
    // reader's FormatOf maps these counts back to the same formats.
    const uint32_t alphaBits = format == GR_FMT_A8 || format == GR_FMT_ARGB8888 ? 8 : format == GR_FMT_ARGB1555 ? 1 : 0;
    out.clear();
    Put8(out, 0);                // no identification field
    Put8(out, 0);                // no colour map
    // Type 3 for grey, type 2 for true colour.
    Put8(out, grey ? 3 : 2);
    // These are the colour-map fields (first entry, length, entry size) and then the x and y
    // origins; with the bytes before and after, the header totals 18.
    Put16(out, 0);
    Put16(out, 0);
    Put8(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, picture.Width());
    Put16(out, picture.Height());
    // Takes the format's bit count from the table, so RGB 555 is written with 16 bits.
    Put8(out, bits);
    Put8(out, 0x20 | alphaBits);  // top-down rows
    // Level 0 bytes follow the header unchanged, rows top-down as the descriptor says.
    PutBytes(out, picture.Pixels(), picture.LevelBytes(0));
    Put32(out, 0);  // footer without extension or developer area
    Put32(out, 0);
    PutText(out, "TRUEVISION-XFILE.", true);
    // Sides are stored in 16 bits; a larger side makes the result false even though out has
    // already been filled.
    return picture.Width() <= 0xFFFF && picture.Height() <= 0xFFFF;
}

bool GrImageWriteBmp(const CImgMem& image, std::vector<uint8_t>& out)
{
    // Alpha decides the layout: 32-bit bit fields with a 108-byte V4 header when present,
    // otherwise plain 24 bits with a 40-byte header.
    const bool alpha = HasAlpha(image);
    CImgMem picture;
    if (!FirstPicture(image, alpha ? GR_FMT_ARGB8888 : GR_FMT_RGB888, picture))
        return false;
    const uint32_t bytesPerPixel = alpha ? 4 : 3;
    const uint32_t infoBytes = alpha ? 108 : 40;
    // Rows are padded to 4 bytes: width 5 at 3 bytes per pixel gives 15, stored as 16.
    const size_t rowBytes = (size_t(picture.Width()) * bytesPerPixel + 3) & ~size_t(3);
    const size_t pixelOffset = 14 + infoBytes;
    const size_t fileBytes = pixelOffset + rowBytes * picture.Height();
    // The file size field is 32 bits, so larger files are refused.
    if (fileBytes > 0xFFFFFFFFu)
        return false;
    out.clear();
    out.reserve(fileBytes);
    PutText(out, "BM", false);
    Put32(out, uint32_t(fileBytes));
    Put32(out, 0);
    Put32(out, uint32_t(pixelOffset));
    Put32(out, infoBytes);
    Put32(out, picture.Width());
    Put32(out, picture.Height());  // bottom-up
    Put16(out, 1);
    Put16(out, bytesPerPixel * 8);
    Put32(out, alpha ? 3 : 0);  // bit fields or plain
    Put32(out, uint32_t(rowBytes * picture.Height()));
    Put32(out, 2835);  // 72 dots per inch
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    if (alpha) {
        // Masks for red, green, blue and alpha, in that order, as in ARGB 8888.
        for (uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u})
            Put32(out, mask);
        Put32(out, 0x73524742);  // 'sRGB'
        // 40 + 16 mask bytes + 4 colour space bytes + 48 = 108, the V4 header size.
        out.resize(out.size() + 48, 0);  // end points and gamma
    }
    // A positive height means bottom-up, so the last image row is written first, each row followed
    // by its padding.
    for (uint32_t y = picture.Height(); y-- > 0;) {
        PutBytes(out, picture.Pixels() + y * picture.Pitch(0), size_t(picture.Width()) * bytesPerPixel);
        out.resize(out.size() + rowBytes - size_t(picture.Width()) * bytesPerPixel, 0);
    }
    return true;
}

bool GrImageWriteDds(const CImgMem& image, std::vector<uint8_t>& out)
{
    using namespace ImgDds;
    CImgMem expanded;
    const CImgMem* source = &image;
    // P 8 is expanded to ARGB 8888 or RGB 888, depending on whether the palette has alpha.
    if (image.Format() == GR_FMT_P8) {
        if (!GrImageConvertTo(expanded, image, HasAlpha(image) ? GR_FMT_ARGB8888 : GR_FMT_RGB888))
            return false;
        source = &expanded;
    }
    PixelFormat pf;
    // Formats DescribeFormat cannot express make the write fail.
    if (source->IsEmpty() || !DescribeFormat(source->Format(), pf))
        return false;
    const bool block = GrIsBlockFormat(source->Format());
    const bool mips = source->Levels() > 1;
    out.clear();
    Put32(out, kMagic);
    Put32(out, kHeaderBytes);
    Put32(out, kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat | uint32_t(block ? kFlagLinearSize : kFlagPitch) |
                   (mips ? uint32_t(kFlagMipCount) : 0u));
    Put32(out, source->Height());
    Put32(out, source->Width());
    // Block formats give the byte size of level 0 and the others the row pitch, matching the flag
    // chosen above.
    Put32(out, uint32_t(block ? source->LevelBytes(0) : source->Pitch(0)));
    Put32(out, 0);  // depth
    Put32(out, source->Levels());
    // 44 bytes: eleven reserved words.
    out.resize(out.size() + 44, 0);
    // The pixel format block starts with its own size, 32 bytes for its eight words.
    for (uint32_t v : {32u, pf.flags, pf.fourCC, pf.bits, pf.red, pf.green, pf.blue, pf.alpha})
        Put32(out, v);
    const bool complex = mips || source->IsCube();
    Put32(out, kCapsTexture | (complex ? uint32_t(kCapsComplex) : 0u) | (mips ? uint32_t(kCapsMipmap) : 0u));
    Put32(out, source->IsCube() ? uint32_t(kCaps2Cube | kCaps2AllFaces) : 0u);
    // Two more caps words and a reserved word complete the header.
    out.resize(out.size() + 12, 0);
    // All levels of face 0 come first, then the levels of each further face.
    for (uint32_t face = 0; face < source->Faces(); ++face)
        for (uint32_t level = 0; level < source->Levels(); ++level)
            PutBytes(out, source->Pixels(level, face), source->LevelBytes(level));
    return true;
}

bool GrImageWritePng(const CImgMem& image, std::vector<uint8_t>& out)
{
    // PNG keeps alpha when the image has any; JPEG always gets 3 channels.
    const int channels = HasAlpha(image) ? 4 : 3;
    std::vector<uint8_t> samples;
    return RgbSamples(image, channels, samples) &&
           ImgEncodePng(samples.data(), size_t(image.Width()) * channels, image.Width(), image.Height(), channels,
                        out);
}

bool GrImageWriteJpeg(const CImgMem& image, std::vector<uint8_t>& out, int quality)
{
    std::vector<uint8_t> samples;
    // Quality is checked before any conversion work is done.
    return quality >= 1 && quality <= 100 && RgbSamples(image, 3, samples) &&
           ImgEncodeJpeg(samples.data(), size_t(image.Width()) * 3, image.Width(), image.Height(), 3, quality, out);
}

bool GrImageWriterKnown(const std::string& path)
{
    const std::string extension = ExtensionOf(path);
    // Must list the same extensions that GrImageWriteFile handles.
    for (const char* known : {"tga", "bmp", "dds", "png", "jpg", "jpeg"})
        if (extension == known)
            return true;
    return false;
}

bool GrImageWriteFile(const std::string& path, const CImgMem& image)
{
    const std::string extension = ExtensionOf(path);
    std::vector<uint8_t> bytes;
    bool encoded = false;
    // An unknown extension leaves encoded false, so no file is opened.
    if (extension == "tga")
        encoded = GrImageWriteTga(image, bytes);
    else if (extension == "bmp")
        encoded = GrImageWriteBmp(image, bytes);
    else if (extension == "dds")
        encoded = GrImageWriteDds(image, bytes);
    else if (extension == "png")
        encoded = GrImageWritePng(image, bytes);
    else if (extension == "jpg" || extension == "jpeg")
        encoded = GrImageWriteJpeg(image, bytes);
    if (!encoded)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close result is checked as well, since a buffered write error may only show there; the
    // file is closed even when fwrite fell short.
    return std::fclose(file) == 0 && written;
}
