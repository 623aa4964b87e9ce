// Image library speed against reference libraries on the same data in one
// run: TGA decoding (plain and run-length) against stb_image, DXT1/DXT5 block
// decoding against libsquish. Each pair of benchmarks decodes identical bytes.
#include <benchmark/benchmark.h>

#include <squish.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include "Img/GrImage.h"

namespace {

// A 512 × 512 picture, 786432 bytes as BGR.
constexpr uint32_t kSide = 512;

// A picture with flat areas and noise, so run-length packets of both kinds occur.
std::vector<uint8_t> Picture()
{
    // A fixed seed gives every run, and both decoders, the same bytes.
    std::mt19937 random(7);
    std::vector<uint8_t> bgr(size_t(kSide) * kSide * 3);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &bgr[(size_t(y) * kSide + x) * 3];
            // A checkerboard of 32-pixel tiles. In flat tiles all three channels stay constant
            // along a row (blue = y, green from the tile column, red 200), giving runs of 32.
            // Noise tiles give literal packets.
            const bool flat = ((x / 32) + (y / 32)) % 2 == 0;
            p[0] = flat ? uint8_t(y) : uint8_t(random());
            p[1] = flat ? uint8_t(x / 32 * 8) : uint8_t(random());
            p[2] = flat ? 200 : uint8_t(random());
        }
    }
    return bgr;
}

std::vector<uint8_t> TgaHeader(uint8_t type)
{
    // An 18-byte TGA header: the image type at byte 2, width and height little-endian at bytes
    // 12–15 (512 gives bytes 0 and 2), then 24 bits per pixel.
    return {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(kSide), uint8_t(kSide >> 8), uint8_t(kSide),
            uint8_t(kSide >> 8), 24, 0};
}

std::vector<uint8_t> PlainTga()
{
    // Type 2 is uncompressed true-colour.
    std::vector<uint8_t> file = TgaHeader(2);
    const std::vector<uint8_t> pixels = Picture();
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Run-length packets: runs of equal pixels (2..128) as repeats, the rest literal.
std::vector<uint8_t> RleTga()
{
    // Type 10 is run-length true-colour.
    std::vector<uint8_t> file = TgaHeader(10);
    const std::vector<uint8_t> pixels = Picture();
    const size_t count = pixels.size() / 3;
    auto same = [&](size_t a, size_t b) { return std::memcmp(&pixels[a * 3], &pixels[b * 3], 3) == 0; };
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        // A packet's 7-bit count holds length − 1, so both packet kinds stop at 128 pixels.
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run > 1) {
            // A repeat packet sets the high bit. For example, a run of 32 gives 0x9F followed by
            // one pixel.
            file.push_back(uint8_t(0x80 | (run - 1)));
            file.insert(file.end(), &pixels[i * 3], &pixels[i * 3] + 3);
            i += run;
            continue;
        }
        size_t literal = 1;
        // A literal stops just before two equal pixels. For pixels A B C C it covers A B, and the
        // next pass emits C C as a repeat.
        while (i + literal < count && literal < 128 && !(i + literal + 1 < count && same(i + literal, i + literal + 1)))
            ++literal;
        file.push_back(uint8_t(literal - 1));
        file.insert(file.end(), &pixels[i * 3], &pixels[i * 3] + literal * 3);
        i += literal;
    }
    return file;
}

void OursTga(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        CImgMem image;
        benchmark::DoNotOptimize(GrImageDecode(file.data(), file.size(), image));
        benchmark::DoNotOptimize(image.Pixels());
    }
    // Both decoders are credited with the decoded size, 512 × 512 × 3 bytes per iteration, so
    // their rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}

void StbTga(benchmark::State& state, const std::vector<uint8_t>& file)
{
    for (auto _ : state) {
        int width = 0, height = 0, channels = 0;
        // Passing 0 for the requested channels keeps the file's three.
        stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 0);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSide * kSide * 3);
}

const std::vector<uint8_t>& Plain()
{
    // Built once on first use and shared by both decoders.
    static const std::vector<uint8_t> file = PlainTga();
    return file;
}
const std::vector<uint8_t>& Rle()
{
    static const std::vector<uint8_t> file = RleTga();
    return file;
}

void BM_TgaPlain_Ours(benchmark::State& state) { OursTga(state, Plain()); }
void BM_TgaPlain_Stb(benchmark::State& state) { StbTga(state, Plain()); }
void BM_TgaRle_Ours(benchmark::State& state) { OursTga(state, Rle()); }
void BM_TgaRle_Stb(benchmark::State& state) { StbTga(state, Rle()); }
BENCHMARK(BM_TgaPlain_Ours);
BENCHMARK(BM_TgaPlain_Stb);
BENCHMARK(BM_TgaRle_Ours);
BENCHMARK(BM_TgaRle_Stb);

// DXT blocks of the picture (alpha varying), encoded once by libsquish; both
// decoders read these same bytes.
const std::vector<uint8_t>& Blocks(int squishFlag)
{
    static std::vector<uint8_t> blocks[2];
    // Slot 0 holds the DXT1 blocks and slot 1 the DXT5 blocks. Each slot is encoded on its first
    // request.
    std::vector<uint8_t>& out = blocks[squishFlag == squish::kDxt1 ? 0 : 1];
    if (out.empty()) {
        const std::vector<uint8_t> bgr = Picture();
        std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
        for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
            // Reorders BGR into the RGBA order squish reads.
            rgba[4 * i] = bgr[3 * i + 2];
            rgba[4 * i + 1] = bgr[3 * i + 1];
            rgba[4 * i + 2] = bgr[3 * i];
            // i × 7 wraps modulo 256, so alpha changes from pixel to pixel and DXT5 alpha blocks
            // are never constant.
            rgba[4 * i + 3] = uint8_t(i * 7);
        }
        // DXT1 needs 8 bytes and DXT5 16 bytes per 4 × 4 block: for 16384 blocks that is 131072 or
        // 262144 bytes.
        out.resize(size_t(squish::GetStorageRequirements(kSide, kSide, squishFlag)));
        // kColourRangeFit only affects this one-time encoding, not the decoding that is timed.
        squish::CompressImage(rgba.data(), kSide, kSide, out.data(), squishFlag | squish::kColourRangeFit);
    }
    return out;
}

void OursDxt(benchmark::State& state, int format, int squishFlag)
{
    CImgMem blocks, argb;
    blocks.Create(format, kSide, kSide);
    std::memcpy(blocks.Pixels(), Blocks(squishFlag).data(), blocks.LevelBytes(0));
    argb.Create(GR_FMT_ARGB8888, kSide, kSide);
    for (auto _ : state) {
        // Each iteration converts the whole block image into the ARGB8888 image; ClobberMemory
        // keeps those writes from being dropped.
        benchmark::DoNotOptimize(GrImageBlt(argb, blocks));
        benchmark::ClobberMemory();
    }
    // Both DXT benchmarks count 262144 pixels per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

void SquishDxt(benchmark::State& state, int squishFlag)
{
    const std::vector<uint8_t>& blocks = Blocks(squishFlag);
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        squish::DecompressImage(rgba.data(), kSide, kSide, blocks.data(), squishFlag);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

// Each pair passes the same squish flag, so both decoders read the same cached blocks.
void BM_Dxt1Decode_Ours(benchmark::State& state) { OursDxt(state, GR_FMT_DXT1, squish::kDxt1); }
void BM_Dxt1Decode_Squish(benchmark::State& state) { SquishDxt(state, squish::kDxt1); }
void BM_Dxt5Decode_Ours(benchmark::State& state) { OursDxt(state, GR_FMT_DXT5, squish::kDxt5); }
void BM_Dxt5Decode_Squish(benchmark::State& state) { SquishDxt(state, squish::kDxt5); }
BENCHMARK(BM_Dxt1Decode_Ours);
BENCHMARK(BM_Dxt1Decode_Squish);
BENCHMARK(BM_Dxt5Decode_Ours);
BENCHMARK(BM_Dxt5Decode_Squish);

} // namespace

BENCHMARK_MAIN();
