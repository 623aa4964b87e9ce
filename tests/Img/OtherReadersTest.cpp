// BMP, PCX, DCX and PSD readers on files written by Pillow and ImageMagick,
// compared pixel for pixel with the PNG the files were made from, and the
// acceptance rules that hand-made headers break.
#include <gtest/gtest.h>

#include "Img/ImgTestSupport.h"

using namespace ImgTest;

namespace {

struct FileCase {
    const char* file;
    const char* reference;
    int format;          // after palette expansion
    uint32_t tolerance;  // one step of the stored channel depth
};

void ExpectDecodesLike(const FileCase& c)
{
    const CImgMem image = DecodeFixture(c.file);
    ASSERT_FALSE(image.IsEmpty()) << c.file;
    EXPECT_EQ(image.Format(), c.format) << c.file << " gave " << GrFormatName(image.Format());
    EXPECT_EQ(image.Levels(), 1u);
    EXPECT_TRUE(PixelsNear(Argb(image), ReferencePixels(c.reference), c.tolerance)) << c.file;
}

} // namespace

TEST(BmpReader, FilesFromPillowAndImageMagick)
{
    const FileCase cases[] = {
        {"pil_pal.bmp", "pal.png", GR_FMT_RGB888, 0},       // 8-bit palette
        {"im_rle8.bmp", "pal.png", GR_FMT_RGB888, 0},       // 8-bit run-length
        {"pil_rgb.bmp", "rgb.png", GR_FMT_RGB888, 0},       // 24 bits
        {"im_rgba.bmp", "rgba.png", GR_FMT_ARGB8888, 0},    // 32-bit bit fields with alpha
        {"im_565.bmp", "rgb.png", GR_FMT_RGB565, 8},        // 16-bit 565 bit fields
        {"im_555.bmp", "rgb.png", GR_FMT_RGB555, 8},        // 16-bit 555
    };
    for (const FileCase& c : cases)
        ExpectDecodesLike(c);
}

TEST(BmpReader, HeaderRules)
{
    const std::vector<uint8_t> good = ReadBytes(Fixtures() / "pil_rgb.bmp");
    ASSERT_FALSE(Decode(good).IsEmpty());
    struct Breakage {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    const Breakage breakages[] = {
        {"file size", 2, 0x01}, {"reserved", 6, 1}, {"planes", 26, 2}, {"bits", 28, 4}, {"compression", 30, 2},
    };
    for (const Breakage& b : breakages) {
        std::vector<uint8_t> bad = good;
        bad[b.offset] = b.value;
        EXPECT_TRUE(Decode(bad).IsEmpty()) << b.what;
    }
    std::vector<uint8_t> truncated(good.begin(), good.end() - 4);
    EXPECT_TRUE(Decode(truncated).IsEmpty()) << "file size no longer matches";
}

TEST(BmpReader, TopDownRowsAndSixteenBitPlain)
{
    // A 2 x 2 top-down 16-bit BMP without bit fields is "RGB 555".
    Bytes b;
    const uint32_t size = 14 + 40 + 8;
    b.Text("BM").U32(size).U32(0).U32(54).U32(40).U32(2).U32(uint32_t(-2)).U16(1).U16(16).U32(0).U32(8);
    b.U32(0).U32(0).U32(0).U32(0);
    b.U16(0x7C00).U16(0x03E0).U16(0x001F).U16(0x7FFF);
    const CImgMem image = Decode(b.data);
    EXPECT_EQ(image.Format(), GR_FMT_RGB555);
    EXPECT_TRUE(PixelsNear(Argb(image), {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 0));
}

TEST(PcxReader, FilesFromPillowAndImageMagick)
{
    const FileCase cases[] = {
        {"pil_pal.pcx", "pal8.png", GR_FMT_RGB888, 0},   // one plane, palette at the end
        {"pil_grey.pcx", "grey8.png", GR_FMT_RGB888, 0}, // Pillow marks its grey palette as colour
        {"pil_rgb.pcx", "rgb8.png", GR_FMT_RGB888, 0},   // three planes
        {"im_pal.dcx", "pal8.png", GR_FMT_RGB888, 0},    // DCX of two pages
    };
    for (const FileCase& c : cases)
        ExpectDecodesLike(c);
}

TEST(PcxReader, GreyPaletteTypeGivesLuminance)
{
    std::vector<uint8_t> pcx = ReadBytes(Fixtures() / "pil_grey.pcx");
    pcx[68] = 2;  // palette type: grey scale
    const CImgMem image = Decode(pcx);
    EXPECT_EQ(image.Format(), GR_FMT_L8);
    EXPECT_TRUE(PixelsNear(Argb(image), ReferencePixels("grey8.png"), 0));
}

TEST(PcxReader, RefusesWithoutPaletteMarkerOrWithOtherPageFormats)
{
    std::vector<uint8_t> pcx = ReadBytes(Fixtures() / "pil_pal.pcx");
    ASSERT_FALSE(Decode(pcx).IsEmpty());
    pcx[pcx.size() - 769] = 0;
    EXPECT_TRUE(Decode(pcx).IsEmpty()) << "no palette marker";

    std::vector<uint8_t> old = ReadBytes(Fixtures() / "pil_rgb.pcx");
    old[1] = 3;  // version 3
    EXPECT_TRUE(Decode(old).IsEmpty());
    std::vector<uint8_t> padded = ReadBytes(Fixtures() / "pil_rgb.pcx");
    padded[8] = 6;  // 7 pixels wide, lines of 8 bytes
    EXPECT_TRUE(Decode(padded).IsEmpty()) << "bytes per line must equal the width";

    // A DCX whose second page is a three-plane PCX.
    const std::vector<uint8_t> page1 = ReadBytes(Fixtures() / "pil_pal.pcx");
    const std::vector<uint8_t> page2 = ReadBytes(Fixtures() / "pil_rgb.pcx");
    Bytes dcx;
    dcx.U32(0x3ADE68B1).U32(16).U32(16 + uint32_t(page1.size())).U32(0).Append(page1).Append(page2);
    EXPECT_TRUE(Decode(dcx.data).IsEmpty());
    Bytes same;
    same.U32(0x3ADE68B1).U32(16).U32(16 + uint32_t(page1.size())).U32(0).Append(page1).Append(page1);
    EXPECT_TRUE(PixelsNear(Argb(Decode(same.data)), ReferencePixels("pal8.png"), 0));
}

TEST(PsdReader, FilesFromImageMagick)
{
    const FileCase cases[] = {
        {"im_grey.psd", "grey.png", GR_FMT_L8, 0},
        {"im_pal.psd", "pal.png", GR_FMT_RGB888, 0},
        {"im_rgb.psd", "rgb.png", GR_FMT_RGB888, 0},
        {"im_rgb_raw.psd", "rgb.png", GR_FMT_RGB888, 0},
        {"im_rgba.psd", "rgba.png", GR_FMT_ARGB8888, 0},
    };
    for (const FileCase& c : cases)
        ExpectDecodesLike(c);
}

TEST(PsdReader, RefusesOtherDepthsAndVersions)
{
    const std::vector<uint8_t> good = ReadBytes(Fixtures() / "im_rgb.psd");
    std::vector<uint8_t> depth16 = good;
    depth16[23] = 16;
    EXPECT_TRUE(Decode(depth16).IsEmpty());
    std::vector<uint8_t> version2 = good;
    version2[5] = 2;
    EXPECT_TRUE(Decode(version2).IsEmpty());
    std::vector<uint8_t> cmyk = good;
    cmyk[25] = 4;
    EXPECT_TRUE(Decode(cmyk).IsEmpty());
}
