// CmpCompress: round trips through CmpDecompress over the repository's own
// files, images, built binaries and generated data; the stored form; code
// length limits of the Huffman builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "Rtl/Cmp.h"
#include "Rtl/CmpFormat.h"
#include "Rtl/CmpHuffman.h"
#include "Rtl/CmpTestStreams.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Compresses and decompresses; the stream must be smaller than the input or
// be the input itself (stored), and must come back byte for byte. Returns
// the stream's size.
size_t ExpectRoundTrip(const std::vector<uint8_t>& plain, const std::string& what, CmpEffort effort = CmpEffort::Default)
{
    const std::vector<uint8_t> packed = CmpCompress(plain.data(), plain.size(), effort);
    if (packed.size() >= plain.size()) {
        EXPECT_EQ(packed, plain) << what << ": a stream not smaller than the input must be the input";
    } else {
        EXPECT_EQ(packed.size() % 4, 0u) << what << ": streams are whole words";
    }
    std::vector<uint8_t> back;
    EXPECT_EQ(CmpTest::Decompress(packed, plain.size(), &back), 1) << what;
    EXPECT_TRUE(back == plain) << what;
    return packed.size();
}

// Every file below dir (sorted, so failures repeat) that is a regular file.
std::vector<fs::path> FilesBelow(const fs::path& dir)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CmpCompress, RoundTripsTheRepositorysFiles)
{
    // Sources, test fixtures, images and other binaries of the seed corpora.
    const fs::path root = TestSupport::SourceDir();
    std::string all;
    size_t files = 0, plainBytes = 0, packedBytes = 0;
    for (const char* dir : {"src", "tests", "fuzz/corpus", "tools"}) {
        for (const fs::path& file : FilesBelow(root / dir)) {
            const std::string bytes = TestSupport::ReadFile(file);
            packedBytes += ExpectRoundTrip(Bytes(bytes), file.string());
            if (all.size() < (2u << 20))
                all += bytes;
            plainBytes += bytes.size();
            ++files;
        }
    }
    ASSERT_GT(files, 100u);
    // The whole lot at once crosses many blocks and uses the full window.
    ExpectRoundTrip(Bytes(all), "all files");
    ExpectRoundTrip(Bytes(all), "all files, best effort", CmpEffort::Best);
    EXPECT_LT(packedBytes, plainBytes * 6 / 10) << "sources and fixtures should compress to well under 60%";
}

TEST(CmpCompress, RoundTripsABuiltProgram)
{
    const std::string program = TestSupport::ReadFile(TestSupport::BinaryDir() / "tests" / "test_rtl");
    ASSERT_GT(program.size(), 0u);
    ExpectRoundTrip(Bytes(program.substr(0, 3u << 20)), "test_rtl");
}

TEST(CmpCompress, RoundTripsTheSharedCorpus)
{
    const fs::path corpus = TestSupport::CorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "no shared corpus beside the checkout";
    for (const fs::path& file : FilesBelow(corpus))
        ExpectRoundTrip(Bytes(TestSupport::ReadFile(file)), file.string());
}

TEST(CmpCompress, GeneratedData)
{
    std::mt19937 random(7);
    auto noise = [&](size_t n) {
        std::vector<uint8_t> v(n);
        for (uint8_t& b : v)
            b = uint8_t(random());
        return v;
    };
    // Floats like vertex data: smooth values, repeated records.
    std::vector<uint8_t> floats;
    for (int i = 0; i < 50000; ++i) {
        const float values[4] = {float(i % 97) * 0.25f, float(i / 97), 1.0f, -0.5f};
        floats.insert(floats.end(), reinterpret_cast<const uint8_t*>(values),
                      reinterpret_cast<const uint8_t*>(values) + sizeof values);
    }
    std::vector<uint8_t> runsAndNoise = noise(1000);
    runsAndNoise.insert(runsAndNoise.end(), 5000, 'r');
    const std::vector<uint8_t> more = noise(70000);
    runsAndNoise.insert(runsAndNoise.end(), more.begin(), more.end());
    runsAndNoise.insert(runsAndNoise.end(), more.begin(), more.begin() + 40000);  // beyond the window
    runsAndNoise.insert(runsAndNoise.end(), more.end() - 20000, more.end());     // within it

    const struct {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"one byte", {42}},
        {"three bytes", {1, 2, 3}},
        {"zeros", std::vector<uint8_t>(1u << 20, 0)},
        {"one byte value over several blocks", std::vector<uint8_t>(300000, 'q')},
        {"two byte values", [] { std::vector<uint8_t> v(100000); for (size_t i = 0; i < v.size(); ++i) v[i] = (i * 7 / 3) & 1; return v; }()},
        {"noise", noise(100000)},
        {"short noise", noise(37)},
        {"all byte values", [] { std::vector<uint8_t> v(256 * 40); for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(i); return v; }()},
        {"floats", floats},
        {"runs and noise", runsAndNoise},
    };
    for (const auto& c : cases)
        for (CmpEffort effort : {CmpEffort::Fast, CmpEffort::Default, CmpEffort::Best})
            ExpectRoundTrip(c.data, std::string(c.what) + " effort " + std::to_string(int(effort)), effort);
}

TEST(CmpCompress, StoredWhenCompressionDoesNotPay)
{
    EXPECT_TRUE(CmpCompress(nullptr, 0).empty());
    std::mt19937 random(3);
    for (size_t size : {1u, 5u, 100u, 4096u, 200000u}) {
        std::vector<uint8_t> noise(size);
        for (uint8_t& b : noise)
            b = uint8_t(random());
        EXPECT_EQ(CmpCompress(noise.data(), noise.size()), noise) << size;
    }
    // Compressible data comes out much smaller.
    const std::vector<uint8_t> zeros(1u << 20, 0);
    EXPECT_LT(CmpCompress(zeros.data(), zeros.size()).size(), 8000u);
}

TEST(CmpCompress, HuffmanLengthsAreLimitedAndComplete)
{
    // Fibonacci frequencies make the deepest possible tree (one level per
    // symbol); the limit must cut it while keeping a complete prefix code.
    std::vector<uint32_t> freq(40);
    uint32_t a = 1, b = 1;
    for (uint32_t& f : freq) {
        f = a;
        const uint32_t c = a + b;
        a = b;
        b = c;
    }
    freq[3] = 0;  // an absent symbol gets no code
    for (int limit : {15, 20, 31}) {
        std::vector<uint8_t> lengths(freq.size());
        CmpHuffman::BuildLengths(freq.data(), freq.size(), limit, lengths.data());
        uint64_t kraft = 0;
        int longest = 0;
        for (size_t s = 0; s < freq.size(); ++s) {
            EXPECT_EQ(lengths[s] == 0, freq[s] == 0) << s;
            if (lengths[s])
                kraft += uint64_t(1) << (31 - lengths[s]);
            longest = std::max(longest, int(lengths[s]));
        }
        EXPECT_EQ(kraft, uint64_t(1) << 31) << limit;
        EXPECT_EQ(longest, std::min(limit, 38)) << limit;
        // More frequent symbols never get longer codes.
        for (size_t s = 1; s < freq.size(); ++s)
            if (freq[s] && freq[s - 1] && freq[s] > freq[s - 1]) {
                EXPECT_LE(lengths[s], lengths[s - 1]) << s;
            }
        std::vector<uint32_t> codes(freq.size());
        EXPECT_TRUE(CmpHuffman::AssignCodes(lengths.data(), lengths.size(), codes.data()));
    }
    // One symbol: no bits at all.
    const uint32_t one[3] = {0, 0, 9};
    uint8_t lengths[3] = {7, 7, 7};
    CmpHuffman::BuildLengths(one, 3, 15, lengths);
    EXPECT_EQ(std::vector<uint8_t>(lengths, lengths + 3), (std::vector<uint8_t>{0, 0, 0}));
}

} // namespace
