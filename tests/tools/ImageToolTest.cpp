// showrunner-tool image, run as a user runs it, on files written by Pillow.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"

namespace {

using TestSupport::BuiltProgram;
using TestSupport::RunCommand;

// A 6 x 4 RGBA picture saved as PNG by Pillow.
std::string WritePng(const TestSupport::TempDir& dir)
{
    const std::string path = (dir / "in.png").string();
    // Pixel (x, y) is (x * 40, y * 60, 90, 255 - x * 10), so the last pixel (5, 3) is (200, 180,
    // 90, 205), the value the conversion cases expect.
    const auto result = RunCommand({TestSupport::DebianPython(), "-c",
                                    "import sys\nfrom PIL import Image\n"
                                    "im = Image.new('RGBA', (6, 4))\n"
                                    "im.putdata([(x * 40, y * 60, 90, 255 - x * 10) for y in range(4) for x in range(6)])\n"
                                    "im.save(sys.argv[1])",
                                    path});
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function returning a value; on
    // failure the path is still returned and the callers' checks fail on the missing file.
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    return path;
}

std::string PillowDescribes(const std::string& path)
{
    // Prints format, size and pixel (5, 3) as RGBA on one line, so callers compare its start and
    // may ignore what follows.
    return RunCommand({TestSupport::DebianPython(), "-c",
                       "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                       "print(im.format, im.size, im.convert('RGBA').getpixel((5, 3)))",
                       path})
        .output;
}

TEST(ImageTool, InfoPrintsFormatSizeLevelsFaces)
{
    TestSupport::TempDir dir;
    const std::string png = WritePng(dir);
    const auto result = RunCommand({BuiltProgram("showrunner-tool"), "image", "info", png});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // A PNG with alpha is read as ARGB 8888 with one level and one face, and the output must match
    // exactly with no further lines.
    EXPECT_EQ(result.output, "format: ARGB 8888\nsize: 6 x 4\nlevels: 1\nfaces: 1\n");
}

TEST(ImageTool, ConvertsToEveryFileType)
{
    TestSupport::TempDir dir;
    const std::string png = WritePng(dir), tool = BuiltProgram("showrunner-tool");
    // out is the output file name, format the --format value (empty for none), info the expected
    // start of image info, and pillow the expected start of Pillow's line, or null to skip that
    // check.
    struct Case {
        const char* out;
        const char* format;
        const char* info;
        const char* pillow;
    };
    // TGA and BMP keep alpha 205 at (5, 3). The DXT5 row stops after the size because block
    // compression changes pixel values. The L 8 row is reported as RGB 888 once written to PNG.
    const Case cases[] = {
        {"a.tga", "", "format: ARGB 8888\nsize: 6 x 4", "TGA (6, 4) (200, 180, 90, 205)"},
        {"b.bmp", "", "format: ARGB 8888\nsize: 6 x 4", "BMP (6, 4) (200, 180, 90, 205)"},
        {"c.dds", "RGB565", "format: RGB 565\nsize: 6 x 4", nullptr},  // Pillow reads no 565 DDS
        {"d.dds", "DXT5", "format: DXT5\nsize: 6 x 4", "DDS (6, 4)"},
        // Luminance 0.299 R + 0.587 G + 0.114 B of (200, 180, 90) is 176.
        {"e.png", "L 8", "format: RGB 888\nsize: 6 x 4", "PNG (6, 4) (176, 176, 176, 255)"},
    };
    for (const Case& c : cases) {
        const std::string out = (dir / c.out).string();
        std::vector<std::string> argv = {tool, "image", "convert", png, out};
        // An empty format string leaves out --format, so the tool picks the format from the output
        // type.
        if (*c.format) {
            argv.push_back("--format");
            argv.push_back(c.format);
        }
        const auto converted = RunCommand(argv);
        ASSERT_EQ(converted.exitCode, 0) << c.out << ": " << converted.errors;
        const auto info = RunCommand({tool, "image", "info", out});
        // rfind with position 0 is a prefix test, so lines after the size, such as levels and
        // faces, are not compared.
        EXPECT_EQ(info.output.rfind(c.info, 0), 0u) << c.out << ": " << info.output;
        if (c.pillow) {
            // PillowDescribes runs a second time only to put its output in the failure message.
            EXPECT_EQ(PillowDescribes(out).rfind(c.pillow, 0), 0u) << c.out << ": " << PillowDescribes(out);
        }
    }
}

TEST(ImageTool, RefusesWhatItCannotRead)
{
    TestSupport::TempDir dir;
    const std::string tool = BuiltProgram("showrunner-tool");
    TestSupport::WriteFile(dir / "junk.bin", "this is not an image");
    const auto info = RunCommand({tool, "image", "info", (dir / "junk.bin").string()});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_NE(info.errors.find("no reader accepts"), std::string::npos) << info.errors;
    const auto convert = RunCommand({tool, "image", "convert", (dir / "junk.bin").string(), (dir / "o.png").string()});
    EXPECT_EQ(convert.exitCode, 1);
    const std::string png = WritePng(dir);
    // image convert treats an unsupported output extension or an unknown format name as a usage
    // error, exit 2, unlike a file it cannot read, exit 1.
    EXPECT_EQ(RunCommand({tool, "image", "convert", png, (dir / "o.gif").string()}).exitCode, 2);
    EXPECT_EQ(RunCommand({tool, "image", "convert", png, (dir / "o.png").string(), "--format", "RGB 999"}).exitCode, 2);
    EXPECT_EQ(RunCommand({tool, "image"}).exitCode, 2);
    // Help exits 0 and prints usage to standard output, not to the error stream.
    const auto help = RunCommand({tool, "image", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("usage: showrunner-tool image info FILE"), std::string::npos);
}

} // namespace
