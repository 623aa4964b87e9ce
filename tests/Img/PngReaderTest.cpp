// The PNG reader on files written at test time through libpng: 16-bit
// samples of every colour type become round(v / 257) with no gamma change,
// and gamma chunks leave 8-bit samples as stored. Also the PNG fuzzer's CRC
// fixer.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <string>
#include <vector>

#include "Img/ImgPngJpeg.h"
#include "Img/ImgTestSupport.h"
#include "fuzz/png_checksums.h"

// Under AddressSanitizer the test watches libpng's allocations through the
// sanitizer's hooks (GCC ships no header for them; the runtime has them).
#if defined(__SANITIZE_ADDRESS__)
#define SR_WATCH_ALLOCATIONS 1
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

using namespace ImgTest;

namespace {

// What to write: samples in row order, channel order of the colour type
// (grey, grey + alpha, RGB, RGBA), each below 2^depth.
struct PngFixture {
    int depth;
    int colour;
    std::vector<uint16_t> samples;
    uint32_t width = 1, height = 1;
    double gamma = 0.0;           // a gAMA chunk when not 0
    bool srgb = false;            // an sRGB chunk
    bool interlaced = false;
    std::vector<uint16_t> key;    // a tRNS colour key (grey, or R, G, B) when not empty

    PngFixture(int d, int c, std::vector<uint16_t> s) : depth(d), colour(c), samples(std::move(s)) {}
    PngFixture Size(uint32_t w, uint32_t h) const { PngFixture o = *this; o.width = w; o.height = h; return o; }
    PngFixture Gamma(double g) const { PngFixture o = *this; o.gamma = g; return o; }
    PngFixture Srgb() const { PngFixture o = *this; o.srgb = true; return o; }
    PngFixture Interlaced(bool i) const { PngFixture o = *this; o.interlaced = i; return o; }
    PngFixture Key(std::vector<uint16_t> k) const { PngFixture o = *this; o.key = std::move(k); return o; }
};

constexpr int kGrey = PNG_COLOR_TYPE_GRAY, kGreyAlpha = PNG_COLOR_TYPE_GA, kRgb = PNG_COLOR_TYPE_RGB,
              kRgba = PNG_COLOR_TYPE_RGBA;

void AppendBytes(png_structp png, png_bytep data, size_t size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

void Flush(png_structp) {}

size_t ChannelsOf(int colour)
{
    return colour == kGrey ? 1 : colour == kGreyAlpha ? 2 : colour == kRgb ? 3 : 4;
}

// Big-endian rows of 8- or 16-bit samples.
std::vector<std::vector<uint8_t>> Rows(const PngFixture& fixture)
{
    const size_t perRow = fixture.width * ChannelsOf(fixture.colour);
    std::vector<std::vector<uint8_t>> rows(fixture.height);
    for (uint32_t y = 0; y < fixture.height; ++y)
        for (size_t i = 0; i < perRow; ++i) {
            const uint16_t v = fixture.samples[y * perRow + i];
            if (fixture.depth == 16)
                rows[y].push_back(static_cast<uint8_t>(v >> 8));
            rows[y].push_back(static_cast<uint8_t>(v));
        }
    return rows;
}

bool Encode(png_structp png, png_infop info, const PngFixture& fixture, std::vector<png_bytep>& pointers)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, fixture.width, fixture.height, fixture.depth, fixture.colour,
                 fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (fixture.gamma != 0.0)
        png_set_gAMA(png, info, fixture.gamma);
    if (fixture.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (!fixture.key.empty()) {
        png_color_16 key{};
        key.gray = fixture.key[0];
        if (fixture.key.size() == 3)
            key = png_color_16{0, fixture.key[0], fixture.key[1], fixture.key[2], 0};
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    return true;
}

std::vector<uint8_t> WritePng(const PngFixture& fixture)
{
    std::vector<std::vector<uint8_t>> rows = Rows(fixture);
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, Flush);
    const bool written = Encode(png, info, fixture, pointers);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written);
    return out;
}

CImgMem Read(const std::vector<uint8_t>& bytes)
{
    CImgMem image;
    EXPECT_TRUE(ImgReadPng(bytes.data(), bytes.size(), image, 1u << 20));
    return image;
}

uint32_t Pixel(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

TEST(PngReader, SamplesAreTakenAsStored)
{
    const struct {
        const char* name;
        PngFixture fixture;
        int format;
        uint32_t pixel;
    } cases[] = {
        // 29555 / 257 = 115.0; libpng's linear-to-sRGB encoding made it 178.
        {"16-bit grey", PngFixture(16, kGrey, {29555}), GR_FMT_RGB888, Pixel(255, 115, 115, 115)},
        {"16-bit grey + alpha", PngFixture(16, kGreyAlpha, {29555, 40000}), GR_FMT_ARGB8888, Pixel(156, 115, 115, 115)},
        {"16-bit RGB", PngFixture(16, kRgb, {29555, 0, 65535}), GR_FMT_RGB888, Pixel(255, 115, 0, 255)},
        {"16-bit RGBA", PngFixture(16, kRgba, {29555, 1000, 65535, 32896}), GR_FMT_ARGB8888, Pixel(128, 115, 4, 255)},
        {"16-bit grey declared linear", PngFixture(16, kGrey, {29555}).Gamma(1.0), GR_FMT_RGB888,
         Pixel(255, 115, 115, 115)},
        {"16-bit RGB, sRGB chunk", PngFixture(16, kRgb, {29555, 128, 257}).Srgb(), GR_FMT_RGB888, Pixel(255, 115, 0, 1)},
        {"16-bit grey with a transparency key", PngFixture(16, kGrey, {29555, 500}).Size(2, 1).Key({500}),
         GR_FMT_ARGB8888, Pixel(255, 115, 115, 115)},
        {"16-bit RGB with a transparency key", PngFixture(16, kRgb, {1, 2, 3, 29555, 0, 65535}).Size(2, 1).Key({1, 2, 3}),
         GR_FMT_ARGB8888, Pixel(0, 0, 0, 0)},
        {"8-bit grey, gamma 1.0", PngFixture(8, kGrey, {115}).Gamma(1.0), GR_FMT_RGB888, Pixel(255, 115, 115, 115)},
        {"8-bit RGB, gamma 1.0", PngFixture(8, kRgb, {115, 50, 200}).Gamma(1.0), GR_FMT_RGB888, Pixel(255, 115, 50, 200)},
        {"8-bit RGBA, gamma 0.8", PngFixture(8, kRgba, {115, 50, 200, 77}).Gamma(0.8), GR_FMT_ARGB8888,
         Pixel(77, 115, 50, 200)},
    };
    for (const auto& c : cases) {
        const CImgMem image = Read(WritePng(c.fixture));
        ASSERT_EQ(image.Format(), c.format) << c.name;
        const std::vector<uint32_t> pixels = ImgTest::Argb(image);
        // With a transparency key one pixel matches it and becomes transparent.
        EXPECT_EQ(pixels[0] | (c.format == GR_FMT_RGB888 ? 0xFF000000u : 0), c.pixel) << c.name;
        if (!c.fixture.key.empty()) {
            EXPECT_EQ(pixels[1] >> 24, c.fixture.key.size() == 1 ? 0u : 255u) << c.name;
        }
    }
}

// Every 16-bit value, in plain and interlaced files of each colour type,
// becomes the nearest 8-bit value.
TEST(PngReader, EverySixteenBitValueBecomesTheNearestByte)
{
    for (int colour : {kGrey, kGreyAlpha, kRgb, kRgba}) {
        for (bool interlaced : {false, true}) {
            const size_t channels = ChannelsOf(colour);
            PngFixture fixture = PngFixture(16, colour, {}).Size(256, 256).Interlaced(interlaced);
            // Sample value v sits at pixel v, in every channel (rotated, so channels differ).
            for (uint32_t v = 0; v < 65536; ++v)
                for (size_t c = 0; c < channels; ++c)
                    fixture.samples.push_back(static_cast<uint16_t>(v + c * 4099));
            const CImgMem image = Read(WritePng(fixture));
            const std::vector<uint32_t> pixels = ImgTest::Argb(image);
            ASSERT_EQ(pixels.size(), 65536u);
            auto nearest = [](uint32_t v) { return static_cast<uint32_t>(std::lround((v & 0xFFFF) / 257.0)); };
            size_t wrong = 0;
            for (uint32_t v = 0; v < 65536; ++v) {
                const uint32_t p = pixels[v];
                const uint32_t first = nearest(v);
                const bool grey = channels <= 2;
                const uint32_t r = first, g = grey ? first : nearest(v + 4099), b = grey ? first : nearest(v + 2 * 4099);
                const uint32_t a = channels == 2 ? nearest(v + 4099) : channels == 4 ? nearest(v + 3 * 4099) : 255;
                wrong += p != Pixel(a, r, g, b);
            }
            EXPECT_EQ(wrong, 0u) << "colour type " << colour << (interlaced ? ", interlaced" : "");
        }
    }
}

TEST(PngReader, DamagedFilesAreRefused)
{
    std::vector<uint8_t> good = WritePng(PngFixture(16, kRgb, {1, 2, 3}));
    CImgMem image;
    ASSERT_TRUE(ImgReadPng(good.data(), good.size(), image, 1));
    std::vector<uint8_t> truncated(good.begin(), good.end() - 20);
    std::vector<uint8_t> badCrc = good;
    badCrc[29] ^= 1;  // inside IHDR
    for (const std::vector<uint8_t>* bytes : {&truncated, &badCrc}) {
        EXPECT_FALSE(ImgReadPng(bytes->data(), bytes->size(), image, 1));
        EXPECT_EQ(image.Width(), 0u);
    }
    EXPECT_FALSE(ImgReadPng(good.data(), good.size(), image, 0));  // beyond the pixel limit
}

// A chunk whose length runs past the end of the file, placed after IHDR.
std::vector<uint8_t> WithOverlongChunk(std::vector<uint8_t> png, uint32_t claimed)
{
    const uint8_t chunk[] = {uint8_t(claimed >> 24), uint8_t(claimed >> 16), uint8_t(claimed >> 8), uint8_t(claimed),
                             't', 'E', 'X', 't', 'd', 'a', 't', 'e', 0, '2', '0', '2', '6', 0, 0, 0, 0};
    png.insert(png.begin() + 33, std::begin(chunk), std::end(chunk));
    return png;
}

#ifdef SR_WATCH_ALLOCATIONS
std::atomic<size_t> largestAllocation{0};

void NoteAllocation(const volatile void*, size_t size)
{
    size_t seen = largestAllocation.load();
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
}

void NoteFree(const volatile void*) {}
#endif

TEST(PngReader, ChunksRunningPastTheEndAreRefusedBeforeAnyAllocation)
{
    const std::vector<uint8_t> good = WritePng(PngFixture(8, kRgb, {1, 2, 3}));
    std::vector<uint8_t> trailing = good;
    trailing.insert(trailing.end(), {0, 0, 0x10, 0, 'j', 'u', 'n', 'k'});  // after IEND: never read
    EXPECT_FALSE(Read(trailing).IsEmpty());

    std::vector<uint8_t> noEnd(good.begin(), good.end() - 12);
    const std::vector<uint8_t> overlong = WithOverlongChunk(good, 1984233509);
#ifdef SR_WATCH_ALLOCATIONS
    static const int installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree);
    ASSERT_NE(installed, 0);
    largestAllocation = 0;
#endif
    CImgMem image;
    EXPECT_FALSE(ImgReadPng(overlong.data(), overlong.size(), image, 1u << 20));
    EXPECT_FALSE(ImgReadPng(noEnd.data(), noEnd.size(), image, 1u << 20));
    EXPECT_TRUE(image.IsEmpty());
#ifdef SR_WATCH_ALLOCATIONS
    EXPECT_LT(largestAllocation.load(), size_t(1) << 20) << "libpng allocated for the claimed length";
#endif
}

// The PNG fuzzer's mutator rewrites chunk CRCs, so that a changed byte
// reaches libpng instead of being dropped with its chunk: here a transparency
// key changed to the first pixel's colour.
TEST(PngReader, FuzzMutatorRewritesChunkCrcs)
{
    std::vector<uint8_t> png = WritePng(PngFixture(8, kRgb, {1, 2, 3, 4, 5, 6}).Size(2, 1).Key({9, 9, 9}));
    const uint8_t tag[] = {'t', 'R', 'N', 'S'};
    const auto trns = std::search(png.begin(), png.end(), std::begin(tag), std::end(tag));
    ASSERT_NE(trns, png.end());
    const uint8_t firstPixel[] = {0, 1, 0, 2, 0, 3};
    std::copy(std::begin(firstPixel), std::end(firstPixel), trns + 4);
    EXPECT_EQ(ImgTest::Argb(Read(png))[0] >> 24, 255u) << "libpng kept a key whose CRC is wrong";

    const std::vector<uint8_t> unfixed = png;
    FixPngChunkCrcs(png.data(), 5);  // shorter than the signature: nothing to walk
    EXPECT_EQ(png, unfixed);
    FixPngChunkCrcs(png.data(), png.size() - 3);  // IEND cut short: left as it is
    EXPECT_TRUE(std::equal(png.end() - 4, png.end(), unfixed.end() - 4));
    EXPECT_EQ(ImgTest::Argb(Read(png))[0] >> 24, 0u);
    EXPECT_EQ(ImgTest::Argb(Read(png))[1] >> 24, 255u);
}

} // namespace
