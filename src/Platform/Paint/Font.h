// Text for the software painter: a FreeType face found through fontconfig,
// sized like a GDI font of height -size (the em square is `size` pixels),
// with a glyph cache. Glyphs are rendered as one-bit masks, or as 8-bit
// coverage with the antialias option, and drawn with a transparent background.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Paint/Bitmap.h"

namespace Paint {

enum FontOptions : uint32_t {
    FONT_ANTIALIAS = 1,  // 8-bit coverage blended with the background
    FONT_BOLD = 2,       // weight 700 (else 400)
    FONT_ITALIC = 4,
};

class CFont {
public:
    // The face fontconfig picks for family, weight and slant (DejaVu Sans when
    // it knows nothing better); null when no face can be opened at all.
    static std::unique_ptr<CFont> Create(const std::string& family, int size, uint32_t options);
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Sum of the glyph advances of UTF-8 text, in pixels.
    int TextWidth(std::string_view text);
    // Ascent plus descent: the height of any line in this font.
    int Height() const { return m_ascent + m_descent; }
    int Ascent() const { return m_ascent; }
    // Draws text with its cell's top-left corner at (x, y), clipped to clip.
    void Draw(CBitmap& target, const SRect& clip, int x, int y, std::string_view text, uint32_t colour);
    const std::string& FacePath() const { return m_facePath; }

private:
    struct SGlyph {
        int left = 0;     // bitmap offset from the pen
        int top = 0;      // bitmap top above the baseline
        int width = 0;
        int height = 0;
        int advance = 0;
        std::vector<uint8_t> coverage;  // width * height, 0..255
    };

    CFont() = default;
    const SGlyph& Glyph(uint32_t codepoint);

    void* m_library = nullptr;  // FT_Library
    void* m_face = nullptr;     // FT_Face
    std::string m_facePath;
    uint32_t m_options = 0;
    int m_ascent = 0;
    int m_descent = 0;
    std::map<uint32_t, SGlyph> m_glyphs;
};

// Next code point of UTF-8 text at `at` (advanced past it); a malformed byte reads as U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& at);

} // namespace Paint
