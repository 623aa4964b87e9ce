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

// Copies length bytes from back bytes before out, byte by byte in effect, so
// that a match may overlap its own output (a run). room is how many bytes the
// destination has from out on.
inline void CopyMatch(uint8_t* out, size_t length, size_t back, size_t room)
{
    const uint8_t* from = out - back;
    if (back >= 8 && room >= length + 8) {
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
}

// The symbols of one block. The reader and the output position live in locals
// here: the output is bytes, which may alias anything, so members would be
// read again from memory after every byte written.
bool Decompressor::DecodeBlock(uint32_t symbols)
{
    CmpBitReader bits = m_bits;
    uint8_t* const dst = m_dst;
    const size_t size = m_size;
    const size_t minMatch = m_minMatch;
    size_t written = m_written;
    bool ok = true;
    for (; symbols && written < size; --symbols) {
        // Literals with short codes come two to a window: after the first the
        // window still holds at least kTableBits bits for the second lookup.
        static_assert(2 * CmpDecodeTable::kTableBits <= 33, "two lookups per window");
        const CmpDecodeTable::Entry& first = m_litLen.EntryAt(bits.Peek32());
        if (first.kind == CmpDecodeTable::Entry::Code && first.symbol < kLiteralCount) {
            bits.Drop(first.length);
            dst[written++] = uint8_t(first.symbol);
            if (symbols > 1 && written < size) {
                const CmpDecodeTable::Entry& second = m_litLen.EntryAt(bits.Peek32());
                if (second.kind == CmpDecodeTable::Entry::Code && second.symbol < kLiteralCount) {
                    bits.Drop(second.length);
                    dst[written++] = uint8_t(second.symbol);
                    --symbols;
                }
            }
            bits.Refill();
            continue;
        }
        // Each code is followed by its extra bits, taken from the same window
        // unless the code was so long that fewer bits are left.
        int used = 0;
        const uint32_t symbol = m_litLen.Decode(bits.Peek32(), &used);
        bits.Drop(used);
        if (symbol < uint32_t(kLiteralCount)) {
            dst[written++] = uint8_t(symbol);
            bits.Refill();
            continue;
        }
        // A match, or kNoSymbol, an offset match of format 1 or a symbol
        // outside the alphabet, all of which are corrupt data.
        const uint32_t lengthCode = symbol - kLiteralCount;
        if (lengthCode >= uint32_t(kLengthCodeCount)) {
            ok = false;
            break;
        }
        if (bits.Count() < kLengthExtra[lengthCode])
            bits.Refill();
        const size_t length = kLengthBase[lengthCode] + bits.Take(kLengthExtra[lengthCode]) + minMatch;
        bits.Refill();
        const uint32_t distanceCode = m_distance.Decode(bits.Peek32(), &used);
        bits.Drop(used);
        if (distanceCode >= uint32_t(kDistanceCodeCount)) {
            ok = false;
            break;
        }
        const int distanceExtra = DistanceExtra(int(distanceCode));
        if (bits.Count() < distanceExtra)
            bits.Refill();
        const size_t back = DistanceBase(int(distanceCode)) + bits.Take(distanceExtra) + 1;
        bits.Refill();
        if (back > written || length > size - written) {
            ok = false;
            break;
        }
        CopyMatch(dst + written, length, back, size - written);
        written += length;
    }
    m_bits = bits;
    m_written = written;
    return ok;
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
