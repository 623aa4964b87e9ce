// What the compressor and the decompressor of Cmp.h agree on: the alphabets,
// the length and distance codes, the fixed code that sends code lengths, and
// the downward canonical code assignment.
//
// Canonical codes here are assigned downwards: keep c = 0 for length 0; for
// each length l = 0..31 the symbols of length l, in ascending order, get the
// l-bit values c, c-1, c-2, ...; then c = 2c + 1 before the next length. So
// the first symbol of the shortest length has the all-ones code, and a code
// is the bitwise complement of Deflate's ascending canonical code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace CmpFormat {

constexpr int kMaxCodeLength = 31;
constexpr int kLiteralCount = 256;
constexpr int kLengthCodeCount = 29;
constexpr int kDistanceCodeCount = 30;
constexpr int kOffsetCodeCount = 124;               // signed offsets of format 1
constexpr int kLitLenCount0 = 256 + 29;             // literal/length alphabet of format 0
constexpr int kLitLenCount1 = 256 + 29 + 29;        // format 1 adds offset-match lengths
constexpr int kMaxDistance = 32768;                 // match sources lie 1..32768 bytes back
constexpr int kMaxLengthValue = 255;                // length base + extra, before the minimum is added
constexpr int kBlockSymbolUnit = 4096;              // a block holds (u + 1) x 4096 symbols

// Length code k: base and extra-bit count (Deflate's codes 257-285 less 3).
extern const uint8_t kLengthBase[kLengthCodeCount];
extern const uint8_t kLengthExtra[kLengthCodeCount];

// Distance code k (also the magnitude classes of format 1's offsets, k < 62):
// the value is base + extra bits, the source lies value + 1 bytes back.
constexpr uint32_t DistanceBase(int k) { return k < 4 ? uint32_t(k) : (2u + (k & 1)) << (k / 2 - 1); }
constexpr int DistanceExtra(int k) { return k < 4 ? 0 : k / 2 - 1; }

// The fixed code-length code: 256 symbols, each a byte whose low five bits
// are a code length and top three bits a repeat count minus one. Symbol i has
// byte kFixedCodeBytes[i] and code length FixedCodeLength(i) (3 to 16).
extern const uint8_t kFixedCodeBytes[256];
int FixedCodeLength(int index);

// Downward canonical assignment: given how many symbols have each length
// (count[0] is ignored), stores in first[l] the code of the first (lowest)
// symbol of length l; later symbols of that length count down from it.
// False when some length asks for more codes than the code space leaves.
bool FirstCodes(const uint32_t count[kMaxCodeLength + 1], uint32_t first[kMaxCodeLength + 1]);

} // namespace CmpFormat
