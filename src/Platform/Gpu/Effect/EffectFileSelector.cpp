// Evaluation of shader-array index expressions (see EffectFileSelector.h).
#include "Platform/Gpu/Effect/EffectFileSelector.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Platform/Gpu/Effect/EffectFileConstEval.h"
#include "Platform/Gpu/Effect/EffectFileToken.h"

namespace GpuFx {

namespace {

constexpr int kMaxDepth = 32;
constexpr size_t kMaxTokens = 256;

// Recursive-descent evaluator that computes the value while it parses, one level per precedence:
// Sum calls Product, Product calls Unary, Unary calls Primary, and Primary goes back to Sum for
// parentheses and brackets. All levels share the cursor m_pos.
class SelectorEval {
public:
    SelectorEval(const std::vector<FxToken>& tokens, const FxSelectorLookup& lookup, std::string& error)
        : m_t(tokens), m_lookup(lookup), m_error(error)
    {
    }

    // Succeeds only when one Sum uses up every token. For example, "1 2" parses 1, then fails on
    // the leftover '2'.
    bool Run(float& value)
    {
        if (!Sum(value, 0))
            return false;
        return m_pos == m_t.size() || Fail("unexpected '" + m_t[m_pos].text + "'");
    }

private:
    // Keeps only the first message, so a deeper and more precise failure is not overwritten by its
    // callers. It always returns false, so callers can write "return Fail(...)".
    bool Fail(const std::string& message)
    {
        if (m_error.empty())
            m_error = message;
        return false;
    }
    bool Is(const char* text) const { return m_pos < m_t.size() && m_t[m_pos].Is(text); }

    // Depth grows at each sign, parenthesis and bracket but is checked only here. Longer runs of
    // signs are still bounded, because the lexer stops after kMaxTokens tokens. Operators fold
    // from the left: "8-2-1" gives (8-2)-1 = 5.
    bool Sum(float& value, int depth)
    {
        if (depth > kMaxDepth)
            return Fail("index expression nested too deeply");
        if (!Product(value, depth))
            return false;
        while (Is("+") || Is("-")) {
            const bool add = m_t[m_pos++].Is("+");
            float right = 0;
            if (!Product(right, depth))
                return false;
            value = add ? value + right : value - right;
        }
        return true;
    }

    // '%' is std::fmod, so the result takes the sign of the left operand: -7 % 3 gives -1.
    bool Product(float& value, int depth)
    {
        if (!Unary(value, depth))
            return false;
        while (Is("*") || Is("/") || Is("%")) {
            // Is() has already matched one of "*", "/" or "%", so the first character is enough to
            // pick the operation.
            const char op = m_t[m_pos++].text[0];
            float right = 0;
            if (!Unary(right, depth))
                return false;
            if (op == '*')
                value *= right;
            else if (right == 0)
                value = 0;  // as a shader would not trap: the index is clamped later
            else
                value = op == '/' ? value / right : std::fmod(value, right);
        }
        return true;
    }

    bool Unary(float& value, int depth)
    {
        if (Is("-") || Is("+")) {
            const bool negate = m_t[m_pos++].Is("-");
            if (!Unary(value, depth + 1))
                return false;
            value = negate ? -value : value;
            return true;
        }
        return Primary(value, depth);
    }

    bool Primary(float& value, int depth)
    {
        if (m_pos >= m_t.size())
            return Fail("index expression ends too early");
        const FxToken& t = m_t[m_pos++];
        if (t.Is("(")) {
            if (!Sum(value, depth + 1))
                return false;
            return Is(")") ? (++m_pos, true) : Fail("expected ')' in index expression");
        }
        // The lexer's number text goes through the constant evaluator. It must yield exactly one
        // float, so a vector-like literal is refused.
        if (t.kind == FxTok::Number) {
            std::vector<float> numbers;
            if (!FxEvalConstant(&t, &t + 1, numbers) || numbers.size() != 1)
                return Fail("bad number '" + t.text + "'");
            value = numbers[0];
            return true;
        }
        if (t.kind != FxTok::Ident)
            return Fail("unexpected '" + t.text + "' in index expression");
        float element = 0;
        // Without brackets the lookup gets indexed = false and element 0. With brackets, the inner
        // expression is a full Sum with its own depth.
        const bool indexed = Is("[");
        if (indexed) {
            ++m_pos;
            if (!Sum(element, depth + 1))
                return false;
            if (!Is("]"))
                return Fail("expected ']' in index expression");
            ++m_pos;
        }
        // The element is floored before it is turned into an unsigned index, so "Arr[2.7]" asks
        // for element 2.
        if (!m_lookup(t.text, indexed, FxSaturateUint(std::floor(element)), value))
            return Fail("'" + t.text + "' is not a numeric parameter");
        return true;
    }

    // The evaluator only borrows the tokens, the lookup and the error string. In FxEvalSelector it
    // lives for a single expression.
    const std::vector<FxToken>& m_t;
    const FxSelectorLookup& m_lookup;
    std::string& m_error;
    size_t m_pos = 0;
};

} // namespace

// Clears error and sets value to 0 first, so every failure leaves value at 0. The lexer is capped
// at kMaxTokens, which also bounds recursion depth.
bool FxEvalSelector(const std::string& expression, const FxSelectorLookup& lookup, float& value, std::string& error)
{
    error.clear();
    value = 0;
    std::vector<FxToken> tokens;
    FxError lexError;
    if (!LexFxText(expression, 0, tokens, lexError, kMaxTokens)) {
        error = "bad index expression: " + lexError.message;
        return false;
    }
    // The lexer may end the list with an End token. It is dropped so that Run's check against the
    // token count works, and so that text with only whitespace counts as empty.
    if (!tokens.empty() && tokens.back().kind == FxTok::End)
        tokens.pop_back();
    if (tokens.empty()) {
        error = "empty index expression";
        return false;
    }
    return SelectorEval(tokens, lookup, error).Run(value);
}

} // namespace GpuFx
