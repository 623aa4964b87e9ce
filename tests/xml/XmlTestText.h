// Text helpers shared by the XML tests.
#pragma once

#include <string>
#include <string_view>

inline std::string Repeat(std::string_view piece, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}
