// Test helpers for the Cmp format: a bit-by-bit stream builder of its own (so
// the decompressor is checked without the compressor), downward canonical
// codes computed the plain way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CmpTest {

// Writes fields most significant bit first into 32-bit little-endian words.
class BitStream {
public:
    // Appends the low n bits of value (n = 0 to 32).
    void Put(uint32_t value, int n);
    // Appends a code given as a string of '0' and '1'.
    void PutBits(const std::string& bits);
    // The words so far, the last one padded with zero bits.
    std::vector<uint8_t> Bytes() const;
    size_t BitCount() const { return m_bits.size(); }

private:
    std::vector<bool> m_bits;
};

// The codes that the downward canonical rule gives lengths (0 = absent), as
// strings of '0' and '1'; an empty string for absent symbols.
std::vector<std::string> DownwardCodes(const std::vector<int>& lengths);

// The code of byte value v (length in the low five bits, repeat in the top
// three) in the fixed code-length code.
std::string FixedCodeOf(uint8_t v);

// Builds streams field by field.
class StreamBuilder {
public:
    // Format 0 header with minimum match m + 1, or format 1 with m and m2.
    StreamBuilder& Format0(int m);
    StreamBuilder& Format1(int m1, int m2);
    StreamBuilder& Nibble(int value) { m_bits.Put(uint32_t(value), 4); return *this; }
    // A code description of n symbols given as raw entry bytes.
    StreamBuilder& Description(int n, const std::vector<uint8_t>& entries);
    // A code description of lengths[0..n-1], sent in runs of up to eight.
    StreamBuilder& Description(const std::vector<int>& lengths);
    StreamBuilder& Bits(const std::string& bits) { m_bits.PutBits(bits); return *this; }
    StreamBuilder& Field(uint32_t value, int n) { m_bits.Put(value, n); return *this; }
    std::vector<uint8_t> Bytes() const { return m_bits.Bytes(); }

private:
    BitStream m_bits;
};

// Decompresses with the real function into dstSize bytes; returns its result
// and the output.
int Decompress(const std::vector<uint8_t>& src, size_t dstSize, std::vector<uint8_t>* out);

} // namespace CmpTest
