// showrunner-tool scene compress / decompress, run as a user would: the
// container's size field, round trips of compressible and incompressible
// images, plain files, corrupt files and usage errors.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/TestSupport.h"

using TestSupport::CommandResult;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

// Puts "scene" before the given arguments, so each test passes only the subcommand and its
// operands.
CommandResult Scene(const std::vector<std::string>& args)
{
    return TestSupport::RunTool({"scene"}, args);
}

// A scene-like image: the signature, version 11, names and repeated records
// (compressible), or the signature and noise (not compressible).
std::string SceneImage(bool compressible)
{
    // The length argument of 4 keeps the three zero bytes of the version word, which a plain
    // string literal would cut off at the first zero.
    std::string image = std::string("SCEN") + std::string("\x0B\0\0\0", 4);
    // The fixed seed makes the noise, and so the incompressible image, the same on every run.
    std::mt19937 random(5);
    // Whole records are appended until the size reaches 50000, so a compressible image can end a
    // little past that. Names repeat every 40 records and filler bytes every 7, which gives long
    // repeats.
    for (int i = 0; image.size() < 50000; ++i) {
        if (compressible)
            image += "node_" + std::to_string(i % 40) + std::string(12, char(i % 7)) + "material.fx";
        else
            image += char(random());
    }
    return image;
}

// Reads the container's first four bytes as a little-endian unsigned size. The caller must make
// sure at least four bytes exist.
uint32_t SizeField(const std::string& file)
{
    uint32_t size = 0;
    // The loop starts from the last of the four bytes so that each shift moves the bytes already
    // read up by 8 bits. For example, the bytes 10 00 00 00 give 16. The cast to uint8_t stops a
    // signed char from sign-extending.
    for (int i = 3; i >= 0; --i)
        size = size << 8 | uint8_t(file[i]);
    return size;
}

TEST(SceneCompressTool, CompressAndDecompressRoundTrip)
{
    TempDir dir;
    // Both kinds of image go through the same compress and decompress steps.
    for (bool compressible : {true, false}) {
        const std::string image = SceneImage(compressible);
        WriteFile(dir / "plain.ds2", image);
        const CommandResult packed = Scene({"compress", (dir / "plain.ds2").string(), (dir / "packed.ds2").string()});
        ASSERT_EQ(packed.exitCode, 0) << packed.errors;
        EXPECT_NE(packed.output.find("bytes compressed"), std::string::npos) << packed.output;
        const std::string container = ReadFile(dir / "packed.ds2");
        ASSERT_GE(container.size(), 4u);
        // Whether the data is compressed or stored, the size field holds the length of the plain
        // image.
        EXPECT_EQ(SizeField(container), image.size());
        if (compressible) {
            // The repeated records must shrink to below a quarter of their size.
            EXPECT_LT(container.size(), image.size() / 4);
        } else {
            // Noise is not compressed: the container is the size field followed by the unchanged
            // image.
            EXPECT_EQ(container.substr(4), image) << "stored behind the size";
        }

        const CommandResult back = Scene({"decompress", (dir / "packed.ds2").string(), (dir / "back.ds2").string()});
        ASSERT_EQ(back.exitCode, 0) << back.errors;
        // EXPECT_TRUE with == prints only the flag on a mismatch, not both 50000-byte strings.
        EXPECT_TRUE(ReadFile(dir / "back.ds2") == image) << compressible;
    }
}

TEST(SceneCompressTool, DecompressCopiesAPlainFile)
{
    TempDir dir;
    const std::string image = SceneImage(true);
    WriteFile(dir / "plain.ds2", image);
    // Decompressing a plain scene file, which has no container, writes it out unchanged.
    const CommandResult result = Scene({"decompress", (dir / "plain.ds2").string(), (dir / "out.ds2").string()});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_TRUE(ReadFile(dir / "out.ds2") == image);
}

TEST(SceneCompressTool, BadFilesFail)
{
    TempDir dir;
    const std::string out = (dir / "out.ds2").string();
    // A container whose stream uses format 2, one that is too short, one whose
    // block decompresses to something without the signature, and a compress
    // input that is not a plain scene.
    WriteFile(dir / "corrupt.ds2", std::string("\x10\0\0\0", 4) + std::string("\0\0\0\x20", 4));
    WriteFile(dir / "short.ds2", "SC");
    WriteFile(dir / "nosig.ds2", std::string("\x08\0\0\0", 4) + "ABCDEFGH");  // stored: 8 bytes without SCEN
    WriteFile(dir / "text.txt", "not a scene");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"decompress", (dir / "corrupt.ds2").string(), out}, "CmpDecompress(): corrupt data"},
        {{"decompress", (dir / "short.ds2").string(), out}, "too short"},
        {{"decompress", (dir / "nosig.ds2").string(), out}, "no SCEN signature"},
        {{"decompress", (dir / "absent.ds2").string(), out}, "cannot read"},
        {{"compress", (dir / "text.txt").string(), out}, "not a plain scene file"},
    };
    // absent.ds2 is never written, so its case exercises the read failure.
    for (const auto& c : cases) {
        const CommandResult result = Scene(c.args);
        // Every bad file exits with 1 and must report both the case's message and the tool's
        // "scene" prefix.
        EXPECT_EQ(result.exitCode, 1) << c.args[1];
        EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("showrunner-tool: scene "), std::string::npos) << result.errors;
    }
}

TEST(SceneCompressTool, HelpAndUsage)
{
    const CommandResult help = Scene({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("compress"), std::string::npos);
    EXPECT_NE(help.output.find("decompress"), std::string::npos);
    const CommandResult subHelp = Scene({"compress", "--help"});
    EXPECT_EQ(subHelp.exitCode, 0);
    EXPECT_NE(subHelp.output.find("usage: showrunner-tool scene compress IN OUT"), std::string::npos);
    // Usage errors (no subcommand, an unknown one, or a missing operand) exit with 2, which keeps
    // them apart from the 1 given for bad files.
    EXPECT_EQ(Scene({}).exitCode, 2);
    EXPECT_EQ(Scene({"frobnicate"}).exitCode, 2);
    EXPECT_EQ(Scene({"decompress", "only-one"}).exitCode, 2);
}

} // namespace
