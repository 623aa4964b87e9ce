// showrunner-tool gpu and texture, run as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

using TestSupport::BuiltProgram;
using TestSupport::RunCommand;

TEST(GpuTool, InfoListsDeviceAndGroupedModes)
{
    // The five modes hold 1024x768x32 twice, at 60 and 75 Hz. The expected list below has four
    // entries, so modes that differ only in refresh rate count once and the rate is not printed.
    // The rest come out ordered by width, height, then depth: 640x480x32, 800x600x16, 800x600x32,
    // 1024x768x32.
    const auto result = RunCommand({BuiltProgram("showrunner-tool"), "gpu", "info", "--modes",
                                    "1024x768x32@60,800x600x16,1024x768x32@75,800x600x32,640x480x32"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // Renderer and version text depend on the machine's device, so only their labels are searched
    // for.
    EXPECT_NE(result.output.find("renderer: "), std::string::npos);
    EXPECT_NE(result.output.find("version: "), std::string::npos);
    // The whole capabilities line is matched up to its newline, so nothing may follow vs-3.0 on
    // that line.
    EXPECT_NE(result.output.find("capabilities: 25 autogen-mipmap shaders-2.0 vs-3.0\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("display modes: 4\n  640x480x32\n  800x600x16\n  800x600x32\n  1024x768x32\n"),
              std::string::npos)
        << result.output;
}

TEST(GpuTool, RefusesMalformedModes)
{
    // A mode with depth 24 counts as malformed. The tool exits with 2, the code for bad arguments,
    // rather than 1, the code for a failed action.
    const auto result = RunCommand({BuiltProgram("showrunner-tool"), "gpu", "info", "--modes", "800x600x24"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.errors.find("malformed mode list"), std::string::npos);
}

TEST(TextureTool, ConvertsAsThePlayerSeesIt)
{
    TestSupport::TempDir dir;
    const std::string in = (dir / "in.png").string(), out = (dir / "out.tga").string();
    // Pillow writes a 6 x 4 RGB PNG in one colour with only the last pixel (5, 3) different, so
    // the check below can tell a kept layout from a flipped one.
    const auto made = RunCommand({TestSupport::DebianPython(), "-c",
                                  "import sys\nfrom PIL import Image\nim = Image.new('RGB', (6, 4), (200, 100, 50))\n"
                                  "im.putpixel((5, 3), (1, 2, 3))\nim.save(sys.argv[1])",
                                  in});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    const auto result = RunCommand({BuiltProgram("showrunner-tool"), "texture", "convert", in, out});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // The summary line gives the size, the pixel format the tool chose and its level count; three
    // levels fits halving 6 x 4 to 3 x 2 and then 1 x 1.
    EXPECT_NE(result.output.find("6 x 4, R8G8B8, 3 levels"), std::string::npos) << result.output;
    // Reading the TGA back with Pillow checks the pixels, not just the tool's report: a flipped
    // write would move (1, 2, 3) away from (5, 3).
    const auto check = RunCommand({TestSupport::DebianPython(), "-c",
                                   "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
                                   "print(im.size, im.getpixel((0, 0)), im.getpixel((5, 3)))",
                                   out});
    EXPECT_EQ(check.output, "(6, 4) (200, 100, 50) (1, 2, 3)\n") << check.errors;
}

TEST(TextureTool, ReportsBadInputAndExtensions)
{
    TestSupport::TempDir dir;
    const std::string garbage = (dir / "bad.tga").string();
    TestSupport::WriteFile(garbage, "no image here");
    // The input has a .tga name but holds text, so loading fails with exit code 1 and the message
    // names the input path.
    auto result = RunCommand({BuiltProgram("showrunner-tool"), "texture", "convert", garbage, (dir / "x.png").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.errors.find("Error loading texture " + garbage), std::string::npos) << result.errors;

    // A readable PNG is needed here so that the failure below comes from the output name, not the
    // input.
    const std::string png = (dir / "ok.png").string();
    ASSERT_EQ(RunCommand({TestSupport::DebianPython(), "-c",
                          "import sys\nfrom PIL import Image\nImage.new('RGB', (2, 2)).save(sys.argv[1])", png})
                  .exitCode,
              0);
    result = RunCommand({BuiltProgram("showrunner-tool"), "texture", "convert", png, (dir / "x.gif").string()});
    EXPECT_EQ(result.exitCode, 1);
    // For texture convert an unsupported output extension is exit 1; image convert answers the
    // same case with 2.
    EXPECT_NE(result.errors.find("Unsupported file extension 'gif'"), std::string::npos) << result.errors;
}

} // namespace
