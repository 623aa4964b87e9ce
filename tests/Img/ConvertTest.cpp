// Conversions: round trips through every linear format, the two-step
// fallback and its rate-limited message, palette expansion, DXT coding,
// transcoding, flips, mipmaps and alpha unpacking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Img/ImgTestSupport.h"
#include "Log/Log.h"
#include "support/LogRecorder.h"

using namespace ImgTest;

namespace {

// Colour inputs cover opaque, fully transparent and in-between alpha, plus values such as
// 0x7F7F8081 and 0x01020304 whose channels sit just beside the rounding steps of the narrower
// formats.
const std::vector<uint32_t> kColours = {0x80C04020, 0xFF000000, 0x00FFFFFF, 0x7F7F8081, 0xC0123456,
                                        0x40FEDCBA, 0xFF0080FF, 0x01020304};
// Every grey has equal red, green and blue, so luminance formats can hold the colour exactly while
// alpha still varies.
const std::vector<uint32_t> kGreys = {0x80404040, 0xFF000000, 0x00FFFFFF, 0x7F7F7F7F, 0xC0121212, 0x40DCDCDC};

// Lays the pixels out as one row (width = count, height 1), converts to the format and reads the
// result back as ARGB8888; if the conversion fails, the test fails and the vector is usually
// empty.
std::vector<uint32_t> RoundTrip(int format, const std::vector<uint32_t>& pixels)
{
    CImgMem source = MakeArgb(uint32_t(pixels.size()), 1, pixels), converted;
    EXPECT_TRUE(GrImageConvertTo(converted, source, format)) << GrFormatName(format);
    return Argb(converted);
}

// Models what a format keeps: bits outside keep are lost and bits in set read back as ones, e.g.
// keep 0x00FFFFFF, set 0xFF000000 turns 0x80C04020 into 0xFFC04020.
std::vector<uint32_t> Forced(std::vector<uint32_t> pixels, uint32_t keep, uint32_t set)
{
    for (uint32_t& p : pixels)
        p = (p & keep) | set;
    return pixels;
}

// A 16 x 16 picture with smooth colours and alpha.
std::vector<uint32_t> Smooth() { return ReferencePixels("smooth.png"); }

// Encodes an ARGB picture of the given size into another format; the caller decodes it again with
// Argb to see what the format held.
CImgMem Encoded(int format, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    CImgMem out;
    EXPECT_TRUE(GrImageConvertTo(out, MakeArgb(width, height, pixels), format));
    return out;
}

} // namespace

TEST(Convert, RoundTripsThroughEveryLinearFormat)
{
    // Tolerance is the largest allowed difference in any one 8-bit channel, as PixelsNear measures
    // it.
    struct Case {
        int format;
        bool grey;
        uint32_t tolerance;
        uint32_t keep, set;  // expected = (input & keep) | set
    };
    // The masks give the expected read-back, e.g. R32F keeps only red and reads green, blue and
    // alpha as 255 (0x80C04020 becomes 0xFFC0FFFF); VU88 keeps red and green and reads blue as
    // 255; A8 keeps alpha and reads the colour as black.
    const Case cases[] = {
        {GR_FMT_ARGB8888, false, 0, 0xFFFFFFFF, 0},
        {GR_FMT_XRGB8888, false, 0, 0x00FFFFFF, 0xFF000000},
        {GR_FMT_ARGB4444, false, 8, 0xFFFFFFFF, 0},
        {GR_FMT_ARGB1010102, false, 42, 0xFFFFFFFF, 0},  // two alpha bits
        {GR_FMT_RGB888, false, 0, 0x00FFFFFF, 0xFF000000},
        {GR_FMT_RGB565, false, 4, 0x00FFFFFF, 0xFF000000},
        {GR_FMT_RGB555, false, 4, 0x00FFFFFF, 0xFF000000},
        {GR_FMT_R32F, false, 0, 0x00FF0000, 0xFF00FFFF},
        {GR_FMT_AL88, true, 0, 0xFFFFFFFF, 0},
        {GR_FMT_AL44, true, 8, 0xFFFFFFFF, 0},
        {GR_FMT_L8, true, 0, 0x00FFFFFF, 0xFF000000},
        {GR_FMT_A8, false, 0, 0xFF000000, 0},
        {GR_FMT_VU88, false, 0, 0x00FFFF00, 0xFF0000FF},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t>& input = c.grey ? kGreys : kColours;
        // The first pass shows the quantisation; the values it produces must then be fixed points
        // of the format.
        const std::vector<uint32_t> once = RoundTrip(c.format, input);
        EXPECT_TRUE(PixelsNear(once, Forced(input, c.keep, c.set), c.tolerance)) << GrFormatName(c.format);
        // A second round trip of the already-quantised values must give the same bits, or repeated
        // conversions would drift.
        EXPECT_EQ(RoundTrip(c.format, once), once) << GrFormatName(c.format) << " is not stable";
    }
    // One-bit alpha: a threshold at 128, colours to 5 bits.
    EXPECT_EQ(RoundTrip(GR_FMT_ARGB1555, {0x80FF0000, 0x7F00FF00}), (std::vector<uint32_t>{0xFFFF0000, 0x0000FF00}));
    // "AL 8" keeps one byte, read as alpha and luminance.
    EXPECT_EQ(RoundTrip(GR_FMT_AL8, {0x80FFFFFF}), (std::vector<uint32_t>{0x80808080}));
}

// Palette to XRGB has no direct path, so the blit goes through an intermediate format and logs an
// info message at most once per ten seconds.
TEST(Convert, TwoStepConversionLogsOncePerTenSeconds)
{
    CImgMem palette;
    // Two pixels wide, one level, with a palette.
    ASSERT_TRUE(palette.Create(GR_FMT_P8, 2, 1, 1, true));
    palette.Palette()[0] = 0xFF102030;
    palette.Palette()[7] = 0x80405060;
    // Pixel 0 uses entry 7 (half-transparent), pixel 1 uses entry 0.
    palette.Pixels()[0] = 7;
    palette.Pixels()[1] = 0;
    // Captures the messages logged at info level while it is alive.
    TestSupport::CLogRecorder log({LOG_INFO});
    // Both blits run well within ten seconds, so the second must log nothing.
    for (int i = 0; i < 2; ++i) {
        CImgMem xrgb;
        ASSERT_TRUE(xrgb.Create(GR_FMT_XRGB8888, 2, 1));
        ASSERT_TRUE(GrImageBlt(xrgb, palette));
        // XRGB reads alpha as 0xFF, so entry 7's alpha 0x80 does not appear.
        EXPECT_EQ(Argb(xrgb), (std::vector<uint32_t>{0xFF405060, 0xFF102030}));
    }
    // Exactly one message across the two blits proves the rate limit.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "GrImageBlt(): No direct blitter for conversion from P 8 to XRGB 8888");
}

TEST(Convert, RefusesMismatchedImagesAndPaletteDestinations)
{
    CImgMem a, b;
    ASSERT_TRUE(a.Create(GR_FMT_ARGB8888, 4, 4));
    // 4 x 2 against a 4 x 4 source: sizes differ, so the blit is refused.
    ASSERT_TRUE(b.Create(GR_FMT_RGB565, 4, 2));
    EXPECT_FALSE(GrImageBlt(b, a));
    // Same size now, but a palette destination is still refused.
    ASSERT_TRUE(b.Create(GR_FMT_P8, 4, 4, 1, true));
    EXPECT_FALSE(GrImageBlt(b, a));
    CImgMem empty;
    // An empty source is refused too.
    EXPECT_FALSE(GrImageBlt(a, empty));
}

TEST(Convert, DepalettizeChoosesByPaletteAlpha)
{
    // 254 is the nearest non-opaque alpha: one such palette entry is enough to keep an alpha
    // channel.
    for (uint32_t alpha : {255u, 254u}) {
        CImgMem image;
        ASSERT_TRUE(image.Create(GR_FMT_P8, 2, 1, 1, true));
        image.Palette()[3] = alpha << 24 | 0x123456;
        image.Pixels()[0] = 3;
        // Pixel 1 uses the untouched entry 0, which the test expects to come out as opaque black
        // in both formats.
        ASSERT_TRUE(GrDepalettize(image));
        EXPECT_EQ(image.Format(), alpha == 255 ? GR_FMT_RGB888 : GR_FMT_ARGB8888);
        EXPECT_EQ(Argb(image), (std::vector<uint32_t>{alpha << 24 | 0x123456, 0xFF000000}));
    }
}

TEST(Convert, DxtEncodersDoAsWellAsImageMagick)
{
    // On the same picture our encoder's mean colour error (method in
    // Img/ImgDxt.h) must not exceed ImageMagick's; alpha must stay close.
    const std::vector<uint32_t> source = Smooth(), opaque = Forced(source, 0x00FFFFFF, 0xFF000000);
    // Baseline: ImageMagick's DXT5 file of the same picture, decoded; mask 0xFF000000 leaves alpha
    // out, so only colour error counts.
    const double magick = MeanChannelError(Argb(DecodeFixture("im_dxt5.dds")), source, 0xFF000000);
    for (int format : {GR_FMT_DXT1, GR_FMT_DXT3, GR_FMT_DXT5, GR_FMT_DXTL}) {
        // DXT1 gets the opaque copy, so its one-bit alpha plays no part in the colour error.
        const std::vector<uint32_t>& input = format == GR_FMT_DXT1 ? opaque : source;
        const double error = MeanChannelError(Argb(Encoded(format, input, 16, 16)), input, 0xFF000000);
        EXPECT_LE(error, magick) << GrFormatName(format);
    }
    // Mask 0x00FFFFFF skips the colour channels, so only alpha error is measured; DXT3 stores
    // alpha in 4 bits, hence its looser bound.
    for (int format : {GR_FMT_DXT3, GR_FMT_DXT5, GR_FMT_DXTA}) {
        const double alphaError = MeanChannelError(Argb(Encoded(format, source, 16, 16)), source, 0x00FFFFFF);
        EXPECT_LT(alphaError, format == GR_FMT_DXT3 ? 4.5 : 2.0) << GrFormatName(format);
    }
}

TEST(Convert, Dxt1TransparentPixelsAndPartialBlocks)
{
    // 6 x 3 pixels do not fill whole 4 x 4 blocks: the encoder covers 8 x 4 and the padding must
    // not leak into the result.
    std::vector<uint32_t> pixels(6 * 3, 0xFF3060C0);
    // Index 4 is x = 4, y = 0 in the second block; index 13 is x = 1, y = 2 in the first.
    pixels[4] = 0x00000000;
    // Alpha 0x10 is below half, so this pixel must also come out as transparent black.
    pixels[13] = 0x10FFFFFF;
    const std::vector<uint32_t> decoded = Argb(Encoded(GR_FMT_DXT1, pixels, 6, 3));
    // The decoded image keeps the 18 real pixels, not the padded blocks.
    ASSERT_EQ(decoded.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i == 4 || i == 13)
            EXPECT_EQ(decoded[i], 0u) << i;
        else
            EXPECT_TRUE(PixelsNear({decoded[i]}, {pixels[i]}, 4)) << i;
    }
}

TEST(Convert, DxtnKeepsXAndYAndRebuildsZ)
{
    // Unit normals (x, y, z) stored as 127.5 * (n + 1).
    std::vector<uint32_t> normals;
    for (int i = 0; i < 16; ++i) {
        // x runs from -0.6 to 0.6 and y from 0.3 to -0.15, so x*x + y*y stays below 1 and z is
        // real and positive.
        const double x = -0.6 + 0.08 * i, y = 0.3 - 0.03 * i, z = std::sqrt(1 - x * x - y * y);
        auto byte = [](double v) { return uint32_t(std::lround((v + 1) * 127.5)); };
        // Example for i = 0: x = -0.6, y = 0.3, z = 0.742 give bytes 51, 166, 222, so the pixel is
        // 0xFF33A6DE.
        normals.push_back(0xFF000000 | byte(x) << 16 | byte(y) << 8 | byte(z));
    }
    // The comparison covers every channel, so the rebuilt z must also land within the tolerance.
    const std::vector<uint32_t> decoded = Argb(Encoded(GR_FMT_DXTN, normals, 4, 4));
    // X from an alpha block of eight levels, Y from 6-bit green end points.
    EXPECT_TRUE(PixelsNear(decoded, normals, 12));
}

TEST(Convert, DxtTranscodersMatchTheDecodedSource)
{
    const std::vector<uint32_t> source = Smooth();
    // The DXT1 source is encoded from opaque colours so that its one-bit alpha has nothing to
    // lose.
    const CImgMem dxt1 = Encoded(GR_FMT_DXT1, Forced(source, 0x00FFFFFF, 0xFF000000), 16, 16);
    const CImgMem dxt5 = Encoded(GR_FMT_DXT5, source, 16, 16);
    struct Case {
        const CImgMem* from;
        int to;
        uint32_t tolerance;
    };
    // DXT1 to DXT3 or DXT5 must be exact; DXT5 to DXT3 may lose up to 9 in alpha, about half a
    // 4-bit step of 17.
    const Case cases[] = {
        {&dxt1, GR_FMT_DXT3, 0}, {&dxt1, GR_FMT_DXT5, 0}, {&dxt5, GR_FMT_DXT3, 9}, {&dxt5, GR_FMT_DXT1, 0},
    };
    for (const Case& c : cases) {
        CImgMem out;
        ASSERT_TRUE(GrImageConvertTo(out, *c.from, c.to));
        std::vector<uint32_t> expected = Argb(*c.from);
        // DXT1 keeps a pixel opaque with its colour when alpha is at least 128, else makes it
        // transparent black, e.g. 0x80123456 stays 0xFF123456 and 0x7F123456 becomes 0.
        if (c.to == GR_FMT_DXT1)  // opaque where alpha was at least 128
            for (uint32_t& p : expected)
                p = p >> 24 >= 128 ? p | 0xFF000000 : 0;
        // For DXT1 the mask skips red, green and blue, so only the alpha decision is checked, and
        // checked exactly.
        EXPECT_TRUE(PixelsNear(Argb(out), expected, c.tolerance, c.to == GR_FMT_DXT1 ? 0x00FFFFFF : 0))
            << GrFormatName(c.from->Format()) << " to " << GrFormatName(c.to);
    }
}

TEST(Convert, FlipsMirrorLinearAndBlockImages)
{
    // Rows {1, 2, 3} and {4, 5, 6}: vertical swaps the rows, horizontal reverses each row, and
    // both together undo the two steps before.
    CImgMem linear = MakeArgb(3, 2, {1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(GrImageFlip(linear, GR_FLIP_VERT));
    EXPECT_EQ(Argb(linear), (std::vector<uint32_t>{4, 5, 6, 1, 2, 3}));
    ASSERT_TRUE(GrImageFlip(linear, GR_FLIP_HORZ));
    EXPECT_EQ(Argb(linear), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
    ASSERT_TRUE(GrImageFlip(linear, GR_FLIP_BOTH));
    EXPECT_EQ(Argb(linear), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));

    const std::vector<uint32_t> source = Smooth();
    // Block formats must flip without re-encoding loss: the result must equal, bit for bit, the
    // decoded picture flipped as plain pixels.
    for (int format : {GR_FMT_DXT1, GR_FMT_DXT3, GR_FMT_DXT5, GR_FMT_DXTA}) {
        for (GrFlipMode mode : {GR_FLIP_VERT, GR_FLIP_HORZ, GR_FLIP_BOTH}) {
            // Encoded again each time because the flip works in place.
            CImgMem blocks = Encoded(format, source, 16, 16);
            // The reference is the decoded blocks, so encoding error cancels out and only the flip
            // is tested.
            CImgMem expected = MakeArgb(16, 16, Argb(blocks));
            ASSERT_TRUE(GrImageFlip(blocks, mode));
            ASSERT_TRUE(GrImageFlip(expected, mode));
            EXPECT_EQ(Argb(blocks), Argb(expected)) << GrFormatName(format) << " mode " << mode;
        }
    }
}

TEST(Convert, MipmapsAverageTwoByTwoBoxes)
{
    CImgMem image;
    // 4 x 2 with three levels: 4 x 2, 2 x 1 and 1 x 1.
    ASSERT_TRUE(image.Create(GR_FMT_ARGB8888, 4, 2, 3));
    // Left box, blue: (0 + 4 + 8 + 13) / 4 = 6.25 gives 6; right box, alpha: (255 + 255 + 0 + 0) /
    // 4 = 127.5 gives 0x80, so halves round up.
    const uint32_t top[8] = {0x00000000, 0x04040404, 0xFF000000, 0xFF000000,
                             0x08080808, 0x0C0C0C0D, 0x00FF0000, 0x00FF0000};
    std::memcpy(image.Pixels(0), top, sizeof top);
    ASSERT_TRUE(GrImageBuildMips(image));
    EXPECT_EQ(Argb(image, 1), (std::vector<uint32_t>{0x06060606, 0x80800000}));
    EXPECT_EQ(Argb(image, 2), (std::vector<uint32_t>{0x43430303}));

    // Four grey quadrants: every level down to 1 x 1 is representable in DXT
    // blocks up to the 565 rounding of the end points.
    const uint32_t greys[4] = {0xFF000000, 0xFF505050, 0xFFA0A0A0, 0xFFF0F0F0};
    std::vector<uint32_t> quadrants(256);
    for (uint32_t i = 0; i < 256; ++i)
        quadrants[i] = greys[(i % 16) / 8 + 2 * (i / 128)];
    for (int format : {GR_FMT_DXT1, GR_FMT_DXT5}) {
        CImgMem dxt = Encoded(format, quadrants, 16, 16), dxtMips, reference;
        // Five levels for 16 x 16: 16, 8, 4, 2, 1.
        ASSERT_TRUE(dxtMips.Create(format, 16, 16, 5));
        ASSERT_TRUE(GrImageBlt(dxtMips, dxt));
        ASSERT_TRUE(GrImageBuildMips(dxtMips));
        ASSERT_TRUE(reference.Create(GR_FMT_ARGB8888, 16, 16, 5));
        ASSERT_TRUE(GrImageBlt(reference, MakeArgb(16, 16, quadrants)));
        ASSERT_TRUE(GrImageBuildMips(reference));
        // The 1 x 1 level is the mean of the four greys: (0 + 80 + 160 + 240) / 4 = 120 = 0x78.
        EXPECT_EQ(Argb(reference, 4), (std::vector<uint32_t>{0xFF787878}));
        // Each DXT level must stay within 6 of the levels built from plain ARGB.
        for (uint32_t level = 1; level < 5; ++level)
            EXPECT_TRUE(PixelsNear(Argb(dxtMips, level), Argb(reference, level), 6))
                << GrFormatName(format) << " level " << level;
    }
    CImgMem palette;
    ASSERT_TRUE(palette.Create(GR_FMT_P8, 4, 4, 2, true));
    // A palette image cannot be averaged, so building mipmaps is refused.
    EXPECT_FALSE(GrImageBuildMips(palette));
}

TEST(Convert, UnpackAlphaMakesAlphaVisible)
{
    const std::vector<uint32_t> source = Smooth();
    std::vector<uint32_t> expected;
    for (uint32_t p : source)
        expected.push_back(0xFF000000 | (p >> 24) * 0x010101u);
    for (int format : {GR_FMT_ARGB8888, GR_FMT_DXT5, GR_FMT_DXT3}) {
        const CImgMem image = format == GR_FMT_ARGB8888 ? MakeArgb(16, 16, source) : Encoded(format, source, 16, 16);
        std::vector<uint32_t> wanted = expected;
        // Block formats quantise alpha, so the expectation comes from the alpha the decoded blocks
        // hold, not from the source.
        if (format != GR_FMT_ARGB8888) {  // the alpha the blocks hold
            wanted.clear();
            for (uint32_t p : Argb(image))
                wanted.push_back(0xFF000000 | (p >> 24) * 0x010101u);
        }
        CImgMem grey;
        ASSERT_TRUE(grey.Create(GR_FMT_L8, 16, 16));
        ASSERT_TRUE(GrImageUnpackAlpha(grey, image)) << GrFormatName(format);
        EXPECT_EQ(Argb(grey), wanted) << GrFormatName(format);
    }
}

TEST(Convert, BlendVariantsCombineWithTheDestination)
{
    // Against solid blue: half red, just-under-half green, quarter white and fully transparent.
    const std::vector<uint32_t> source = {0x80FF0000, 0x7F00FF00, 0x40FFFFFF, 0x00123456};
    struct Case {
        int dstFormat;
        GrBltVariant variant;
        std::vector<uint32_t> expected;
    };
    // BLEND weighs source by alpha / 255 and makes the result opaque, e.g. 0x80FF0000 gives red
    // 0x80 and blue 0x7F; BLEND_BOOL copies the source whole when alpha is at least 128, else
    // leaves the destination; ALPHA_ONLY replaces only the alpha byte.
    const Case cases[] = {
        {GR_FMT_ARGB8888, GR_BLT_BLEND, {0xFF80007F, 0xFF007F80, 0xFF4040FF, 0xFF0000FF}},
        {GR_FMT_XRGB8888, GR_BLT_BLEND, {0xFF80007F, 0xFF007F80, 0xFF4040FF, 0xFF0000FF}},
        {GR_FMT_ARGB8888, GR_BLT_BLEND_BOOL, {0x80FF0000, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF}},
        {GR_FMT_ARGB8888, GR_BLT_ALPHA_ONLY, {0x800000FF, 0x7F0000FF, 0x400000FF, 0x000000FF}},
    };
    for (const Case& c : cases) {
        CImgMem dst;
        // XRGB reads alpha as 0xFF, so its blended results match ARGB's.
        ASSERT_TRUE(GrImageConvertTo(dst, MakeArgb(4, 1, std::vector<uint32_t>(4, 0xFF0000FF)), c.dstFormat));
        ASSERT_TRUE(GrImageBltVariant(dst, MakeArgb(4, 1, source), c.variant));
        EXPECT_EQ(Argb(dst), c.expected) << GrFormatName(c.dstFormat) << " variant " << c.variant;
    }
    // DXT destinations: blending decodes and encodes again (solid blue and
    // half red stay representable); alpha-only DXT5 keeps the colour blocks.
    CImgMem dxt1 = Encoded(GR_FMT_DXT1, std::vector<uint32_t>(16, 0xFF0000FF), 4, 4);
    ASSERT_TRUE(GrImageBltVariant(dxt1, MakeArgb(4, 4, std::vector<uint32_t>(16, 0x80FF0000)), GR_BLT_BLEND));
    // Half red over blue gives 0xFF80007F, within 4 of what DXT1 can hold.
    EXPECT_TRUE(PixelsNear(Argb(dxt1), std::vector<uint32_t>(16, 0xFF80007F), 4));
    const std::vector<uint32_t> smooth = Smooth();
    // Opaque colour blocks, so any alpha change afterwards comes only from the alpha-only blit.
    CImgMem dxt5 = Encoded(GR_FMT_DXT5, Forced(smooth, 0x00FFFFFF, 0xFF000000), 16, 16);
    const std::vector<uint32_t> before = Argb(dxt5);
    ASSERT_TRUE(GrImageBltVariant(dxt5, MakeArgb(16, 16, smooth), GR_BLT_ALPHA_ONLY));
    const std::vector<uint32_t> after = Argb(dxt5);
    // Comparing with alpha cleared proves the colour bits did not change at all.
    EXPECT_EQ(Forced(after, 0x00FFFFFF, 0), Forced(before, 0x00FFFFFF, 0));
    // Only alpha is measured; it must be close to the source picture's alpha.
    EXPECT_LT(MeanChannelError(after, smooth, 0x00FFFFFF), 2.0);
    CImgMem l8;
    ASSERT_TRUE(l8.Create(GR_FMT_L8, 4, 1));
    // Blending into an L8 destination is refused.
    EXPECT_FALSE(GrImageBltVariant(l8, MakeArgb(4, 1, source), GR_BLT_BLEND));
}

TEST(Convert, AdjustScalesAndOffsetsEveryChannel)
{
    GrColourAdjust adjust;
    // Index 0 is alpha (shift 24), then red, green and blue: alpha is halved and raised by 100,
    // red scaled by 1.2 and lowered by 20, and so on.
    const float scale[4] = {0.5f, 1.2f, 0.8f, 1.0f}, offset[4] = {100, -20, 30, 0};
    std::copy(scale, scale + 4, adjust.scale);
    std::copy(offset, offset + 4, adjust.offset);
    auto expect = [&](uint32_t c, bool keepAlpha) {
        uint32_t out = 0;
        for (int i = 0; i < 4; ++i) {
            const int shift = 24 - 8 * i;
            const double v = double(c >> shift & 255) * scale[i] + offset[i];
            // Each channel is rounded and clamped to 0..255, e.g. 0x80102030 gives alpha 164, red
            // 16 * 1.2 - 20 = -0.8 clamped to 0, green 55.6 rounded to 56, so 0xA4003830.
            const uint32_t channel = keepAlpha && i == 0 ? c >> 24 : uint32_t(std::clamp(std::lround(v), 0L, 255L));
            out |= channel << shift;
        }
        return out;
    };
    struct Case {
        int format;
        uint32_t tolerance;
    };
    // Tolerances: the format's own rounding; DXT end points are 565 colours.
    const Case cases[] = {{GR_FMT_ARGB8888, 0}, {GR_FMT_RGB565, 5}, {GR_FMT_ARGB4444, 9},
                          {GR_FMT_DXT1, 10},    {GR_FMT_DXT3, 10},  {GR_FMT_DXT5, 10}};
    const std::vector<uint32_t> smooth = Smooth();
    for (const Case& c : cases) {
        // DXT1 is fed opaque colours, as in the tests above.
        const std::vector<uint32_t>& input = c.format == GR_FMT_DXT1 ? Forced(smooth, 0x00FFFFFF, 0xFF000000) : smooth;
        CImgMem image = Encoded(c.format, input, 16, 16);
        std::vector<uint32_t> expected;
        // The expectation is derived from the decoded image before adjusting, so encoding loss is
        // not counted; RGB565 and DXT1 keep their alpha as it was.
        for (uint32_t p : Argb(image))
            expected.push_back(expect(p, c.format == GR_FMT_DXT1 || c.format == GR_FMT_RGB565));
        // Each format is adjusted in place.
        ASSERT_TRUE(GrImageAdjust(image, adjust)) << GrFormatName(c.format);
        EXPECT_TRUE(PixelsNear(Argb(image), expected, c.tolerance)) << GrFormatName(c.format);
    }
    CImgMem palette;
    ASSERT_TRUE(palette.Create(GR_FMT_P8, 1, 1, 1, true));
    palette.Palette()[0] = 0x80102030;
    // For a palette image the adjustment applies to the palette entries.
    ASSERT_TRUE(GrImageAdjust(palette, adjust));
    EXPECT_EQ(palette.Palette()[0], expect(0x80102030, false));
}
