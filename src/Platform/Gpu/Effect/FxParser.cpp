// Parser of the effect-file level (see FxParser.h).
//
// Sections: cursor and errors | types | annotations and values | declarations |
// techniques and passes | shader references | sampler types | entry point
#include "Platform/Gpu/Effect/FxParser.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "Platform/Gpu/Effect/FxConstEval.h"
#include "Platform/Gpu/Effect/FxStates.h"
#include "Rtl/Str.h"

namespace GpuFx {

using Str::EqualsNoCase;

namespace {

// kMaxArrayElements caps both written array sizes and sizes inferred from an initialiser.
// kMaxNesting bounds bracket depth, which is checked once over the whole stream before parsing.
constexpr uint32_t kMaxArrayElements = 65536;
constexpr int kMaxNesting = 256;

// rows and columns stay 1 for scalars, objects and structs. Vectors have one row, and matrices use
// both fields.
struct TypeInfo {
    FxType type = FxType::Float;
    FxClass cls = FxClass::Scalar;
    uint8_t rows = 1, columns = 1;
};

// The parser walks the preprocessed tokens once from left to right. It fills m_out.model with
// parameters, techniques and compiled-shader entries. Shader code, rewritten uniform declarations
// and passed-through functions go into m_out.hlsl, while annotations, semantics, techniques and
// state blocks stay out of it. m_t refers to source.tokens, so the source must outlive the parser.
class Parser {
public:
    Parser(const FxPreprocessed& source, FxParsed& out, FxError& error)
        : m_t(source.tokens), m_out(out), m_error(error)
    {
        m_out.model.files = source.files;
    }

    bool Run()
    {
        // The nesting check runs over the whole stream before Emit or any recursive parsing
        // begins.
        if (!CheckNesting())
            return false;
        // The alpha test of the pixel programs reads this (see FxShaderCompiler.h).
        for (const char* text : {"float4", "fx_AlphaTest", ";"})
            Emit(m_t[0], text[0] == ';' ? FxTok::Punct : FxTok::Ident, text);
        // Each TopLevel call consumes at least one token or fails, so this loop ends.
        while (m_pos < m_t.size())
            if (!TopLevel())
                return false;
        // Sampler types are fixed last because FromUse searches the complete hlsl output, and
        // FromTexture looks up texture parameters that may be declared after the sampler.
        ResolveSamplerTypes();
        return true;
    }

private:
    // --- cursor and errors ------------------------------------------------------

    // Brackets nested beyond kMaxNesting are refused before anything recursive
    // (our evaluator, glslang's parser) sees them.
    bool CheckNesting()
    {
        // Depth is counted across the whole file, and all three bracket kinds count alike. Only
        // the 257th open bracket in a row fails; closing brackets simply lower the count.
        int depth = 0;
        for (const FxToken& t : m_t) {
            if (t.Is("(") || t.Is("[") || t.Is("{")) {
                if (++depth > kMaxNesting)
                    return Fail(t, "brackets nested too deeply");
            } else if (t.Is(")") || t.Is("]") || t.Is("}")) {
                --depth;
            }
        }
        return true;
    }

    // Past the end this returns a static End token, so callers can test kind and text without a
    // bounds check.
    const FxToken& Peek(size_t ahead = 0) const
    {
        static const FxToken kEnd;
        return m_pos + ahead < m_t.size() ? m_t[m_pos + ahead] : kEnd;
    }
    // This clamps to the last token, which gives errors at the end of the file a position. It
    // relies on m_t being non-empty, which ParseFx checks before constructing the parser.
    const FxToken& Here() const { return m_pos < m_t.size() ? m_t[m_pos] : m_t.back(); }
    bool Accept(const char* text)
    {
        if (!Peek().Is(text))
            return false;
        ++m_pos;
        return true;
    }
    bool Fail(const FxToken& at, const std::string& message)
    {
        m_error = FxError{at.file, at.line, message};
        return false;
    }
    // Produces messages such as "expected ';' before '}'", or names the end of the file when the
    // tokens have run out.
    bool Expect(const char* text)
    {
        if (Accept(text))
            return true;
        return Fail(Here(), std::string("expected '") + text + "'" +
                                (m_pos < m_t.size() ? " before '" + Here().text + "'" : " at the end of the file"));
    }
    bool ExpectIdent(std::string& name)
    {
        if (Peek().kind != FxTok::Ident)
            return Fail(Here(), "expected a name" + (m_pos < m_t.size() ? " before '" + Here().text + "'" : ""));
        name = m_t[m_pos++].text;
        return true;
    }
    // Warnings are de-duplicated by message text, so a problem repeated many times is reported
    // once, at its first position.
    void Warn(const FxToken& at, const std::string& message)
    {
        for (const FxError& w : m_out.warnings)
            if (w.message == message)
                return;
        m_out.warnings.push_back(FxError{at.file, at.line, message});
    }
    bool Refuse(const FxToken& at, const std::string& construct)
    {
        return Fail(at, construct + " is not supported (Direct3D 9 effects only)");
    }

    // Index one past the bracket that closes the one at 'open'; 0 when unbalanced.
    size_t SkipBalanced(size_t open) const
    {
        int depth = 0;
        for (size_t i = open; i < m_t.size(); ++i) {
            const FxToken& t = m_t[i];
            if (t.Is("(") || t.Is("[") || t.Is("{"))
                ++depth;
            else if ((t.Is(")") || t.Is("]") || t.Is("}")) && --depth == 0)
                return i + 1;
        }
        return 0;
    }
    // Index of the next ';' or ',' at bracket depth 0 (any in stops), or the end.
    size_t FindEnd(size_t from, const char* stops) const
    {
        int depth = 0;
        for (size_t i = from; i < m_t.size(); ++i) {
            const FxToken& t = m_t[i];
            if (depth == 0 && t.kind == FxTok::Punct && t.text.size() == 1 && std::strchr(stops, t.text[0]))
                return i;
            if (t.Is("(") || t.Is("[") || t.Is("{"))
                ++depth;
            else if (t.Is(")") || t.Is("]") || t.Is("}"))
                --depth;
            if (depth < 0)
                return i;
        }
        return m_t.size();
    }
    void PassThrough(size_t begin, size_t end)
    {
        m_out.hlsl.insert(m_out.hlsl.end(), m_t.begin() + static_cast<std::ptrdiff_t>(begin),
                          m_t.begin() + static_cast<std::ptrdiff_t>(end));
    }
    // The new token copies its file, line and spacing flags from 'at', so tokens the parser adds
    // still point at the source line that caused them.
    void Emit(const FxToken& at, FxTok kind, const std::string& text)
    {
        FxToken token = at;
        token.kind = kind;
        token.text = text;
        m_out.hlsl.push_back(std::move(token));
    }

    // --- types --------------------------------------------------------------

    static bool ParseNumericName(const std::string& name, TypeInfo& info)
    {
        // Names are matched by prefix in table order, and the rest must be empty, a single digit
        // from 1 to 4, or "RxC" with both sizes from 1 to 4. For example, "float3x4" gives a
        // matrix with 3 rows and 4 columns. "float5" matches no form and returns false.
        static const struct {
            const char* base;
            FxType type;
        } kBases[] = {{"bool", FxType::Bool},   {"int", FxType::Int},         {"uint", FxType::Int},
                      {"dword", FxType::Int},   {"half", FxType::Float},      {"float", FxType::Float},
                      {"double", FxType::Float}, {"min16float", FxType::Float}, {"min10float", FxType::Float},
                      {"min16int", FxType::Int}, {"min12int", FxType::Int},    {"min16uint", FxType::Int}};
        for (const auto& base : kBases) {
            const size_t n = std::strlen(base.base);
            if (name.compare(0, n, base.base) != 0)
                continue;
            const std::string rest = name.substr(n);
            info.type = base.type;
            if (rest.empty()) {
                info.cls = FxClass::Scalar;
                info.rows = info.columns = 1;
                return true;
            }
            if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
                info.cls = FxClass::Vector;
                info.rows = 1;
                info.columns = static_cast<uint8_t>(rest[0] - '0');
                return true;
            }
            if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' &&
                rest[2] <= '4') {
                info.cls = FxClass::Matrix;
                info.rows = static_cast<uint8_t>(rest[0] - '0');
                info.columns = static_cast<uint8_t>(rest[2] - '0');
                return true;
            }
        }
        return false;
    }

    static bool ObjectType(const std::string& name, FxType& type)
    {
        // Object type names compare without regard to case, so "Texture2D" and "TEXTURE" are both
        // accepted. Numeric names above must match exactly.
        static const struct {
            const char* name;
            FxType type;
        } kObjects[] = {{"string", FxType::String},          {"texture", FxType::Texture},
                        {"texture1D", FxType::Texture1D},    {"texture2D", FxType::Texture2D},
                        {"texture3D", FxType::Texture3D},    {"textureCUBE", FxType::TextureCube},
                        {"sampler", FxType::Sampler},        {"sampler1D", FxType::Sampler1D},
                        {"sampler2D", FxType::Sampler2D},    {"sampler3D", FxType::Sampler3D},
                        {"samplerCUBE", FxType::SamplerCube}, {"VertexShader", FxType::VertexShader},
                        {"PixelShader", FxType::PixelShader}};
        for (const auto& object : kObjects)
            if (EqualsNoCase(name, object.name)) {
                type = object.type;
                return true;
            }
        return false;
    }

    // Reads a type at the cursor; 'tokens' gets it as written.
    bool ParseType(TypeInfo& info, std::vector<FxToken>& tokens)
    {
        const size_t begin = m_pos;
        std::string name;
        if (!ExpectIdent(name))
            return false;
        // Direct3D 10 type names compare case-sensitively and are refused before any other lookup.
        static const char* const kD3D10Types[] = {"SamplerState", "SamplerComparisonState", "BlendState",
                                                  "DepthStencilState", "RasterizerState", "Texture2DArray",
                                                  "Texture2DMS", "RWTexture2D", "StructuredBuffer",
                                                  "RWStructuredBuffer", "ByteAddressBuffer", "Buffer"};
        for (const char* d3d10 : kD3D10Types)
            if (name == d3d10)
                return Refuse(m_t[begin], "the Direct3D 10 type '" + name + "'");
        if (name == "void") {
            info = TypeInfo{FxType::Void, FxClass::Scalar, 1, 1};
        } else if (name == "vector" || name == "matrix") {
            info.type = FxType::Float;
            info.cls = name == "vector" ? FxClass::Vector : FxClass::Matrix;
            info.rows = name == "vector" ? 1 : 4;
            info.columns = 4;
            if (Accept("<")) {
                TypeInfo element;
                std::vector<FxToken> ignored;
                if (!ParseType(element, ignored))
                    return false;
                info.type = element.type;
                std::vector<int> sizes;
                while (Accept(",")) {
                    if (Peek().kind != FxTok::Number)
                        return Fail(Here(), "expected a size in " + name + "<...>");
                    sizes.push_back(std::atoi(m_t[m_pos++].text.c_str()));
                }
                if (!Expect(">"))
                    return false;
                // vector takes exactly one size and matrix takes two, each from 1 to 4. Anything
                // else fails at the type name.
                if (sizes.size() != (name == "vector" ? 1u : 2u) || sizes[0] < 1 || sizes[0] > 4 ||
                    (sizes.size() == 2 && (sizes[1] < 1 || sizes[1] > 4)))
                    return Fail(m_t[begin], "bad " + name + " size");
                info.rows = static_cast<uint8_t>(name == "vector" ? 1 : sizes[0]);
                info.columns = static_cast<uint8_t>(sizes.back());
            }
        } else if (!ParseNumericName(name, info)) {
            FxType object;
            if (ObjectType(name, object)) {
                info = TypeInfo{object, FxClass::Object, 1, 1};
            } else if (m_structs.count(name)) {
                info = TypeInfo{FxType::Struct, FxClass::Struct, 1, 1};
            } else {
                return Fail(m_t[begin], "unknown type '" + name + "'");
            }
        }
        // The tokens from the type name through any template arguments are kept, so re-emitted
        // declarations write the type as the file did.
        tokens.assign(m_t.begin() + static_cast<std::ptrdiff_t>(begin), m_t.begin() + static_cast<std::ptrdiff_t>(m_pos));
        return true;
    }

    // --- annotations and values -------------------------------------------------

    bool ParseAnnotations(std::vector<FxAnnotation>& out)
    {
        // Annotations are optional. Without a '<', nothing is read and the call succeeds.
        if (!Accept("<"))
            return true;
        while (!Accept(">")) {
            if (m_pos >= m_t.size())
                return Fail(m_t.back(), "unterminated annotation list");
            FxAnnotation annotation;
            TypeInfo info;
            std::vector<FxToken> typeTokens;
            if (!ParseType(info, typeTokens) || !ExpectIdent(annotation.name) || !Expect("="))
                return false;
            annotation.type = info.type;
            annotation.cls = info.cls;
            annotation.rows = info.rows;
            annotation.columns = info.columns;
            // Each entry has the form "type name = value;". The value runs to the next depth-0
            // ';'.
            const size_t end = FindEnd(m_pos, ";");
            if (end >= m_t.size())
                return Fail(Here(), "unterminated annotation");
            // A string annotation concatenates every String token in its value, so "a" "b" gives
            // "ab". Other values are evaluated as constants, and an annotation whose value cannot
            // be evaluated is still kept, with a warning.
            if (info.type == FxType::String) {
                for (size_t i = m_pos; i < end; ++i)
                    if (m_t[i].kind == FxTok::String)
                        annotation.text += FxStringValue(m_t[i]);
            } else if (!FxEvalConstant(&m_t[m_pos], &m_t[0] + end, annotation.numbers, &m_constants)) {
                Warn(Here(), "annotation '" + annotation.name + "' has a value that is not constant");
            }
            m_pos = end + 1;
            out.push_back(std::move(annotation));
        }
        return true;
    }

    // --- declarations -------------------------------------------------------

    bool TopLevel()
    {
        const FxToken& t = Peek();
        if (t.kind == FxTok::Directive) {
            m_out.hlsl.push_back(m_t[m_pos++]);
            return true;
        }
        if (t.Is(";")) {
            ++m_pos;
            return true;
        }
        if (t.kind != FxTok::Ident)
            return Fail(t, "unexpected '" + t.text + "'");
        // 'technique' is matched without regard to case. Direct3D 10 and 11 groupings and constant
        // buffers are refused at file level.
        if (EqualsNoCase(t.text, "technique"))
            return ParseTechnique();
        if (EqualsNoCase(t.text, "technique10") || EqualsNoCase(t.text, "technique11") || t.Is("fxgroup"))
            return Refuse(t, "'" + t.text + "'");
        if (t.Is("cbuffer") || t.Is("tbuffer"))
            return Refuse(t, "'" + t.text + "'");
        if (t.Is("asm") || t.Is("_asm") || t.Is("__asm"))
            return Fail(t, "shader assembly (asm) is not supported");
        // Only "struct Name {" counts as a definition here. Other uses of 'struct' fall through to
        // an ordinary declaration.
        if (t.Is("struct") && Peek(2).Is("{"))
            return ParseStruct();
        if (t.Is("typedef")) {
            // The last token before ';' is recorded as a type name. For example, "typedef float4
            // COLOR;" lets later declarations use COLOR like a struct. Without a ';', the rest of
            // the file is passed through and parsing ends.
            const size_t end = FindEnd(m_pos, ";");
            if (end > m_pos + 1 && end < m_t.size())
                m_structs.insert(m_t[end - 1].text);  // the new name, used like a struct name
            PassThrough(m_pos, std::min(end + 1, m_t.size()));
            m_pos = end + 1;
            return true;
        }
        return ParseDeclaration();
    }

    bool ParseStruct()
    {
        const size_t begin = m_pos;
        // The name is recorded before the body is skipped, so declarations that follow can use it
        // as a type.
        m_structs.insert(Peek(1).text);
        const size_t close = SkipBalanced(m_pos + 2);
        if (!close)
            return Fail(m_t[begin], "unterminated struct");
        m_pos = close;
        if (Peek().Is(";")) {
            PassThrough(begin, ++m_pos);
            return true;
        }
        // "struct S { ... } variable;": the definition alone, then the variable.
        PassThrough(begin, close);
        // For "struct S { ... } v;", the definition is emitted with a synthetic ';'. The cursor
        // then goes back to S, and the declaration is read from after the closing brace with S as
        // its type.
        Emit(m_t[close - 1], FxTok::Punct, ";");
        m_pos = begin + 1;  // the struct name, read as the type of the declaration
        return ParseDeclarationFrom(begin, close);
    }

    // layout holds row_major and column_major tokens so they can be written in front of re-emitted
    // declarations.
    struct Modifiers {
        bool isStatic = false, isConst = false, isShared = false;
        std::vector<FxToken> layout;  // row_major / column_major
    };

    bool ParseModifiers(Modifiers& mods)
    {
        // Modifiers may come in any order and are consumed until some other token appears.
        // uniform, extern, volatile, inline, precise and nointerpolation are skipped without
        // effect. groupshared is recognised only to be refused.
        for (;;) {
            const FxToken& t = Peek();
            if (t.Is("static"))
                mods.isStatic = true;
            else if (t.Is("const"))
                mods.isConst = true;
            else if (t.Is("shared"))
                mods.isShared = true;
            else if (t.Is("row_major") || t.Is("column_major"))
                mods.layout.push_back(t);
            else if (!(t.Is("uniform") || t.Is("extern") || t.Is("volatile") || t.Is("inline") || t.Is("precise") ||
                       t.Is("nointerpolation") || t.Is("groupshared")))
                return true;
            if (t.Is("groupshared"))
                return Refuse(t, "'groupshared'");
            ++m_pos;
        }
    }

    bool ParseDeclaration() { return ParseDeclarationFrom(m_pos, 0); }

    // A declaration starting at 'begin'; structEnd > 0 when a struct definition
    // was already passed through and the cursor is on its name.
    bool ParseDeclarationFrom(size_t begin, size_t structEnd)
    {
        Modifiers mods;
        // After a struct definition, modifiers are not read, because the cursor already sits on
        // the struct name.
        if (!structEnd && !ParseModifiers(mods))
            return false;
        TypeInfo type;
        std::vector<FxToken> typeTokens;
        if (structEnd) {
            typeTokens.push_back(m_t[m_pos]);
            type = TypeInfo{FxType::Struct, FxClass::Struct, 1, 1};
            m_pos = structEnd;
        } else if (!ParseType(type, typeTokens)) {
            return false;
        }
        // A name followed by '(' makes this a function. Otherwise variables sharing the modifiers
        // and type follow, separated by commas, so "float a, b = 1;" gives two parameters.
        if (Peek().kind == FxTok::Ident && Peek(1).Is("("))
            return ParseFunction(begin, typeTokens);
        for (;;) {
            if (!ParseVariable(mods, type, typeTokens))
                return false;
            if (Accept(";"))
                return true;
            if (!Expect(","))
                return false;
        }
    }

    bool ParseFunction(size_t begin, const std::vector<FxToken>& returnType)
    {
        FxFunction function;
        function.returnType = returnType;
        function.name = m_t[m_pos++].text;
        const size_t paramsEnd = SkipBalanced(m_pos);
        if (!paramsEnd)
            return Fail(m_t[begin], "unterminated parameter list of " + function.name);
        ReadFunctionParams(m_pos + 1, paramsEnd - 1, function.params);
        m_pos = paramsEnd;
        // Only the last identifier after a ':' is kept as the return semantic. A parenthesised
        // part such as register(...) is skipped. std::max keeps the cursor moving when
        // SkipBalanced returns 0.
        while (Accept(":")) {
            if (Peek().kind == FxTok::Ident)
                function.returnSemantic = m_t[m_pos++].text;
            if (Peek().Is("("))
                m_pos = std::max(m_pos + 1, SkipBalanced(m_pos));
        }
        // A prototype passes through to the shader code but is not recorded in functions.
        if (Accept(";")) {
            PassThrough(begin, m_pos);
            return true;
        }
        if (!Peek().Is("{"))
            return Fail(Here(), "expected the body of " + function.name);
        const size_t end = SkipBalanced(m_pos);
        if (!end)
            return Fail(m_t[begin], "unterminated body of " + function.name);
        // The whole body is scanned for asm before the function passes through unchanged.
        for (size_t i = m_pos; i < end; ++i)
            if (m_t[i].Is("asm") || m_t[i].Is("_asm") || m_t[i].Is("__asm"))
                return Fail(m_t[i], "shader assembly (asm) is not supported");
        PassThrough(begin, end);
        m_pos = end;
        m_out.functions.push_back(std::move(function));
        return true;
    }

    // Splits "(a, b, ...)" at depth-0 commas; a parameter's name is the last
    // identifier before its semantic, array size or default value.
    void ReadFunctionParams(size_t begin, size_t end, std::vector<FxFunctionParam>& params)
    {
        // [begin, end) lies inside the parentheses. Braces are not counted here, only parentheses
        // and square brackets, so a comma inside '{ }' would split a parameter.
        size_t i = begin;
        while (i < end) {
            size_t stop = i;
            for (int depth = 0; stop < end; ++stop) {
                if (m_t[stop].Is("(") || m_t[stop].Is("["))
                    ++depth;
                else if (m_t[stop].Is(")") || m_t[stop].Is("]"))
                    --depth;
                else if (depth == 0 && m_t[stop].Is(","))
                    break;
            }
            FxFunctionParam param;
            bool nameDone = false;
            // Every Ident before the first ':', '=' or '[' replaces the name, so "in float4 pos :
            // POSITION" gives pos. 'uniform' sets the flag and is left out of the declaration
            // tokens, while everything else is kept.
            for (size_t k = i; k < stop; ++k) {
                if (m_t[k].Is("uniform")) {
                    param.uniform = true;
                    continue;
                }
                if (m_t[k].Is(":") || m_t[k].Is("=") || m_t[k].Is("["))
                    nameDone = true;
                if (!nameDone && m_t[k].kind == FxTok::Ident)
                    param.name = m_t[k].text;
                param.declaration.push_back(m_t[k]);
            }
            // A list that is just "void" yields no parameters, and so does an empty one.
            if (!param.declaration.empty() && !(param.declaration.size() == 1 && param.declaration[0].Is("void")))
                params.push_back(std::move(param));
            i = stop + 1;
        }
    }

    bool ParseArraySize(uint32_t& elements)
    {
        // Without '[' the element count is left as it was. "[]" stores UINT32_MAX as a marker, and
        // ReadInitialiser resolves that from the initialiser.
        if (!Accept("["))
            return true;
        const size_t close = FindEnd(m_pos, "]");
        std::vector<float> size;
        if (close == m_pos) {
            elements = UINT32_MAX;  // sized by the initialiser
        } else if (!FxEvalConstant(&m_t[m_pos], &m_t[0] + close, size, &m_constants) || size.size() != 1 || size[0] < 1) {
            return Fail(Here(), "array size must be a positive constant");
        } else if (size[0] > kMaxArrayElements) {
            return Fail(Here(), "array too large");
        } else {
            elements = static_cast<uint32_t>(size[0]);
        }
        m_pos = close;
        if (!Expect("]"))
            return false;
        if (Peek().Is("["))
            return Fail(Here(), "arrays of arrays are not supported as effect parameters");
        return true;
    }

    bool ParseVariable(const Modifiers& mods, const TypeInfo& type,
                       const std::vector<FxToken>& typeTokens)
    {
        FxParameter param;
        // nameIndex and afterArray mark the name and any "[n]" so that static declarations can be
        // re-emitted exactly as written.
        const size_t nameIndex = m_pos;
        const FxToken& nameToken = Here();
        if (!ExpectIdent(param.name) || !ParseArraySize(param.elements))
            return false;
        const size_t afterArray = m_pos;
        param.type = type.type;
        param.cls = type.cls;
        param.rows = type.rows;
        param.columns = type.columns;
        param.shared = mods.isShared;
        // Each ": X" is either a semantic, where the last one wins, or register(...), which is
        // skipped. packoffset is refused.
        while (Accept(":")) {
            if (Peek().Is("register") || Peek().Is("packoffset")) {
                if (Peek().Is("packoffset"))
                    return Refuse(Here(), "'packoffset'");
                ++m_pos;
                m_pos = std::max(m_pos, SkipBalanced(m_pos));
            } else if (!ExpectIdent(param.semantic)) {
                return false;
            }
        }
        if (!ParseAnnotations(param.annotations))
            return false;
        size_t initBegin = 0, initEnd = 0;
        if (Accept("=")) {
            initBegin = m_pos;
            // The initialiser ends at a depth-0 ',' or ';', so in "float4 c = {1,2,3,4}, d;" the
            // commas inside the braces do not split it. initBegin stays 0 when there is no
            // initialiser, since index 0 cannot follow a name.
            initEnd = FindEnd(m_pos, ",;");
            if (initEnd >= m_t.size())
                return Fail(nameToken, "unterminated declaration of " + param.name);
            if (initEnd == initBegin)
                return Fail(nameToken, "expected a value after '=' in the declaration of " + param.name);
            m_pos = initEnd;
        }
        std::vector<float> constant;
        // Static or const numeric globals with a constant value are remembered, so later array
        // sizes, defaults and state values can refer to them by name.
        if ((mods.isStatic || mods.isConst) && initBegin && FxIsNumeric(type.type) &&
            FxEvalConstant(&m_t[initBegin], &m_t[0] + initEnd, constant, &m_constants))
            m_constants[param.name] = constant;
        // Static globals, and const numeric globals with an initialiser, are written to the shader
        // code as "static [const] layout type name[size] = init;" without semantic or annotations.
        // Only the const ones also become effect parameters.
        if (mods.isStatic || (mods.isConst && initBegin && FxIsNumeric(type.type))) {
            // A constant of the shader code, kept as written (without semantic and
            // annotations). A "const" global without "static" is also an effect
            // parameter, but its value is fixed at compile time, as glslang needs
            // for array sizes and loop bounds.
            if (!mods.isStatic && !ReadInitialiser(param, initBegin, initEnd))
                return false;
            if (!mods.isStatic)
                m_out.model.parameters.push_back(param);
            Emit(nameToken, FxTok::Ident, "static");
            if (mods.isConst)
                Emit(nameToken, FxTok::Ident, "const");
            m_out.hlsl.insert(m_out.hlsl.end(), mods.layout.begin(), mods.layout.end());
            m_out.hlsl.insert(m_out.hlsl.end(), typeTokens.begin(), typeTokens.end());
            PassThrough(nameIndex, afterArray);
            if (initBegin) {
                Emit(nameToken, FxTok::Punct, "=");
                PassThrough(initBegin, initEnd);
            }
            Emit(nameToken, FxTok::Punct, ";");
            return true;
        }
        if (!ReadInitialiser(param, initBegin, initEnd))
            return false;
        if (FxIsSampler(param.type)) {
            // The type token written next is a placeholder. Its index in hlsl and the index this
            // parameter will get once pushed below are recorded for ResolveSamplerTypes. The
            // sampler_state body itself never reaches the shader code.
            m_samplerTokens.push_back({m_out.hlsl.size(), m_out.model.parameters.size()});
            Emit(nameToken, FxTok::Ident, "sampler2D");
            Emit(nameToken, FxTok::Ident, param.name);
            EmitArraySuffix(nameToken, param);
            Emit(nameToken, FxTok::Punct, ";");
        } else if (FxIsNumeric(param.type) || param.type == FxType::Struct) {
            m_out.hlsl.insert(m_out.hlsl.end(), mods.layout.begin(), mods.layout.end());
            m_out.hlsl.insert(m_out.hlsl.end(), typeTokens.begin(), typeTokens.end());
            Emit(nameToken, FxTok::Ident, param.name);
            EmitArraySuffix(nameToken, param);
            Emit(nameToken, FxTok::Punct, ";");
        }
        m_out.model.parameters.push_back(std::move(param));
        return true;
    }

    void EmitArraySuffix(const FxToken& at, const FxParameter& param)
    {
        // 0 elements means the parameter is not an array. The count written is the resolved one,
        // so "float a[] = {1, 2, 3}" becomes "a[3]".
        if (!param.elements)
            return;
        Emit(at, FxTok::Punct, "[");
        Emit(at, FxTok::Number, std::to_string(param.elements));
        Emit(at, FxTok::Punct, "]");
    }

    bool ReadInitialiser(FxParameter& param, size_t begin, size_t end)
    {
        const size_t perElement = static_cast<size_t>(param.rows) * param.columns;
        const bool unsized = param.elements == UINT32_MAX;
        if (unsized)
            param.elements = 0;
        // Numeric defaults start as rows*columns*max(elements, 1) zeros, so values missing from
        // the initialiser stay 0.
        if (FxIsNumeric(param.type))
            param.defaults.assign(perElement * std::max<uint32_t>(param.elements, 1), 0.0f);
        // With no initialiser the parameter keeps its zero defaults. The call fails only for an
        // unsized array, whose size nothing else supplies.
        if (!begin)
            return !unsized || Fail(m_t[m_pos], "an array without a size needs an initialiser");
        const FxToken& at = m_t[begin];
        if (param.type == FxType::String) {
            for (size_t i = begin; i < end; ++i)
                if (m_t[i].kind == FxTok::String)
                    param.text += FxStringValue(m_t[i]);
            return true;
        }
        if (FxIsSampler(param.type)) {
            size_t i = begin;
            // The state block starts right after "sampler_state {". ParseStateBlock stops at the
            // first '}', so the closing brace of an outer "{ ... }" is never read.
            if (m_t[i].Is("{"))
                ++i;  // sampler s = { sampler_state {...} } in some files
            if (i + 1 >= end || !EqualsNoCase(m_t[i].text, "sampler_state") || !m_t[i + 1].Is("{"))
                return Fail(at, "a sampler must be initialised with sampler_state { ... }");
            return ParseStateBlock(i + 2, end, param.samplerStates, true);
        }
        if (param.type == FxType::VertexShader || param.type == FxType::PixelShader)
            return ParseShaderInitialiser(param, begin, end);
        // Initialisers of textures and structs are not read. The parameter keeps no value from
        // them.
        if (FxIsTexture(param.type) || param.type == FxType::Struct)
            return true;
        std::vector<float> values;
        if (!FxEvalConstant(&m_t[begin], &m_t[0] + end, values, &m_constants)) {
            if (unsized)
                return Fail(at, "the size of '" + param.name + "' cannot be read from its initialiser");
            Warn(at, "the default value of '" + param.name + "' is not a constant; it starts as zero");
            return true;
        }
        if (unsized) {
            // Elements are the value count divided by rows*columns, rounded up and capped. For
            // example, "float2 a[] = {1, 2, 3}" gives 2 elements and defaults {1, 2, 3, 0}.
            param.elements = static_cast<uint32_t>(std::min<size_t>((values.size() + perElement - 1) / perElement,
                                                                    kMaxArrayElements));
            param.defaults.assign(perElement * param.elements, 0.0f);
        }
        // A lone value fills every component, so "float4 c = 0.5;" gives four 0.5s. Values beyond
        // the defaults' size are dropped.
        if (values.size() == 1 && param.defaults.size() > 1)
            values.assign(param.defaults.size(), values[0]);  // "float4 c = 0;"
        const size_t n = std::min(values.size(), param.defaults.size());
        std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), param.defaults.begin());
        return true;
    }

    // --- techniques and passes ----------------------------------------------------

    bool ParseTechnique()
    {
        const FxToken& keyword = m_t[m_pos++];
        FxTechnique technique;
        // Both the technique name and the pass name are optional. 'pass' is matched without regard
        // to case.
        if (Peek().kind == FxTok::Ident)
            technique.name = m_t[m_pos++].text;
        if (!ParseAnnotations(technique.annotations) || !Expect("{"))
            return false;
        while (!Accept("}")) {
            if (m_pos >= m_t.size())
                return Fail(keyword, "unterminated technique " + technique.name);
            if (!EqualsNoCase(Peek().text, "pass"))
                return Fail(Here(), "expected 'pass' in technique " + technique.name);
            ++m_pos;
            FxPass pass;
            if (Peek().kind == FxTok::Ident)
                pass.name = m_t[m_pos++].text;
            if (!ParseAnnotations(pass.annotations))
                return false;
            // Expect cannot succeed here. It is called only to produce the "expected '{'" error.
            if (!Peek().Is("{"))
                return Expect("{");
            const size_t end = SkipBalanced(m_pos);
            if (!end)
                return Fail(keyword, "unterminated pass " + pass.name);
            if (!ParsePassBody(m_pos + 1, end - 1, pass))
                return false;
            m_pos = end;
            technique.passes.push_back(std::move(pass));
        }
        m_out.model.techniques.push_back(std::move(technique));
        return true;
    }

    bool ParsePassBody(size_t begin, size_t end, FxPass& pass)
    {
        std::vector<FxStateAssign> states;
        // end is the index of the pass's closing '}', and ParseStateBlock wants one past it, hence
        // end + 1.
        if (!ParseStateBlock(begin, end + 1, states, false))
            return false;
        // Shader assignments are left out of the state list and come back as the pass's vertex and
        // pixel choices. A stage never assigned gets an empty choice, because ParseStateBlock
        // resets both, and a stage assigned twice keeps the last one.
        for (FxStateAssign& state : states) {
            if (state.state == FXS_VERTEXSHADER || state.state == FXS_PIXELSHADER)
                continue;
            pass.states.push_back(std::move(state));
        }
        pass.vertex = m_lastVertex;
        pass.pixel = m_lastPixel;
        return true;
    }

    // Assignments "Name[index] = value;" from begin up to the closing brace
    // (end is one past it). Shader assignments fill m_lastVertex/m_lastPixel.
    bool ParseStateBlock(size_t begin, size_t end, std::vector<FxStateAssign>& out, bool sampler)
    {
        // Both choices are reset for every block, sampler blocks included, so a pass reads only
        // the shaders named inside its own braces.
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
            // The index of "Name[n] =" must be one constant. It is truncated and clamped to
            // 0–65535, so "Texture[1] = ..." gives index 1.
            if (k < end && m_t[k].Is("[")) {
                std::vector<float> index;
                const size_t close = std::min(SkipBalanced(k), end);
                if (close < k + 2 || !FxEvalConstant(&m_t[k + 1], &m_t[close - 1], index, &m_constants) || index.size() != 1)
                    return Fail(name, "bad index of state " + name.text);
                assign.index = static_cast<uint16_t>(std::clamp(index[0], 0.0f, 65535.0f));
                k = close;
            }
            // Direct3D 10 Set* calls are refused before the '=' check, because they are written as
            // calls and have no '='.
            if (name.Is("SetVertexShader") || name.Is("SetPixelShader") || name.Is("SetGeometryShader") ||
                name.Is("SetBlendState") || name.Is("SetDepthStencilState") || name.Is("SetRasterizerState"))
                return Refuse(name, "'" + name.text + "'");
            if (k >= end || !m_t[k].Is("="))
                return Fail(name, "expected '=' after state " + name.text);
            const size_t valueBegin = k + 1;
            // The value runs to the next depth-0 ';'. When the ';' is missing, FindEnd stops at
            // the block's closing '}' and the error names the state.
            const size_t valueEnd = FindEnd(valueBegin, ";");
            if (valueEnd >= end || !m_t[valueEnd].Is(";"))
                return Fail(name, "expected ';' after the value of state " + name.text);
            if (!ParseState(name, valueBegin, valueEnd, assign, sampler, out))
                return false;
            i = valueEnd + 1;
        }
        return true;
    }

    bool ParseState(const FxToken& name, size_t begin, size_t end, FxStateAssign& assign, bool sampler,
                    std::vector<FxStateAssign>& out)
    {
        const FxStateId id = FxFindState(name.text);
        const FxStateKind kind = FxKindOfState(id);
        // Shader states are handled only in passes. In a sampler_state body they fall through to
        // the misplaced-state warning.
        if (kind == FxStateKind::Shader && !sampler)
            return ParseShaderAssignment(id == FXS_VERTEXSHADER ? FxStage::Vertex : FxStage::Pixel, begin, end,
                                         id == FXS_VERTEXSHADER ? m_lastVertex : m_lastPixel);
        const bool wrongPlace = sampler ? kind != FxStateKind::SamplerState : kind != FxStateKind::RenderState;
        // Unknown, unsupported and misplaced states, and values that cannot be read, produce a
        // warning and are skipped, so the rest of the effect still loads.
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

    const FxParameter* FindParameter(const std::string& name) const
    {
        // Parameters are searched in declaration order. While parsing, only parameters declared
        // above the current point are found.
        for (const FxParameter& p : m_out.model.parameters)
            if (p.name == name)
                return &p;
        return nullptr;
    }

    bool ReadStateValue(FxStateId id, size_t begin, size_t end, FxStateAssign& assign)
    {
        // <name>, (name) or name of a parameter
        size_t b = begin, e = end;
        // Each pass strips one outer pair when the first and last tokens are "<" and ">" or "("
        // and ")". For example, "<tex>" and "((tex))" both reduce to tex.
        while (e - b >= 3 && ((m_t[b].Is("<") && m_t[e - 1].Is(">")) || (m_t[b].Is("(") && m_t[e - 1].Is(")")))) {
            ++b;
            --e;
        }
        // A single name of a known parameter binds the state to that parameter instead of a fixed
        // value.
        if (e - b == 1 && m_t[b].kind == FxTok::Ident && FindParameter(m_t[b].text)) {
            assign.parameter = m_t[b].text;
            return true;
        }
        // Enumerated names, possibly joined with '|'.
        if (m_t[b].kind == FxTok::Ident && !FindParameter(m_t[b].text)) {
            uint32_t combined = 0;
            for (size_t i = b; i < e; ++i) {
                uint32_t value = 0;
                if (m_t[i].Is("|"))
                    continue;
                // Every identifier must be an enumerated name valid for this state, and the values
                // are ORed with '|' skipped. Any other token switches to constant evaluation of
                // the full value.
                if (m_t[i].kind != FxTok::Ident || !FxStateEnumValue(id, m_t[i].text, value))
                    goto numeric;
                combined |= value;
            }
            assign.numbers.assign(1, static_cast<float>(combined));
            return true;
        }
    numeric:
        if (!FxEvalConstant(&m_t[begin], &m_t[0] + end, assign.numbers, &m_constants))
            return false;
        // A single number for BorderColor is split into R, G, B, A in the range 0 to 1. For
        // example, 16711680 (0x00FF0000) gives {1, 0, 0, 0}.
        if (id == FXS_BORDERCOLOR && assign.numbers.size() == 1) {
            // A packed A8R8G8B8 colour.
            const uint32_t argb = static_cast<uint32_t>(assign.numbers[0]);
            assign.numbers = {((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f, (argb & 255) / 255.0f,
                              (argb >> 24) / 255.0f};
        }
        return true;
    }

    // --- shader references ----------------------------------------------------------

    uint32_t AddShader(FxShaderEntry entry)
    {
        // Entries with the same stage, profile, function and argument text are stored once. Passes
        // compiling the same shader therefore share one index into model.shaders.
        auto& shaders = m_out.model.shaders;
        for (size_t i = 0; i < shaders.size(); ++i)
            if (shaders[i].stage == entry.stage && shaders[i].profile == entry.profile &&
                shaders[i].function == entry.function && shaders[i].arguments == entry.arguments)
                return static_cast<uint32_t>(i);
        shaders.push_back(std::move(entry));
        return static_cast<uint32_t>(shaders.size() - 1);
    }

    static bool ProfileStage(const std::string& profile, FxStage& stage)
    {
        // Only shader-model 1 to 3 profiles are known, compared without regard to case.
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
    bool ParseCompile(size_t begin, size_t end, FxStage expected, uint32_t& index)
    {
        const FxToken& at = m_t[begin];
        // At least "compile PROFILE FUNCTION (" must fit before end.
        if (begin + 3 >= end || m_t[begin + 1].kind != FxTok::Ident || m_t[begin + 2].kind != FxTok::Ident)
            return Fail(at, "expected 'compile PROFILE FUNCTION(...)'");
        FxShaderEntry entry;
        entry.profile = m_t[begin + 1].text;
        entry.function = m_t[begin + 2].text;
        entry.file = at.file;
        entry.line = at.line;
        // Profiles containing "_4_" or "_5_" get the Direct3D 10/11 message before the generic
        // unknown-profile check.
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
        // Arguments split at depth-0 commas, with tokens joined by single spaces. For example,
        // "PS(true, float2(1, 2))" gives "true" and "float2 ( 1 , 2 )". Empty parentheses give no
        // arguments.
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

    bool ParseShaderAssignment(FxStage stage, size_t begin, size_t end, FxShaderChoice& choice)
    {
        choice = FxShaderChoice{};
        size_t b = begin, e = end;
        // Outer parentheses are stripped only when they enclose the whole value, which the
        // SkipBalanced check confirms.
        while (e - b >= 3 && m_t[b].Is("(") && m_t[e - 1].Is(")") && SkipBalanced(b) == e) {
            ++b;
            --e;
        }
        const FxToken& first = m_t[b];
        if (first.Is("asm") || first.Is("_asm") || first.Is("__asm"))
            return Fail(first, "shader assembly (asm) is not supported");
        if (first.Is("CompileShader"))
            return Refuse(first, "'CompileShader'");
        if (first.Is("compile")) {
            uint32_t index = 0;
            if (!ParseCompile(b, e, stage, index))
                return false;
            choice.entries.push_back(index);
            return true;
        }
        // NULL or 0 leaves the choice empty, meaning no shader for the stage.
        if (EqualsNoCase(first.text, "NULL") || first.Is("0"))
            return true;
        // Otherwise the value must name a parameter of the matching shader type declared earlier.
        const FxParameter* shader = first.kind == FxTok::Ident ? FindParameter(first.text) : nullptr;
        const FxType wanted = stage == FxStage::Vertex ? FxType::VertexShader : FxType::PixelShader;
        if (!shader || shader->type != wanted)
            return Fail(first, "expected a compile statement or a shader variable");
        // A bare name selects the variable's first compiled entry, or nothing if it has none.
        if (e - b == 1) {
            choice.entries = shader->shaders.empty() ? std::vector<uint32_t>{} : std::vector<uint32_t>{shader->shaders[0]};
            return true;
        }
        // "name[n]" with a literal index picks entry n, checked against the count. "name[p]" with
        // a scalar parameter keeps every entry and records p as the selector.
        if (e - b == 4 && m_t[b + 1].Is("[") && m_t[e - 1].Is("]")) {
            const FxToken& index = m_t[b + 2];
            if (index.kind == FxTok::Number) {
                const size_t k = static_cast<size_t>(std::atoi(index.text.c_str()));
                if (k >= shader->shaders.size())
                    return Fail(index, "shader index out of range");
                choice.entries.push_back(shader->shaders[k]);
                return true;
            }
            const FxParameter* selector = FindParameter(index.text);
            if (!selector || !(selector->type == FxType::Int || selector->type == FxType::Float ||
                               selector->type == FxType::Bool))
                return Fail(index, "a shader array must be indexed by a number or a scalar parameter");
            choice.entries = shader->shaders;
            choice.selector = index.text;
            return true;
        }
        return Fail(first, "expected a compile statement or a shader variable");
    }

    bool ParseShaderInitialiser(FxParameter& param, size_t begin, size_t end)
    {
        const FxStage stage = param.type == FxType::VertexShader ? FxStage::Vertex : FxStage::Pixel;
        size_t i = begin;
        // Accepts a single "compile ..." or a braced list of them. NULL adds no entry, so later
        // entries take lower indices.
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
                // Tokens up to the next "compile" are skipped. When none remains, the loop ends.
                size_t stop = i;
                while (stop < end && !m_t[stop].Is("compile"))
                    ++stop;
                if (stop >= end)
                    break;
                // close is one past the argument list that follows "compile PROFILE FUNCTION".
                size_t close = stop + 3 < end ? SkipBalanced(stop + 3) : 0;
                if (!close)
                    return Fail(m_t[stop], "unterminated compile statement");
                uint32_t index = 0;
                if (!ParseCompile(stop, close, stage, index))
                    return false;
                param.shaders.push_back(index);
                i = close;
            }
            // Separators and closing brackets between entries are skipped.
            while (i < end && (m_t[i].Is(",") || m_t[i].Is("}") || m_t[i].Is(")")))
                ++i;
        }
        // A list of several shaders with no written size becomes an array of that many elements.
        if (!param.elements && param.shaders.size() > 1)
            param.elements = static_cast<uint32_t>(param.shaders.size());
        return true;
    }

    // --- sampler types ----------------------------------------------------------------

    // glslang needs cube and volume samplers declared as such: take the type from
    // the declaration, else from the texture the sampler reads, else from its use.
    void ResolveSamplerTypes()
    {
        // The token recorded for each sampler parameter is rewritten in place. A declared 1D, 3D
        // or cube sampler keeps its type. A plain "sampler" takes its type from the texture named
        // by its Texture state, and failing that from how the shader code uses it.
        for (const auto& [tokenIndex, paramIndex] : m_samplerTokens) {
            const FxParameter& sampler = m_out.model.parameters[paramIndex];
            FxType type = sampler.type;
            if (type == FxType::Sampler)
                type = FromTexture(sampler);
            if (type == FxType::Sampler)
                type = FromUse(sampler.name);
            m_out.hlsl[tokenIndex].text = type == FxType::SamplerCube ? "samplerCUBE"
                                          : type == FxType::Sampler3D ? "sampler3D"
                                          : type == FxType::Sampler1D ? "sampler1D"
                                                                      : "sampler2D";
        }
    }

    FxType FromTexture(const FxParameter& sampler) const
    {
        // Only textures declared 2D, 3D or cube tell the type. A plain 'texture' parameter falls
        // through to the next Texture state, if any.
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

    FxType FromUse(const std::string& name) const
    {
        const auto& h = m_out.hlsl;
        // Calls whose first argument is this sampler are examined in code order, and a name
        // starting with texCUBE or tex3D decides the type, so texCUBElod counts too. The first
        // such call wins, and with none the sampler is 2D.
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

    const std::vector<FxToken>& m_t;
    FxParsed& m_out;
    FxError& m_error;
    size_t m_pos = 0;
    // m_structs holds names from struct definitions and typedefs. ParseType accepts these as
    // struct types.
    std::set<std::string> m_structs;
    FxConstants m_constants;  // values of constant globals, for sizes and defaults
    // Each pair is the index of the placeholder sampler type token in hlsl and the index of its
    // parameter in model.parameters.
    std::vector<std::pair<size_t, size_t>> m_samplerTokens;  // (hlsl token, parameter)
    // These are set by ParseShaderAssignment while a state block is read and copied into the pass
    // by ParsePassBody.
    FxShaderChoice m_lastVertex, m_lastPixel;
};

} // namespace

bool FxIsTexture(FxType type)
{
    // This range test relies on the texture types being consecutive in FxType, as the names table
    // in FxTypeName lists them. FxIsSampler relies on the same for samplers.
    return type >= FxType::Texture && type <= FxType::TextureCube;
}

bool FxIsSampler(FxType type)
{
    return type >= FxType::Sampler && type <= FxType::SamplerCube;
}

bool FxIsNumeric(FxType type)
{
    return type == FxType::Bool || type == FxType::Int || type == FxType::Float;
}

const char* FxTypeName(FxType type)
{
    // The table is indexed by the enum value, so its order must follow FxType exactly.
    static const char* const kNames[] = {"void",      "bool",      "int",       "float",       "string",
                                         "texture",   "texture1D", "texture2D", "texture3D",   "textureCUBE",
                                         "sampler",   "sampler1D", "sampler2D", "sampler3D",   "samplerCUBE",
                                         "vertexshader", "pixelshader", "struct"};
    return kNames[static_cast<size_t>(type)];
}

bool ParseFx(const FxPreprocessed& source, FxParsed& out, FxError& error)
{
    // out and error are cleared first. On failure, out keeps whatever was built before the error.
    out = FxParsed{};
    error = FxError{};
    // An empty stream succeeds with no shader code at all. Run needs a first token for the
    // position of the fx_AlphaTest declaration it adds.
    if (source.tokens.empty()) {
        out.model.files = source.files;
        return true;
    }
    return Parser(source, out, error).Run();
}

} // namespace GpuFx
