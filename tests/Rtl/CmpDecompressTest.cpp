// CmpDecompress on streams built bit by bit: stored data, empty output,
// zero-length codes, runs, block sizes, the longest match, long codes,
// format 1, streams that end early, and corrupt data.
#include <gtest/gtest.h>

#include <algorithm>

#include "Log/Log.h"
#include "Rtl/Cmp.h"
#include "Rtl/CmpDecodeTable.h"
#include "Rtl/CmpFormat.h"
#include "Rtl/CmpTestStreams.h"
#include "support/LogRecorder.h"

using CmpTest::Decompress;
using CmpTest::DownwardCodes;
using TestSupport::CLogRecorder;
using CmpTest::StreamBuilder;

namespace {

const char kCorrupt[] = "CmpDecompress(): corrupt data";
// Codes longer than what the decoding table resolves in one lookup.
constexpr int kLong = CmpDecodeTable::kTableBits + 2;

// Lengths of an alphabet of n symbols where only the listed symbols have a
// code, each with the given length.
std::vector<int> Lengths(int n, std::initializer_list<std::pair<int, int>> symbols)
{
    std::vector<int> lengths(n, 0);
    for (const auto& [symbol, length] : symbols)
        lengths[symbol] = length;
    return lengths;
}

// A code whose only symbol s uses no bits: n = s + 1 and every length 0.
StreamBuilder& OnlySymbol(StreamBuilder& stream, int s)
{
    return stream.Description(std::vector<int>(s + 1, 0));
}

// Literal 'x' (code 1) and one length symbol (code 0); distance symbol 0 with
// no bits. Then: 'x', the match, with the length symbol's extra bits.
std::vector<uint8_t> LiteralThenRun(int m, int lengthSymbol, uint32_t extra = 0, int extraBits = 0)
{
    StreamBuilder stream;
    stream.Format0(m).Description(Lengths(lengthSymbol + 1, {{'x', 1}, {lengthSymbol, 1}}));
    OnlySymbol(stream, 0).Nibble(0);
    const auto codes = DownwardCodes(Lengths(lengthSymbol + 1, {{'x', 1}, {lengthSymbol, 1}}));
    return stream.Bits(codes['x']).Bits(codes[lengthSymbol]).Field(extra, extraBits).Bytes();
}

TEST(CmpDecompress, FixedCodeMatchesItsDefinition)
{
    // The examples that define the fixed code, and a complete code space.
    EXPECT_EQ(CmpTest::FixedCodeOf(0x08), "111");
    EXPECT_EQ(CmpTest::FixedCodeOf(0x09), "110");
    EXPECT_EQ(CmpTest::FixedCodeOf(0x0A), "101");
    EXPECT_EQ(CmpTest::FixedCodeOf(0x00), "1001");
    EXPECT_EQ(CmpTest::FixedCodeOf(0xFF), std::string(16, '0'));
    uint64_t kraft = 0;
    std::vector<bool> seen(256, false);
    for (int i = 0; i < 256; ++i) {
        kraft += uint64_t(1) << (16 - CmpFormat::FixedCodeLength(i));
        seen[CmpFormat::kFixedCodeBytes[i]] = true;
    }
    EXPECT_EQ(kraft, uint64_t(1) << 16);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
    const int boundaries[][2] = {{2, 3}, {3, 4}, {18, 6}, {19, 7}, {41, 9}, {95, 15}, {96, 16}, {255, 16}};
    for (const auto& [index, length] : boundaries)
        EXPECT_EQ(CmpFormat::FixedCodeLength(index), length) << index;
}

TEST(CmpDecompress, SameSizeIsAPlainCopy)
{
    CLogRecorder log({LOG_ERROR});
    // Even bytes that form a valid stream are copied as they are.
    const std::vector<uint8_t> stream = LiteralThenRun(2, 263);
    std::vector<uint8_t> out;
    EXPECT_EQ(Decompress(stream, stream.size(), &out), 1);
    EXPECT_EQ(out, stream);
    EXPECT_EQ(Decompress({}, 0, &out), 1);
    EXPECT_TRUE(log.Messages().empty());
}

TEST(CmpDecompress, EmptyDestination)
{
    CLogRecorder log({LOG_ERROR});
    std::vector<uint8_t> out;
    // Garbage after the header is never read: nothing is to be written.
    const std::vector<uint8_t> format0 = StreamBuilder().Format0(3).Field(0xFFFFFF, 24).Field(0xFFFFFFFF, 32).Bytes();
    const std::vector<uint8_t> format1 = StreamBuilder().Format1(3, 4).Field(0xFFFFF, 20).Field(0xFFFFFFFF, 32).Bytes();
    EXPECT_EQ(Decompress(format0, 0, &out), 1);
    EXPECT_EQ(Decompress(format1, 0, &out), 1);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(Decompress(StreamBuilder().Nibble(2).Field(0, 28).Bytes(), 0, &out), 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kCorrupt});
}

TEST(CmpDecompress, ZeroLengthCodesUseNoBits)
{
    // Block 1 repeats the single symbol of its literal code 4096 times without
    // reading a bit; block 2's description must follow right after block 1's.
    const struct {
        int n;
        std::vector<uint8_t> entries;
        uint8_t symbol;
    } cases[] = {
        {1, {0x00}, 0},             // n = 1 with one entry of length 0
        {3, {0x40}, 2},             // n = 3, all lengths 0: the highest symbol
        {3, {0x00, 0x00, 0x00}, 2}, // the same in three entries
        {98, {0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0xE0, 0x20}, 'a'},
    };
    for (const auto& c : cases) {
        StreamBuilder stream;
        stream.Format0(2).Description(c.n, c.entries).Description(0, {}).Nibble(0);
        OnlySymbol(stream, 'B').Description(0, {}).Nibble(0);
        std::vector<uint8_t> out;
        ASSERT_EQ(Decompress(stream.Bytes(), 4096 + 3, &out), 1) << c.n;
        EXPECT_EQ(std::count(out.begin(), out.begin() + 4096, c.symbol), 4096) << c.n;
        EXPECT_EQ(std::string(out.begin() + 4096, out.end()), "BBB") << c.n;
    }
}

TEST(CmpDecompress, OverlappingMatchMakesARun)
{
    // Length symbol 263 is length code 7: base 7 + minimum 3 = 10 bytes from
    // one byte back, after one literal: eleven equal bytes.
    std::vector<uint8_t> out;
    ASSERT_EQ(Decompress(LiteralThenRun(2, 263), 11, &out), 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(11, 'x'));
    // Extra bits: code 13 (base 20, 2 extra bits) with extra 3 and minimum 1.
    ASSERT_EQ(Decompress(LiteralThenRun(0, 256 + 13, 3, 2), 1 + 24, &out), 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(25, 'x'));
}

TEST(CmpDecompress, LongestMatch)
{
    // Symbol 284 (length code 28) is 255 + the minimum: 271 with m = 15.
    std::vector<uint8_t> out;
    ASSERT_EQ(Decompress(LiteralThenRun(15, 284), 272, &out), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 272);
    ASSERT_EQ(Decompress(LiteralThenRun(0, 284), 257, &out), 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 257);
    CLogRecorder log({LOG_ERROR});
    EXPECT_EQ(Decompress(LiteralThenRun(15, 284), 271, &out), 0);  // one byte too many
    EXPECT_EQ(log.Messages(), std::vector<std::string>{kCorrupt});
}

TEST(CmpDecompress, BlockSizeNibble)
{
    // A block of (u + 1) x 4096 symbols, then new tables.
    for (int u : {0, 1, 14, 15}) {
        const size_t boundary = size_t(u + 1) * 4096;
        StreamBuilder stream;
        stream.Format0(0);
        OnlySymbol(stream, 'a').Description(0, {}).Nibble(u);
        OnlySymbol(stream, 'b').Description(0, {}).Nibble(0);
        std::vector<uint8_t> out;
        ASSERT_EQ(Decompress(stream.Bytes(), boundary + 2, &out), 1) << u;
        EXPECT_EQ(std::count(out.begin(), out.begin() + boundary, 'a'), ptrdiff_t(boundary)) << u;
        EXPECT_EQ(out[boundary], 'b') << u;
        EXPECT_EQ(out[boundary + 1], 'b') << u;
    }
}

TEST(CmpDecompress, CodesUpTo31Bits)
{
    // Literals 0..30 with lengths 1, 2, ..., 30, 31 and length code 0 with 31
    // (a complete code), and distance codes 0..28 with lengths 29 down to 1.
    std::vector<int> litLengths(257, 0);
    for (int s = 0; s < 32; ++s)
        litLengths[s] = std::min(s + 1, 31);
    litLengths[256] = 31;  // length code 0: the minimum length
    litLengths[31] = 0;
    std::vector<int> distanceLengths(30, 29);
    for (int s = 0; s < 29; ++s)
        distanceLengths[s] = 29 - s;
    const auto litCodes = DownwardCodes(litLengths);
    const auto distanceCodes = DownwardCodes(distanceLengths);

    StreamBuilder stream;
    stream.Format0(1).Description(litLengths).Description(distanceLengths).Nibble(0);
    std::string expected;
    for (int s = 30; s >= 0; --s) {
        stream.Bits(litCodes[s]);
        expected += char(s);
    }
    // Copy 2 bytes from 1..4 back (distance codes 0..3) and from 5..8 back
    // (code 4, one extra bit, and code 5).
    const struct {
        int code;
        uint32_t extra;
        int extraBits;
        size_t back;
    } matches[] = {{0, 0, 0, 1}, {3, 0, 0, 4}, {4, 1, 1, 6}, {5, 0, 1, 7}};
    for (const auto& m : matches) {
        stream.Bits(litCodes[256]).Bits(distanceCodes[m.code]).Field(m.extra, m.extraBits);
        for (int i = 0; i < 2; ++i)
            expected += expected[expected.size() - m.back];
    }
    std::vector<uint8_t> out;
    ASSERT_EQ(Decompress(stream.Bytes(), expected.size(), &out), 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), expected);
}

TEST(CmpDecompress, Format1WithoutOffsetMatchesDecodesAsFormat0)
{
    const auto lengths = Lengths(264, {{'x', 1}, {263, 1}});
    const auto codes = DownwardCodes(lengths);
    StreamBuilder stream;
    stream.Format1(2, 7).Description(lengths);
    OnlySymbol(stream, 0);
    stream.Description(Lengths(124, {{5, 1}, {100, 1}})).Nibble(0);  // offsets: read, never used
    stream.Bits(codes['x']).Bits(codes[263]).Bits(codes['x']);
    std::vector<uint8_t> out;
    ASSERT_EQ(Decompress(stream.Bytes(), 12, &out), 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(12, 'x'));
}

TEST(CmpDecompress, InputEndingEarlyReadsZeroBits)
{
    // NUL has code 1 and 'x' code 0: a stream cut after one NUL goes on with
    // 'x'; a 1 to 3 byte tail that makes no whole word is ignored.
    const auto lengths = Lengths(121, {{0, 1}, {'x', 1}});
    ASSERT_EQ(DownwardCodes(lengths)[0], "1");
    StreamBuilder stream;
    stream.Format0(2).Description(lengths).Description(0, {}).Nibble(0).Bits("1");
    std::vector<uint8_t> bytes = stream.Bytes();
    std::vector<uint8_t> out;
    for (int tail = 0; tail < 4; ++tail) {
        ASSERT_EQ(Decompress(bytes, 50, &out), 1) << tail;
        EXPECT_EQ(out[0], 0) << tail;
        EXPECT_EQ(std::count(out.begin() + 1, out.end(), 'x'), 49) << tail;
        bytes.push_back(0xFF);
    }
}

TEST(CmpDecompress, InvalidTablesThatAreNeverUsed)
{
    // An over-full distance code and one that runs past symbol 0 fail only
    // when a match needs them; a block of literals decodes.
    for (const std::vector<uint8_t>& distance : {std::vector<uint8_t>{0x41}, std::vector<uint8_t>{0x68}}) {
        StreamBuilder stream;
        OnlySymbol(stream.Format0(2), 'z').Description(3, distance).Nibble(0);
        std::vector<uint8_t> out;
        ASSERT_EQ(Decompress(stream.Bytes(), 9, &out), 1);
        EXPECT_EQ(std::string(out.begin(), out.end()), std::string(9, 'z'));
    }
}

TEST(CmpDecompress, CorruptDataIsRefused)
{
    const auto xAndLength = Lengths(264, {{'x', 1}, {263, 1}});
    const auto xCodes = DownwardCodes(xAndLength);
    // Literal 'x' and a match whose distance code is described by distance.
    auto match = [&](const std::vector<int>& distance, const std::string& distanceBits) {
        StreamBuilder stream;
        stream.Format0(2).Description(xAndLength).Description(distance).Nibble(0);
        return stream.Bits(xCodes['x']).Bits(xCodes[263]).Bits(distanceBits).Bytes();
    };
    // A literal code with only the given symbol, 1 bit long, then that bit.
    auto single = [](StreamBuilder stream, int n, int symbol) {
        stream.Description(Lengths(n, {{symbol, 1}})).Description(0, {}).Nibble(0);
        return stream.Bits("1").Bytes();
    };
    // Symbol 0 with code 1 and three long codes 0111..11, 0111..10, 0111..01:
    // 0111..00 shares their table entry but is no code.
    const auto threeLong = Lengths(4, {{0, 1}, {1, kLong}, {2, kLong}, {3, kLong}});
    const struct {
        const char* what;
        std::vector<uint8_t> stream;
        size_t size;
    } cases[] = {
        {"format 2", StreamBuilder().Nibble(2).Field(0, 28).Bytes(), 10},
        {"format 15", StreamBuilder().Nibble(15).Field(0, 28).Bytes(), 1},
        {"match past the end", LiteralThenRun(2, 263), 10},
        {"match before the start",
         [&] {
             StreamBuilder s;
             s.Format0(2).Description(xAndLength);
             OnlySymbol(s, 0).Nibble(0);
             return s.Bits(xCodes[263]).Bytes();
         }(),
         20},
        {"distance two back after one byte", match(Lengths(2, {{0, 1}, {1, 1}}), "0"), 11},
        {"distance symbol 30", match(Lengths(31, {{0, 1}, {30, 1}}), "0"), 11},
        {"literal/length symbol 285 in format 0", single(StreamBuilder().Format0(2), 286, 285), 5},
        {"offset match of format 1",
         [&] {
             StreamBuilder s;
             s.Format1(2, 2).Description(Lengths(286, {{285, 1}, {'x', 1}}));
             s.Description(0, {}).Description(Lengths(2, {{0, 1}, {1, 1}})).Nibble(0);
             return s.Bits(DownwardCodes(Lengths(286, {{285, 1}, {'x', 1}}))['x']).Bits("0").Bytes();
         }(),
         30},
        {"literal/length symbol 314 in format 1",
         [&] {
             StreamBuilder s;
             s.Format1(2, 2).Description(Lengths(315, {{314, 1}}));
             s.Description(0, {}).Description(0, {}).Nibble(0);
             return s.Bits("1").Bytes();
         }(),
         3},
        {"empty literal code",
         [] {
             StreamBuilder s;
             return s.Format0(2).Description(0, {}).Description(0, {}).Nibble(0).Bytes();
         }(),
         3},
        {"empty distance code", match(std::vector<int>{}, ""), 11},
        {"runs past symbol 0", StreamBuilder().Format0(2).Description(3, {0x68}).Description(0, {}).Nibble(0).Bytes(), 3},
        {"over-full lengths", StreamBuilder().Format0(2).Description(3, {0x41}).Description(0, {}).Nibble(0).Bytes(), 3},
        {"short pattern of an incomplete code",
         [] {
             StreamBuilder s;
             return s.Format0(2).Description(Lengths(2, {{1, 1}})).Description(0, {}).Nibble(0).Bits("0").Bytes();
         }(),
         3},
        {"long pattern of an incomplete code",
         [&] {
             StreamBuilder s;
             s.Format0(2).Description(threeLong).Description(0, {}).Nibble(0);
             return s.Bits("0" + std::string(kLong - 3, '1') + "00").Field(0, 16).Bytes();
         }(),
         3},
    };
    for (const auto& c : cases) {
        CLogRecorder log({LOG_ERROR});
        std::vector<uint8_t> out;
        ASSERT_NE(c.stream.size(), c.size) << c.what;
        EXPECT_EQ(Decompress(c.stream, c.size, &out), 0) << c.what;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{kCorrupt}) << c.what;
    }
}

TEST(CmpDecompress, LongPatternsOfAnIncompleteCodeThatDoMatch)
{
    // The same incomplete code as above: its three 10-bit codes decode.
    const auto lengths = Lengths(4, {{0, 1}, {1, kLong}, {2, kLong}, {3, kLong}});
    const auto codes = DownwardCodes(lengths);
    ASSERT_EQ(codes[3], "0" + std::string(kLong - 3, '1') + "01");
    StreamBuilder stream;
    stream.Format0(2).Description(lengths).Description(0, {}).Nibble(0);
    stream.Bits(codes[3]).Bits(codes[0]).Bits(codes[2]).Bits(codes[1]);
    std::vector<uint8_t> out;
    ASSERT_EQ(Decompress(stream.Bytes(), 4, &out), 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{3, 0, 2, 1}));
}

} // namespace
