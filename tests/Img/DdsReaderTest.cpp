// DDS reader: ImageMagick's DXT and uncompressed files (DXT decoding compared
// with Pillow's), and hand-built files for what ImageMagick cannot write:
// DXT3, cube maps, luminance, bump and other channel masks, short mip chains.
#include <gtest/gtest.h>

#include "Img/ImgTestSupport.h"

using namespace ImgTest;

namespace {

// Defaults describe a valid 4 x 4 header; the flags are the DDS caps, height, width and
// pixel-format bits, and pfSize 32 is the pixel-format block's size.
struct DdsFile {
    uint32_t headerSize = 124;
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000;
    uint32_t width = 4, height = 4, mipCount = 0;
    uint32_t pfSize = 32, pfFlags = 0, fourCC = 0, bits = 0, masks[4] = {0, 0, 0, 0};
    uint32_t caps2 = 0;
    std::vector<uint8_t> data;

    // Writes the magic, then always the full 124-byte header: size, flags, height, width, pitch,
    // depth, mip count, 44 reserved bytes, the 32-byte pixel format, caps (texture), caps2 and 12
    // zero bytes, then the pixel data.
    std::vector<uint8_t> Build() const
    {
        Bytes b;
        b.Text("DDS ").U32(headerSize).U32(flags).U32(height).U32(width).U32(0).U32(0).U32(mipCount).Zeros(44);
        b.U32(pfSize).U32(pfFlags).U32(fourCC).U32(bits).U32(masks[0]).U32(masks[1]).U32(masks[2]).U32(masks[3]);
        b.U32(0x1000).U32(caps2).Zeros(12);
        // headerSize only changes the value written, not the layout.
        return b.Append(data).data;
    }
};

// Packs four characters with the first in the lowest byte, as DDS stores them.
uint32_t FourCC(const char* code) { return uint32_t(code[0]) | code[1] << 8 | code[2] << 16 | uint32_t(code[3]) << 24; }

} // namespace

TEST(DdsReader, DxtFilesFromImageMagickMatchPillow)
{
    for (const char* name : {"im_dxt1.dds", "im_dxt5.dds"}) {
        const CImgMem image = DecodeFixture(name);
        ASSERT_FALSE(image.IsEmpty()) << name;
        EXPECT_EQ(image.Format(), std::string(name) == "im_dxt1.dds" ? GR_FMT_DXT1 : GR_FMT_DXT5);
        // Pillow's decoding of the same file may differ by at most 1 per channel.
        EXPECT_TRUE(PixelsNear(Argb(image), ReferencePixels(std::string(name) + ".ref.png"), 1)) << name;
        // And close to the picture that was compressed.
        EXPECT_LT(MeanChannelError(Argb(image), ReferencePixels("smooth.png"),
                                   std::string(name) == "im_dxt1.dds" ? 0xFF000000u : 0),
                  8.0)
            << name;
    }
}

TEST(DdsReader, UncompressedFileFromImageMagick)
{
    const CImgMem image = DecodeFixture("im_argb.dds");
    EXPECT_EQ(image.Format(), GR_FMT_ARGB8888);
    // Uncompressed data must match the PNG reference exactly.
    EXPECT_TRUE(PixelsNear(Argb(image), ReferencePixels("rgba.png"), 0));
}

TEST(DdsReader, MipChainReducedToTheDataPresent)
{
    const std::vector<uint8_t> full = ReadBytes(Fixtures() / "im_mips.dds");
    const CImgMem image = Decode(full);
    ASSERT_EQ(image.Format(), GR_FMT_DXT5);
    // The mip count field sits at byte 28 (4 magic bytes plus six header words); its low 16 bits
    // are read.
    const uint32_t declared = full[28] | full[29] << 8;
    EXPECT_EQ(image.Levels(), declared);
    ASSERT_GE(image.Levels(), 3u);
    EXPECT_EQ(image.LevelWidth(2), 4u);
    // Cut into the last level: one level fewer survives.
    const std::vector<uint8_t> cut(full.begin(), full.end() - 1);
    EXPECT_EQ(Decode(cut).Levels(), declared - 1);
    // The levels before the cut must be unchanged.
    EXPECT_TRUE(PixelsNear(Argb(Decode(cut), 1), Argb(image, 1), 0));
}

// Two DXT3 blocks side by side: 8 x 4 pixels.
TEST(DdsReader, Dxt3BlocksDecodeExactly)
{
    DdsFile file;
    file.width = 8;
    file.pfFlags = 0x4;
    file.fourCC = FourCC("DXT3");
    Bytes blocks;
    // Block 1: alpha nibbles 0..15; red and blue end points; indices 0,1,2,3 per row.
    blocks.U32(0x76543210).U32(0xFEDCBA98).U16(0xF800).U16(0x001F).U32(0xE4E4E4E4);
    // Block 2: opaque; colour0 below colour1 still gives four colours in DXT3.
    blocks.U32(0xFFFFFFFF).U32(0xFFFFFFFF).U16(0x001F).U16(0xF800).U32(0xAAAAAAAA);
    file.data = blocks.data;
    const CImgMem image = Decode(file.Build());
    ASSERT_EQ(image.Format(), GR_FMT_DXT3);
    const std::vector<uint32_t> pixels = Argb(image);
    // Colour 0 red, colour 1 blue, then 2/3 red + 1/3 blue and 1/3 red + 2/3 blue; index bytes
    // 0xE4 give 0, 1, 2, 3 from left to right.
    const uint32_t colours[4] = {0xFF0000, 0x0000FF, 0xAA0055, 0x5500AA};
    std::vector<uint32_t> expected(32);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            // The k-th alpha nibble k is scaled by 17 to 8 bits: nibble 15 gives 255.
            expected[y * 8 + x] = uint32_t((y * 4 + x) * 17) << 24 | colours[x];
            expected[y * 8 + 4 + x] = 0xFF000000 | 0x5500AA;  // index 2 of blue..red = 2/3 blue
        }
    }
    EXPECT_TRUE(PixelsNear(pixels, expected, 0));
}

TEST(DdsReader, CubeMapNeedsAllSixFaces)
{
    DdsFile file;
    // Each face is 4 x 4 one-byte pixels: 16 bytes, filled with 40 times the face number.
    file.pfFlags = 0x20000;  // luminance
    file.bits = 8;
    file.masks[0] = 0xFF;
    // Cube-map bit plus all six face bits.
    file.caps2 = 0x200 | 0xFC00;
    for (uint32_t face = 0; face < 6; ++face)
        file.data.insert(file.data.end(), 16, uint8_t(face * 40));
    const CImgMem cube = Decode(file.Build());
    // Pixel 5 of each face must hold that face's own value.
    ASSERT_EQ(cube.Faces(), 6u);
    EXPECT_EQ(cube.Format(), GR_FMT_L8);
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(Argb(cube, 0, face)[5], 0xFF000000u | 0x010101u * (face * 40)) << face;

    // Without the -Z bit the cube is refused.
    file.caps2 = 0x200 | 0x7C00;  // -Z missing
    EXPECT_TRUE(Decode(file.Build()).IsEmpty());
    file.caps2 = 0x200 | 0xFC00;
    // All six faces declared but data for only five: refused.
    file.data.resize(5 * 16);  // data for five faces only
    EXPECT_TRUE(Decode(file.Build()).IsEmpty());
}

TEST(DdsReader, ChannelMasksSelectTheFormat)
{
    struct MaskCase {
        uint32_t pfFlags, bits, red, green, blue, alpha;
        std::vector<uint8_t> pixel;
        int format;
        uint32_t argb;
    };
    // Pixel-format flags 0x40 is RGB, 0x1 adds alpha, 0x2 alpha only, 0x20000 luminance, 0x80000
    // bump; the bytes are little-endian, e.g. {0x21, 0x43} is 0x4321, scaled by 17 to 0x44332211.
    const MaskCase cases[] = {
        {0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, {1, 2, 3, 4}, GR_FMT_ARGB8888, 0x04030201},
        {0x40, 32, 0xFF0000, 0xFF00, 0xFF, 0, {1, 2, 3, 4}, GR_FMT_XRGB8888, 0xFF030201},
        {0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0, {1, 2, 3}, GR_FMT_RGB888, 0xFF030201},
        {0x40, 16, 0xF800, 0x7E0, 0x1F, 0, {0x1F, 0xF8}, GR_FMT_RGB565, 0xFFFF00FF},
        {0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, {0x00, 0x7C}, GR_FMT_ARGB1555, 0x00FF0000},
        {0x41, 16, 0xF00, 0xF0, 0xF, 0xF000, {0x21, 0x43}, GR_FMT_ARGB4444, 0x44332211},
        {0x2, 8, 0, 0, 0, 0xFF, {0x80}, GR_FMT_A8, 0x80000000},
        {0x20000, 8, 0xFF, 0, 0, 0, {0x80}, GR_FMT_L8, 0xFF808080},
        {0x20001, 16, 0xFF, 0, 0, 0xFF00, {0x10, 0x20}, GR_FMT_AL88, 0x20101010},
        {0x20001, 8, 0xF, 0, 0, 0xF0, {0x21}, GR_FMT_AL44, 0x22111111},
        {0x80000, 16, 0xFF, 0xFF00, 0, 0, {0x10, 0xF0}, GR_FMT_VU88, 0xFF9070FF},
    };
    for (const MaskCase& c : cases) {
        DdsFile file;
        file.width = file.height = 1;
        file.pfFlags = c.pfFlags;
        file.bits = c.bits;
        file.masks[0] = c.red;
        file.masks[1] = c.green;
        file.masks[2] = c.blue;
        file.masks[3] = c.alpha;
        file.data = c.pixel;
        const CImgMem image = Decode(file.Build());
        EXPECT_EQ(image.Format(), c.format) << GrFormatName(c.format);
        EXPECT_TRUE(PixelsNear(Argb(image), {c.argb}, 0)) << GrFormatName(c.format);
    }
}

TEST(DdsReader, HeaderRules)
{
    DdsFile good;
    good.pfFlags = 0x4;
    good.fourCC = FourCC("DXT1");
    good.data.assign(8, 0);
    ASSERT_FALSE(Decode(good.Build()).IsEmpty());
    DdsFile size120 = good;
    size120.headerSize = 120;
    // A declared size of 120 is accepted too, while the written layout stays 124 bytes.
    EXPECT_FALSE(Decode(size120.Build()).IsEmpty());

    // Seven copies of the good file, each with one fault, each of which must be refused.
    std::vector<DdsFile> bad(7, good);
    bad[0].headerSize = 122;
    bad[1].flags &= ~0x1000u;  // no pixel-format flag
    bad[2].flags &= ~0x2u;     // no height flag
    bad[3].pfSize = 24;
    bad[4].pfFlags = 0;        // code without the flag
    // A code the reader does not support is refused.
    bad[5].fourCC = FourCC("ATI2");
    bad[6].data.clear();       // no pixel data
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_TRUE(Decode(bad[i].Build()).IsEmpty()) << "case " << i;
    // The code flag with no code is refused even when RGB masks are present.
    DdsFile flagWithoutCode = good;
    flagWithoutCode.fourCC = 0;
    flagWithoutCode.bits = 32;
    flagWithoutCode.masks[0] = 0xFF0000;
    EXPECT_TRUE(Decode(flagWithoutCode.Build()).IsEmpty());
}
