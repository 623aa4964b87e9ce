// Huffman codes for the Cmp compressor: code lengths from symbol frequencies,
// limited to a maximum length, and the codes that the downward canonical rule
// gives those lengths (the codes the decompressor will assign).
#pragma once

#include <cstddef>
#include <cstdint>

namespace CmpHuffman {

// Sets lengths[0..n-1] to optimal code lengths of at most maxLength bits for
// the frequencies freq[0..n-1] (0 = absent, length 0). With only one symbol
// present it gets length 0: the format then sends it with no bits at all.
// n must not exceed 2^maxLength.
void BuildLengths(const uint32_t* freq, size_t n, int maxLength, uint8_t* lengths);

// The downward canonical codes of lengths[0..n-1]; false when they do not
// fit in the code space.
bool AssignCodes(const uint8_t* lengths, size_t n, uint32_t* codes);

} // namespace CmpHuffman
