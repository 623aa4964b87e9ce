// FreeType faces for the software painter.
#include "Platform/Paint/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace Paint {

namespace {

// Second candidate in Create, tried when fontconfig gives no path or FreeType cannot open the
// matched file.
constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The file fontconfig matches for a family in the given weight and slant.
std::string MatchFace(const std::string& family, uint32_t options)
{
    // A fresh configuration is loaded on every call and destroyed before returning; an empty
    // result means there was no configuration or the match named no file.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (options & FONT_BOLD) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (options & FONT_ITALIC) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitution steps fill in the defaults that FcFontMatch needs; each pattern created
    // here is destroyed before returning.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    std::string path;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return path;
}

uint8_t Blend(uint32_t dst, uint32_t src, int shift, uint32_t coverage)
{
    const uint32_t d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    // Mixes one 8-bit channel by coverage out of 255, rounded to nearest; e.g. s=200, d=0,
    // coverage=128 gives 25727/255 = 100.
    return static_cast<uint8_t>((s * coverage + d * (255 - coverage) + 127) / 255);
}

} // namespace

uint32_t NextCodepoint(std::string_view text, size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    // The lead byte's top bits give the continuation count: 0xC3 gives 1, 0xE2 gives 2, 0xF0 gives
    // 3. A stray continuation byte or 0xF8 and up yields U+FFFD after consuming only that byte.
    // Callers must keep at below text.size().
    const int extra = (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (extra < 0)
        return 0xFFFD;
    // Keeps the lead's payload bits: mask 0x1F for one extra byte, 0x0F for two, 0x07 for three.
    uint32_t code = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return 0xFFFD;
        code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return code;
}

std::unique_ptr<CFont> CFont::Create(const std::string& family, int size, uint32_t options)
{
    std::unique_ptr<CFont> font(new CFont);
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library))
        return nullptr;
    // Stored before the face search, so the destructor frees the library when both candidates fail
    // and null is returned.
    font->m_library = library;
    FT_Face face = nullptr;
    for (const std::string& candidate : {MatchFace(family, options), std::string(kFallbackFile)})
        if (!candidate.empty() && !FT_New_Face(library, candidate.c_str(), 0, &face)) {
            font->m_facePath = candidate;
            break;
        }
    if (!face)
        return nullptr;
    font->m_face = face;
    font->m_options = options;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::clamp(size, 1, 1000)));
    // Metrics are 26.6 fixed point; adding 63 before shifting rounds up, so 1000 (15.625 px) gives
    // 16. The descender is negative, hence negated.
    font->m_ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    font->m_descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    return font;
}

CFont::~CFont()
{
    if (m_face)
        FT_Done_Face(static_cast<FT_Face>(m_face));
    if (m_library)
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

const CFont::SGlyph& CFont::Glyph(uint32_t codepoint)
{
    auto found = m_glyphs.find(codepoint);
    if (found != m_glyphs.end())
        return found->second;
    // Inserted before loading, so a character FreeType cannot load stays cached as an empty,
    // zero-advance glyph and is not retried. Map nodes do not move, so returned references survive
    // later inserts.
    SGlyph& glyph = m_glyphs[codepoint];
    const auto face = static_cast<FT_Face>(m_face);
    const bool smooth = (m_options & FONT_ANTIALIAS) != 0;
    const FT_Int32 flags = FT_LOAD_RENDER | (smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Char(face, codepoint, flags) != 0)
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.height = static_cast<int>(slot->bitmap.rows);
    // Rounds the 26.6 advance to nearest: 650 becomes 682 >> 6 = 10.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
    for (int y = 0; y < glyph.height; ++y) {
        const uint8_t* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            const bool mono = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
            // Mono bitmaps pack eight pixels per byte, leftmost in the high bit: x=10 reads bit 5
            // of byte 1.
            const uint8_t value = mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : row[x];
            glyph.coverage[static_cast<size_t>(y) * static_cast<size_t>(glyph.width) + static_cast<size_t>(x)] = value;
        }
    }
    return glyph;
}

int CFont::TextWidth(std::string_view text)
{
    int width = 0;
    // Uses the same glyph cache as Draw, so measuring text also renders and caches its glyphs.
    for (size_t at = 0; at < text.size();)
        width += Glyph(NextCodepoint(text, at)).advance;
    return width;
}

void CFont::Draw(CBitmap& target, const SRect& clip, int x, int y, std::string_view text, uint32_t colour)
{
    const SRect area = clip.Intersect(target.Bounds());
    // y is the cell top, so glyphs hang from a baseline one ascent lower; top turns the glyph's
    // above-baseline offset into a row.
    const int baseline = y + m_ascent;
    for (size_t at = 0; at < text.size();) {
        const SGlyph& glyph = Glyph(NextCodepoint(text, at));
        const int left = x + glyph.left, top = baseline - glyph.top;
        for (int gy = 0; gy < glyph.height; ++gy) {
            // Rows outside the clipped area are skipped before Row is asked for them.
            if (top + gy < area.top || top + gy >= area.bottom)
                continue;
            uint32_t* row = target.Row(top + gy);
            for (int gx = 0; gx < glyph.width; ++gx) {
                const int px = left + gx;
                const uint32_t coverage =
                    glyph.coverage[static_cast<size_t>(gy) * static_cast<size_t>(glyph.width) + static_cast<size_t>(gx)];
                if (coverage == 0 || px < area.left || px >= area.right)
                    continue;
                // Full coverage writes the colour directly with its top byte forced to 0xFF,
                // skipping the blend.
                if (coverage == 255) {
                    row[px] = colour | 0xFF000000;
                    continue;
                }
                row[px] = 0xFF000000u | (uint32_t(Blend(row[px], colour, 16, coverage)) << 16) |
                          (uint32_t(Blend(row[px], colour, 8, coverage)) << 8) | Blend(row[px], colour, 0, coverage);
            }
        }
        // The pen moves by the advance even for glyphs clipped away, so later characters keep
        // their place.
        x += glyph.advance;
    }
}

} // namespace Paint
