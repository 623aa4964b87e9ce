// CmpCompress: format 0 only. The tokens of the match finder are cut into
// blocks of 4096 to 65536 symbols, split where the data changes enough that
// separate codes pay for their descriptions; each block gets its own
// literal/length and distance codes, sent through the fixed code-length code
// with the cheapest split of equal lengths into runs.
#include <algorithm>

#include "Rtl/Cmp.h"
#include "Rtl/CmpBitWriter.h"
#include "Rtl/CmpFormat.h"
#include "Rtl/CmpHuffman.h"
#include "Rtl/CmpMatcher.h"

using namespace CmpFormat;

namespace {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = kMaxLengthValue + kMinMatch;
// The format carries codes of up to 31 bits; past 15 the saving is nil and
// every length beyond the decoder's table costs it one more record to scan.
constexpr int kMaxCodeBits = 15;
constexpr size_t kBlockUnits = 16;  // 16 x 4096 symbols, the largest block
// A block split must save this many bits: every block costs the decoder two
// fresh decoding tables.
constexpr size_t kSplitPenalty = 4096;

// Which length code covers value (match length less the minimum).
int LengthCode(int value)
{
    int code = kLengthCodeCount - 1;
    while (kLengthBase[code] > value)
        --code;
    return code;
}

// Which distance code covers value (distance less one).
int DistanceCode(uint32_t value)
{
    int code = kDistanceCodeCount - 1;
    while (DistanceBase(code) > value)
        --code;
    return code;
}

// The fixed code-length code seen from the sending side: for each byte
// (length in the low five bits, repeat in the top three) its code and length.
struct FixedCode {
    uint32_t code[256];
    uint8_t length[256];

    FixedCode()
    {
        uint8_t byIndex[256];
        uint32_t codeByIndex[256];
        for (int i = 0; i < 256; ++i)
            byIndex[i] = uint8_t(FixedCodeLength(i));
        CmpHuffman::AssignCodes(byIndex, 256, codeByIndex);
        for (int i = 0; i < 256; ++i) {
            code[kFixedCodeBytes[i]] = codeByIndex[i];
            length[kFixedCodeBytes[i]] = byIndex[i];
        }
    }
};

const FixedCode& Fixed()
{
    static const FixedCode fixed;
    return fixed;
}

// One Huffman code of a block: lengths, codes and the alphabet size sent
// (one past the highest symbol in use, so absent high symbols cost nothing).
struct BlockCode {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;
    size_t sent = 0;

    void Build(const std::vector<uint32_t>& freq)
    {
        lengths.assign(freq.size(), 0);
        codes.assign(freq.size(), 0);
        CmpHuffman::BuildLengths(freq.data(), freq.size(), kMaxCodeBits, lengths.data());
        CmpHuffman::AssignCodes(lengths.data(), freq.size(), codes.data());
        sent = 0;
        for (size_t s = freq.size(); s-- > 0;)
            if (freq[s]) {
                sent = s + 1;
                break;
            }
    }
    void Put(CmpBitWriter& out, size_t symbol) const { out.Write(codes[symbol], lengths[symbol]); }
};

// A code description: the alphabet size, then the lengths from the highest
// symbol down as (length, repeat) bytes, split into runs of equal lengths so
// that the bytes' codes cost the fewest bits.
struct Description {
    size_t n = 0;
    std::vector<uint8_t> bytes;
    size_t bits = 16;

    explicit Description(const BlockCode& code) : n(code.sent)
    {
        const FixedCode& fixed = Fixed();
        std::vector<uint8_t> order(n);  // lengths from symbol n-1 down to 0
        for (size_t i = 0; i < n; ++i)
            order[i] = code.lengths[n - 1 - i];
        std::vector<uint32_t> cost(n + 1, 0);
        std::vector<uint8_t> run(n + 1, 0);
        for (size_t i = n; i-- > 0;) {
            cost[i] = ~0u;
            for (size_t k = 1; k <= 8 && i + k <= n && order[i + k - 1] == order[i]; ++k) {
                const uint8_t byte = uint8_t((k - 1) << 5 | order[i]);
                if (fixed.length[byte] + cost[i + k] < cost[i]) {
                    cost[i] = fixed.length[byte] + cost[i + k];
                    run[i] = uint8_t(k);
                }
            }
        }
        for (size_t i = 0; i < n; i += run[i])
            bytes.push_back(uint8_t((run[i] - 1) << 5 | order[i]));
        bits += cost[0];
    }
    void Put(CmpBitWriter& out) const
    {
        out.Write(uint32_t(n), 16);
        for (uint8_t byte : bytes)
            out.Write(Fixed().code[byte], Fixed().length[byte]);
    }
};

// The codes of one block of tokens and the bits the block takes.
struct BlockPlan {
    BlockCode litLen, distance;
    size_t bits = 4;  // the block size field

    BlockPlan(const CmpToken* tokens, size_t count)
    {
        std::vector<uint32_t> litLenFreq(kLitLenCount0, 0), distanceFreq(kDistanceCodeCount, 0);
        for (size_t i = 0; i < count; ++i) {
            if (tokens[i].length == 0) {
                ++litLenFreq[tokens[i].value];
            } else {
                ++litLenFreq[kLiteralCount + LengthCode(tokens[i].length - kMinMatch)];
                ++distanceFreq[DistanceCode(tokens[i].value)];
            }
        }
        litLen.Build(litLenFreq);
        distance.Build(distanceFreq);
        bits += Description(litLen).bits + Description(distance).bits;
        for (int s = 0; s < kLitLenCount0; ++s)
            bits += size_t(litLenFreq[s]) * (litLen.lengths[s] + (s >= kLiteralCount ? kLengthExtra[s - kLiteralCount] : 0));
        for (int d = 0; d < kDistanceCodeCount; ++d)
            bits += size_t(distanceFreq[d]) * (distance.lengths[d] + DistanceExtra(d));
    }
};

void PutBlock(CmpBitWriter& out, const BlockPlan& plan, const CmpToken* tokens, size_t count)
{
    Description(plan.litLen).Put(out);
    Description(plan.distance).Put(out);
    out.Write(uint32_t((count + kBlockSymbolUnit - 1) / kBlockSymbolUnit - 1), 4);
    for (size_t i = 0; i < count; ++i) {
        const CmpToken& token = tokens[i];
        if (token.length == 0) {
            plan.litLen.Put(out, token.value);
            continue;
        }
        const int value = token.length - kMinMatch;
        const int lengthCode = LengthCode(value);
        plan.litLen.Put(out, kLiteralCount + lengthCode);
        out.Write(uint32_t(value - kLengthBase[lengthCode]), kLengthExtra[lengthCode]);
        const int distanceCode = DistanceCode(token.value);
        plan.distance.Put(out, distanceCode);
        out.Write(token.value - DistanceBase(distanceCode), DistanceExtra(distanceCode));
    }
}

// Where blocks start: a span of whole 4096-symbol units (or the tail) is sent
// as one block, or as its two halves planned the same way, whichever takes
// fewer bits. Appends the starts and returns the bits.
size_t SplitBlocks(const CmpToken* tokens, size_t first, size_t count, std::vector<size_t>& starts)
{
    const BlockPlan whole(tokens + first, count);
    const size_t units = (count + kBlockSymbolUnit - 1) / kBlockSymbolUnit;
    if (units < 2) {
        starts.push_back(first);
        return whole.bits;
    }
    std::vector<size_t> halves;
    const size_t left = units / 2 * kBlockSymbolUnit;
    const size_t split = SplitBlocks(tokens, first, left, halves) + SplitBlocks(tokens, first + left, count - left, halves);
    if (split + kSplitPenalty < whole.bits) {
        starts.insert(starts.end(), halves.begin(), halves.end());
        return split;
    }
    starts.push_back(first);
    return whole.bits;
}

} // namespace

std::vector<uint8_t> CmpCompress(const void* src, size_t size, CmpEffort effort)
{
    const uint8_t* data = static_cast<const uint8_t*>(src);
    auto stored = [&] { return std::vector<uint8_t>(data, data + size); };
    if (size == 0)
        return {};
    const std::vector<CmpToken> tokens = CmpFindMatches(data, size, kMinMatch, kMaxMatch, int(effort));
    CmpBitWriter out;
    out.Write(0, 4);  // format 0
    out.Write(kMinMatch - 1, 4);
    const size_t spanSymbols = kBlockUnits * kBlockSymbolUnit;
    for (size_t span = 0; span < tokens.size() && out.Size() < size; span += spanSymbols) {
        std::vector<size_t> starts;
        const size_t spanEnd = std::min(span + spanSymbols, tokens.size());
        SplitBlocks(tokens.data(), span, spanEnd - span, starts);
        starts.push_back(spanEnd);
        for (size_t b = 0; b + 1 < starts.size(); ++b) {
            const size_t count = starts[b + 1] - starts[b];
            PutBlock(out, BlockPlan(tokens.data() + starts[b], count), tokens.data() + starts[b], count);
        }
    }
    if (out.Size() >= size)
        return stored();  // stored: never a compressed block of the plain size
    return out.Finish();
}
