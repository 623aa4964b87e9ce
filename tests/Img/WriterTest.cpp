// Writers: TGA, BMP and DDS read back by our readers and by Pillow; PNG and
// JPEG through libpng/libjpeg read back by Pillow.
#include <gtest/gtest.h>

#include <cstring>

#include "Img/ImgTestSupport.h"
#include "Img/ImgWrite.h"
#include "support/TestSupport.h"

using namespace ImgTest;

namespace {

// Six ARGB words, one for each pixel of the 3 x 2 picture that In and FilesPillowReads build with
// MakeArgb(3, 2, kPixels).
const std::vector<uint32_t> kPixels = {0x80C04020, 0xFF000000, 0x00FFFFFF, 0x7F7F8081, 0xC0123456, 0x40FEDCBA};

// Converts the shared 3 x 2 picture into format. A failed conversion is only a non-fatal
// expectation, so the caller goes on with whatever out holds.
CImgMem In(int format)
{
    CImgMem out;
    EXPECT_TRUE(GrImageConvertTo(out, MakeArgb(3, 2, kPixels), format));
    return out;
}

// Pillow's reading of a file, as ARGB words.
std::vector<uint32_t> PillowPixels(const std::filesystem::path& file)
{
    // Pillow saves what it read as a PNG next to the file. Our decoder then turns that PNG into
    // ARGB words, so both sides are compared as words.
    const std::string png = file.string() + ".pillow.png";
    // The Python one-liner takes the source as argv[1] and the output PNG as argv[2]. A nonzero
    // exit code is reported together with result.errors.
    const auto result = TestSupport::RunCommand(
        {TestSupport::DebianPython(), "-c",
         "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).convert('RGBA').save(sys.argv[2])",
         file.string(), png});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    CImgMem image;
    const std::vector<uint8_t> bytes = ReadBytes(png);
    GrImageDecodeAny(bytes.data(), bytes.size(), image);
    return Argb(image);
}

} // namespace

TEST(Writers, TgaBmpDdsReadBackByOurReaders)
{
    // readFormat is the format the reader must report, and it may differ from the written one. For
    // example, RGB565 comes back from TGA as ARGB8888 and from BMP as RGB888.
    struct Case {
        int format;
        bool (*write)(const CImgMem&, std::vector<uint8_t>&);
        int readFormat;
    };
    const Case cases[] = {
        {GR_FMT_ARGB8888, GrImageWriteTga, GR_FMT_ARGB8888}, {GR_FMT_RGB888, GrImageWriteTga, GR_FMT_RGB888},
        {GR_FMT_L8, GrImageWriteTga, GR_FMT_L8},             {GR_FMT_A8, GrImageWriteTga, GR_FMT_A8},
        {GR_FMT_ARGB1555, GrImageWriteTga, GR_FMT_ARGB1555}, {GR_FMT_RGB565, GrImageWriteTga, GR_FMT_ARGB8888},
        {GR_FMT_ARGB8888, GrImageWriteBmp, GR_FMT_ARGB8888}, {GR_FMT_RGB565, GrImageWriteBmp, GR_FMT_RGB888},
    };
    for (const Case& c : cases) {
        const CImgMem image = In(c.format);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(c.write(image, bytes)) << GrFormatName(c.format);
        const CImgMem back = Decode(bytes);
        EXPECT_EQ(back.Format(), c.readFormat) << GrFormatName(c.format);
        // The expected value is the ARGB of the converted source, not kPixels. Loss from
        // converting into the format, such as to L8 or A8, is therefore not held against the
        // writer.
        EXPECT_EQ(Argb(back), Argb(image)) << GrFormatName(c.format);
    }
    // DDS keeps every format as it is.
    for (int format = 0; format < kGrFormatCount; ++format) {
        if (format == GR_FMT_P8)
            continue;
        // Every other format index below kGrFormatCount must convert through In, which includes
        // the compressed ones.
        const CImgMem image = In(format);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(GrImageWriteDds(image, bytes)) << GrFormatName(format);
        const CImgMem back = Decode(bytes);
        ASSERT_EQ(back.Format(), format) << GrFormatName(format);
        // Raw level-0 bytes are compared rather than ARGB, so DDS must store each encoding byte
        // for byte.
        EXPECT_EQ(std::vector<uint8_t>(back.Pixels(), back.Pixels() + back.LevelBytes(0)),
                  std::vector<uint8_t>(image.Pixels(), image.Pixels() + image.LevelBytes(0)))
            << GrFormatName(format);
    }
}

TEST(Writers, DdsKeepsMipsAndCubeFaces)
{
    CImgMem cube;
    ASSERT_TRUE(cube.Create(GR_FMT_DXT5, 8, 8, 4, false, 6));
    // Each byte is face * 31 + level * 7 + i, cut to 8 bits, so faces and levels hold different
    // data. For example, face 1, level 2, byte 0 holds 45.
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 4; ++level)
            for (size_t i = 0; i < cube.LevelBytes(level); ++i)
                cube.Pixels(level, face)[i] = uint8_t(face * 31 + level * 7 + i);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GrImageWriteDds(cube, bytes));
    const CImgMem back = Decode(bytes);
    ASSERT_EQ(back.Faces(), 6u);
    ASSERT_EQ(back.Levels(), 4u);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 4; ++level)
            EXPECT_EQ(std::memcmp(back.Pixels(level, face), cube.Pixels(level, face), cube.LevelBytes(level)), 0);
    // A cube map gives its first face to single-picture formats.
    std::vector<uint8_t> tga;
    ASSERT_TRUE(GrImageWriteTga(cube, tga));
    CImgMem firstFace;
    // The reference is a single-face DXT5 image holding only face 0's top level. Comparing through
    // Argb makes the format the TGA is stored in irrelevant.
    ASSERT_TRUE(firstFace.Create(GR_FMT_DXT5, 8, 8));
    std::memcpy(firstFace.Pixels(), cube.Pixels(0, 0), cube.LevelBytes(0));
    EXPECT_EQ(Argb(Decode(tga)), Argb(firstFace));
}

TEST(Writers, FilesPillowReads)
{
    TestSupport::TempDir dir;
    const CImgMem argb = MakeArgb(3, 2, kPixels);
    // These are the expected words for files that keep no alpha: kPixels passed through XRGB8888.
    const std::vector<uint32_t> opaque = Argb(In(GR_FMT_XRGB8888));
    struct Case {
        const char* name;
        const CImgMem* image;
        const std::vector<uint32_t>* expected;
    };
    const std::vector<uint32_t> all = Argb(argb);
    const CImgMem rgb = In(GR_FMT_RGB888), dxt1 = In(GR_FMT_DXT1), dxt5 = In(GR_FMT_DXT5);
    const std::vector<uint32_t> dxt1Pixels = Argb(dxt1), dxt5Pixels = Argb(dxt5);
    // Each name's extension chooses the writer. The DXT cases expect the compressed image's own
    // decoded pixels, not kPixels.
    const Case cases[] = {
        {"a.tga", &argb, &all},           {"b.bmp", &rgb, &opaque},   {"c.png", &argb, &all},
        {"d.png", &rgb, &opaque},         {"e.dds", &argb, &all},     {"f.dds", &dxt1, &dxt1Pixels},
        {"g.dds", &dxt5, &dxt5Pixels},    {"h.bmp", &argb, &all},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(GrImageWriteFile((dir / c.name).string(), *c.image)) << c.name;
        // Each channel may differ by 1 from the expected words.
        EXPECT_TRUE(PixelsNear(PillowPixels(dir / c.name), *c.expected, 1)) << c.name;
    }
}

TEST(Writers, JpegIsCloseToTheSource)
{
    TestSupport::TempDir dir;
    std::vector<uint32_t> smooth = ReferencePixels("smooth.png");
    // Sets every alpha byte to 0xFF so the expected words match a picture without alpha.
    for (uint32_t& p : smooth)
        p |= 0xFF000000;
    // The upper-case ".JPG" extension must still choose the JPEG writer.
    ASSERT_TRUE(GrImageWriteFile((dir / "s.JPG").string(), MakeArgb(16, 16, smooth)));
    EXPECT_LT(MeanChannelError(PillowPixels(dir / "s.JPG"), smooth), 4.0);
    const std::vector<uint8_t> bytes = ReadBytes(dir / "s.JPG");
    CImgMem ours;
    ASSERT_TRUE(GrImageDecodeAny(bytes.data(), bytes.size(), ours));
    // Our JPEG decoder must report RGB888, and its pixels must stay within 2 of Pillow's decoding
    // of the same file.
    EXPECT_EQ(ours.Format(), GR_FMT_RGB888);
    EXPECT_TRUE(PixelsNear(Argb(ours), PillowPixels(dir / "s.JPG"), 2));
}

TEST(Writers, ExtensionChoosesTheWriter)
{
    TestSupport::TempDir dir;
    const CImgMem image = In(GR_FMT_ARGB8888);
    // Only the name's extension is examined, and its case does not matter. A name without an
    // extension, or with ".gif", has no writer, so GrImageWriteFile fails.
    EXPECT_TRUE(GrImageWriterKnown("x/shot.PNG"));
    EXPECT_FALSE(GrImageWriterKnown("shot"));
    EXPECT_FALSE(GrImageWriteFile((dir / "shot.gif").string(), image));
    EXPECT_FALSE(GrImageWriteFile((dir / "shot").string(), image));
    ASSERT_TRUE(GrImageWriteFile((dir / "shot.Tga").string(), image));
    EXPECT_EQ(Argb(Decode(ReadBytes(dir / "shot.Tga"))), Argb(image));
}
