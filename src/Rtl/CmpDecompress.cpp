// CmpDecompress: reads the code descriptions of each block, then its literals
// and matches, straight into the destination (no window of its own).
//
// Cases the format leaves open are corrupt data here: a code description that
// runs past its alphabet or overfills a length, decoding from a code with no
// symbol, a bit pattern that no code of an incomplete code matches, a symbol
// outside its alphabet, and format 1's offset matches (whose original rule
// accepts no match that could be copied).
#include <cstring>
#include <vector>

#include "Log/Log.h"
#include "Rtl/Cmp.h"
#include "Rtl/CmpBitReader.h"
#include "Rtl/CmpDecodeTable.h"
#include "Rtl/CmpFormat.h"

using namespace CmpFormat;

namespace {

// The fixed code that sends code lengths; its symbols are indices into
// kFixedCodeBytes. Built once: it never changes.
const CmpDecodeTable& FixedCodeTable()
{
    static const CmpDecodeTable table = [] {
        uint8_t lengths[256];
        for (int i = 0; i < 256; ++i)
            lengths[i] = uint8_t(FixedCodeLength(i));
        CmpDecodeTable built;
        built.Build(lengths, 256, 256);
        return built;
    }();
    return table;
}

class Decompressor {
public:
    Decompressor(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstSize)
        : m_bits(src, srcSize), m_dst(dst), m_size(dstSize)
    {
    }

    bool Run();

private:
    bool ReadCode(CmpDecodeTable& table);
    bool Decode(const CmpDecodeTable& table, uint32_t* symbol);
    bool DecodeBlock(uint32_t symbols);
    bool CopyMatch(uint32_t lengthCode);

    CmpBitReader m_bits;
    uint8_t* m_dst;
    size_t m_size;
    size_t m_written = 0;
    int m_format = 0;
    uint32_t m_minMatch = 0;
    CmpDecodeTable m_litLen, m_distance, m_offset;
    std::vector<uint8_t> m_lengths;  // code lengths of the description being read
};

bool Decompressor::Decode(const CmpDecodeTable& table, uint32_t* symbol)
{
    int used = 0;
    *symbol = table.Decode(m_bits.Peek32(), &used);
    if (*symbol == CmpDecodeTable::kNoSymbol)
        return false;
    m_bits.Skip(used);
    return true;
}

// One code description: the alphabet size, then (length, repeat) entries from
// the highest symbol down. An invalid description leaves the table empty, so
// the block fails only if it decodes from it.
bool Decompressor::ReadCode(CmpDecodeTable& table)
{
    const size_t n = m_bits.Read(16);
    m_lengths.assign(n, 0);
    bool valid = true, anyLength = false;
    for (size_t covered = 0; covered < n;) {
        uint32_t index;
        if (!Decode(FixedCodeTable(), &index))
            return false;  // cannot happen: the fixed code is complete
        const uint8_t entry = kFixedCodeBytes[index];
        const size_t run = (entry >> 5) + 1u;
        const uint8_t length = entry & 31;
        if (run > n - covered) {
            valid = false;  // runs past symbol 0
            break;
        }
        for (size_t i = 0; i < run; ++i)
            m_lengths[n - 1 - covered - i] = length;
        covered += run;
        anyLength |= length != 0;
    }
    if (!valid) {
        table.Clear();
        return true;
    }
    // One symbol sent with length 0, or no symbol with a length: a code that
    // uses no bits (the single symbol, or the highest one).
    const size_t zeroLengthSymbol = n == 1 && !anyLength ? 0 : n >= 2 && !anyLength ? n - 1 : n;
    if (!table.Build(m_lengths.data(), n, zeroLengthSymbol))
        table.Clear();
    return true;
}

// A length symbol's match: its extra bits, the distance and its extra bits,
// then a byte-wise copy that may overlap its own output (a run).
bool Decompressor::CopyMatch(uint32_t lengthCode)
{
    const size_t length = kLengthBase[lengthCode] + m_bits.Read(kLengthExtra[lengthCode]) + m_minMatch;
    uint32_t distanceCode;
    if (!Decode(m_distance, &distanceCode) || distanceCode >= uint32_t(kDistanceCodeCount))
        return false;
    const size_t back = DistanceBase(int(distanceCode)) + m_bits.Read(DistanceExtra(int(distanceCode))) + 1;
    if (back > m_written || length > m_size - m_written)
        return false;
    uint8_t* out = m_dst + m_written;
    const uint8_t* from = out - back;
    m_written += length;
    if (back >= 8 && m_size - m_written >= 8) {
        // Eight bytes at a time reads only bytes already final; the last step
        // may write up to 7 bytes past the match, which later output replaces.
        for (size_t i = 0; i < length; i += 8)
            std::memcpy(out + i, from + i, 8);
    } else if (back == 1) {
        std::memset(out, *from, length);
    } else {
        for (size_t i = 0; i < length; ++i)
            out[i] = from[i];
    }
    return true;
}

bool Decompressor::DecodeBlock(uint32_t symbols)
{
    for (; symbols && m_written < m_size; --symbols) {
        uint32_t symbol;
        if (!Decode(m_litLen, &symbol))
            return false;
        if (symbol < uint32_t(kLiteralCount)) {
            m_dst[m_written++] = uint8_t(symbol);
        } else if (symbol < uint32_t(kLitLenCount0)) {
            if (!CopyMatch(symbol - kLiteralCount))
                return false;
        } else {
            return false;  // an offset match of format 1, or outside the alphabet
        }
    }
    return true;
}

bool Decompressor::Run()
{
    m_format = int(m_bits.Read(4));
    if (m_format > 1)
        return false;
    m_minMatch = m_bits.Read(4) + 1;
    if (m_format == 1)
        m_bits.Read(4);  // the minimum length of offset matches, which are refused
    while (m_written < m_size) {
        if (!ReadCode(m_litLen) || !ReadCode(m_distance))
            return false;
        if (m_format == 1 && !ReadCode(m_offset))
            return false;
        if (!DecodeBlock((m_bits.Read(4) + 1) * uint32_t(kBlockSymbolUnit)))
            return false;
    }
    return true;
}

} // namespace

int CmpDecompress(const void* src, size_t srcSize, void* dst, size_t dstSize)
{
    if (srcSize == dstSize) {
        if (dstSize)
            std::memmove(dst, src, dstSize);
        return 1;
    }
    Decompressor decompressor(static_cast<const uint8_t*>(src), srcSize, static_cast<uint8_t*>(dst), dstSize);
    if (decompressor.Run())
        return 1;
    LogPrint(LOG_ERROR, "CmpDecompress(): corrupt data");
    return 0;
}
