// Constant expressions of effect files, flattened to floats.
#include "Platform/Gpu/Effect/EffectFileConstEval.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "Rtl/Str.h"

namespace GpuFx {

using Str::EqualsNoCase;

namespace {

// Bound on nesting through unary signs, brackets and constructor calls. Past 64 levels the
// evaluation fails instead of recursing further, so a run of 65 leading minus signs is refused.
constexpr int kMaxDepth = 64;

// Recursive descent over a token range. List calls Additive, which calls Multiplicative, which
// calls Unary. Each level appends its floats to the vector it is given, while m_pos moves forward
// through the shared tokens.
class Evaluator {
public:
    Evaluator(const FxToken* begin, const FxToken* end, const FxConstants* constants)
        : m_pos(begin), m_end(end), m_constants(constants)
    {
    }

    // Succeeds only when the expression uses up every token. For "1 2", List reads 1, stops at 2,
    // and Run returns false.
    bool Run(std::vector<float>& out)
    {
        if (!List(out, 0))
            return false;
        return m_pos == m_end;
    }

private:
    bool At(const char* text) const { return m_pos < m_end && m_pos->Is(text); }
    bool Accept(const char* text)
    {
        if (!At(text))
            return false;
        ++m_pos;
        return true;
    }

    // Comma-separated items, each appended.
    bool List(std::vector<float>& out, int depth)
    {
        // A closing bracket where an item would start ends the list. So "{}" gives no values and
        // "{1, 2,}" is accepted.
        do {
            if (At("}") || At(")"))
                return true;  // a trailing comma
            if (!Additive(out, depth))
                return false;
        } while (Accept(","));
        return true;
    }

    // Element-wise arithmetic; a single value pairs with every element of the
    // other side. An empty side (`{}`) has nothing to pair with.
    static bool Combine(std::vector<float>& left, const std::vector<float>& right, char op)
    {
        // A side of one value is used with each element of the other. For {1,2,3} * 2, n is 3 and
        // the result is {2,4,6}. For {1,2} + {1,2,3} the sizes differ and neither is 1, so it
        // fails.
        if (left.empty() || right.empty())
            return false;
        if (left.size() != right.size() && left.size() != 1 && right.size() != 1)
            return false;
        const size_t n = std::max(left.size(), right.size());
        std::vector<float> result(n);
        for (size_t i = 0; i < n; ++i) {
            const float a = left[left.size() == 1 ? 0 : i], b = right[right.size() == 1 ? 0 : i];
            result[i] = op == '+' ? a + b : op == '-' ? a - b : op == '*' ? a * b : a / b;
        }
        left = std::move(result);
        return true;
    }

    bool Additive(std::vector<float>& out, int depth)
    {
        // Terms are built in a fresh vector, so Combine sees only this item. Values of earlier
        // list items already in out are never paired with it.
        std::vector<float> left;
        if (!Multiplicative(left, depth))
            return false;
        while (At("+") || At("-")) {
            // The operator is the first character of the token, which is always '+' or '-' here.
            const char op = m_pos++->text[0];
            std::vector<float> right;
            if (!Multiplicative(right, depth) || !Combine(left, right, op))
                return false;
        }
        out.insert(out.end(), left.begin(), left.end());
        return true;
    }

    bool Multiplicative(std::vector<float>& out, int depth)
    {
        if (!Unary(out, depth))
            return false;
        while (At("*") || At("/")) {
            const char op = m_pos++->text[0];
            std::vector<float> right;
            if (!Unary(right, depth) || !Combine(out, right, op))
                return false;
        }
        return true;
    }

    bool Unary(std::vector<float>& out, int depth)
    {
        // Running out of tokens, as after a trailing "+", fails here.
        if (depth > kMaxDepth || m_pos >= m_end)
            return false;
        if (Accept("-")) {
            if (!Unary(out, depth + 1))
                return false;
            // Negation applies to every element, so -{1, 2} gives {-1, -2}.
            for (float& v : out)
                v = -v;
            return true;
        }
        if (Accept("+"))
            return Unary(out, depth + 1);
        if (Accept("(") || Accept("{")) {
            // The opening bracket is remembered, so the list must close with its own kind; "(1}"
            // fails.
            const char close = m_pos[-1].text[0] == '(' ? ')' : '}';
            if (!List(out, depth + 1))
                return false;
            return Accept(close == ')' ? ")" : "}");
        }
        // The token is consumed before it is classified, so every failing path below has already
        // moved past it.
        const FxToken& token = *m_pos++;
        if (token.kind == FxTok::Number)
            return Number(token.text, out);
        if (token.kind != FxTok::Ident)
            return false;
        // true and false match in any case and give 1 and 0.
        if (EqualsNoCase(token.text, "true") || EqualsNoCase(token.text, "false")) {
            out.push_back(EqualsNoCase(token.text, "true") ? 1.0f : 0.0f);
            return true;
        }
        // Named constants are looked up before constructors and spliced in whole. A constant with
        // several values adds all of them.
        if (m_constants) {
            const auto named = m_constants->find(token.text);
            if (named != m_constants->end()) {
                out.insert(out.end(), named->second.begin(), named->second.end());
                return true;
            }
        }
        // A constructor such as float4(...) or float4x4(...): its arguments in order.
        if (IsConstructor(token.text) && Accept("(")) {
            if (!List(out, depth + 1))
                return false;
            return Accept(")");
        }
        return false;
    }

    static bool IsConstructor(const std::string& name)
    {
        // This is a prefix match, so "float4x4", "int2" and any other name starting with these
        // words counts.
        for (const char* base : {"float", "half", "double", "int", "uint", "bool", "dword", "vector", "matrix"})
            if (name.rfind(base, 0) == 0)
                return true;
        return false;
    }

    static bool Number(const std::string& text, std::vector<float>& out)
    {
        // Any token containing ".#INF" becomes +infinity. A leading "-" is handled by Unary.
        if (text.find(".#INF") != std::string::npos) {
            out.push_back(INFINITY);
            return true;
        }
        // A character literal gives its byte value, so 'A' gives 65. A token of two characters or
        // fewer gives 0.
        if (text[0] == '\'') {
            out.push_back(text.size() > 2 ? static_cast<float>(static_cast<unsigned char>(text[1])) : 0.0f);
            return true;
        }
        char* end = nullptr;
        // strtoull with base 16 accepts the "0x" prefix, so "0x10" gives 16.
        const bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
        out.push_back(hex ? static_cast<float>(std::strtoull(text.c_str(), &end, 16))
                          : std::strtof(text.c_str(), &end));
        // Success means at least one character was parsed. A trailing suffix such as the f of
        // "1.0f" is tolerated.
        return end != text.c_str();
    }

    const FxToken* m_pos;
    const FxToken* m_end;
    const FxConstants* m_constants;
};

} // namespace

uint32_t FxSaturateUint(float value, uint32_t high)
{
    // Written as !(value > 0), so NaN goes to 0 along with zero and negative values.
    if (!(value > 0.0f))
        return 0;
    // The comparison is done in double. Float cannot hold 0xFFFFFFFF exactly and would round it up
    // to 4294967296, so a float compare could never match; here, for example, 4294967296.0f is at
    // least high and gives high.
    return static_cast<double>(value) >= static_cast<double>(high) ? high : static_cast<uint32_t>(value);
}

int32_t FxSaturateInt(float value)
{
    // NaN fails every comparison, so value != value tells it apart. NaN gives 0, while -2147483648
    // and anything below give INT32_MIN.
    if (!(value > -2147483648.0f))
        return value != value ? 0 : INT32_MIN;
    // 2147483647.0f rounds to 2147483648 in float, so every value too large for int32 reaches
    // INT32_MAX before the cast.
    return value >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(value);
}

bool FxEvalConstant(const FxToken* begin, const FxToken* end, std::vector<float>& numbers,
                    const FxConstants* constants)
{
    // numbers is cleared even when the range is empty and false is returned.
    numbers.clear();
    return begin < end && Evaluator(begin, end, constants).Run(numbers);
}

} // namespace GpuFx
