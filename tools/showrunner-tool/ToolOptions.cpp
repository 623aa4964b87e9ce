// Reading the tools' option values.
#include "ToolOptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace {
// Four times this (supersampling) still fits an int.
constexpr uint64_t kMaxSide = 0x1FFFFFFF;

// Digits only, from 1 to kMaxSide.
bool ParseSide(std::string_view text, uint32_t* side)
{
    // At most ten digits, so the uint64_t accumulator cannot overflow (9999999999 fits). Leading
    // zeros count against that limit.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Zero is refused, as is anything above kMaxSide.
    if (value < 1 || value > kMaxSide)
        return false;
    *side = static_cast<uint32_t>(value);
    return true;
}
} // namespace

bool ToolParseSize(const std::string& text, uint32_t* width, uint32_t* height)
{
    // The text splits at the first 'x': "640x480" gives 640 and 480. In "640x480x2" the second
    // side "480x2" fails on its 'x', and an uppercase 'X' is not a separator.
    const size_t x = text.find('x');
    // The sides are parsed into locals, so width and height stay untouched when either side fails.
    uint32_t w = 0, h = 0;
    if (x == std::string::npos || !ParseSide(std::string_view(text).substr(0, x), &w) ||
        !ParseSide(std::string_view(text).substr(x + 1), &h))
        return false;
    *width = w;
    *height = h;
    return true;
}

bool ToolParseFloat(const std::string& text, float* value)
{
    char* end = nullptr;
    *value = std::strtof(text.c_str(), &end);
    // end == start refuses empty or non-numeric text, *end refuses trailing characters, and
    // isfinite refuses inf and nan. Leading whitespace is still accepted by strtof.
    return end != text.c_str() && *end == '\0' && std::isfinite(*value);
}

bool ToolParseFloatList(const std::string& text, std::vector<float>& values)
{
    size_t begin = 0;
    // The <= also parses the empty item after a trailing comma, so "1,2," and "" fail. For "1,2":
    // 1 is read at 0, 2 at 2, and begin becomes 4 > 3, which stops the loop.
    while (begin <= text.size()) {
        const size_t comma = std::min(text.find(',', begin), text.size());
        float value = 0.0f;
        if (!ToolParseFloat(text.substr(begin, comma - begin), &value))
            return false;
        // Numbers read before a failing item stay appended to values.
        values.push_back(value);
        begin = comma + 1;
    }
    return !values.empty();
}

bool ToolParseAspect(const std::string& text, float* ratio)
{
    // Only these three exact spellings are accepted.
    if (text == "4:3")
        *ratio = 4.0f / 3.0f;
    else if (text == "16:10")
        *ratio = 16.0f / 10.0f;
    else if (text == "16:9")
        *ratio = 16.0f / 9.0f;
    else
        return false;
    return true;
}
