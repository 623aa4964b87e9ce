// The painter's drawing surface: a 32-bit bitmap of 0xAARRGGBB words, rows top
// to bottom, and the small geometry types every drawing call takes.
//
// Colours keep their alpha byte in the bitmap but nothing reads it: drawing
// stores colour | 0xFF000000, inverting flips the colour bits only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Paint {

struct SPoint {
    int x = 0;
    int y = 0;
};

// Left and top inside, right and bottom outside (as every drawing call reads it).
struct SRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    SRect Intersect(const SRect& other) const;
    // The smallest rectangle holding both; an empty one adds nothing.
    SRect Unite(const SRect& other) const;
    SRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const SRect&) const = default;
};

class CBitmap {
public:
    CBitmap() = default;
    CBitmap(int width, int height, uint32_t fill = 0xFF000000) { Resize(width, height, fill); }

    // New size (negative sides count as 0); every pixel becomes fill.
    void Resize(int width, int height, uint32_t fill = 0xFF000000);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    SRect Bounds() const { return {0, 0, m_width, m_height}; }
    uint32_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width); }
    const uint32_t* Row(int y) const { return m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width); }
    // The pixel at (x, y); 0 outside the bitmap.
    uint32_t Pixel(int x, int y) const { return Bounds().Contains(x, y) ? Row(y)[x] : 0; }
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// Each of R, G and B times n / d in integer arithmetic, clamped to 255; alpha 255.
uint32_t ScaleColour(uint32_t colour, uint32_t n, uint32_t d);

} // namespace Paint
