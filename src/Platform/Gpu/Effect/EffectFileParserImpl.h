// The effect-file parser's class, shared by the two files that implement it:
// EffectFileParser.cpp (cursor, types, annotations, declarations) and EffectFileParserPasses.cpp
// (techniques, passes, state assignments, shader references, sampler types).
// Internal to the front end; use ParseFx (EffectFileParser.h).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileConstEval.h"
#include "Platform/Gpu/Effect/EffectFileParser.h"
#include "Platform/Gpu/Effect/EffectFileStates.h"

namespace GpuFx::ParserDetail {

constexpr uint32_t kMaxArrayElements = 65536;
constexpr int kMaxNesting = 256;

struct TypeInfo {
    FxType type = FxType::Float;
    FxClass cls = FxClass::Scalar;
    uint8_t rows = 1, columns = 1;
};

class Parser {
public:
    Parser(const FxPreprocessed& source, FxParsed& out, FxError& error)
        : m_t(source.tokens), m_out(out), m_error(error)
    {
        m_out.model.files = source.files;
    }
    bool Run();

private:
    // --- cursor and errors ------------------------------------------------------
    // Brackets nested beyond kMaxNesting are refused before anything recursive
    // (our evaluator, glslang's parser) sees them.
    bool CheckNesting();
    const FxToken& Peek(size_t ahead = 0) const;
    const FxToken& Here() const { return m_pos < m_t.size() ? m_t[m_pos] : m_t.back(); }
    bool Accept(const char* text);
    bool Fail(const FxToken& at, const std::string& message);
    bool Expect(const char* text);
    bool ExpectIdent(std::string& name);
    void Warn(const FxToken& at, const std::string& message);
    bool Refuse(const FxToken& at, const std::string& construct);
    // Index one past the bracket that closes the one at 'open'; 0 when unbalanced.
    size_t SkipBalanced(size_t open) const;
    // Index of the next ';' or ',' at bracket depth 0 (any in stops), or the end.
    size_t FindEnd(size_t from, const char* stops) const;
    void PassThrough(size_t begin, size_t end);
    void Emit(const FxToken& at, FxTok kind, const std::string& text);

    // --- types --------------------------------------------------------------
    static bool ParseNumericName(const std::string& name, TypeInfo& info);
    static bool ObjectType(const std::string& name, FxType& type);
    // Reads a type at the cursor; 'tokens' gets it as written.
    bool ParseType(TypeInfo& info, std::vector<FxToken>& tokens);

    // --- annotations and values -------------------------------------------------
    bool ParseAnnotations(std::vector<FxAnnotation>& out);

    // --- declarations -------------------------------------------------------
    bool TopLevel();
    bool ParseStruct();
    // Members of a struct definition whose body starts at 'open' ("{"); a
    // struct with a member we cannot read gets none (it is then not uploaded).
    void ReadStructMembers(const std::string& name, size_t open, size_t close);
    // A struct-typed parameter's members as parameters of their own, named
    // "Param.member" ("Param[1].member" for arrays), as Direct3D 9 names them
    // and as the program's uniform block reflects them; 'values' are the
    // flattened initialiser, consumed in member order.
    void AddStructMembers(const std::string& prefix, const std::string& structName, const FxParameter& owner,
                          const std::vector<float>& values, size_t& used, int depth);
    struct Modifiers {
        bool isStatic = false, isConst = false, isShared = false;
        std::vector<FxToken> layout;  // row_major / column_major
    };
    bool ParseModifiers(Modifiers& mods);
    bool ParseDeclaration() { return ParseDeclarationFrom(m_pos, 0); }
    // A declaration starting at 'begin'; structEnd > 0 when a struct definition
    // was already passed through and the cursor is on its name.
    bool ParseDeclarationFrom(size_t begin, size_t structEnd);
    bool ParseFunction(size_t begin, const std::vector<FxToken>& returnType);
    // Splits "(a, b, ...)" at depth-0 commas; a parameter's name is the last
    // identifier before its semantic, array size or default value.
    void ReadFunctionParams(size_t begin, size_t end, std::vector<FxFunctionParam>& params);
    bool ParseArraySize(uint32_t& elements);
    bool ParseVariable(const Modifiers& mods, const TypeInfo& type,
                       const std::vector<FxToken>& typeTokens);
    void EmitArraySuffix(const FxToken& at, const FxParameter& param);
    bool EmitBraceConstant(const FxToken& at, const TypeInfo& type, const std::vector<FxToken>& typeTokens,
                           uint32_t elements, const std::vector<float>& values);
    bool ReadInitialiser(FxParameter& param, size_t begin, size_t end);

    // --- techniques and passes ----------------------------------------------------
    bool ParseTechnique();
    bool ParsePassBody(size_t begin, size_t end, FxPass& pass);
    // Assignments "Name[index] = value;" from begin up to the closing brace
    // (end is one past it). Shader assignments fill m_lastVertex/m_lastPixel.
    bool ParseStateBlock(size_t begin, size_t end, std::vector<FxStateAssign>& out, bool sampler);
    bool ParseState(const FxToken& name, size_t begin, size_t end, FxStateAssign& assign, bool sampler,
                    std::vector<FxStateAssign>& out);
    const FxParameter* FindParameter(const std::string& name) const;
    bool ReadStateValue(FxStateId id, size_t begin, size_t end, FxStateAssign& assign);
    // Enumerated names joined with '|' (SrcAlpha, RED | GREEN); false when any is unknown.
    bool ReadEnumValue(FxStateId id, size_t begin, size_t end, FxStateAssign& assign) const;

    // --- shader references ----------------------------------------------------------
    uint32_t AddShader(FxShaderEntry entry);
    static bool ProfileStage(const std::string& profile, FxStage& stage);
    // "compile profile F(args)" at begin; adds the entry and returns its index.
    bool ParseCompile(size_t begin, size_t end, FxStage expected, uint32_t& index);
    bool ParseShaderAssignment(FxStage stage, size_t begin, size_t end, FxShaderChoice& choice);
    bool ParseShaderInitialiser(FxParameter& param, size_t begin, size_t end);

    // --- sampler types ----------------------------------------------------------------
    // glslang needs cube and volume samplers declared as such: take the type from
    // the declaration, else from the texture the sampler reads, else from its use.
    void ResolveSamplerTypes();
    FxType FromTexture(const FxParameter& sampler) const;
    FxType FromUse(const std::string& name) const;

    const std::vector<FxToken>& m_t;
    FxParsed& m_out;
    FxError& m_error;
    size_t m_pos = 0;
    std::set<std::string> m_structs;
    struct StructMember {
        std::string name;
        TypeInfo type;
        std::string structName;  // for members of struct type
        uint32_t elements = 0;
    };
    std::map<std::string, std::vector<StructMember>> m_structMembers;
    FxConstants m_constants;  // values of constant globals, for sizes and defaults
    std::vector<std::pair<size_t, size_t>> m_samplerTokens;  // (hlsl token, parameter)
    FxShaderChoice m_lastVertex, m_lastPixel;
};

} // namespace GpuFx::ParserDetail
