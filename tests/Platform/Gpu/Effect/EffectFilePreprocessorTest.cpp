// The effect preprocessor: macros, conditionals, includes, and hostile input
// refused with a message instead of endless work.
#include <gtest/gtest.h>

#include <map>

#include "Platform/Gpu/Effect/EffectFileCompiler.h"
#include "Platform/Gpu/Effect/EffectFilePreprocessor.h"

namespace {

using namespace GpuFx;

// Joins the token texts with single spaces so each expected output can be written as one string;
// no tokens gives an empty string.
std::string Joined(const FxPreprocessed& out)
{
    std::string text;
    for (const FxToken& t : out.tokens)
        text += (text.empty() ? "" : " ") + t.text;
    return text;
}

// Stands in for the disk, keyed by exact path strings, so a test decides which include paths exist
// and what they hold.
struct Files {
    std::map<std::string, std::string> files;
    FxIncludeReader Reader()
    {
        // The reader captures this, so the Files object must outlive every preprocess call given
        // the reader; a path missing from the map reads as false, a file that cannot be opened.
        return [this](const std::string& path, std::string& bytes) {
            const auto it = files.find(path);
            if (it == files.end())
                return false;
            bytes = it->second;
            return true;
        };
    }
};

struct ExpandCase {
    const char* source;
    const char* expected;
};

TEST(FxPreprocessor, ExpandsMacrosAndConditionals)
{
    const ExpandCase cases[] = {
        {"#define SQ(x) ((x)*(x))\nSQ(a+1)", "( ( a + 1 ) * ( a + 1 ) )"},
        {"#define A 1\n#if defined(A) && A > 0\nyes\n#else\nno\n#endif", "yes"},
        {"#if 0\n#error not here\n#elif 2 * 3 == 6\nsix\n#endif", "six"},
        {"#ifndef B\n#define B 5\n#endif\nB\n#undef B\nB", "5 B"},
        {"#define CAT(a, b) a##b\n#define STR(a) #a\nCAT(tex, 2D) STR(hello world)", "tex2D \"hello world\""},
        {"#define SELF SELF + 1\nSELF", "SELF + 1"},
        {"#define F(x) G(x)\n#define G(y) y y\nF(\n  z)", "z z"},
        {"#if 0\nthis isn't compiled\n#endif\nok", "ok"},
        {"#pragma pack_matrix(row_major)\n#pragma warning(disable: 3205)\nx", "#pragma pack_matrix ( row_major ) x"},
    };
    for (const ExpandCase& c : cases) {
        FxPreprocessed out;
        FxError error;
        // None of these sources includes a file, so the disk reader is never asked for one.
        ASSERT_TRUE(PreprocessFx(c.source, "a.fx", ReadFxFileFromDisk, out, error)) << c.source << ": " << error.message;
        EXPECT_EQ(Joined(out), c.expected) << c.source;
    }
}

TEST(FxPreprocessor, ReadsTextSavedAsUtf16)
{
    // The text is widened by writing a zero byte after each character, behind a two-byte prefix;
    // the last unit sits inside the line comment, so it must vanish with the comment for the
    // expected output to hold.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("#define A 2\nfloat x = A; // caf"))
        utf16 += std::string(1, c) + '\0';
    utf16 += std::string("\xE9\0", 2);
    FxPreprocessed out;
    FxError error;
    ASSERT_TRUE(PreprocessFx(utf16, "u.fx", ReadFxFileFromDisk, out, error)) << error.message;
    EXPECT_EQ(Joined(out), "float x = 2 ;");
}

TEST(FxPreprocessor, IncludesRelativeToTheIncludingFile)
{
    Files files;
    // one.fxh names two.fxh bare, which must resolve beside fx/lib/one.fxh, not beside fx/main.fx.
    files.files["fx/lib/one.fxh"] = "#include \"two.fxh\"\none";
    files.files["fx/lib/two.fxh"] = "two";
    FxPreprocessed out;
    FxError error;
    // The include is written with a backslash and is still found at fx/lib/one.fxh.
    ASSERT_TRUE(PreprocessFx("#include \"lib\\one.fxh\"\nmain", "fx/main.fx", files.Reader(), out, error))
        << error.message;
    EXPECT_EQ(Joined(out), "two one main");
    ASSERT_EQ(out.files.size(), 3u);
    EXPECT_EQ(out.tokens[0].file, 2u);  // "two" comes from the third file
    EXPECT_EQ(out.tokens[1].line, 2u);
}

TEST(FxPreprocessor, IncludesResolveBesideEachIncludingFileUpToTheRoot)
{
    // root/main.fx includes lib/pipeline.h, which includes "inc/common.h":
    // not beside pipeline.h, but beside the root file (the SMAA injector's layout).
    Files files;
    files.files["root/lib/pipeline.h"] = "#include \"inc/common.h\"\npipeline";
    files.files["root/inc/common.h"] = "common";
    FxPreprocessed out;
    FxError error;
    ASSERT_TRUE(PreprocessFx("#include \"lib/pipeline.h\"\nmain", "root/main.fx", files.Reader(), out, error))
        << error.message;
    EXPECT_EQ(Joined(out), "common pipeline main");
    EXPECT_EQ(out.files.back(), "root/inc/common.h");
    // A file beside the including one wins over the root's.
    files.files["root/lib/inc/common.h"] = "nearer";
    ASSERT_TRUE(PreprocessFx("#include \"lib/pipeline.h\"\nmain", "root/main.fx", files.Reader(), out, error));
    EXPECT_EQ(Joined(out), "nearer pipeline main");
    // Still a clear error when nothing matches.
    files.files.erase("root/inc/common.h");
    files.files.erase("root/lib/inc/common.h");
    EXPECT_FALSE(PreprocessFx("#include \"lib/pipeline.h\"\n", "root/main.fx", files.Reader(), out, error));
    // The message names the include as written, not any of the paths that were tried.
    EXPECT_EQ(error.message, "cannot open include file 'inc/common.h'");
}

TEST(FxPreprocessor, HostMacrosAreDefinedBeforeTheText)
{
    FxDefines defines;
    // "NAME=value" keeps the whole right side, commas and brackets included; a bare name is
    // defined as 1, as "q = 1" shows; "EMPTY=" has an empty body, so EMPTY leaves no token.
    for (const char* text : {"PIXEL_SIZE=float2(1.0/1280.0, 1.0/720.0)", "HIGH", "EMPTY="}) {
        FxDefine define;
        ASSERT_TRUE(FxParseDefine(text, define)) << text;
        defines.push_back(define);
    }
    FxPreprocessed out;
    FxError error;
    ASSERT_TRUE(PreprocessFx("#ifdef HIGH\nq = HIGH;\n#endif\nstatic float2 p = PIXEL_SIZE EMPTY;", "m.fx",
                             ReadFxFileFromDisk, out, error, FxPreprocessLimits{}, defines))
        << error.message;
    EXPECT_EQ(Joined(out), "q = 1 ; static float2 p = float2 ( 1.0 / 1280.0 , 1.0 / 720.0 ) ;");
    // The file's own #define replaces the host's, as with D3DXMACRO.
    ASSERT_TRUE(PreprocessFx("#define HIGH 2\nHIGH", "m.fx", ReadFxFileFromDisk, out, error, FxPreprocessLimits{}, defines));
    EXPECT_EQ(Joined(out), "2");
    FxDefine bad;
    // Refused: empty text, no name, a name starting with a digit, and a name holding '-'.
    for (const char* text : {"", "=1", "1A", "A-B=2"})
        EXPECT_FALSE(FxParseDefine(text, bad)) << text;
}

struct HostileCase {
    const char* what;
    std::string source;
    const char* message;
};

// Concatenates count copies of piece; a count of 0 gives an empty string.
std::string Repeat(const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// M0 is two tokens and each Mi expands to two Mi-1, so Mn expands to 2^(n+1) tokens: for 40 levels
// that is 2^41, about 2.2e12 tokens, from a source of only 42 short lines.
std::string DoublingMacros(int levels)
{
    std::string text = "#define M0 x x\n";
    for (int i = 1; i <= levels; ++i)
        text += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" + std::to_string(i - 1) + "\n";
    return text + "M" + std::to_string(levels) + "\n";
}

TEST(FxPreprocessor, HostileInputIsRefusedCleanly)
{
    Files files;
    // self.fxh includes itself, so only the include depth limit ends the recursion.
    files.files["self.fxh"] = "#include \"self.fxh\"\n";
    // Each case goes through CompileFxEffect, not the preprocessor alone, so limits met later
    // (bracket depth, array size) are covered; only a substring of the first error is compared.
    // 17u << 20 is 17,825,792 spaces.
    const HostileCase cases[] = {
        {"exponential macros", DoublingMacros(40), "macro expansion too large"},
        {"nested conditionals", Repeat("#if 1\n", 5000), "conditionals nested too deeply"},
        {"recursive include", "#include \"self.fxh\"\n", "includes nested too deeply"},
        {"nested macro calls", "#define F(x) x\n" + Repeat("F(", 5000) + "1" + Repeat(")", 5000), "nested too deeply"},
        {"deep brackets", "float a = " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + ";", "nested too deeply"},
        {"huge array", "float4 a[100000000];", "array too large"},
        {"enormous file", std::string(17u << 20, ' '), "too large"},
        {"endless comment", "/* never closed", "unterminated comment"},
    };
    for (const HostileCase& c : cases) {
        FxCompiledEffect effect;
        FxCompileMessages messages;
        EXPECT_FALSE(CompileFxEffect(c.source, "", files.Reader(), effect, messages)) << c.what;
        ASSERT_FALSE(messages.errors.empty()) << c.what;
        EXPECT_NE(messages.errors[0].find(c.message), std::string::npos) << c.what << ": " << messages.errors[0];
    }
}

} // namespace
