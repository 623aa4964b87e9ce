// Parser of the effect-file level: techniques, passes, state assignments,
// shader references and the sampler types glslang needs.
#include <algorithm>
#include <cstring>

#include "Platform/Gpu/Effect/EffectFileParserImpl.h"
#include "Platform/Gpu/Effect/EffectFileSelector.h"
#include "Rtl/Str.h"

namespace GpuFx::ParserDetail {

using Str::EqualsNoCase;

// --- techniques and passes

bool Parser::ParseTechnique()
{
    // Records only after the closing brace is reached, so a technique that fails part way adds
    // nothing to the model. The keyword token is kept for error messages that point at the
    // technique rather than at the end of the file.
    const FxToken& keyword = m_t[m_pos++];
    FxTechnique technique;
    if (Peek().kind == FxTok::Ident)
        technique.name = m_t[m_pos++].text;
    if (!ParseAnnotations(technique.annotations) || !Expect("{"))
        return false;
    // Accept consumes the closing brace. Past the end, Here() keeps returning the last token, so
    // the size check below is what stops the loop on an unterminated technique.
    while (!Accept("}")) {
        if (m_pos >= m_t.size())
            return Fail(keyword, "unterminated technique " + technique.name);
        if (Accept(";"))
            continue;  // "pass P { ... };" is common and harmless
        // The pass keyword is matched without regard to case; the pass name and annotations are
        // both optional.
        if (!EqualsNoCase(Peek().text, "pass"))
            return Fail(Here(), "expected 'pass' in technique " + technique.name);
        ++m_pos;
        FxPass pass;
        if (Peek().kind == FxTok::Ident)
            pass.name = m_t[m_pos++].text;
        if (!ParseAnnotations(pass.annotations))
            return false;
        // Expect reports the missing brace and returns false.
        if (!Peek().Is("{"))
            return Expect("{");
        const size_t end = SkipBalanced(m_pos);
        if (!end)
            return Fail(keyword, "unterminated pass " + pass.name);
        // The body lies strictly between the braces: for "{ A = 1; }" starting at index 10,
        // SkipBalanced gives 15, so the body runs from 11 and 14 is the closing brace.
        if (!ParsePassBody(m_pos + 1, end - 1, pass))
            return false;
        m_pos = end;
        technique.passes.push_back(std::move(pass));
    }
    m_out.model.techniques.push_back(std::move(technique));
    return true;
}

// Collects the pass's state assignments and its vertex and pixel shader choices; 'end' is the
// index of the closing brace, which is why one is added before calling ParseStateBlock.
bool Parser::ParsePassBody(size_t begin, size_t end, FxPass& pass)
{
    std::vector<FxStateAssign> states;
    if (!ParseStateBlock(begin, end + 1, states, false))
        return false;
    for (FxStateAssign& state : states) {
        // Shader assignments are carried by pass.vertex and pass.pixel, not by the state list.
        if (state.state == FXS_VERTEXSHADER || state.state == FXS_PIXELSHADER)
            continue;
        pass.states.push_back(std::move(state));
    }
    // Read right after ParseStateBlock, which reset them first. A pass with no shader assignment
    // therefore gets an empty choice, not the previous pass's, and a later assignment in the same
    // pass replaces an earlier one.
    pass.vertex = m_lastVertex;
    pass.pixel = m_lastPixel;
    return true;
}

// Assignments "Name[index] = value;" from begin up to the closing brace
// (end is one past it). Shader assignments fill m_lastVertex/m_lastPixel.
bool Parser::ParseStateBlock(size_t begin, size_t end, std::vector<FxStateAssign>& out, bool sampler)
{
    // Reset here so that every block starts with no shader chosen; the caller reads these only
    // after the block has been parsed.
    m_lastVertex = m_lastPixel = FxShaderChoice{};
    size_t i = begin;
    while (i < end && !m_t[i].Is("}")) {
        const FxToken& name = m_t[i];
        if (name.Is(";")) {
            ++i;
            continue;
        }
        if (name.kind != FxTok::Ident)
            return Fail(name, "expected a state name before '" + name.text + "'");
        FxStateAssign assign;
        assign.file = name.file;
        assign.line = name.line;
        size_t k = i + 1;
        // An index such as "Texture[2]" may be any constant expression, and named constant globals
        // can be used through m_constants. Empty brackets fail the close < k + 2 test, and an
        // index that yields more than one value is refused.
        if (k < end && m_t[k].Is("[")) {
            std::vector<float> index;
            const size_t close = std::min(SkipBalanced(k), end);
            if (close < k + 2 || !FxEvalConstant(&m_t[k + 1], &m_t[close - 1], index, &m_constants) || index.size() != 1)
                return Fail(name, "bad index of state " + name.text);
            // Very large or out-of-range indexes are clamped to 65535 by FxSaturateUint.
            assign.index = static_cast<uint16_t>(FxSaturateUint(index[0], 65535));
            k = close;
        }
        // These Direct3D 10/11 calls are refused by name instead of being treated as unknown
        // states.
        if (name.Is("SetVertexShader") || name.Is("SetPixelShader") || name.Is("SetGeometryShader") ||
            name.Is("SetBlendState") || name.Is("SetDepthStencilState") || name.Is("SetRasterizerState"))
            return Refuse(name, "'" + name.text + "'");
        if (k >= end || !m_t[k].Is("="))
            return Fail(name, "expected '=' after state " + name.text);
        const size_t valueBegin = k + 1;
        // The value runs to the next ';' at bracket depth 0, so a value such as "{1, 0, 0, 1}"
        // keeps its inner commas.
        const size_t valueEnd = FindEnd(valueBegin, ";");
        if (valueEnd >= end || !m_t[valueEnd].Is(";"))
            return Fail(name, "expected ';' after the value of state " + name.text);
        if (!ParseState(name, valueBegin, valueEnd, assign, sampler, out))
            return false;
        i = valueEnd + 1;
    }
    return true;
}

// Sorts one assignment by the kind of state. Shader states in a pass go to the vertex or pixel
// choice. Unknown, unsupported or misplaced states, and values that cannot be read, give a warning
// and return true, so the effect still loads without that state. Only accepted states are added to
// 'out'.
bool Parser::ParseState(const FxToken& name, size_t begin, size_t end, FxStateAssign& assign, bool sampler,
                std::vector<FxStateAssign>& out)
{
    const FxStateId id = FxFindState(name.text);
    const FxStateKind kind = FxKindOfState(id);
    // In a sampler block a shader state is not taken here; it falls through to the wrong-place
    // warning below.
    if (kind == FxStateKind::Shader && !sampler)
        return ParseShaderAssignment(id == FXS_VERTEXSHADER ? FxStage::Vertex : FxStage::Pixel, begin, end,
                                     id == FXS_VERTEXSHADER ? m_lastVertex : m_lastPixel);
    const bool wrongPlace = sampler ? kind != FxStateKind::SamplerState : kind != FxStateKind::RenderState;
    if (kind == FxStateKind::Unknown) {
        Warn(name, "unknown state '" + name.text + "' is ignored");
        return true;
    }
    if (kind == FxStateKind::Unsupported || wrongPlace) {
        Warn(name, "state '" + name.text + "' is not supported and is ignored");
        return true;
    }
    assign.state = id;
    if (!ReadStateValue(id, begin, end, assign)) {
        Warn(name, "the value of state '" + name.text + "' is not understood; the state is ignored");
        return true;
    }
    out.push_back(std::move(assign));
    return true;
}

// Linear search through the parameters read so far, so only parameters declared before this point
// can be found; with duplicate names the first one wins.
const FxParameter* Parser::FindParameter(const std::string& name) const
{
    for (const FxParameter& p : m_out.model.parameters)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Tries three readings in turn: a lone parameter name, then enumerated names, then a numeric
// constant expression whose values go into assign.numbers.
bool Parser::ReadStateValue(FxStateId id, size_t begin, size_t end, FxStateAssign& assign)
{
    // <name>, (name) or name of a parameter
    size_t b = begin, e = end;
    // Removes outer wrappers such as "<tex>" or "(tex)" so that a parameter reference is
    // recognised. At least three tokens are needed, so the wrapper is never removed from a bare
    // name.
    while (e - b >= 3 && ((m_t[b].Is("<") && m_t[e - 1].Is(">")) || (m_t[b].Is("(") && m_t[e - 1].Is(")")))) {
        ++b;
        --e;
    }
    if (e - b == 1 && m_t[b].kind == FxTok::Ident && FindParameter(m_t[b].text)) {
        assign.parameter = m_t[b].text;
        return true;
    }
    // Enumerated names are tried only when the first identifier is not a parameter, so a parameter
    // name takes precedence over an enumerated name with the same spelling.
    if (m_t[b].kind == FxTok::Ident && !FindParameter(m_t[b].text) && ReadEnumValue(id, b, e, assign))
        return true;
    if (!FxEvalConstant(&m_t[begin], &m_t[0] + end, assign.numbers, &m_constants))
        return false;
    // For example, 0x80FF0000 becomes red 1, green 0, blue 0, alpha 128/255, about 0.502. The four
    // numbers are stored in red, green, blue, alpha order.
    if (id == FXS_BORDERCOLOR && assign.numbers.size() == 1) {
        // A packed A8R8G8B8 colour.
        const uint32_t argb = FxSaturateUint(assign.numbers[0]);
        assign.numbers = {((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                          (argb >> 24) / 255.0f};
    }
    return true;
}

// --- shader references

bool Parser::ReadEnumValue(FxStateId id, size_t begin, size_t end, FxStateAssign& assign) const
{
    uint32_t combined = 0;
    for (size_t i = begin; i < end; ++i) {
        uint32_t value = 0;
        if (m_t[i].Is("|"))
            continue;
        if (m_t[i].kind != FxTok::Ident || !FxStateEnumValue(id, m_t[i].text, value))
            return false;
        combined |= value;
    }
    assign.numbers.assign(1, static_cast<float>(combined));
    return true;
}

// Reuses an existing entry when the stage, profile, function and arguments are all equal. Passes
// that compile the same call therefore share one shader index.
uint32_t Parser::AddShader(FxShaderEntry entry)
{
    auto& shaders = m_out.model.shaders;
    for (size_t i = 0; i < shaders.size(); ++i)
        if (shaders[i].stage == entry.stage && shaders[i].profile == entry.profile &&
            shaders[i].function == entry.function && shaders[i].arguments == entry.arguments)
            return static_cast<uint32_t>(i);
    shaders.push_back(std::move(entry));
    return static_cast<uint32_t>(shaders.size() - 1);
}

// Only Direct3D 9 profiles are recognised; names are matched without regard to case, and any
// profile not in these lists is unknown.
bool Parser::ProfileStage(const std::string& profile, FxStage& stage)
{
    static const char* const kVertex[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_2_sw", "vs_3_0", "vs_3_sw"};
    static const char* const kPixel[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0",
                                         "ps_2_a", "ps_2_b", "ps_2_sw", "ps_3_0", "ps_3_sw"};
    for (const char* p : kVertex)
        if (EqualsNoCase(profile, p)) {
            stage = FxStage::Vertex;
            return true;
        }
    for (const char* p : kPixel)
        if (EqualsNoCase(profile, p)) {
            stage = FxStage::Pixel;
            return true;
        }
    return false;
}

// "compile profile F(args)" at begin; adds the entry and returns its index.
bool Parser::ParseCompile(size_t begin, size_t end, FxStage expected, uint32_t& index)
{
    const FxToken& at = m_t[begin];
    // At least "compile", a profile, a function and "(" must fit before 'end'.
    if (begin + 3 >= end || m_t[begin + 1].kind != FxTok::Ident || m_t[begin + 2].kind != FxTok::Ident)
        return Fail(at, "expected 'compile PROFILE FUNCTION(...)'");
    FxShaderEntry entry;
    entry.profile = m_t[begin + 1].text;
    entry.function = m_t[begin + 2].text;
    entry.file = at.file;
    entry.line = at.line;
    if (entry.profile.find("_4_") != std::string::npos || entry.profile.find("_5_") != std::string::npos)
        return Refuse(m_t[begin + 1], "the Direct3D 10/11 profile '" + entry.profile + "'");
    if (!ProfileStage(entry.profile, entry.stage))
        return Fail(m_t[begin + 1], "unknown shader profile '" + entry.profile + "'");
    if (entry.stage != expected)
        return Fail(m_t[begin + 1], "profile '" + entry.profile + "' does not fit this shader stage");
    if (!m_t[begin + 3].Is("("))
        return Fail(m_t[begin + 3], "expected '(' after " + entry.function);
    const size_t close = SkipBalanced(begin + 3);
    if (!close || close > end)
        return Fail(at, "unterminated compile arguments");
    std::string argument;
    int depth = 0;
    // Arguments are split at commas of depth 0, with tokens joined by single spaces. "VS(1,
    // float2(0, 1))" gives "1" and "float2 ( 0 , 1 )", and these strings take part in AddShader's
    // equality test.
    for (size_t i = begin + 4; i + 1 < close; ++i) {
        const FxToken& t = m_t[i];
        if (t.Is("(") || t.Is("[") || t.Is("{"))
            ++depth;
        if (t.Is(")") || t.Is("]") || t.Is("}"))
            --depth;
        if (depth == 0 && t.Is(",")) {
            entry.arguments.push_back(argument);
            argument.clear();
            continue;
        }
        argument += (argument.empty() ? "" : " ") + t.text;
    }
    if (!argument.empty())
        entry.arguments.push_back(argument);
    index = AddShader(std::move(entry));
    return true;
}

// Accepts a compile statement, NULL or 0 (no shader), a shader variable (its first element),
// "var[N]" (element N), or "var[expression]" (all elements plus a selector evaluated when the pass
// begins).
bool Parser::ParseShaderAssignment(FxStage stage, size_t begin, size_t end, FxShaderChoice& choice)
{
    choice = FxShaderChoice{};
    size_t b = begin, e = end;
    // Outer parentheses are removed only when they match each other, so "(a)+(b)" is left alone.
    while (e - b >= 3 && m_t[b].Is("(") && m_t[e - 1].Is(")") && SkipBalanced(b) == e) {
        ++b;
        --e;
    }
    const FxToken& first = m_t[b];
    if (first.Is("asm") || first.Is("_asm") || first.Is("__asm"))
        return Fail(first, "shader assembly (asm) is not supported");
    if (first.Is("CompileShader"))
        return Refuse(first, "'CompileShader'");
    if (EqualsNoCase(first.text, "compile")) {
        uint32_t index = 0;
        if (!ParseCompile(b, e, stage, index))
            return false;
        choice.entries.push_back(index);
        return true;
    }
    if (EqualsNoCase(first.text, "NULL") || first.Is("0"))
        return true;
    const FxParameter* shader = first.kind == FxTok::Ident ? FindParameter(first.text) : nullptr;
    const FxType wanted = stage == FxStage::Vertex ? FxType::VertexShader : FxType::PixelShader;
    if (!shader || shader->type != wanted)
        return Fail(first, "expected a compile statement or a shader variable");
    if (e - b == 1) {
        choice.entries = shader->shaders.empty() ? std::vector<uint32_t>{} : std::vector<uint32_t>{shader->shaders[0]};
        return true;
    }
    if (e - b >= 4 && m_t[b + 1].Is("[") && SkipBalanced(b + 1) == e) {
        const FxToken& index = m_t[b + 2];
        if (e - b == 4 && index.kind == FxTok::Number) {
            const size_t k = static_cast<size_t>(std::atoi(index.text.c_str()));
            if (k >= shader->shaders.size())
                return Fail(index, "shader index out of range");
            choice.entries.push_back(shader->shaders[k]);
            return true;
        }
        // An expression of parameters, read when the pass begins (see EffectFileSelector.h).
        std::string expression;
        for (size_t i = b + 2; i + 1 < e; ++i)
            expression += (expression.empty() ? "" : " ") + m_t[i].text;
        float ignored = 0;
        std::string error;
        // Used only to check the expression: every name must be a numeric scalar parameter,
        // indexed exactly when that parameter is an array. Each value is 0 because no real values
        // exist yet.
        const FxSelectorLookup known = [this](const std::string& name, bool indexed, uint32_t, float& value) {
            const FxParameter* p = FindParameter(name);
            value = 0;
            return p && FxIsNumeric(p->type) && p->cls == FxClass::Scalar && indexed == (p->elements != 0);
        };
        if (!FxEvalSelector(expression, known, ignored, error))
            return Fail(index, "a shader array must be indexed by a number or an expression of scalar parameters (" +
                                   error + ")");
        choice.entries = shader->shaders;
        choice.selector = expression;
        return true;
    }
    return Fail(first, "expected a compile statement or a shader variable");
}

// Reads "compile ..." statements, alone or in a braced list, into param.shaders in order. NULL
// entries are skipped and add no index. The stage comes from the parameter's type.
bool Parser::ParseShaderInitialiser(FxParameter& param, size_t begin, size_t end)
{
    const FxStage stage = param.type == FxType::VertexShader ? FxStage::Vertex : FxStage::Pixel;
    size_t i = begin;
    const bool list = m_t[i].Is("{");
    if (list)
        ++i;
    while (i < end) {
        if (m_t[i].Is("asm") || m_t[i].Is("_asm") || m_t[i].Is("__asm"))
            return Fail(m_t[i], "shader assembly (asm) is not supported");
        if (m_t[i].Is("CompileShader"))
            return Refuse(m_t[i], "'CompileShader'");
        if (m_t[i].Is("NULL")) {
            ++i;
        } else {
            size_t stop = i;
            // Any tokens before the next compile keyword are skipped. When no compile keyword
            // follows, reading stops without an error.
            while (stop < end && !EqualsNoCase(m_t[stop].text, "compile"))
                ++stop;
            if (stop >= end)
                break;
            // The argument list opens three tokens after "compile": "compile vs_2_0 F (".
            size_t close = stop + 3 < end ? SkipBalanced(stop + 3) : 0;
            if (!close)
                return Fail(m_t[stop], "unterminated compile statement");
            uint32_t index = 0;
            if (!ParseCompile(stop, close, stage, index))
                return false;
            param.shaders.push_back(index);
            i = close;
        }
        while (i < end && (m_t[i].Is(",") || m_t[i].Is("}") || m_t[i].Is(")")))
            ++i;
    }
    // An unsized parameter given several shaders becomes an array of that size; "{ compile A,
    // compile B }" gives two elements.
    if (!param.elements && param.shaders.size() > 1)
        param.elements = static_cast<uint32_t>(param.shaders.size());
    return true;
}

// --- sampler types

// glslang needs cube and volume samplers declared as such (1D samplers become
// 2D ones: Direct3D 9's 1D textures are 2D textures one texel high): take the type from
// the declaration, else from the texture the sampler reads, else from its use.
void Parser::ResolveSamplerTypes()
{
    // Each recorded sampler type token in the shader code is rewritten. Any type other than cube
    // or volume, including a declared 1D sampler, is written as sampler2D.
    for (const auto& [tokenIndex, paramIndex] : m_samplerTokens) {
        const FxParameter& sampler = m_out.model.parameters[paramIndex];
        FxType type = sampler.type;
        if (type == FxType::Sampler)
            type = FromTexture(sampler);
        if (type == FxType::Sampler)
            type = FromUse(sampler.name);
        m_out.hlsl[tokenIndex].text = type == FxType::SamplerCube ? "samplerCUBE"
                                      : type == FxType::Sampler3D ? "sampler3D"
                                                                  : "sampler2D";
    }
}

// The first Texture state whose parameter is a 2D, cube or volume texture decides. States naming
// an untyped texture or an unknown name are passed over.
FxType Parser::FromTexture(const FxParameter& sampler) const
{
    for (const FxStateAssign& state : sampler.samplerStates) {
        if (state.state != FXS_TEXTURE)
            continue;
        const FxParameter* texture = FindParameter(state.parameter);
        if (texture && texture->type == FxType::TextureCube)
            return FxType::SamplerCube;
        if (texture && texture->type == FxType::Texture3D)
            return FxType::Sampler3D;
        if (texture && texture->type == FxType::Texture2D)
            return FxType::Sampler2D;
    }
    return FxType::Sampler;
}

// Looks for a call such as "texCUBE(name" or "texCUBElod(name", where the sampler is the first
// argument and the function name starts with texCUBE or tex3D. When no such call is found, the
// sampler is treated as 2D.
FxType Parser::FromUse(const std::string& name) const
{
    const auto& h = m_out.hlsl;
    for (size_t i = 0; i + 2 < h.size(); ++i) {
        if (h[i].kind != FxTok::Ident || !h[i + 1].Is("(") || h[i + 2].text != name)
            continue;
        if (h[i].text.rfind("texCUBE", 0) == 0)
            return FxType::SamplerCube;
        if (h[i].text.rfind("tex3D", 0) == 0)
            return FxType::Sampler3D;
    }
    return FxType::Sampler2D;
}

} // namespace GpuFx::ParserDetail
