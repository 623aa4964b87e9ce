// Glyph atlas and text drawing over FreeType and fontconfig.
#include "Platform/Gpu/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "Rtl/Str.h"

namespace Gpu {

namespace {

// Glyphs exist for code points 0x20 through 0xFF, 224 in all, and m_glyphs is indexed by code
// point minus kFirstChar.
constexpr uint32_t kFirstChar = 0x20, kLastChar = 0xFF;
constexpr int kAtlasWidth = 256;
// Each vertex is five floats, 20 bytes, matching the layout offsets 0, 8 and 16 built in Build and
// the stride passed in Draw.
constexpr int kFloatsPerVertex = 5;  // x, y, u, v, colour
constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Maps pixel positions to clip space with y flipped: on a 640-pixel-wide target x = 0 gives -1 and
// x = 640 gives 1, while y = 0 gives 1 at the top.
const char* kTextVertex = R"(#version 330
layout(std140) uniform _Global { vec4 TargetSize; };
layout(location = 0) in vec2 pos;
layout(location = 8) in vec2 uv;
layout(location = 4) in vec4 color;
out vec2 v_uv;
out vec4 v_color;
void main()
{
    gl_Position = vec4(pos.x / TargetSize.x * 2.0 - 1.0, 1.0 - pos.y / TargetSize.y * 2.0, 0.0, 1.0);
    v_uv = uv;
    v_color = color;
}
)";
// Colour comes from the vertex and only the atlas alpha is sampled; the A8 format's swizzle puts
// the stored glyph coverage in alpha.
const char* kTextFragment = R"(#version 330
uniform sampler2D Atlas;
in vec2 v_uv;
in vec4 v_color;
layout(location = 0) out vec4 result;
void main() { result = vec4(v_color.rgb, v_color.a * texture(Atlas, v_uv).a); }
)";

// Next code point of UTF-8 text (malformed bytes read as '?').
uint32_t NextCodepoint(const std::string& text, size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    // Sequence length comes from the lead byte: a 110 prefix such as 0xC3 gives 2, 1110 gives 3,
    // 11110 gives 4, and continuation or invalid lead bytes count as one byte.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the string is shortened so the substring never runs past
    // it; at always advances by at least one, so callers' loops end.
    length = std::min(length, text.size() - at);
    const std::u16string units = Str::Utf8ToUtf16(std::string_view(text).substr(at, length));
    at += length;
    // Only a single UTF-16 unit is returned, so the bytes C3 A9 give 0xE9; a four-byte sequence,
    // which converts to a surrogate pair, becomes '?'.
    if (units.size() == 1)
        return units[0];
    return '?';
}

} // namespace

std::string FindFontFile(const std::string& family)
{
    // A configuration of our own, destroyed after the lookup, so that nothing of
    // fontconfig stays allocated for the life of the process.
    FcConfig* config = FcInitLoadConfigAndFonts();
    // Parsing runs only when the configuration loaded; the two substitution steps fill in the
    // pattern's defaults before FcFontMatch picks the closest installed font.
    FcPattern* pattern = config ? FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str())) : nullptr;
    std::string path;
    if (pattern) {
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pattern, &result);
        FcChar8* file = nullptr;
        // The file string belongs to match, so it is copied into path before match is destroyed.
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            path = reinterpret_cast<const char*>(file);
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    if (config)
        FcConfigDestroy(config);
    return path;
}

std::unique_ptr<CFont> CFont::Create(CDevice& device, const std::string& family, int cellHeight, std::string* error)
{
    // The constructor is private, so fonts exist only through Create; when Build fails the
    // unique_ptr frees whatever Build had already made.
    std::unique_ptr<CFont> font(new CFont(device));
    if (!font->Build(family, cellHeight, error))
        return nullptr;
    return font;
}

CFont::~CFont()
{
    // Unbinds the layout from the device before m_layout is destroyed with this font.
    m_device.SetVertexLayout(nullptr);
}

bool CFont::Build(const std::string& family, int cellHeight, std::string* error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) {
        if (error)
            *error = "FreeType does not start";
        return false;
    }
    FT_Face face = nullptr;
    // Tries the requested family, then the fallback family, then the fixed fallback file;
    // FT_New_Face returns zero on success and the first file it opens is kept in m_facePath.
    for (const std::string& candidate : {FindFontFile(family), FindFontFile(kFallbackFamily), std::string(kFallbackFile)})
        if (!candidate.empty() && !FT_New_Face(library, candidate.c_str(), 0, &face)) {
            m_facePath = candidate;
            break;
        }
    if (!face) {
        // No face was opened, so the library is released here before returning.
        FT_Done_FreeType(library);
        if (error)
            *error = "no font for " + family;
        return false;
    }
    // A character-cell height, as GDI and Direct3D's fonts measure it.
    FT_Size_RequestRec request = {FT_SIZE_REQUEST_TYPE_CELL, 0, cellHeight * 64, 0, 0};
    FT_Request_Size(face, &request);
    m_cellHeight = cellHeight;
    // The ascender is 26.6 fixed point; adding 63 before the shift rounds up, so 1000 (15.625 px)
    // gives 16.
    m_ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);

    // Render every glyph, packing rows into the atlas.
    std::vector<std::vector<uint8_t>> bitmaps;
    int penX = 1, penY = 1, rowHeight = 0;
    // One SGlyph is pushed for every code point even when FT_Load_Char fails, in which case it
    // keeps zero size and advance; GlyphOf depends on this one-to-one indexing.
    for (uint32_t c = kFirstChar; c <= kLastChar; ++c) {
        SGlyph glyph;
        std::vector<uint8_t> bitmap;
        if (!FT_Load_Char(face, c, FT_LOAD_RENDER)) {
            const FT_GlyphSlot slot = face->glyph;
            glyph.width = static_cast<int16_t>(slot->bitmap.width);
            glyph.height = static_cast<int16_t>(slot->bitmap.rows);
            glyph.left = static_cast<int16_t>(slot->bitmap_left);
            glyph.top = static_cast<int16_t>(slot->bitmap_top);
            // Adding 32 before the shift rounds the 26.6 advance to the nearest pixel: 600 (9.375
            // px) gives 9.
            glyph.advance = static_cast<int16_t>((slot->advance.x + 32) >> 6);
            // Rows are copied one at a time because the FreeType pitch may differ from the width;
            // the copy is packed at exactly width bytes per row.
            for (int y = 0; y < glyph.height; ++y) {
                const uint8_t* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
                bitmap.insert(bitmap.end(), row, row + glyph.width);
            }
        }
        // Shelf packing with a one-pixel gap between glyphs and rows and a one-pixel border: at
        // penX 250 a 10-pixel glyph needs 261 > 256, so it starts a new row below the tallest
        // glyph so far.
        if (penX + glyph.width + 1 > kAtlasWidth) {
            penX = 1;
            penY += rowHeight + 1;
            rowHeight = 0;
        }
        glyph.x = static_cast<int16_t>(penX);
        glyph.y = static_cast<int16_t>(penY);
        penX += glyph.width + 1;
        rowHeight = std::max(rowHeight, static_cast<int>(glyph.height));
        m_glyphs.push_back(glyph);
        bitmaps.push_back(std::move(bitmap));
    }
    // Metrics and bitmaps have all been copied, so the face and library are released before the
    // atlas is built.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Closed rows are already counted in penY; this adds the last row's height and the bottom
    // border.
    const int atlasHeight = penY + rowHeight + 1;
    std::vector<uint8_t> atlas(static_cast<size_t>(kAtlasWidth) * static_cast<size_t>(atlasHeight), 0);
    // Blits each packed bitmap into its slot of the zero-filled atlas; zero-size glyphs copy
    // nothing.
    for (size_t i = 0; i < m_glyphs.size(); ++i)
        for (int y = 0; y < m_glyphs[i].height; ++y)
            std::memcpy(&atlas[static_cast<size_t>(m_glyphs[i].y + y) * kAtlasWidth + static_cast<size_t>(m_glyphs[i].x)],
                        &bitmaps[i][static_cast<size_t>(y) * static_cast<size_t>(m_glyphs[i].width)],
                        static_cast<size_t>(m_glyphs[i].width));
    // One mip level of A8, one byte per pixel, so the upload pitch is the atlas width.
    m_atlas = CTexture::Create2D(m_device, EFormat::A8, kAtlasWidth, atlasHeight, 1, 0, error);
    if (!m_atlas || !m_atlas->Upload(0, 0, atlas.data(), kAtlasWidth))
        return false;
    m_program = CProgram::Create(m_device, {kTextVertex, kTextFragment, {}, "_Global"}, error);
    if (!m_program)
        return false;
    m_layout = std::make_unique<CVertexLayout>(std::vector<SVertexElement>{
        {0, 0, EDeclType::Float2, EUsage::Position, 0},
        {0, 8, EDeclType::Float2, EUsage::TexCoord, 0},
        {0, 16, EDeclType::D3DColor, EUsage::Color, 0}});
    return true;
}

const CFont::SGlyph& CFont::GlyphOf(uint32_t codepoint) const
{
    // Anything outside the atlas range draws as '?': U+0100 becomes index 0x3F - 0x20 = 31.
    if (codepoint < kFirstChar || codepoint > kLastChar)
        codepoint = '?';
    return m_glyphs[codepoint - kFirstChar];
}

int CFont::TextWidth(const std::string& text) const
{
    int width = 0;
    // Only advances are summed, so the width matches where Draw's pen ends, not the bitmaps'
    // overhang.
    for (size_t at = 0; at < text.size();)
        width += GlyphOf(NextCodepoint(text, at)).advance;
    return width;
}

void CFont::Draw(const std::string& text, const SRect& rect, EAlign align, uint32_t argb)
{
    const float atlasW = static_cast<float>(m_atlas->Width()), atlasH = static_cast<float>(m_atlas->Height());
    // Right alignment makes the pen end at rect.right; the text is top aligned, with the baseline
    // one ascent below rect.top.
    int penX = align == EAlign::Right ? rect.right - TextWidth(text) : rect.left;
    const int baseline = rect.top + m_ascent;
    float colour;
    // The ARGB value is copied bit for bit into the vertex's fifth float; the D3DColor layout
    // element reads those bytes as the colour.
    std::memcpy(&colour, &argb, 4);
    m_scratch.clear();
    for (size_t at = 0; at < text.size();) {
        const SGlyph& g = GlyphOf(NextCodepoint(text, at));
        // Glyphs with no bitmap, such as space, add no quad but still advance the pen.
        if (g.width > 0 && g.height > 0) {
            // Direct3D 9 pixel centres are on integers: corners half a pixel before them.
            const float x0 = static_cast<float>(penX + g.left) - 0.5f, y0 = static_cast<float>(baseline - g.top) - 0.5f;
            const float x1 = x0 + g.width, y1 = y0 + g.height;
            // Texture coordinates are the glyph's atlas rectangle over the atlas size: a glyph at
            // x 64 in a 256-wide atlas starts at u 0.25.
            const float u0 = g.x / atlasW, v0 = g.y / atlasH, u1 = (g.x + g.width) / atlasW, v1 = (g.y + g.height) / atlasH;
            // Two triangles per glyph: top-left, top-right, bottom-left, then top-right,
            // bottom-right, bottom-left.
            const float quad[6][kFloatsPerVertex] = {{x0, y0, u0, v0, colour}, {x1, y0, u1, v0, colour},
                                                     {x0, y1, u0, v1, colour}, {x1, y0, u1, v0, colour},
                                                     {x1, y1, u1, v1, colour}, {x0, y1, u0, v1, colour}};
            m_scratch.insert(m_scratch.end(), &quad[0][0], &quad[0][0] + 6 * kFloatsPerVertex);
        }
        penX += g.advance;
    }
    if (m_scratch.empty())
        return;
    const size_t bytes = m_scratch.size() * sizeof(float);
    // The buffer is recreated only when too small, with at least 16384 bytes, so later short
    // strings reuse it; each Discard write replaces its contents.
    if (!m_vertices || m_vertices->Size() < bytes)
        m_vertices = CBuffer::Create(m_device, EBufferKind::Vertex, std::max<size_t>(bytes, 16384), true);
    if (!m_vertices || !m_vertices->Write(0, m_scratch.data(), bytes, EWrite::Discard))
        return;
    // TargetSize drives the vertex shader's pixel-to-clip mapping, so it is taken from the
    // device's current target on every call.
    const float size[4] = {static_cast<float>(m_device.TargetWidth()), static_cast<float>(m_device.TargetHeight()), 0, 0};
    m_program->SetFloats(*m_program->FindConstant("TargetSize"), 0, size, 1);
    // Text blends over whatever is there; the state in force comes back
    // afterwards, so the passes drawn next do not inherit the blending.
    const SRenderState outside = m_device.RenderState();
    SRenderState state;
    state.cull = ECull::None;
    state.zEnable = false;
    state.zWrite = false;
    state.blendEnable = true;
    state.srcBlend = EBlend::SrcAlpha;
    state.destBlend = EBlend::InvSrcAlpha;
    m_device.SetRenderState(state);
    m_device.SetProgram(m_program.get());
    m_device.SetTexture(0, m_atlas.get());
    m_device.SetSamplerState(0, SSamplerState{EAddress::Clamp, EAddress::Clamp, EAddress::Clamp});
    m_device.SetVertexLayout(m_layout.get());
    m_device.SetVertexBuffer(0, m_vertices.get(), 0, kFloatsPerVertex * sizeof(float));
    // A triangle is three vertices of five floats: two visible glyphs make 60 floats and 4
    // triangles.
    m_device.Draw(EPrimitive::TriangleList, 0, static_cast<unsigned>(m_scratch.size() / (kFloatsPerVertex * 3)));
    m_device.SetRenderState(outside);
}

} // namespace Gpu
