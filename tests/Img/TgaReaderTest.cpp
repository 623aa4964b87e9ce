// TGA reader: files written by Pillow and ImageMagick, and hand-built
// variants those tools cannot write (orientations, run-length packets across
// rows, colour-map starts, 15/16/32-bit palette entries, footers).
#include <gtest/gtest.h>

#include "Img/ImgTestSupport.h"

using namespace ImgTest;

namespace {

// Its defaults give a 2 x 2 uncompressed 24-bit bottom-up image (type 2), which needs 12 pixel
// bytes.
struct TgaFile {
    uint32_t mapType = 0, type = 2, mapStart = 0, mapLength = 0, mapBits = 0;
    uint32_t width = 2, height = 2, bits = 24, descriptor = 0;
    std::vector<uint8_t> id, map, pixels;
    bool footer = false;
    uint32_t extension = 0, developer = 0;
    std::vector<uint8_t> areas;  // bytes between pixels and footer

    std::vector<uint8_t> Build() const
    {
        Bytes b;
        // The header is 18 bytes: id length, map type, image type, map start, map length, map
        // entry bits, two zero origins, width, height, bits and descriptor. Because of this,
        // offsets below are written as 18 + n.
        b.U8(uint32_t(id.size())).U8(mapType).U8(type).U16(mapStart).U16(mapLength).U8(mapBits);
        b.U16(0).U16(0).U16(width).U16(height).U8(bits).U8(descriptor);
        b.Append(id).Append(map).Append(pixels).Append(areas);
        // The footer holds the two area offsets, counted from the start of the file, followed by
        // the 17-character signature and a zero byte.
        if (footer)
            b.U32(extension).U32(developer).Text("TRUEVISION-XFILE.").U8(0);
        return b.data;
    }
};

// Four 24-bit pixels in file order: blue, green, red, white.
const std::vector<uint8_t> kFour24 = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
// These are ARGB words. kFour24 stores B, G, R, so its first three bytes 255, 0, 0 are blue.
constexpr uint32_t kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF;

struct OrientationCase {
    uint32_t descriptor;
    std::vector<uint32_t> expected;  // top row first
};

} // namespace

TEST(TgaReader, OrientationBits)
{
    // Bit 0x20 marks rows stored top-down and bit 0x10 marks pixels stored right to left. When
    // bottom-up, the first stored row (blue, green) becomes the bottom row.
    const OrientationCase cases[] = {
        {0x00, {kRed, kWhite, kBlue, kGreen}},  // bottom-up, left to right
        {0x20, {kBlue, kGreen, kRed, kWhite}},  // top-down
        {0x10, {kWhite, kRed, kGreen, kBlue}},  // bottom-up, right to left
        {0x30, {kGreen, kBlue, kWhite, kRed}},  // top-down, right to left
    };
    for (const OrientationCase& c : cases) {
        TgaFile file;
        file.descriptor = c.descriptor;
        file.pixels = kFour24;
        const CImgMem image = Decode(file.Build());
        EXPECT_EQ(image.Format(), GR_FMT_RGB888) << c.descriptor;
        EXPECT_TRUE(PixelsNear(Argb(image), c.expected, 0)) << "descriptor " << c.descriptor;
    }
}

TEST(TgaReader, RunLengthPacketsContinueAcrossRows)
{
    TgaFile file;
    file.type = 10;
    file.width = 3;
    file.descriptor = 0x20;
    // A run of four red pixels (row 0 and the first of row 1), then two literals.
    file.pixels = {0x83, 0, 0, 255, 0x01, 255, 0, 0, 0, 255, 0};
    // 0x83 sets the run bit with a count of 3 + 1 = 4, followed by the single BGR pixel 0, 0, 255,
    // which is red. 0x01 is a literal packet of 2 pixels: blue (255, 0, 0), then green (0, 255,
    // 0).
    const CImgMem image = Decode(file.Build());
    EXPECT_TRUE(PixelsNear(Argb(image), {kRed, kRed, kRed, kRed, kBlue, kGreen}, 0));

    // Five bytes are left for two literal pixels that need six.
    file.pixels.pop_back();  // the last literal is cut short
    EXPECT_TRUE(Decode(file.Build()).IsEmpty());
}

TEST(TgaReader, ColourMapStartAndEntrySizes)
{
    struct MapCase {
        uint32_t bits;
        std::vector<uint8_t> entries;  // three entries
        std::vector<uint32_t> colours;
        int format;
    };
    const MapCase cases[] = {
        {24, {0, 0, 255, 0, 255, 0, 255, 0, 0}, {kRed, kGreen, kBlue}, GR_FMT_RGB888},
        // 15-bit: always opaque; 5-bit channels widened with rounding (16 -> 132, 1 -> 8).
        {15, {0x00, 0x7C, 0x10, 0x42, 0x21, 0x84}, {kRed, 0xFF848484, 0xFF080808}, GR_FMT_RGB888},
        // 16-bit: alpha from bit 15.
        {16, {0x00, 0xFC, 0x10, 0x42, 0xE0, 0x83}, {kRed, 0x00848484, kGreen}, GR_FMT_ARGB8888},
        // 32-bit: used as stored.
        {32, {0, 0, 255, 255, 0x10, 0x20, 0x30, 0x80, 255, 0, 0, 0}, {kRed, 0x80302010, 0x000000FF},
         GR_FMT_ARGB8888},
    };
    // The entries are little-endian. In the 16-bit case, 0xFC00 has bit 15 set and gives opaque
    // red, 0x4210 has it clear and gives alpha 0, and 0x83E0 gives opaque green. In the 32-bit
    // case, the entries are stored B, G, R, A.
    for (const MapCase& c : cases) {
        TgaFile file;
        file.mapType = 1;
        file.type = 1;
        file.mapStart = 5;
        file.mapLength = 3;
        file.mapBits = c.bits;
        file.map = c.entries;
        file.width = 5;
        file.height = 1;
        file.bits = 8;
        // A two-byte id must be skipped before the map.
        file.id = {'i', 'd'};
        file.pixels = {0, 5, 6, 7, 8};  // before the map, its entries, after it
        // Index 0 lies before the map start and index 8 lies after its last entry (5 + 3 - 1 = 7).
        // Both give opaque black rather than a refusal.
        const CImgMem image = Decode(file.Build());
        EXPECT_EQ(image.Format(), c.format) << c.bits;
        EXPECT_TRUE(PixelsNear(Argb(image), {0xFF000000, c.colours[0], c.colours[1], c.colours[2], 0xFF000000}, 0))
            << c.bits << "-bit entries";
    }
}

TEST(TgaReader, FormatsFromDepthAndAlphaBits)
{
    struct FormatCase {
        uint32_t type, bits, descriptor;
        std::vector<uint8_t> pixel;
        int format;
        uint32_t argb;
    };
    // Type 3 is grey, and 8 alpha bits in the descriptor turn it into A8. For 15 bits, the top bit
    // of 0x801F is ignored. For 16 bits with 1 alpha bit, a clear bit 15 gives alpha 0. The bytes
    // 1, 2, 3 are B, G, R, which gives 0xFF030201.
    const FormatCase cases[] = {
        {3, 8, 0, {0x40}, GR_FMT_L8, 0xFF404040},
        {3, 8, 8, {0x40}, GR_FMT_A8, 0x40000000},
        {2, 8, 0, {0x40}, GR_FMT_L8, 0xFF404040},
        {2, 15, 0, {0x1F, 0x80}, GR_FMT_RGB555, 0xFF0000FF},
        {2, 16, 0, {0x1F, 0x00}, GR_FMT_RGB555, 0xFF0000FF},
        {2, 16, 1, {0x1F, 0x00}, GR_FMT_ARGB1555, 0x000000FF},
        {2, 24, 0, {1, 2, 3}, GR_FMT_RGB888, 0xFF030201},
        {2, 32, 0, {1, 2, 3, 4}, GR_FMT_ARGB8888, 0x04030201},
    };
    for (const FormatCase& c : cases) {
        TgaFile file;
        file.type = c.type;
        file.bits = c.bits;
        file.descriptor = c.descriptor;
        file.width = file.height = 1;
        file.pixels = c.pixel;
        CImgMem image;
        // Each Build returns a new vector with the same bytes, and both temporaries live until the
        // end of the statement. ASSERT stops at the first refused case.
        ASSERT_TRUE(GrImageDecode(file.Build().data(), file.Build().size(), image)) << c.type << "/" << c.bits;
        EXPECT_EQ(image.Format(), c.format) << c.bits;
        EXPECT_TRUE(PixelsNear(Argb(image), {c.argb}, 0)) << c.type << "/" << c.bits << "/" << c.descriptor;
    }
}

TEST(TgaReader, FooterOffsetsBoundThePixels)
{
    TgaFile file;
    file.pixels = kFour24;
    file.footer = true;
    // Both offsets are 0 here.
    EXPECT_FALSE(Decode(file.Build()).IsEmpty()) << "offsets of 0 mean absent areas";

    file.areas = std::vector<uint8_t>(10, 0);
    // 18 + 12 = 30, and the developer offset 35 falls inside the 10 area bytes at 30 to 39.
    file.extension = uint32_t(18 + kFour24.size());  // right after the pixels
    file.developer = file.extension + 5;
    EXPECT_FALSE(Decode(file.Build()).IsEmpty());

    // Offset 24 falls within the pixel bytes at 18 to 29.
    file.extension = 18 + 6;  // inside the pixels
    EXPECT_TRUE(Decode(file.Build()).IsEmpty());
    file.extension = 0;
    file.developer = 1000;  // beyond the data
    EXPECT_TRUE(Decode(file.Build()).IsEmpty());

    // Run-length data may not reach into an area the footer names.
    TgaFile rle;
    rle.type = 10;
    // 0x83 is a run of 4 pixels that fills the 2 x 2 image using bytes 18 to 21, so an extension
    // area at 20 overlaps it.
    rle.pixels = {0x83, 1, 2, 3};
    rle.footer = true;
    rle.extension = 18 + 2;
    rle.areas = std::vector<uint8_t>(4, 0);
    EXPECT_TRUE(Decode(rle.Build()).IsEmpty());
}

TEST(TgaReader, RefusesBadHeaders)
{
    // Each variant changes one thing in a file that decodes.
    auto refused = [](TgaFile file) { return Decode(file.Build()).IsEmpty(); };
    TgaFile good;
    good.pixels = kFour24;
    EXPECT_FALSE(refused(good));
    TgaFile shortPixels = good;
    shortPixels.pixels.pop_back();
    // 11 bytes for the 12 that are needed.
    EXPECT_TRUE(refused(shortPixels));
    TgaFile badDepth = good;
    badDepth.bits = 12;
    EXPECT_TRUE(refused(badDepth));
    TgaFile mapPastEnd = good;
    mapPastEnd.mapType = 1;
    // Start 200 plus 57 entries reaches 257, and the file is refused even though all 171 map bytes
    // are present.
    mapPastEnd.mapStart = 200;
    mapPastEnd.mapLength = 57;
    mapPastEnd.mapBits = 24;
    mapPastEnd.map.assign(57 * 3, 0);
    EXPECT_TRUE(refused(mapPastEnd));
    TgaFile emptyMap = mapPastEnd;
    emptyMap.mapStart = emptyMap.mapLength = 0;
    emptyMap.map.clear();
    // A map type of 1 with zero entries is refused.
    EXPECT_TRUE(refused(emptyMap));
    TgaFile typeOneWithoutMap = good;
    typeOneWithoutMap.type = 1;
    typeOneWithoutMap.bits = 8;
    // Image type 1 is refused when the map type is 0.
    EXPECT_TRUE(refused(typeOneWithoutMap));
    TgaFile huge = good;  // 65535 x 65535 pixels: more than 16384 x 16384
    huge.type = 10;
    huge.width = huge.height = 65535;
    // One run packet of 128 pixels: the file is refused for its size, not for its short data.
    huge.pixels = {0xFF, 1, 2, 3};
    EXPECT_TRUE(refused(huge));
    TgaFile empty = good;
    empty.width = 0;
    EXPECT_TRUE(refused(empty));
}

TEST(TgaReader, FilesFromPillowAndImageMagick)
{
    struct FileCase {
        const char* file;
        const char* reference;
        int format;
    };
    // The ImageMagick files are compared with reference PNGs of their own, all with a tolerance of
    // 0.
    const FileCase cases[] = {
        {"pil_rgb.tga", "rgb.png", GR_FMT_RGB888},       {"pil_rgb_rle.tga", "rgb.png", GR_FMT_RGB888},
        {"pil_rgba.tga", "rgba.png", GR_FMT_ARGB8888},   {"pil_rgba_rle.tga", "rgba.png", GR_FMT_ARGB8888},
        {"pil_grey.tga", "grey.png", GR_FMT_L8},         {"pil_pal.tga", "pal.png", GR_FMT_RGB888},
        {"im_rgb.tga", "im_rgb.tga.ref.png", GR_FMT_RGB888},
        {"im_rgb_rle.tga", "im_rgb_rle.tga.ref.png", GR_FMT_RGB888},
    };
    for (const FileCase& c : cases) {
        const CImgMem image = DecodeFixture(c.file);
        // There is no empty-image check, so a refusal shows up as a format mismatch.
        EXPECT_EQ(image.Format(), c.format) << c.file;
        EXPECT_TRUE(PixelsNear(Argb(image), ReferencePixels(c.reference), 0)) << c.file;
    }
}
