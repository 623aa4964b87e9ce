// Building the decoding table of one Cmp Huffman code.
#include "Rtl/CmpDecodeTable.h"

#include <cstring>

using CmpFormat::kMaxCodeLength;

void CmpDecodeTable::Clear()
{
    std::memset(m_entries, 0, sizeof m_entries);
    m_recordCount = 0;
    m_longSymbols.clear();
}

bool CmpDecodeTable::Build(const uint8_t* lengths, size_t n, size_t zeroLengthSymbol)
{
    m_recordCount = 0;
    m_longSymbols.clear();
    if (zeroLengthSymbol < n) {
        for (Entry& entry : m_entries)
            entry = Entry{uint16_t(zeroLengthSymbol), 0, Entry::Code};
        return true;
    }

    uint32_t count[kMaxCodeLength + 1] = {};
    for (size_t s = 0; s < n; ++s)
        ++count[lengths[s]];
    count[0] = 0;
    uint32_t next[kMaxCodeLength + 1];
    if (!CmpFormat::FirstCodes(count, next)) {
        Clear();
        return false;
    }
    MarkUnusedAndLong(count, next);

    // Long codes go to one list, by length and then by symbol, which is the
    // order of decreasing code; each length's records say where its run is.
    uint32_t position[kMaxCodeLength + 1] = {};
    uint32_t longCount = 0;
    for (int length = kTableBits + 1; length <= kMaxCodeLength; ++length) {
        position[length] = longCount;
        if (count[length]) {
            m_records[m_recordCount++] = LongRecord{
                (next[length] - (count[length] - 1)) << (32 - length), longCount, longCount + count[length] - 1, length};
            longCount += count[length];
        }
    }
    m_longSymbols.resize(longCount);

    for (size_t s = 0; s < n; ++s) {
        const int length = lengths[s];
        if (length == 0)
            continue;
        const uint32_t code = next[length]--;
        if (length <= kTableBits) {
            const uint32_t span = 1u << (kTableBits - length);
            Entry* entry = m_entries + (code << (kTableBits - length));
            for (uint32_t i = 0; i < span; ++i)
                entry[i] = Entry{uint16_t(s), uint8_t(length), Entry::Code};
        } else {
            m_longSymbols[position[length]++] = uint16_t(s);
        }
    }
    return true;
}

// Codes fill the code space from the top down without gaps, so the table
// splits into three runs: entries below every code (no symbol), entries that
// begin long codes, and the entries of short codes, which Build() fills. Each
// entry is written once, with no clearing first: blocks build tables often.
void CmpDecodeTable::MarkUnusedAndLong(const uint32_t count[], const uint32_t first[])
{
    constexpr uint32_t kEntries = 1u << kTableBits;
    uint32_t shortStart = kEntries, lowest = kEntries;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
        if (!count[length])
            continue;
        const uint64_t smallest = first[length] - (count[length] - 1);  // left-aligned below
        lowest = uint32_t((smallest << 32 >> length) >> (32 - kTableBits));
        if (length <= kTableBits)
            shortStart = lowest;
    }
    for (uint32_t i = 0; i < lowest; ++i)
        m_entries[i] = Entry{0, 0, Entry::None};
    for (uint32_t i = lowest; i < shortStart; ++i)
        m_entries[i] = Entry{0, 0, Entry::Long};
}

uint32_t CmpDecodeTable::DecodeLong(uint32_t window, int* used) const
{
    for (int i = 0; i < m_recordCount; ++i) {
        const LongRecord& record = m_records[i];
        if (window < record.code)
            continue;
        const uint32_t back = (window - record.code) >> (32 - record.length);
        // Only a code space left open above this length could put the window
        // past the run; a valid table never does, but the list stays in bounds.
        if (back > record.last - record.first)
            return kNoSymbol;
        *used = record.length;
        return m_longSymbols[record.last - back];
    }
    return kNoSymbol;
}
