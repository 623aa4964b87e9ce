// Bitmap storage, rectangle arithmetic and colour scaling.
#include "Platform/Paint/Bitmap.h"

#include <algorithm>

namespace Paint {

// With no overlap the result is the all-zero rectangle: {0,0,10,10} and {12,0,20,10} give left 12
// and right 10, which is empty.
SRect SRect::Intersect(const SRect& other) const
{
    SRect result{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                 std::min(bottom, other.bottom)};
    if (result.IsEmpty())
        return {};
    return result;
}

SRect SRect::Unite(const SRect& other) const
{
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
        return other;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

void CBitmap::Resize(int width, int height, uint32_t fill)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // The count is multiplied in size_t so that it cannot overflow int.
    m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), fill);
}

uint32_t ScaleColour(uint32_t colour, uint32_t n, uint32_t d)
{
    // A zero divisor returns opaque white instead of dividing.
    if (d == 0)
        return 0xFFFFFFFF;
    uint32_t result = 0xFF000000;
    // Shifts 0, 8 and 16 visit B, G and R in 64-bit arithmetic; 0x80 scaled by 143/99 is 18304/99
    // = 184 (0xB8).
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint64_t channel = (colour >> shift) & 0xFF;
        const uint64_t scaled = std::min<uint64_t>(channel * n / d, 255);
        result |= static_cast<uint32_t>(scaled) << shift;
    }
    return result;
}

} // namespace Paint
