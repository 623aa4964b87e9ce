// Screen text of the GPU layer: a FreeType face found through fontconfig,
// rendered once into a glyph atlas and drawn as textured quads with a small
// built-in program (the statistics overlay and DrawText use it).
//
// Positions are pixels of the bound target from its top-left corner. Glyphs
// cover Latin-1 (U+0020..U+00FF); other characters draw as '?'.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Gpu/Device.h"

namespace Gpu {

enum class EAlign : uint8_t { Left, Right };

class CFont {
public:
    // The face of `family` at a character-cell height of `cellHeight` pixels;
    // when fontconfig has nothing, DejaVu Sans. Null with *error on failure.
    static std::unique_ptr<CFont> Create(CDevice& device, const std::string& family, int cellHeight,
                                         std::string* error = nullptr);
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Draws one line in the rectangle (left or right aligned, top aligned).
    // Changes the device's program, texture unit 0 and vertex input; the pass
    // state in force is put back afterwards.
    void Draw(const std::string& text, const SRect& rect, EAlign align, uint32_t argb);
    int TextWidth(const std::string& text) const;
    int LineHeight() const { return m_cellHeight; }
    const std::string& FacePath() const { return m_facePath; }

private:
    struct SGlyph {
        int16_t x = 0, y = 0;          // atlas position
        int16_t width = 0, height = 0; // bitmap size
        int16_t left = 0, top = 0;     // bitmap offset from the pen on the baseline
        int16_t advance = 0;
    };

    explicit CFont(CDevice& device) : m_device(device) {}
    bool Build(const std::string& family, int cellHeight, std::string* error);
    const SGlyph& GlyphOf(uint32_t codepoint) const;

    CDevice& m_device;
    std::string m_facePath;
    int m_cellHeight = 0;
    int m_ascent = 0;
    std::vector<SGlyph> m_glyphs;  // U+0020..U+00FF
    std::unique_ptr<CTexture> m_atlas;
    std::unique_ptr<CProgram> m_program;
    std::unique_ptr<CVertexLayout> m_layout;
    std::unique_ptr<CBuffer> m_vertices;
    std::vector<float> m_scratch;
};

// Path of the font file fontconfig picks for a family; empty when none.
std::string FindFontFile(const std::string& family);

} // namespace Gpu
