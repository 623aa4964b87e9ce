// The format table, pitches and mip sizes, and image allocation.
#include <gtest/gtest.h>

#include "Img/ImgMem.h"

// Each format number from 0 up to kGrFormatCount is checked against its row, so the rows must
// follow the order of the format list, and every name must look up back to its own number.
TEST(PixelFormat, TableMatchesTheFormatList)
{
    struct Row {
        const char* name;
        uint32_t bits, alpha, luminance, flags;
    };
    // For the block formats, bits counts the bits per pixel: DXT1's 4 bits times 16 pixels make an
    // 8-byte block, and DXT3's 8 bits make a 16-byte block, as the pitches below confirm.
    const Row rows[kGrFormatCount] = {
        {"ARGB 8888", 32, 8, 0, 0xB2}, {"XRGB 8888", 32, 8, 0, 0x12}, {"ARGB 4444", 16, 4, 0, 0xB2},
        {"ARGB 1555", 16, 1, 0, 0x72}, {"ARGB 1010102", 32, 2, 0, 0xB2}, {"RGB 888", 24, 0, 0, 0x12},
        {"RGB 565", 16, 0, 0, 0x12},   {"RGB 555", 16, 0, 0, 0x12},   {"R 32F", 32, 0, 0, 0x100},
        {"AL 88", 16, 8, 8, 0x1A4},    {"AL 44", 8, 4, 4, 0x1A4},     {"AL 8", 8, 8, 8, 0x1A4},
        {"L 8", 8, 0, 8, 0x104},       {"A 8", 8, 8, 0, 0xA2},        {"P 8", 8, 1, 0, 0x78},
        {"VU 88", 16, 0, 0, 0x400},    {"DXT1", 4, 1, 0, 0x71},       {"DXT3", 8, 4, 0, 0xB1},
        {"DXT5", 8, 4, 0, 0xB1},       {"DXTA", 4, 4, 0, 0xA1},       {"DXTL", 8, 0, 0, 0x11},
        {"DXTN", 8, 0, 0, 0x201},
    };
    for (int format = 0; format < kGrFormatCount; ++format) {
        const GrFormatInfo& info = GrGetFormatInfo(format);
        EXPECT_STREQ(info.name, rows[format].name);
        EXPECT_EQ(info.bits, rows[format].bits) << info.name;
        EXPECT_EQ(info.alphaBits, rows[format].alpha) << info.name;
        EXPECT_EQ(info.luminanceBits, rows[format].luminance) << info.name;
        EXPECT_EQ(info.flags, rows[format].flags) << info.name;
        EXPECT_EQ(GrFormatFromName(info.name), format);
    }
    EXPECT_FALSE(GrIsValidFormat(GR_FMT_NONE));
    // The name lookup accepts a lower-case spelling.
    EXPECT_EQ(GrFormatFromName("dxt5"), GR_FMT_DXT5);
    EXPECT_EQ(GrFormatFromName("RGB 999"), GR_FMT_NONE);
}

TEST(PixelFormat, PitchesAndMipSizes)
{
    // 7 pixels times 3 bytes give 21, so rows carry no padding to a multiple of 4.
    EXPECT_EQ(GrRowPitch(GR_FMT_RGB888, 7), 21u);
    EXPECT_EQ(GrRowPitch(GR_FMT_ARGB8888, 7), 28u);
    EXPECT_EQ(GrRowPitch(GR_FMT_L8, 7), 7u);
    // Block formats: one row of 4x4 blocks.
    EXPECT_EQ(GrRowPitch(GR_FMT_DXT1, 7), 16u);
    // Width 5 rounds up to 2 blocks of 16 bytes, 32 in all; a width of 1 below still needs a whole
    // 8-byte block.
    EXPECT_EQ(GrRowPitch(GR_FMT_DXT5, 5), 32u);
    EXPECT_EQ(GrRowPitch(GR_FMT_DXTA, 1), 8u);
    // A 9 x 5 level is 3 blocks across and 2 block rows down, at 16 bytes each.
    EXPECT_EQ(GrLevelBytes(GR_FMT_DXT3, 9, 5), 3u * 16 * 2);
    // 384 shifted right by 3 gives 48; 200 shifted by 9 would be 0 but is held at 1.
    EXPECT_EQ(GrMipSize(384, 3), 48u);
    EXPECT_EQ(GrMipSize(200, 9), 1u);
    // The chain follows the larger side: 384, 192, 96, 48, 24, 12, 6, 3, 1 make 9 levels.
    EXPECT_EQ(GrFullMipCount(384, 200), 9u);
    EXPECT_EQ(GrFullMipCount(1, 1), 1u);
}

TEST(ImgMem, CreateChecksItsArguments)
{
    CImgMem image;
    // Level 0 of a 10 x 6 DXT1 image is 3 x 2 blocks of 8 bytes, 48 bytes in all.
    ASSERT_TRUE(image.Create(GR_FMT_DXT1, 10, 6, 4, false, 6));
    EXPECT_EQ(image.Faces(), 6u);
    EXPECT_EQ(image.LevelBytes(0), 3u * 2 * 8);
    EXPECT_EQ(image.LevelWidth(3), 1u);
    EXPECT_NE(image.Pixels(3, 5), nullptr);
    // Pixels takes a level, then a face; level 4 is past the 4 levels created, so it gives null.
    EXPECT_EQ(image.Pixels(4, 0), nullptr);
    // Truncating drops levels but keeps every face.
    image.TruncateLevels(2);
    EXPECT_EQ(image.Levels(), 2u);
    EXPECT_NE(image.Pixels(1, 5), nullptr);

    // A failed Create leaves the image empty, even after an earlier success.
    EXPECT_FALSE(image.Create(GR_FMT_NONE, 4, 4));
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_FALSE(image.Create(GR_FMT_L8, 0, 4));
    // One past 16384 on each side is refused.
    EXPECT_FALSE(image.Create(GR_FMT_L8, 16385, 16385));
    EXPECT_FALSE(image.Create(GR_FMT_L8, 4, 4, 4));  // a 4x4 chain has 3 levels
    // Two faces are refused, while the six faces above were accepted.
    EXPECT_FALSE(image.Create(GR_FMT_L8, 4, 4, 1, false, 2));
    ASSERT_TRUE(image.Create(GR_FMT_P8, 2, 2, 1, true));
    // Palette entries that were never set start as opaque black.
    EXPECT_EQ(image.Palette()[200], 0xFF000000u);
}
