// Hand-built Cmp streams: bits, codes and descriptions written the plain way.
#include "Rtl/CmpTestStreams.h"

#include <algorithm>

#include "Rtl/Cmp.h"
#include "Rtl/CmpFormat.h"

namespace CmpTest {

void BitStream::Put(uint32_t value, int n)
{
    // Walks from bit n - 1 down to bit 0, so the field goes in most significant bit first: Put(5,
    // 4) appends 0, 1, 0, 1, and n = 0 appends nothing.
    for (int i = n - 1; i >= 0; --i)
        m_bits.push_back((value >> i) & 1);
}

void BitStream::PutBits(const std::string& bits)
{
    for (char c : bits)
        m_bits.push_back(c == '1');
}

std::vector<uint8_t> BitStream::Bytes() const
{
    std::vector<uint8_t> bytes;
    // Each group of 32 bits becomes one word; an empty stream gives no bytes at all.
    for (size_t word = 0; word * 32 < m_bits.size(); ++word) {
        uint32_t value = 0;
        for (size_t i = 0; i < 32; ++i) {
            const size_t at = word * 32 + i;
            // Positions past the last bit read as 0, which pads the final partial word with zero
            // bits.
            value = value << 1 | (at < m_bits.size() && m_bits[at] ? 1u : 0u);
        }
        // The word is emitted low byte first, so the first bit written lands in the top bit of the
        // fourth byte.
        for (int b = 0; b < 4; ++b)
            bytes.push_back(uint8_t(value >> (8 * b)));
    }
    return bytes;
}

std::vector<std::string> DownwardCodes(const std::vector<int>& lengths)
{
    std::vector<std::string> codes(lengths.size());
    // c is the next code at the current length, counted downward from all ones. For lengths {0, 1,
    // 2, 2}, symbol 1 gets "1", then symbols 2 and 3 get "01" and "00"; within a length, lower
    // symbols take the higher codes.
    long long c = 0;
    for (int length = 0; length <= 31; ++length) {
        for (size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s] != length || length == 0)
                continue;
            std::string bits;
            for (int i = length - 1; i >= 0; --i)
                bits += ((c >> i) & 1) ? '1' : '0';
            codes[s] = bits;
            --c;
        }
        // Moving to the next length appends a 1 bit to the next free code: c = 0 after length 1
        // becomes 1, i.e. "01".
        c = 2 * c + 1;
    }
    return codes;
}

std::string FixedCodeOf(uint8_t v)
{
    // Built once on first use: codes are assigned by table index from FixedCodeLength, not by byte
    // value.
    static const std::vector<std::string> codes = [] {
        std::vector<int> lengths(256);
        for (int i = 0; i < 256; ++i)
            lengths[i] = CmpFormat::FixedCodeLength(i);
        return DownwardCodes(lengths);
    }();
    const uint8_t* bytes = CmpFormat::kFixedCodeBytes;
    // The position of v in kFixedCodeBytes is the index whose code belongs to v.
    return codes[std::find(bytes, bytes + 256, v) - bytes];
}

StreamBuilder& StreamBuilder::Format0(int m)
{
    m_bits.Put(0, 4);
    m_bits.Put(uint32_t(m), 4);
    return *this;
}

StreamBuilder& StreamBuilder::Format1(int m1, int m2)
{
    m_bits.Put(1, 4);
    m_bits.Put(uint32_t(m1), 4);
    m_bits.Put(uint32_t(m2), 4);
    return *this;
}

StreamBuilder& StreamBuilder::Description(int n, const std::vector<uint8_t>& entries)
{
    m_bits.Put(uint32_t(n), 16);
    for (uint8_t entry : entries)
        m_bits.PutBits(FixedCodeOf(entry));
    return *this;
}

StreamBuilder& StreamBuilder::Description(const std::vector<int>& lengths)
{
    std::vector<uint8_t> entries;
    // Symbols are grouped from the highest one down into runs of up to eight equal lengths, one
    // entry byte each: three trailing zeros give (2 << 5) | 0 = 0x40.
    for (size_t i = lengths.size(); i > 0;) {
        const int length = lengths[i - 1];
        int run = 0;
        while (run < 8 && i > 0 && lengths[i - 1] == length) {
            ++run;
            --i;
        }
        entries.push_back(uint8_t((run - 1) << 5 | length));
    }
    return Description(int(lengths.size()), entries);
}

int Decompress(const std::vector<uint8_t>& src, size_t dstSize, std::vector<uint8_t>* out)
{
    // Filling with 0xCD makes bytes the decompressor never wrote stand out from written zeros.
    out->assign(dstSize, 0xCD);
    return CmpDecompress(src.data(), src.size(), out->data(), dstSize);
}

} // namespace CmpTest
