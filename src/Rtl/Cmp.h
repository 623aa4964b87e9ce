// The block compressor of scene files: LZ77 plus Huffman codes in a format of
// our own (Deflate's length and distance codes, but MSB-first bits in 32-bit
// little-endian words, codes assigned downwards and sent with a fixed
// code-length code). Scene files carry one block behind their plain size.
//
// A block whose size equals the plain size is stored data: it is the plain
// bytes themselves. CmpCompress therefore never returns a compressed stream
// of exactly the plain size; when compression does not pay it returns the
// plain bytes, which CmpDecompress copies back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Restores dstSize bytes from src into dst, the caller knowing the exact plain
// size. Returns 1 on success; 0 after logging "CmpDecompress(): corrupt data"
// (dst is then partly written). Never reads outside src nor writes outside dst;
// input that ends early reads as zero bits.
int CmpDecompress(const void* src, size_t srcSize, void* dst, size_t dstSize);

// How hard CmpCompress looks for matches: how many earlier positions with the
// same three bytes it compares at most.
enum class CmpEffort : int {
    Fast = 16,
    Default = 256,
    Best = 4096,
};

// Compresses size bytes into a format-0 block; returns the plain bytes when the
// compressed form would not be smaller (the stored form).
std::vector<uint8_t> CmpCompress(const void* src, size_t size, CmpEffort effort = CmpEffort::Default);
