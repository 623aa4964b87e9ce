// Rewrites of Direct3D 9 HLSL idioms for glslang (see EffectFileIdioms.h).
#include "Platform/Gpu/Effect/EffectFileIdioms.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "Rtl/Str.h"

namespace GpuFx {

namespace {

// The N of a "(T[N])" cast must be 1 to 4; any other N is refused with an error.
constexpr int kMaxArrayCast = 4;  // vectors have at most four components

// Rewrites copy operands (a swizzle of a swizzle doubles its matrix each
// time): the code may grow to this many times its size plus kGrowthSlack
// tokens, and is refused beyond.
constexpr size_t kMaxGrowth = 8;
// For 1000 input tokens the output may reach 8000 + 65536 tokens.
constexpr size_t kGrowthSlack = 1u << 16;

bool TooLarge(size_t size, size_t original)
{
    return size > original * kMaxGrowth + kGrowthSlack;
}

// Both tests take all three bracket kinds together. Depth counts ignore which kind closes which.
bool IsOpen(const FxToken& t) { return t.Is("(") || t.Is("[") || t.Is("{"); }
bool IsClose(const FxToken& t) { return t.Is(")") || t.Is("]") || t.Is("}"); }

// One past the bracket closing the one at 'open'; 0 when unbalanced.
size_t SkipBalanced(const std::vector<FxToken>& t, size_t open)
{
    // Returns 0 when the brackets never balance. Callers treat 0 as having no operand or no
    // header.
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (IsOpen(t[i]))
            ++depth;
        else if (IsClose(t[i]) && --depth == 0)
            return i + 1;
    }
    return 0;
}

bool IsScalarType(const std::string& name)
{
    return name == "float" || name == "int" || name == "half" || name == "bool" || name == "uint" ||
           name == "double" || name == "dword";
}

// The usual spelling of a built-in type written in another case; empty when
// the name is no built-in type.
std::string BuiltinSpelling(const std::string& name)
{
    // Object type names match in any case and come back in this listed spelling, so "SAMPLER2D"
    // becomes "sampler2D".
    static const char* const kObjects[] = {"matrix",    "vector",    "texture",   "texture1D", "texture2D",
                                           "texture3D", "textureCUBE", "sampler", "sampler1D", "sampler2D",
                                           "sampler3D", "samplerCUBE", "string"};
    for (const char* object : kObjects)
        if (Str::EqualsNoCase(name, object))
            return object;
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* base : {"float", "half", "int", "bool", "double", "uint"}) {
        const std::string b = base;
        if (lower.compare(0, b.size(), b) != 0)
            continue;
        const std::string rest = lower.substr(b.size());
        // A numeric base alone or with one size 1 to 4 comes back lowercased, so "FLOAT3" becomes
        // "float3".
        if (rest.empty() || (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4'))
            return lower;
        if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4') {
            // SPIR-V has no matrices of one column or row: they are vectors, and
            // mul() with them gives the same dot or scaled products.
            if (rest[0] == '1' && rest[2] == '1')
                return b;
            // One row or one column turns into a vector of the other size: "float1x3" and
            // "float3x1" both give "float3", and "float1x1" gives "float".
            if (rest[0] == '1' || rest[2] == '1')
                return b + (rest[0] == '1' ? rest.substr(2) : rest.substr(0, 1));
            return lower;
        }
    }
    return {};
}

// "_11_12", "_m00_m01": a swizzle of matrix elements.
bool IsMatrixSwizzle(const std::string& s)
{
    // Each group is checked on its own. One-based groups use digits 1 to 4 and "_m" groups use 0
    // to 3, so "_11_m00" passes.
    if (s.size() < 3 || s[0] != '_')
        return false;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i++] != '_')
            return false;
        const bool zeroBased = i < s.size() && s[i] == 'm';
        i += zeroBased;
        for (int k = 0; k < 2; ++k, ++i)
            if (i >= s.size() || s[i] < (zeroBased ? '0' : '1') || s[i] > (zeroBased ? '3' : '4'))
                return false;
    }
    return true;
}

// Row and column of each element a matrix swizzle names ("_41" -> 3, 0; "_m30" -> 3, 0).
std::vector<std::pair<int, int>> SwizzleElements(const std::string& s)
{
    // Has no bounds checks; each caller first passes the string through IsMatrixSwizzle. "_11_m30"
    // gives (0,0) and (3,0).
    std::vector<std::pair<int, int>> elements;
    for (size_t i = 0; i < s.size();) {
        ++i;  // '_'
        const bool zeroBased = s[i] == 'm';
        i += zeroBased;
        const int base = zeroBased ? '0' : '1';
        elements.emplace_back(s[i] - base, s[i + 1] - base);
        i += 2;
    }
    return elements;
}

// One past a postfix operand at 'begin': a bracketed expression or a name,
// each followed by calls, member accesses and indices; 0 when there is none.
size_t OperandEnd(const std::vector<FxToken>& t, size_t begin)
{
    if (begin >= t.size())
        return 0;
    size_t j = 0;
    // j stays 0 for any other first token, so the loop is skipped and 0 returned. An unbalanced
    // "(" also gives 0.
    if (t[begin].Is("("))
        j = SkipBalanced(t, begin);
    else if (t[begin].kind == FxTok::Ident || t[begin].kind == FxTok::Number)
        j = begin + 1;
    // Postfix parts chain, so "a.b[2](x)" is one operand. A SkipBalanced result of 0 ends the
    // loop.
    while (j && j < t.size()) {
        if (t[j].Is("(") || t[j].Is("["))
            j = SkipBalanced(t, j);
        else if (t[j].Is(".") && j + 1 < t.size() && t[j + 1].kind == FxTok::Ident)
            j += 2;
        else
            break;
    }
    return j;
}

// Start of the postfix operand that ends at 'end' (exclusive) in 'out'.
size_t OperandStart(const std::vector<FxToken>& out, size_t end)
{
    // Walks backwards through tokens already emitted. It returns end when no operand comes right
    // before.
    size_t i = end;
    while (i > 0) {
        const FxToken& t = out[i - 1];
        if (t.Is("]") || t.Is(")")) {
            int depth = 0;
            size_t k = i;
            while (k > 0) {
                --k;
                if (IsClose(out[k]))
                    ++depth;
                else if (IsOpen(out[k]) && --depth == 0)
                    break;
            }
            // When the bracket has no opener in out, the operand starts after it.
            if (depth != 0)
                return i;
            i = k;
        } else if (t.kind == FxTok::Ident) {
            --i;
            // A name after '.' continues to the object, so for "a.b" the start is at a.
            if (i == 0 || !out[i - 1].Is("."))
                return i;
            --i;  // the '.' of a member access
        } else {
            return i;
        }
    }
    return i;
}

// One forward pass from m_in to m_out; Step handles the token at each index. A matrix swizzle
// follows its matrix, so the rewrites take the matrix operand back out of m_out, found with
// OperandStart.
class Rewriter {
public:
    Rewriter(const std::vector<FxToken>& in, const std::set<std::string>& userTypes, FxError& error)
        : m_in(in), m_userTypes(userTypes), m_error(error)
    {
    }

    bool Run(std::vector<FxToken>& out)
    {
        // Id 0 is the outer scope. Step never pops it, because it keeps m_blocks.size() > 1.
        m_blocks.push_back(0);
        for (size_t i = 0; i < m_in.size();) {
            const size_t next = Step(i);
            if (!next)
                return false;
            // Checked after every step, so the failure names the token where growth went past the
            // limit.
            if (TooLarge(m_out.size(), m_in.size()))
                return Fail(m_in[i], "the shader code grows too large when its Direct3D 9 idioms are rewritten");
            i = next;
        }
        out = std::move(m_out);
        return true;
    }

private:
    bool Fail(const FxToken& at, const std::string& message)
    {
        m_error = FxError{at.file, at.line, message};
        return false;
    }

    void Emit(const FxToken& at, const std::string& text)
    {
        FxToken t = at;
        // Kind comes from the first character, so text must not be empty.
        t.kind = std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_' ? FxTok::Ident
                 : std::isdigit(static_cast<unsigned char>(text[0]))                ? FxTok::Number
                                                                                    : FxTok::Punct;
        t.text = text;
        m_out.push_back(std::move(t));
    }

    void Copy(size_t begin, size_t end) { m_out.insert(m_out.end(), m_in.begin() + static_cast<std::ptrdiff_t>(begin), m_in.begin() + static_cast<std::ptrdiff_t>(end)); }

    // Rewrites what starts at token i; returns the index after it (0: failed).
    size_t Step(size_t i)
    {
        const FxToken& t = m_in[i];
        if (t.Is("{")) {
            // Each "{" gets a new id. Sibling blocks therefore get separate ids in m_hoisted.
            m_blocks.push_back(++m_blockCount);
        } else if (t.Is("}") && m_blocks.size() > 1) {
            m_blocks.pop_back();
        } else if (t.Is("(")) {
            const size_t end = ArrayCast(i);
            // ArrayCast returns i when this "(" does not start a cast; the "(" is then copied
            // below.
            if (end != i)
                return end;
        } else if (t.Is(".") && i + 2 < m_in.size() && IsMatrixSwizzle(m_in[i + 1].text) &&
                   (m_in[i + 2].Is("+=") || m_in[i + 2].Is("-=") || m_in[i + 2].Is("*=") || m_in[i + 2].Is("/="))) {
            // Compound assignment to any matrix swizzle, even a single element, is expanded by
            // MatrixSwizzleAssign.
            return MatrixSwizzleAssign(i);
        } else if (t.Is(".") && i + 1 < m_in.size() && IsMatrixSwizzle(m_in[i + 1].text) &&
                   SwizzleElements(m_in[i + 1].text).size() > 1 && !(i + 2 < m_in.size() && m_in[i + 2].Is("="))) {
            // A read of several elements, not followed by a plain "=". When nothing operand-like
            // precedes, the '.' is copied unchanged.
            const size_t start = OperandStart(m_out, m_out.size());
            if (start < m_out.size()) {
                const std::vector<FxToken> matrix(m_out.begin() + static_cast<std::ptrdiff_t>(start), m_out.end());
                m_out.resize(start);
                EmitSwizzleRead(t, matrix, m_in[i + 1].text);
                return i + 2;
            }
        } else if (t.Is("for") && i + 1 < m_in.size() && m_in[i + 1].Is("(")) {
            return ForLoop(i);
        } else if (t.kind == FxTok::Ident && !m_userTypes.count(t.text) && i + 1 < m_in.size()) {
            const FxToken& after = m_in[i + 1];
            const std::string spelling = BuiltinSpelling(t.text);
            const bool numeric = !spelling.empty() && spelling.find_first_of("0123456789") != std::string::npos;
            // Respelled only in a type position: before a name ("FLOAT4 x"), before "<", before
            // "(" for spellings with a digit such as float4, or alone inside a cast "(FLOAT)".
            const bool typePosition = after.kind == FxTok::Ident || after.Is("<") || (after.Is("(") && numeric) ||
                                      (after.Is(")") && i > 0 && m_in[i - 1].Is("("));
            if (!spelling.empty() && spelling != t.text && typePosition) {
                Emit(t, spelling);
                return i + 1;
            }
        }
        m_out.push_back(t);
        return i + 1;
    }

    // "(T[N]) operand" -> "{ (T)((operand)[0]), ... }"; i when not a cast.
    size_t ArrayCast(size_t i)
    {
        // Needs "(" scalar "[" number "]" ")" and an operand after it. "(float[3]) v" becomes "{
        // (float)((v)[0]), (float)((v)[1]), (float)((v)[2]) }".
        if (i + 6 >= m_in.size() || !IsScalarType(m_in[i + 1].text) || !m_in[i + 2].Is("[") ||
            m_in[i + 3].kind != FxTok::Number || !m_in[i + 4].Is("]") || !m_in[i + 5].Is(")"))
            return i;
        const FxToken& at = m_in[i];
        // Base 0, so octal and hex spellings of N are read too.
        const long n = std::strtol(m_in[i + 3].text.c_str(), nullptr, 0);
        if (n < 1 || n > kMaxArrayCast) {
            Fail(at, "a cast to an array of " + m_in[i + 3].text + " elements is not supported (at most " +
                         std::to_string(kMaxArrayCast) + ", the components of a vector)");
            return 0;
        }
        const size_t end = OperandEnd(m_in, i + 6);
        if (!end) {
            Fail(at, "expected a value after the cast to " + m_in[i + 1].text + "[" + m_in[i + 3].text + "]");
            return 0;
        }
        Emit(at, "{");
        for (long k = 0; k < n; ++k) {
            if (k)
                Emit(at, ",");
            for (const char* text : {"(", m_in[i + 1].text.c_str(), ")", "(", "("})
                Emit(at, text);
            // The operand's tokens are copied once for each element.
            Copy(i + 6, end);
            for (const std::string& text : {std::string(")"), std::string("["), std::to_string(k), std::string("]"), std::string(")")})
                Emit(at, text);
        }
        Emit(at, "}");
        // Resumes after the operand; its tokens were emitted only through Copy.
        return end;
    }

    // "lhs._41_42_43 op= rhs;" -> "lhs._41_42_43 = lhs._41_42_43 op (rhs);"
    size_t MatrixSwizzleAssign(size_t i)
    {
        const FxToken& at = m_in[i];
        // The left side stays in m_out, so ".swizzle =" follows it. The copy in lhs is used for
        // the read on the right.
        const size_t lhsStart = OperandStart(m_out, m_out.size());
        if (lhsStart == m_out.size()) {
            Fail(at, "expected a matrix before the swizzle " + m_in[i + 1].text);
            return 0;
        }
        const std::vector<FxToken> lhs(m_out.begin() + static_cast<std::ptrdiff_t>(lhsStart), m_out.end());
        // The right side runs to a ';' or ',' at depth 0, or to a closing bracket of an enclosing
        // expression. That token is not consumed.
        size_t end = i + 3;
        for (int depth = 0; end < m_in.size(); ++end) {
            if (IsOpen(m_in[end]))
                ++depth;
            else if (IsClose(m_in[end]) && --depth < 0)
                break;
            else if (depth == 0 && (m_in[end].Is(";") || m_in[end].Is(",")))
                break;
        }
        // Takes the plain operator, "+" from "+=".
        const std::string op = m_in[i + 2].text.substr(0, 1);
        // "m._41_42 += d;" becomes "m._41_42 = float2((m)[3][0], (m)[3][1]) + (d);".
        Emit(at, ".");
        Emit(at, m_in[i + 1].text);
        Emit(at, "=");
        EmitSwizzleRead(at, lhs, m_in[i + 1].text);
        Emit(at, op);
        Emit(at, "(");
        Copy(i + 3, end);
        Emit(at, ")");
        return end;
    }

    // A matrix swizzle read as a constructor of indexed elements: glslang
    // reads "m._41_42_43" as a scalar (its writes are right).
    void EmitSwizzleRead(const FxToken& at, const std::vector<FxToken>& matrix, const std::string& swizzle)
    {
        const auto elements = SwizzleElements(swizzle);
        // One element stays a plain swizzle.
        if (elements.size() == 1) {
            m_out.insert(m_out.end(), matrix.begin(), matrix.end());
            Emit(at, ".");
            Emit(at, swizzle);
            return;
        }
        // Always a float constructor sized by the element count, whatever the matrix's type.
        Emit(at, "float" + std::to_string(elements.size()));
        Emit(at, "(");
        for (size_t k = 0; k < elements.size(); ++k) {
            if (k)
                Emit(at, ",");
            Emit(at, "(");
            // The matrix tokens are repeated for each element. "M._11_22" becomes
            // "float2((M)[0][0], (M)[1][1])".
            m_out.insert(m_out.end(), matrix.begin(), matrix.end());
            for (const std::string& text : {std::string(")"), std::string("["), std::to_string(elements[k].first),
                                            std::string("]"), std::string("["), std::to_string(elements[k].second),
                                            std::string("]")})
                Emit(at, text);
        }
        Emit(at, ")");
    }

    // "for (T name = ...": when name is read after the loop in the enclosing
    // block, "T name; for (name = ...".
    size_t ForLoop(size_t i)
    {
        // 0 when the header never closes; this is checked below before use.
        const size_t headerEnd = SkipBalanced(m_in, i + 1);
        size_t nameAt = i + 2;
        // Moves past leading words while another identifier follows. In "for (int i = 0" nameAt
        // ends on i.
        while (nameAt < headerEnd && m_in[nameAt].kind == FxTok::Ident && nameAt + 1 < headerEnd &&
               m_in[nameAt + 1].kind == FxTok::Ident)
            ++nameAt;
        // Needs at least one type word, the name, then "=". Anything else, or a name not read
        // after the loop, is copied as it is.
        if (!headerEnd || nameAt == i + 2 || nameAt + 1 >= headerEnd || !m_in[nameAt + 1].Is("=") ||
            !ReadAfterLoop(headerEnd, m_in[nameAt].text)) {
            m_out.push_back(m_in[i]);
            return i + 1;
        }
        const std::string& name = m_in[nameAt].text;
        const auto key = std::make_pair(m_blocks.back(), name);
        // Declared once per block and name. Two "for (int i = ..." loops in one block give a
        // single "int i;".
        if (!m_hoisted.count(key)) {
            m_hoisted.insert(key);
            // Copies the type words and the name, then ends the statement: "int i;".
            Copy(i + 2, nameAt + 1);
            Emit(m_in[i], ";");
        }
        // Emits "for (" and resumes at the name, so the header becomes "for (i = 0; ...".
        Copy(i, i + 2);  // "for ("
        return nameAt;
    }

    // Whether 'name' is read after the loop whose header ends at headerEnd,
    // before the enclosing block closes or declares the name again.
    bool ReadAfterLoop(size_t headerEnd, const std::string& name) const
    {
        size_t bodyEnd = headerEnd;
        // The body is a braced block, or a single statement up to a ';' at depth 0.
        if (bodyEnd < m_in.size() && m_in[bodyEnd].Is("{")) {
            bodyEnd = SkipBalanced(m_in, bodyEnd);
        } else {
            for (int depth = 0; bodyEnd < m_in.size(); ++bodyEnd) {
                if (IsOpen(m_in[bodyEnd]))
                    ++depth;
                else if (IsClose(m_in[bodyEnd]))
                    --depth;
                else if (depth == 0 && m_in[bodyEnd].Is(";"))
                    break;
            }
        }
        int depth = 0;
        // Scans the rest of the enclosing block. Going below depth 0 means the block closed
        // without a read.
        for (size_t k = bodyEnd; bodyEnd && k < m_in.size(); ++k) {
            if (IsOpen(m_in[k]))
                ++depth;
            else if (IsClose(m_in[k]) && --depth < 0)
                return false;
            else if (m_in[k].Is(name) && !(k > 0 && m_in[k - 1].Is(".")))
                return !(k > 0 && m_in[k - 1].kind == FxTok::Ident && !m_in[k - 1].Is("return"));
        }
        return false;
    }

    const std::vector<FxToken>& m_in;
    const std::set<std::string>& m_userTypes;
    FxError& m_error;
    std::vector<FxToken> m_out;
    std::vector<size_t> m_blocks;  // ids of the open blocks
    size_t m_blockCount = 0;
    // Names already hoisted in each block, keyed by block id from m_blocks.
    std::set<std::pair<size_t, std::string>> m_hoisted;  // (block, name) declared before a loop
};

} // namespace

bool FxRewriteIdioms(std::vector<FxToken>& tokens, const std::set<std::string>& userTypes, FxError& error)
{
    // tokens is replaced only on success. On failure it is left as it was and error names the
    // place.
    return Rewriter(tokens, userTypes, error).Run(tokens);
}

// HLSL helpers. fx_len gives a value's component count. fx_put writes a scalar into component n of
// a float4, using lerp with a one-hot mask. fx_cat writes each component of v from component n on,
// turning int values into float first.
const char kFxConstructorHelpers[] =
    "float fx_len(float v) { return 1; } float fx_len(float2 v) { return 2; } "
    "float fx_len(float3 v) { return 3; } float fx_len(float4 v) { return 4; } "
    "float fx_len(int v) { return 1; } float fx_len(int2 v) { return 2; } "
    "float fx_len(int3 v) { return 3; } float fx_len(int4 v) { return 4; } "
    "float4 fx_put(float4 a, float n, float v) { return lerp(a, v.xxxx, float4(n == 0, n == 1, n == 2, n == 3)); } "
    "float4 fx_cat(float4 a, float n, float v) { return fx_put(a, n, v); } "
    "float4 fx_cat(float4 a, float n, float2 v) { return fx_put(fx_put(a, n, v.x), n + 1, v.y); } "
    "float4 fx_cat(float4 a, float n, float3 v) { return fx_put(fx_cat(a, n, v.xy), n + 2, v.z); } "
    "float4 fx_cat(float4 a, float n, float4 v) { return fx_put(fx_cat(a, n, v.xyz), n + 3, v.w); } "
    "float4 fx_cat(float4 a, float n, int v) { return fx_cat(a, n, (float)v); } "
    "float4 fx_cat(float4 a, float n, int2 v) { return fx_cat(a, n, (float2)v); } "
    "float4 fx_cat(float4 a, float n, int3 v) { return fx_cat(a, n, (float3)v); } "
    "float4 fx_cat(float4 a, float n, int4 v) { return fx_cat(a, n, (float4)v); }";

namespace {

// "float3", "int2", "half4", "bool2", "uint3": a vector type of 2 to 4 components.
bool IsVectorType(const std::string& name)
{
    for (const char* base : {"float", "half", "int", "uint", "bool", "double"}) {
        const size_t n = std::char_traits<char>::length(base);
        // Exactly the base plus one digit from 2 to 4, so "float" and "float1" do not count.
        if (name.size() == n + 1 && name.compare(0, n, base) == 0 && name[n] >= '2' && name[n] <= '4')
            return true;
    }
    return false;
}

FxToken Made(const FxToken& at, FxTok kind, const std::string& text)
{
    FxToken t = at;
    t.kind = kind;
    t.text = text;
    return t;
}

} // namespace

// Rewrites only vector constructors on the given (file, line) pairs and not after '.' or an
// identifier. "float4(a, b)" becomes "(float4)fx_cat(fx_cat(float4(0, 0, 0, 0), 0, (a)), 0 +
// fx_len(a), (b))".
bool FxRewriteConstructors(std::vector<FxToken>& tokens, const std::set<std::pair<uint32_t, uint32_t>>& lines)
{
    std::vector<FxToken> out;
    out.reserve(tokens.size());
    bool changed = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const FxToken& t = tokens[i];
        // 0 when no "(" follows or it never closes.
        const size_t close = i + 1 < tokens.size() && tokens[i + 1].Is("(") ? SkipBalanced(tokens, i + 1) : 0;
        if (t.kind != FxTok::Ident || !IsVectorType(t.text) || !close || !lines.count({t.file, t.line}) ||
            (i > 0 && (tokens[i - 1].Is(".") || tokens[i - 1].kind == FxTok::Ident))) {
            out.push_back(t);
            continue;
        }
        // The arguments, split at depth-0 commas.
        std::vector<std::pair<size_t, size_t>> arguments;
        size_t start = i + 2;
        // k + 1 < close leaves out the constructor's own ")".
        for (size_t k = i + 2, depth = 0; k + 1 < close; ++k) {
            if (IsOpen(tokens[k])) {
                ++depth;
            } else if (IsClose(tokens[k]) && depth > 0) {
                --depth;
            } else if (depth == 0 && tokens[k].Is(",")) {
                arguments.emplace_back(start, k);
                start = k + 1;
            }
        }
        // Adds the last argument only when it is not empty, so "float2()" gets no arguments and is
        // left alone.
        if (start < close - 1)
            arguments.emplace_back(start, close - 1);
        if (arguments.size() < 1 || arguments.size() > 16) {
            out.push_back(t);
            continue;
        }
        // "(T)fx_cat(...fx_cat(float4(0,0,0,0), 0, a1)..., fx_len(a1) + ..., ak)"
        for (const char* text : {"(", t.text.c_str(), ")"})
            out.push_back(Made(t, text[0] == '(' || text[0] == ')' ? FxTok::Punct : FxTok::Ident, text));
        for (size_t a = 0; a < arguments.size(); ++a) {
            out.push_back(Made(t, FxTok::Ident, "fx_cat"));
            out.push_back(Made(t, FxTok::Punct, "("));
        }
        // The zero vector goes out as one token with spaces in its text.
        out.push_back(Made(t, FxTok::Ident, "float4(0, 0, 0, 0)"));
        for (size_t a = 0; a < arguments.size(); ++a) {
            out.push_back(Made(t, FxTok::Punct, ","));
            out.push_back(Made(t, FxTok::Number, "0"));
            // The offset of each argument is 0 plus fx_len of every earlier one. Output grows
            // quadratically with the count, which the 16 cap bounds.
            for (size_t b = 0; b < a; ++b) {
                for (const char* text : {"+", "fx_len", "("})
                    out.push_back(Made(t, text[0] == 'f' ? FxTok::Ident : FxTok::Punct, text));
                out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(arguments[b].first),
                           tokens.begin() + static_cast<std::ptrdiff_t>(arguments[b].second));
                out.push_back(Made(t, FxTok::Punct, ")"));
            }
            out.push_back(Made(t, FxTok::Punct, ","));
            out.push_back(Made(t, FxTok::Punct, "("));
            out.insert(out.end(), tokens.begin() + static_cast<std::ptrdiff_t>(arguments[a].first),
                       tokens.begin() + static_cast<std::ptrdiff_t>(arguments[a].second));
            out.push_back(Made(t, FxTok::Punct, ")"));
            out.push_back(Made(t, FxTok::Punct, ")"));
        }
        changed = true;
        // The loop's ++i then moves past the closing ")".
        i = close - 1;
        if (TooLarge(out.size(), tokens.size()))
            return false;  // left as it was: glslang's message stands
    }
    tokens = std::move(out);
    // True only when at least one constructor was rewritten.
    return changed;
}

} // namespace GpuFx
