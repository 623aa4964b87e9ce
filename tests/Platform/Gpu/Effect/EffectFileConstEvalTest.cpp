// Constant folding of effect-file expressions: element-wise arithmetic, a
// single value against a list, and the operands that cannot be combined.
#include <gtest/gtest.h>

#include "Platform/Gpu/Effect/EffectFileCompiler.h"
#include "Platform/Gpu/Effect/EffectFileConstEval.h"

namespace {

using namespace GpuFx;

// Lexes and folds text; false when lexing fails or the expression is not constant.
bool Fold(const std::string& text, std::vector<float>& numbers)
{
    std::vector<FxToken> tokens;
    FxError error;
    if (!LexFxText(text, 0, tokens, error, 1000))
        return false;
    while (!tokens.empty() && tokens.back().kind == FxTok::End)
        tokens.pop_back();
    numbers.clear();
    return FxEvalConstant(tokens.data(), tokens.data() + tokens.size(), numbers);
}

TEST(FxConstEval, FoldsListsElementByElement)
{
    const struct {
        const char* text;
        std::vector<float> expected;
    } cases[] = {
        {"1.0 / 512", {1.0f / 512}},
        {"{1, 2} + 1", {2, 3}},
        {"2 * {1, 2, 3}", {2, 4, 6}},
        {"{1, 2} * {3, 4}", {3, 8}},
        {"-{1, 2}", {-1, -2}},
        {"{}", {}},
        {"{1, {}, 2}", {1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<float> numbers;
        EXPECT_TRUE(Fold(c.text, numbers)) << c.text;
        EXPECT_EQ(numbers, c.expected) << c.text;
    }
}

// An empty list combined with anything used to read past the empty side.
TEST(FxConstEval, RefusesOperandsThatDoNotPair)
{
    for (const char* text : {"{} + 1", "1 - {}", "{} * {1, 2}", "{} / {}", "{1, 2} + {1, 2, 3}", "{1, 2} + "}) {
        std::vector<float> numbers;
        EXPECT_FALSE(Fold(text, numbers)) << text;
    }
    // The one-line effect that crashed the compiler: its default is not a
    // constant, so the parameter starts as zero, with a warning.
    FxCompiledEffect effect;
    FxCompileMessages messages;
    CompileFxEffect("float4 x = {} + 1;", "empty.fx", ReadFxFileFromDisk, effect, messages);
    ASSERT_EQ(messages.warnings.size(), 1u);
    EXPECT_NE(messages.warnings[0].find("empty.fx(1): the default value of 'x' is not a constant"), std::string::npos)
        << messages.warnings[0];
}

} // namespace
