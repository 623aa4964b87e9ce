// CmpCompress: format 0 only. The tokens of the match finder are cut into
// blocks of up to 65536 symbols; each block gets its own literal/length and
// distance codes, sent through the fixed code-length code with the cheapest
// split of equal lengths into runs.
#include <algorithm>
#include <cstring>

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

// Sends a code description: the alphabet size, then the lengths from the
// highest symbol down as (length, repeat) bytes, split into runs of equal
// lengths so that the bytes' codes cost the fewest bits.
void PutDescription(CmpBitWriter& out, const BlockCode& code)
{
    const size_t n = code.sent;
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
    out.Write(uint32_t(n), 16);
    for (size_t i = 0; i < n; i += run[i]) {
        const uint8_t byte = uint8_t((run[i] - 1) << 5 | order[i]);
        out.Write(fixed.code[byte], fixed.length[byte]);
    }
}

void PutBlock(CmpBitWriter& out, const CmpToken* tokens, size_t count)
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
    BlockCode litLen, distance;
    litLen.Build(litLenFreq);
    distance.Build(distanceFreq);
    PutDescription(out, litLen);
    PutDescription(out, distance);
    out.Write(uint32_t((count + kBlockSymbolUnit - 1) / kBlockSymbolUnit - 1), 4);
    for (size_t i = 0; i < count; ++i) {
        const CmpToken& token = tokens[i];
        if (token.length == 0) {
            litLen.Put(out, token.value);
            continue;
        }
        const int value = token.length - kMinMatch;
        const int lengthCode = LengthCode(value);
        litLen.Put(out, kLiteralCount + lengthCode);
        out.Write(uint32_t(value - kLengthBase[lengthCode]), kLengthExtra[lengthCode]);
        const int distanceCode = DistanceCode(token.value);
        distance.Put(out, distanceCode);
        out.Write(token.value - DistanceBase(distanceCode), DistanceExtra(distanceCode));
    }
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
    const size_t blockSymbols = kBlockUnits * kBlockSymbolUnit;
    for (size_t first = 0; first < tokens.size() && out.Size() < size; first += blockSymbols)
        PutBlock(out, tokens.data() + first, std::min(blockSymbols, tokens.size() - first));
    if (out.Size() >= size)
        return stored();  // stored: never a compressed block of the plain size
    return out.Finish();
}
