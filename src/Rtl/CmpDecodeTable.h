// The decoding table of one Huffman code of the Cmp format: a table indexed by
// the next kTableBits bits decodes every code of up to kTableBits bits with one
// lookup; longer codes find their length by a scan of at most one record per
// longer length, and their symbol in one list ordered by decreasing
// left-aligned code. The table resolves 11 bits rather than 8: building 2048
// entries per block costs little, and sparing the scan for codes of 9 to 11
// bits makes decoding about a quarter faster.
//
// Build() takes the code lengths of the alphabet; Decode() takes the next 32
// bits of the stream, left-aligned, and tells the symbol and how many bits it
// used. A table that could not be built (runs past the alphabet, more codes
// of a length than fit) or that has no symbol decodes nothing, and a bit
// pattern that matches no code of an incomplete code decodes nothing: the
// caller treats both as corrupt data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Rtl/CmpFormat.h"

class CmpDecodeTable {
public:
    static constexpr int kTableBits = 11;
    static constexpr uint32_t kNoSymbol = 0xFFFFFFFFu;

    // One entry of the table. kind tells which of the three cases it is.
    struct Entry {
        enum Kind : uint8_t { None = 0, Code = 1, Long = 2 };
        uint16_t symbol;  // the decoded symbol (Code)
        uint8_t length;   // its code length, 0 to kTableBits (Code)
        uint8_t kind;
    };

    // Builds the table for n symbols whose code lengths are lengths[0..n-1]
    // (0 = absent). zeroLengthSymbol, when below n, is the one symbol of a
    // code that uses no bits; then lengths are ignored. Returns false and
    // leaves the table empty when the lengths do not form a valid code.
    bool Build(const uint8_t* lengths, size_t n, size_t zeroLengthSymbol);
    // The table decodes nothing.
    void Clear();

    // Decodes the code at the top of window (the next 32 bits, first bit in
    // bit 31). Returns the symbol and sets *used to its length, or kNoSymbol.
    uint32_t Decode(uint32_t window, int* used) const
    {
        const Entry& entry = EntryAt(window);
        if (entry.kind == Entry::Code) {
            *used = entry.length;
            return entry.symbol;
        }
        if (entry.kind == Entry::Long)
            return DecodeLong(window, used);
        return kNoSymbol;
    }

    // The table entry for the first kTableBits bits of window.
    const Entry& EntryAt(uint32_t window) const { return m_entries[window >> (32 - kTableBits)]; }

private:
    // The codes of one length above kTableBits: the smallest one left-aligned in
    // 32 bits, and the list positions of its symbols (last has that code).
    struct LongRecord {
        uint32_t code;
        uint32_t first;
        uint32_t last;
        int length;
    };

    uint32_t DecodeLong(uint32_t window, int* used) const;
    void MarkUnusedAndLong(const uint32_t count[], const uint32_t first[]);

    Entry m_entries[1 << kTableBits] = {};
    LongRecord m_records[CmpFormat::kMaxCodeLength - kTableBits] = {};
    int m_recordCount = 0;
    std::vector<uint16_t> m_longSymbols;
};
