// Parser of the effect-file level (see EffectFileParser.h): cursor, types,
// annotations and declarations. Techniques and passes are in EffectFileParserPasses.cpp.
#include "Platform/Gpu/Effect/EffectFileParserImpl.h"
#include "Platform/Gpu/Effect/EffectFileIdioms.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Rtl/Str.h"

namespace GpuFx {

namespace ParserDetail {

using Str::EqualsNoCase;

// Parses the whole token list into m_out and then rewrites the Direct3D 9 idioms in the emitted
// HLSL. The order is fixed: nesting is checked first, then the declarations are read, then the
// sampler types are resolved, and only then does FxRewriteIdioms run. Any failure stops the run
// and leaves its message in m_error.
bool Parser::Run()
{
    // Runs before TopLevel, so no recursive reader ever meets a deeply nested file.
    if (!CheckNesting())
        return false;
    // The alpha test of the pixel programs reads this (see EffectFileShaderCompiler.h).
    for (const char* text : {"float4", "fx_AlphaTest", ";"})
        Emit(m_t[0], text[0] == ';' ? FxTok::Punct : FxTok::Ident, text);
    // Each top-level construct moves m_pos forward. A failed one ends the parse at once, with
    // m_error already set by Fail or Refuse.
    while (m_pos < m_t.size())
        if (!TopLevel())
            return false;
    // ParseVariable stored in m_samplerTokens the output index of each sampler's emitted
    // "sampler2D" token. Those indices are only valid before FxRewriteIdioms inserts or replaces
    // tokens in m_out.hlsl, which is why this call comes first.
    ResolveSamplerTypes();
    // m_structs also holds the names that typedefs introduce (see TopLevel). Together with
    // function and parameter names, this keeps a user type called "Matrix" from being lower-cased
    // by the idiom pass.
    std::set<std::string> userNames = m_structs;
    for (const FxFunction& f : m_out.functions)
        userNames.insert(f.name);
    for (const FxParameter& p : m_out.model.parameters)
        userNames.insert(p.name);
    // The result of the whole parse is the result of this last pass. On a refused idiom, the
    // message goes into m_error like any parse error.
    return FxRewriteIdioms(m_out.hlsl, userNames, m_error);
}

// --- cursor and errors

// Brackets nested beyond kMaxNesting are refused before anything recursive
// (our evaluator, glslang's parser) sees them.
bool Parser::CheckNesting()
{
    // Counts openers and closers of all three kinds together without matching them against each
    // other. For example, "( [ {" gives depth 3 whatever closes it later.
    int depth = 0;
    for (const FxToken& t : m_t) {
        if (t.Is("(") || t.Is("[") || t.Is("{")) {
            // The opener that takes the depth past kMaxNesting is the token named in the message.
            if (++depth > kMaxNesting)
                return Fail(t, "brackets nested too deeply");
        } else if (t.Is(")") || t.Is("]") || t.Is("}")) {
            --depth;
        }
    }
    return true;
}

const FxToken& Parser::Peek(size_t ahead) const
{
    // A default FxToken stands for everything past the end, so callers can test Peek(n).Is(...) or
    // .kind without checking bounds first.
    static const FxToken kEnd;
    return m_pos + ahead < m_t.size() ? m_t[m_pos + ahead] : kEnd;
}

bool Parser::Accept(const char* text)
{
    if (!Peek().Is(text))
        return false;
    // The cursor moves only when the text matches. A failed Accept leaves the position unchanged
    // for the next test.
    ++m_pos;
    return true;
}

bool Parser::Fail(const FxToken& at, const std::string& message)
{
    // Overwrites any earlier error, so the last Fail wins. It returns false so that callers can
    // write "return Fail(...)".
    m_error = FxError{at.file, at.line, message};
    return false;
}

bool Parser::Expect(const char* text)
{
    if (Accept(text))
        return true;
    // Here().text is read only while m_pos is still inside the token list. Past the end, the
    // message says "at the end of the file" instead.
    return Fail(Here(), std::string("expected '") + text + "'" +
                            (m_pos < m_t.size() ? " before '" + Here().text + "'" : " at the end of the file"));
}

bool Parser::ExpectIdent(std::string& name)
{
    // On failure, 'name' is left untouched and the cursor does not move.
    if (Peek().kind != FxTok::Ident)
        return Fail(Here(), "expected a name" + (m_pos < m_t.size() ? " before '" + Here().text + "'" : ""));
    name = m_t[m_pos++].text;
    return true;
}

void Parser::Warn(const FxToken& at, const std::string& message)
{
    // Warnings are de-duplicated by message text alone. The same message raised for a second token
    // is dropped and keeps the first location.
    for (const FxError& w : m_out.warnings)
        if (w.message == message)
            return;
    m_out.warnings.push_back(FxError{at.file, at.line, message});
}

bool Parser::Refuse(const FxToken& at, const std::string& construct)
{
    // Used for HLSL that is valid only for later Direct3D versions, so the message tells the user
    // why the construct is rejected rather than that it is malformed.
    return Fail(at, construct + " is not supported (Direct3D 9 effects only)");
}

// Index one past the bracket that closes the one at 'open'; 0 when unbalanced.
size_t Parser::SkipBalanced(size_t open) const
{
    // Bracket kinds are not matched, only counted. For tokens "( a [ b ] )" at indices 0 to 5,
    // called with open = 0, depth goes 1, 2, 1, 0 and the result is 6. Because a closing bracket
    // found sits at or after 'open', the result is at least 1, so 0 is free to mean unbalanced.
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
size_t Parser::FindEnd(size_t from, const char* stops) const
{
    // 'stops' is a set of single characters, and each is tested only at depth 0. A closer that
    // takes the depth below 0 also ends the search: in "x ) ;" called from 'x', the result is the
    // index of ')'. That lets a search stop at the brace that closes the enclosing body.
    int depth = 0;
    for (size_t i = from; i < m_t.size(); ++i) {
        const FxToken& t = m_t[i];
        // The stop test comes before the depth update. So FindEnd(pos, "]") inside "[ a[1] ]"
        // skips the inner "]" (depth 1) and returns the outer one.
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

void Parser::PassThrough(size_t begin, size_t end)
{
    // Copies the half-open range [begin, end) of source tokens unchanged into the output HLSL.
    m_out.hlsl.insert(m_out.hlsl.end(), m_t.begin() + static_cast<std::ptrdiff_t>(begin),
                      m_t.begin() + static_cast<std::ptrdiff_t>(end));
}

void Parser::Emit(const FxToken& at, FxTok kind, const std::string& text)
{
    // The new token takes its file and line from 'at', so errors reported on generated code point
    // at the declaration it came from.
    FxToken token = at;
    token.kind = kind;
    token.text = text;
    m_out.hlsl.push_back(std::move(token));
}

// --- types

bool Parser::ParseNumericName(const std::string& name, TypeInfo& info)
{
    // Each entry is a prefix followed by an optional vector size "N" or matrix size "RxC", with N,
    // R and C from 1 to 4. Matching is case-sensitive; ParseType lower-cases the name before
    // calling. For example, "float4x3" gives Float, Matrix, 4 rows, 3 columns, and "double2" gives
    // Float, Vector, 1 by 2.
    static const struct {
        const char* base;
        FxType type;
    } kBases[] = {{"bool", FxType::Bool},   {"int", FxType::Int},         {"uint", FxType::Int},
                  {"dword", FxType::Int},   {"half", FxType::Float},      {"float", FxType::Float},
                  {"double", FxType::Float}, {"min16float", FxType::Float}, {"min10float", FxType::Float},
                  {"min16int", FxType::Int}, {"min12int", FxType::Int},    {"min16uint", FxType::Int}};
    for (const auto& base : kBases) {
        const size_t n = std::strlen(base.base);
        // "uint" does not match the "int" entry, because the comparison starts at the first
        // character. A name like "integer" matches the "int" prefix but its rest is not a valid
        // size, so it falls through to false.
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

bool Parser::ObjectType(const std::string& name, FxType& type)
{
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
    // Compared without regard to case, so "Texture2D" and "vertexshader" are accepted as well as
    // the spellings in the table.
    for (const auto& object : kObjects)
        if (EqualsNoCase(name, object.name)) {
            type = object.type;
            return true;
        }
    return false;
}

// Reads a type at the cursor; 'tokens' gets it as written.
bool Parser::ParseType(TypeInfo& info, std::vector<FxToken>& tokens)
{
    const size_t begin = m_pos;
    std::string name;
    if (!ExpectIdent(name))
        return false;
    static const char* const kD3D10Types[] = {
        "SamplerState",     "SamplerComparisonState", "BlendState",      "DepthStencilState",
        "RasterizerState",  "Texture1DArray",         "Texture2DArray",  "Texture2DMS",
        "Texture2DMSArray", "TextureCubeArray",       "RWTexture1D",     "RWTexture2D",
        "RWTexture3D",      "Buffer",                 "RWBuffer",        "StructuredBuffer",
        "RWStructuredBuffer", "AppendStructuredBuffer", "ConsumeStructuredBuffer", "ByteAddressBuffer",
        "RWByteAddressBuffer", "GeometryShader",      "HullShader",      "DomainShader",
        "ComputeShader",    "cbuffer",                "tbuffer"};
    // The match is exact and case-sensitive, and it runs before any lower-casing. The names in
    // kD3D10Types are refused at once, even where ObjectType would otherwise accept them without
    // regard to case.
    for (const char* d3d10 : kD3D10Types)
        if (name == d3d10)
            return Refuse(m_t[begin], "the Direct3D 10 type '" + name + "'");
    if (!m_structs.count(name)) {
        // "Matrix", "Float4": the Direct3D 9 compiler took built-in names in any case.
        std::string lower;
        for (char c : name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        TypeInfo ignored;
        if (lower == "vector" || lower == "matrix" || ParseNumericName(lower, ignored))
            name = lower;
    }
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
            // Only the element type's FxType is kept; its own size is ignored.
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
            // A vector needs exactly one size and a matrix needs two, each from 1 to 4. For
            // example, "vector<float, 5>" and "matrix<float, 4>" are both refused as a bad size.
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
    // The caller gets the type exactly as written, so respelling and re-emission are up to later
    // steps.
    tokens.assign(m_t.begin() + static_cast<std::ptrdiff_t>(begin), m_t.begin() + static_cast<std::ptrdiff_t>(m_pos));
    return true;
}

// --- annotations and values

bool Parser::ParseAnnotations(std::vector<FxAnnotation>& out)
{
    // An annotation list is optional. Without a "<", nothing is read and the call succeeds.
    if (!Accept("<"))
        return true;
    while (!Accept(">")) {
        // m_t.back() is valid here, because ParseFx never runs the parser on an empty token list.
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
        // Each annotation ends at a depth-0 ';'. If that ';' is missing before the end of the
        // file, the annotation list is refused.
        const size_t end = FindEnd(m_pos, ";");
        if (end >= m_t.size())
            return Fail(Here(), "unterminated annotation");
        if (info.type == FxType::String) {
            // A string annotation joins every string token in its value, so adjacent literals
            // concatenate.
            for (size_t i = m_pos; i < end; ++i)
                if (m_t[i].kind == FxTok::String)
                    annotation.text += FxStringValue(m_t[i]);
        } else if (!FxEvalConstant(&m_t[m_pos], &m_t[0] + end, annotation.numbers, &m_constants)) {
            // A value that is not constant is only a warning. The annotation is still stored, with
            // whatever numbers the evaluator left.
            Warn(Here(), "annotation '" + annotation.name + "' has a value that is not constant");
        }
        m_pos = end + 1;
        out.push_back(std::move(annotation));
    }
    return true;
}

// --- declarations

bool Parser::TopLevel()
{
    const FxToken& t = Peek();
    if (t.kind == FxTok::Directive) {
        // A preprocessor directive that survives to this level is copied through as a single
        // token.
        m_out.hlsl.push_back(m_t[m_pos++]);
        return true;
    }
    if (t.Is(";")) {
        ++m_pos;
        return true;
    }
    if (t.kind != FxTok::Ident)
        return Fail(t, "unexpected '" + t.text + "'");
    // "technique" is matched without regard to case. The Direct3D 10 and 11 technique forms are
    // refused below it.
    if (EqualsNoCase(t.text, "technique"))
        return ParseTechnique();
    if (EqualsNoCase(t.text, "technique10") || EqualsNoCase(t.text, "technique11") || t.Is("fxgroup"))
        return Refuse(t, "'" + t.text + "'");
    if (t.Is("cbuffer") || t.Is("tbuffer"))
        return Refuse(t, "'" + t.text + "'");
    if (t.Is("asm") || t.Is("_asm") || t.Is("__asm"))
        return Fail(t, "shader assembly (asm) is not supported");
    // Only "struct Name {" opens a definition here. A declaration like "struct S v;" goes on to
    // ParseDeclaration.
    if (t.Is("struct") && Peek(2).Is("{"))
        return ParseStruct();
    if (t.Is("typedef")) {
        const size_t end = FindEnd(m_pos, ";");
        // The token just before the ';' is taken as the new name. For example, "typedef float4
        // color;" registers "color", and ParseType then accepts it as a Struct type.
        if (end > m_pos + 1 && end < m_t.size())
            m_structs.insert(m_t[end - 1].text);  // the new name, used like a struct name
        // The typedef itself is copied unchanged. If no ';' is found, the copy stops at the end of
        // the tokens and m_pos moves past the end, which ends Run's loop.
        PassThrough(m_pos, std::min(end + 1, m_t.size()));
        m_pos = end + 1;
        return true;
    }
    return ParseDeclaration();
}

bool Parser::ParseStruct()
{
    const size_t begin = m_pos;
    // The name is registered before the body is read, so ParseType knows it as a type from here
    // on.
    m_structs.insert(Peek(1).text);
    const size_t close = SkipBalanced(m_pos + 2);
    if (!close)
        return Fail(m_t[begin], "unterminated struct");
    // Member reading is best effort and does not change the cursor or the error state. A struct
    // whose members cannot be read still passes through; it only gets no member parameters.
    ReadStructMembers(Peek(1).text, begin + 2, close);
    m_pos = close;
    if (Peek().Is(";")) {
        PassThrough(begin, ++m_pos);
        return true;
    }
    // "struct S { ... } variable;": the definition alone, then the variable.
    PassThrough(begin, close);
    Emit(m_t[close - 1], FxTok::Punct, ";");
    // Moves the cursor back onto the struct name so that ParseDeclarationFrom uses it as the type.
    // Passing 'close' makes that function skip straight past the already emitted body.
    m_pos = begin + 1;  // the struct name, read as the type of the declaration
    return ParseDeclarationFrom(begin, close);
}

void Parser::ReadStructMembers(const std::string& name, size_t open, size_t close)
{
    // The cursor and error are saved and restored, so a failure among the members leaves no trace.
    // Members are kept only if every one of them parses.
    const size_t saved = m_pos;
    const FxError savedError = m_error;
    std::vector<StructMember> members;
    bool ok = true;
    m_pos = open + 1;
    // 'close' is one past the "}", so the loop stops once the cursor reaches the closing brace.
    while (ok && m_pos + 1 < close) {
        Modifiers mods;
        StructMember member;
        std::vector<FxToken> typeTokens;
        ok = ParseModifiers(mods) && ParseType(member.type, typeTokens) && ExpectIdent(member.name) &&
             ParseArraySize(member.elements) && member.elements != UINT32_MAX;
        if (ok && member.type.type == FxType::Struct)
            member.structName = typeTokens.back().text;
        // Only numeric members, or members of a struct whose members were already recorded, allow
        // a struct to be flattened later.
        ok = ok && (FxIsNumeric(member.type.type) || (member.type.type == FxType::Struct && m_structMembers.count(member.structName)));
        const size_t end = FindEnd(m_pos, ";");
        if (end >= close)
            ok = false;
        m_pos = end + 1;
        members.push_back(std::move(member));
    }
    if (ok)
        m_structMembers[name] = std::move(members);
    m_pos = saved;
    m_error = savedError;
}

void Parser::AddStructMembers(const std::string& prefix, const std::string& structName, const FxParameter& owner,
                              const std::vector<float>& values, size_t& used, int depth)
{
    const auto found = m_structMembers.find(structName);
    if (found == m_structMembers.end() || depth > 8)
        return;
    // Flattens a struct into one parameter per numeric leaf, named by path, such as "l.p" or
    // "lights[1].pos". All leaves share the cursor 'used' into the initialiser's numbers. For
    // example, for struct L { float3 p; float i; } and values 1, 2, 3, 4, "l.p" gets {1, 2, 3} and
    // "l.i" gets {4}.
    for (const StructMember& member : found->second) {
        const uint32_t count = std::max<uint32_t>(member.elements, 1);
        if (member.type.type == FxType::Struct) {
            for (uint32_t e = 0; e < count && e < 64; ++e)
                AddStructMembers(prefix + "." + member.name + (member.elements ? "[" + std::to_string(e) + "]" : ""),
                                 member.structName, owner, values, used, depth + 1);
            continue;
        }
        FxParameter param;
        param.name = prefix + "." + member.name;
        param.type = member.type.type;
        param.cls = member.type.cls;
        param.rows = member.type.rows;
        param.columns = member.type.columns;
        param.elements = member.elements;
        // Each leaf inherits 'shared' from the declared variable.
        param.shared = owner.shared;
        param.defaults.assign(static_cast<size_t>(param.rows) * param.columns * count, 0.0f);
        // The defaults start at zero, so a short initialiser leaves the remaining leaves at 0.
        for (float& value : param.defaults)
            if (used < values.size())
                value = values[used++];
        m_out.model.parameters.push_back(std::move(param));
    }
}

bool Parser::ParseModifiers(Modifiers& mods)
{
    // Reads any number of modifiers in any order. "static", "const" and "shared" set flags,
    // "row_major" and "column_major" are kept for re-emission, and the other listed keywords are
    // dropped. The first token that is not a modifier ends the loop with the cursor on it.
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
        // "groupshared" passes the keyword test above only so that it can be refused here, with
        // its own token as the location.
        if (t.Is("groupshared"))
            return Refuse(t, "'groupshared'");
        ++m_pos;
    }
}

// A declaration starting at 'begin'; structEnd > 0 when a struct definition
// was already passed through and the cursor is on its name.
bool Parser::ParseDeclarationFrom(size_t begin, size_t structEnd)
{
    Modifiers mods;
    // For "struct S {...} v;", ParseStruct has already consumed everything before the name, so
    // there are no modifiers to read.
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
    // A name followed by "(" makes the declaration a function. Anything else is a list of
    // variables.
    if (Peek().kind == FxTok::Ident && Peek(1).Is("("))
        return ParseFunction(begin, typeTokens);
    // "float a, b = 1;" declares both variables with the same modifiers and type tokens.
    for (;;) {
        if (!ParseVariable(mods, type, typeTokens))
            return false;
        if (Accept(";"))
            return true;
        if (!Expect(","))
            return false;
    }
}

bool Parser::ParseFunction(size_t begin, const std::vector<FxToken>& returnType)
{
    FxFunction function;
    function.returnType = returnType;
    function.name = m_t[m_pos++].text;
    // The parameter list's tokens are recorded in the function but not checked here. The
    // function's text is copied through as written.
    const size_t paramsEnd = SkipBalanced(m_pos);
    if (!paramsEnd)
        return Fail(m_t[begin], "unterminated parameter list of " + function.name);
    ReadFunctionParams(m_pos + 1, paramsEnd - 1, function.params);
    m_pos = paramsEnd;
    // Only the last identifier after a ':' is kept as the return semantic. A parenthesised part
    // after a ':' is skipped, and std::max keeps the cursor moving even when SkipBalanced returns
    // 0.
    while (Accept(":")) {
        if (Peek().kind == FxTok::Ident)
            function.returnSemantic = m_t[m_pos++].text;
        if (Peek().Is("("))
            m_pos = std::max(m_pos + 1, SkipBalanced(m_pos));
    }
    // A prototype is copied through but not recorded, so only defined functions reach
    // m_out.functions and Run's user names.
    if (Accept(";")) {
        PassThrough(begin, m_pos);
        return true;
    }
    if (!Peek().Is("{"))
        return Fail(Here(), "expected the body of " + function.name);
    const size_t end = SkipBalanced(m_pos);
    if (!end)
        return Fail(m_t[begin], "unterminated body of " + function.name);
    // "asm" in a body is searched for at any depth, because the body is otherwise copied without
    // being parsed.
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
void Parser::ReadFunctionParams(size_t begin, size_t end, std::vector<FxFunctionParam>& params)
{
    size_t i = begin;
    while (i < end) {
        size_t stop = i;
        // Only parentheses and brackets raise the depth. A comma inside "float a[2]" or "f(x, y)"
        // stays inside its parameter.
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
        for (size_t k = i; k < stop; ++k) {
            // "uniform" sets the flag and is left out of the stored declaration. For example,
            // "uniform float t" is stored as "float t" with uniform set.
            if (m_t[k].Is("uniform")) {
                param.uniform = true;
                continue;
            }
            // The name is the last identifier before a semantic, an array size or a default. For
            // example, "in float4 pos : POSITION" gives "pos".
            if (m_t[k].Is(":") || m_t[k].Is("=") || m_t[k].Is("["))
                nameDone = true;
            if (!nameDone && m_t[k].kind == FxTok::Ident)
                param.name = m_t[k].text;
            param.declaration.push_back(m_t[k]);
        }
        // An empty list "()" or a lone "void" adds no parameter.
        if (!param.declaration.empty() && !(param.declaration.size() == 1 && param.declaration[0].Is("void")))
            params.push_back(std::move(param));
        i = stop + 1;
    }
}

bool Parser::ParseArraySize(uint32_t& elements)
{
    if (!Accept("["))
        return true;
    const size_t close = FindEnd(m_pos, "]");
    std::vector<float> size;
    // "[]" stores the UINT32_MAX marker, and the caller takes the size from the initialiser.
    if (close == m_pos) {
        elements = UINT32_MAX;  // sized by the initialiser
    } else if (!FxEvalConstant(&m_t[m_pos], &m_t[0] + close, size, &m_constants) || size.size() != 1 || !(size[0] >= 1)) {
        return Fail(Here(), "array size must be a positive constant");
    } else if (size[0] > kMaxArrayElements) {
        return Fail(Here(), "array too large");
    } else {
        elements = static_cast<uint32_t>(size[0]);
    }
    m_pos = close;
    if (!Expect("]"))
        return false;
    // Only one array dimension is accepted for effect parameters.
    if (Peek().Is("["))
        return Fail(Here(), "arrays of arrays are not supported as effect parameters");
    return true;
}

bool Parser::ParseVariable(const Modifiers& mods, const TypeInfo& type,
                   const std::vector<FxToken>& typeTokens)
{
    FxParameter param;
    const size_t nameIndex = m_pos;
    const FxToken& nameToken = Here();
    if (!ExpectIdent(param.name) || !ParseArraySize(param.elements))
        return false;
    // [nameIndex, afterArray) holds the name and its "[n]" as written, for re-emitting a static
    // declaration.
    const size_t afterArray = m_pos;
    param.type = type.type;
    param.cls = type.cls;
    param.rows = type.rows;
    param.columns = type.columns;
    param.shared = mods.isShared;
    // A "register(...)" after a ':' is skipped. When several semantics are written, the last one
    // wins.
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
    // An initBegin of 0 means no initialiser. That value is free because a declaration's type and
    // name always come before its initialiser.
    size_t initBegin = 0, initEnd = 0;
    if (Accept("=")) {
        initBegin = m_pos;
        // The initialiser ends before the depth-0 ',' or ';', which is where the next variable of
        // the same declaration, or the end, begins.
        initEnd = FindEnd(m_pos, ",;");
        if (initEnd >= m_t.size())
            return Fail(nameToken, "unterminated declaration of " + param.name);
        if (initEnd == initBegin)
            return Fail(nameToken, "expected a value after '=' in the declaration of " + param.name);
        m_pos = initEnd;
    } else if (FxIsSampler(type.type) && Peek().Is("{")) {
        // "sampler2D s { Texture = <t>; ... };" (the SMAA and MLAA files): a
        // sampler_state body without "= sampler_state".
        initBegin = m_pos;
        // The braces are included in the range, and ReadInitialiser reads their contents as the
        // sampler state body.
        initEnd = SkipBalanced(m_pos);
        if (!initEnd)
            return Fail(nameToken, "unterminated declaration of " + param.name);
        m_pos = initEnd;
    }
    std::vector<float> constant;
    if ((mods.isStatic || mods.isConst) && initBegin && FxIsNumeric(type.type) &&
        FxEvalConstant(&m_t[initBegin], &m_t[0] + initEnd, constant, &m_constants))
        m_constants[param.name] = constant;
    // A static variable, or a numeric const with a value, becomes a "static" global in the HLSL,
    // without its semantic and annotations. A const that is not static is also added to the model
    // with its defaults. For example, "const float k = 2;" becomes the parameter k with default
    // {2} and the HLSL "static const float k = 2;".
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
            // The flat brace list is rewritten only when the initialiser was constant. Otherwise
            // 'constant' is empty, EmitBraceConstant refuses, and the initialiser is copied as
            // written.
            if (!m_t[initBegin].Is("{") || !EmitBraceConstant(nameToken, type, typeTokens, param.elements, constant))
                PassThrough(initBegin, initEnd);
        }
        Emit(nameToken, FxTok::Punct, ";");
        return true;
    }
    if (!ReadInitialiser(param, initBegin, initEnd))
        return false;
    if (FxIsSampler(param.type)) {
        // Records where the "sampler2D" token goes and which parameter it belongs to, before
        // either is appended; ResolveSamplerTypes uses these indices after the parse. Every
        // sampler kind is first emitted as "sampler2D".
        m_samplerTokens.push_back({m_out.hlsl.size(), m_out.model.parameters.size()});
        Emit(nameToken, FxTok::Ident, "sampler2D");
        Emit(nameToken, FxTok::Ident, param.name);
        EmitArraySuffix(nameToken, param);
        Emit(nameToken, FxTok::Punct, ";");
    } else if (FxIsNumeric(param.type) || param.type == FxType::Struct) {
        // Numeric and struct parameters are emitted without initialiser, semantic or annotations;
        // their defaults live only in the model. Strings, textures and shaders add no HLSL here.
        m_out.hlsl.insert(m_out.hlsl.end(), mods.layout.begin(), mods.layout.end());
        m_out.hlsl.insert(m_out.hlsl.end(), typeTokens.begin(), typeTokens.end());
        Emit(nameToken, FxTok::Ident, param.name);
        EmitArraySuffix(nameToken, param);
        Emit(nameToken, FxTok::Punct, ";");
    }
    const std::string name = param.name;
    const uint32_t elements = param.elements;
    m_out.model.parameters.push_back(std::move(param));
    if (type.type == FxType::Struct && !typeTokens.empty()) {
        std::vector<float> values;
        if (initBegin && !FxEvalConstant(&m_t[initBegin], &m_t[0] + initEnd, values, &m_constants))
            values.clear();
        size_t used = 0;
        // A copy rather than a reference, because AddStructMembers appends to the same vector and
        // may reallocate it.
        const FxParameter owner = m_out.model.parameters.back();
        for (uint32_t e = 0; e < std::max<uint32_t>(elements, 1) && e < 64; ++e)
            AddStructMembers(elements ? name + "[" + std::to_string(e) + "]" : name, typeTokens.back().text, owner,
                             values, used, 0);
    }
    return true;
}

// A constant brace list written flat ("float2 a[2] = { 1, 2, 3, 4 };", which
// the Direct3D 9 compiler fills in order) as glslang wants it: one constructor
// per element. False, emitting nothing, when the count does not fit.
bool Parser::EmitBraceConstant(const FxToken& at, const TypeInfo& type, const std::vector<FxToken>& typeTokens,
                               uint32_t elements, const std::vector<float>& values)
{
    // Example: "float2 a[2] = {1, 2, 3, 4}" gives "{ float2(1, 2), float2(3, 4) }". "float4 c =
    // {1, 2, 3, 4}" gives "float4(1, 2, 3, 4)" without braces.
    const size_t perElement = static_cast<size_t>(type.rows) * type.columns;
    if (elements == UINT32_MAX)  // "a[] = {...}"
        elements = values.size() % perElement ? 0 : static_cast<uint32_t>(values.size() / perElement);
    const size_t count = std::max<uint32_t>(elements, 1);
    // A scalar that is not an array, such as "float x = {1}", is left as written.
    if (values.empty() || values.size() != perElement * count || (elements == 0 && perElement == 1))
        return false;
    for (float v : values)
        if (!std::isfinite(v))
            return false;
    std::string typeText;
    for (const FxToken& t : typeTokens)
        typeText += t.text;
    if (elements)
        Emit(at, FxTok::Punct, "{");
    for (size_t e = 0; e < count; ++e) {
        if (e)
            Emit(at, FxTok::Punct, ",");
        std::string text = typeText + "(";
        for (size_t k = 0; k < perElement; ++k) {
            char number[32];
            // "%.9g" keeps enough digits for a float to survive the text round trip. Bools are
            // written as true or false.
            std::snprintf(number, sizeof number, "%.9g", static_cast<double>(values[e * perElement + k]));
            text += (k ? ", " : "") + std::string(type.type == FxType::Bool ? (values[e * perElement + k] != 0 ? "true" : "false")
                                                                            : number);
        }
        // The whole constructor text becomes one token. Its type part is the type tokens joined
        // without spaces.
        Emit(at, FxTok::Ident, text + ")");
    }
    if (elements)
        Emit(at, FxTok::Punct, "}");
    return true;
}

void Parser::EmitArraySuffix(const FxToken& at, const FxParameter& param)
{
    // Arrays of unsized declarations already have their count from ReadInitialiser, which runs
    // before this on the non-static path.
    if (!param.elements)
        return;
    Emit(at, FxTok::Punct, "[");
    Emit(at, FxTok::Number, std::to_string(param.elements));
    Emit(at, FxTok::Punct, "]");
}

bool Parser::ReadInitialiser(FxParameter& param, size_t begin, size_t end)
{
    // The defaults are zero-filled to the full size first, so values that are missing or not
    // constant leave zeros.
    const size_t perElement = static_cast<size_t>(param.rows) * param.columns;
    const bool unsized = param.elements == UINT32_MAX;
    if (unsized)
        param.elements = 0;
    if (FxIsNumeric(param.type))
        param.defaults.assign(perElement * std::max<uint32_t>(param.elements, 1), 0.0f);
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
        // Sampler forms accepted are "= sampler_state {...}", "= { sampler_state {...} }", "= {
        // Texture = <t>; ... }", and a bare "{...}" body. When the brace is followed by something
        // other than sampler_state, the braces hold the state list itself.
        if (m_t[i].Is("{"))
            ++i;  // sampler s = { sampler_state {...} } in some files
        if (i == begin + 1 && i < end && (m_t[i].kind != FxTok::Ident || !EqualsNoCase(m_t[i].text, "sampler_state")))
            return ParseStateBlock(i, end, param.samplerStates, true);  // the body without "sampler_state"
        if (i + 1 >= end || !EqualsNoCase(m_t[i].text, "sampler_state") || !m_t[i + 1].Is("{"))
            return Fail(at, "a sampler must be initialised with sampler_state { ... }");
        return ParseStateBlock(i + 2, end, param.samplerStates, true);
    }
    if (param.type == FxType::VertexShader || param.type == FxType::PixelShader)
        return ParseShaderInitialiser(param, begin, end);
    // Textures and structs take no defaults here. AddStructMembers fills struct defaults from the
    // same initialiser.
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
        // The element count is the number of values rounded up to whole elements and capped at
        // kMaxArrayElements. For example, "float2 a[] = {1, 2, 3}" gives 2 elements with defaults
        // {1, 2, 3, 0}.
        param.elements = static_cast<uint32_t>(std::min<size_t>((values.size() + perElement - 1) / perElement,
                                                                kMaxArrayElements));
        param.defaults.assign(perElement * param.elements, 0.0f);
    }
    if (values.size() == 1 && param.defaults.size() > 1)
        values.assign(param.defaults.size(), values[0]);  // "float4 c = 0;"
    const size_t n = std::min(values.size(), param.defaults.size());
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), param.defaults.begin());
    return true;
}

} // namespace ParserDetail


bool FxIsTexture(FxType type)
{
    // Relies on Texture through TextureCube being consecutive in FxType.
    return type >= FxType::Texture && type <= FxType::TextureCube;
}

bool FxIsSampler(FxType type)
{
    // Relies on Sampler through SamplerCube being consecutive in FxType.
    return type >= FxType::Sampler && type <= FxType::SamplerCube;
}

bool FxIsNumeric(FxType type)
{
    return type == FxType::Bool || type == FxType::Int || type == FxType::Float;
}

const char* FxTypeName(FxType type)
{
    // Indexed by the enum value, so these 18 names must stay in FxType's order.
    static const char* const kNames[] = {"void",      "bool",      "int",       "float",       "string",
                                         "texture",   "texture1D", "texture2D", "texture3D",   "textureCUBE",
                                         "sampler",   "sampler1D", "sampler2D", "sampler3D",   "samplerCUBE",
                                         "vertexshader", "pixelshader", "struct"};
    return kNames[static_cast<size_t>(type)];
}

bool ParseFx(const FxPreprocessed& source, FxParsed& out, FxError& error)
{
    // The outputs are reset first, so nothing from an earlier call remains even on failure.
    out = FxParsed{};
    error = FxError{};
    // Empty input succeeds with an empty model that still lists the files. It also keeps Run from
    // reading m_t[0] of an empty list.
    if (source.tokens.empty()) {
        out.model.files = source.files;
        return true;
    }
    return ParserDetail::Parser(source, out, error).Run();
}

} // namespace GpuFx
