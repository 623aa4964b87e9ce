// Name tokens: base-23 number of the lowercase letters of a name's first seven
// characters, least significant digit first.
#include "Dx9/GrToken.h"

namespace Gr {

namespace {

constexpr size_t kTokenChars = 7;
constexpr uint32_t kLetterBase = 23;
constexpr char kLetters[] = "abcdefghiklmnopvrstuwxy";

// The letter's digit: a-i 0-8, j and k 9, l-p 10-14, q and v 15, r-u 16-19,
// w 20, x and z 21, y 22.
uint32_t LetterDigit(char c)
{
    const int d = (c - 'a') - (c >= 'k') - (c >= 'v') - (c >= 'z') - (c == 'z') - 4 * (c == 'v');
    return static_cast<uint32_t>(d);
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

} // namespace

uint32_t NameToken(std::string_view name)
{
    const size_t count = name.size() < kTokenChars ? name.size() : kTokenChars;
    // Horner's scheme from the last character back; non-letters have digit 0 and
    // multiplier 1, which drops them without shifting the others.
    uint32_t value = 0;
    for (size_t k = count; k-- > 0;) {
        const char c = name[k];
        value = IsLower(c) ? LetterDigit(c) + kLetterBase * value : value;
    }
    return kTokenBase + value;
}

std::string TokenSpelling(uint32_t token)
{
    std::string letters;
    for (uint32_t n = token - kTokenBase; n != 0 && letters.size() < kTokenChars; n /= kLetterBase)
        letters.push_back(kLetters[n % kLetterBase]);
    return letters;
}

} // namespace Gr
