// showrunner-tool post, run as a demo author runs it: images made and checked
// with Debian's Python (PIL).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using TestSupport::BuiltProgram;
using TestSupport::DebianPython;
using TestSupport::RunCommand;

// Mesa's JIT leaves allocations behind after the window closes that the leak
// checker of a sanitizer build cannot attribute; the tool's own code is
// checked for leaks by the post tests, which run in-process.
TestSupport::CommandResult RunPost(std::vector<std::string> arguments)
{
    // Every test here runs the tool through this, so each run has the leak check off; the exit
    // code, output and error text come back in the result for the test to check.
    return TestSupport::RunTool({"post"}, arguments, TestSupport::LeakCheck::Off);
}

std::string Python(const std::string& script, const std::vector<std::string>& args)
{
    // The script starts with sys and PIL's Image already imported, and the arguments appended
    // below reach it as sys.argv[1] onward.
    std::vector<std::string> argv = {DebianPython(), "-c", "import sys\nfrom PIL import Image\n" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = RunCommand(argv);
    // A failing script marks the test failed without stopping it, and its output still goes back
    // to the caller's comparison.
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // The output keeps the newline that print adds, so the expected strings in the tests end with
    // one too.
    return result.output;
}

// A 32 x 24 pattern and a 32 x 24 grey destination.
class PostTool : public testing::Test {
protected:
    void SetUp() override
    {
        // The source pattern differs from pixel to pixel (pixel (5, 3) is (40, 30, 15, 255)), so a
        // copy or downsample that moved pixels would show; the destination is one flat colour.
        Python("im = Image.new('RGBA', (32, 24))\n"
               "im.putdata([((x * 8) % 256, (y * 10) % 256, (x * y) % 256, 255) for y in range(24) for x in range(32)])\n"
               "im.save(sys.argv[1])\n"
               "Image.new('RGBA', (32, 24), (100, 150, 200, 255)).save(sys.argv[2])\n",
               {source, dest});
    }
    // Members are initialised in declaration order, so dir exists before the three paths below are
    // built from it.
    TestSupport::TempDir dir;
    std::string source = (dir / "source.png").string();
    std::string dest = (dir / "dest.png").string();
    std::string out = (dir / "out.png").string();
};

TEST_F(PostTool, CopyWritesTheSourceUnchanged)
{
    const auto result = RunPost({"copy", source, out});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(Python("a = Image.open(sys.argv[1]).convert('RGBA'); b = Image.open(sys.argv[2]).convert('RGBA')\n"
                     "print(b.size, list(a.getdata()) == list(b.getdata()))",
                     {source, out}),
              "(32, 24) True\n");
}

TEST_F(PostTool, QuarterDownsampleAveragesBlocks)
{
    // --quarter shrinks each side by 4, so 32 x 24 becomes 8 x 6 and each output pixel covers a 4
    // x 4 block; the check allows 2 levels of rounding per channel.
    const auto result = RunPost({"downsample", source, out, "--quarter"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // Pixel (1, 1) averages source pixels x 4..7, y 4..7.
    EXPECT_EQ(Python("a = Image.open(sys.argv[1]).convert('RGBA'); b = Image.open(sys.argv[2]).convert('RGBA')\n"
                     "want = [sum(a.getpixel((x, y))[k] for x in range(4, 8) for y in range(4, 8)) / 16 for k in range(3)]\n"
                     "got = b.getpixel((1, 1))\n"
                     "print(b.size, all(abs(got[k] - want[k]) <= 2 for k in range(3)))",
                     {source, out}),
              "(8, 6) True\n");
}

TEST_F(PostTool, BlendsOntoTheGivenDestination)
{
    // The test expects pixel (9, 7) to be exactly the grey destination, with nothing of the source
    // added at amount 0.
    auto result = RunPost({"add", source, out, "--dest", dest, "--amount", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(Python("print(Image.open(sys.argv[1]).convert('RGBA').getpixel((9, 7)))", {out}),
              "(100, 150, 200, 255)\n");
    // This run writes over the same out file; the check only asks for channels within 1 of each
    // other and red above zero.
    result = RunPost({"tint", source, out, "--tint", "0,1,0,1,1,1"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(Python("r, g, b, a = Image.open(sys.argv[1]).convert('RGBA').getpixel((9, 7))\n"
                     "print(abs(r - g) <= 1 and abs(g - b) <= 1 and r > 0)",
                     {out}),
              "True\n");
}

TEST_F(PostTool, WrongArgumentsAndFiles)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"sharpen", source, out}, 2, "unknown operation 'sharpen'"},
        {{"copy", source}, 2, "needs OP SOURCE OUT"},
        {{"distort", source, out, "--distort", "1,2"}, 2, "--distort needs AMPLITUDE,FREQUENCY,TIME"},
        {{"copy", source + ".missing", out}, 1, "cannot read the image"},
        {{"add", source, out, "--dest", source, "--quarter"}, 1, "--dest must measure 8 x 6"},
    };
    // In these cases bad arguments exit with 2 and unreadable or mismatched files with 1; the last
    // case fails because the 32 x 24 destination does not match the 8 x 6 quartered output.
    for (const Case& c : cases) {
        const auto result = RunPost(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.message;
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    }
}

} // namespace
