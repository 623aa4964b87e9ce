// The LZ77 stage of the Cmp compressor: turns the input into literals and
// matches (length, distance) with hash chains over the last 32 KB and lazy
// evaluation (a match is kept only if the next position does not start a
// longer one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One literal or match. length 0 is a literal whose byte is value; otherwise
// the match copies length bytes from value + 1 bytes back.
struct CmpToken {
    uint16_t length;
    uint16_t value;
};

// Finds the tokens of data[0..size); matches are minMatch to maxMatch bytes
// long. maxChain bounds how many earlier positions one search compares.
std::vector<CmpToken> CmpFindMatches(const uint8_t* data, size_t size, int minMatch, int maxMatch, int maxChain);
