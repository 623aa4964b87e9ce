// Name tokens: scripts and scene files address material constants, techniques
// and textures by short names that reduce to 32-bit tokens, so binding is a
// binary search over integers instead of string compares.
//
// Only the first seven characters count, and only lowercase letters among
// them (23 letter values: j/k, q/v and x/z share one). TokenSpelling turns a
// token back into letters for messages ("fogColor" comes back as "fogolo").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Gr {

constexpr uint32_t kTokenBase = 0x30000000u;

// The token of a name (8-bit characters).
uint32_t NameToken(std::string_view name);
// The letters a token stands for (at most seven); empty for the token of "".
std::string TokenSpelling(uint32_t token);

} // namespace Gr
