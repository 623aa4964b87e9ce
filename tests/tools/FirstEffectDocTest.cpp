// The "Your first effect" walk-through of docs/authoring.md, taken from the
// document itself so that it cannot drift: `showrunner-tool new` writes the
// same files, `script check` passes them, and `capture` puts the square where
// the text says, with the picture the right way up and turned on command.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "CaptureSupport.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace CaptureSupport;
using TestSupport::CommandResult;
using TestSupport::ReadFile;
using TestSupport::TempDir;

std::string Doc()
{
    return ReadFile(TestSupport::SourceDir() / "docs" / "authoring.md");
}

// The blocks written as ```LANG file=NAME ... ```: file name to text.
std::map<std::string, std::string> DocFiles()
{
    std::map<std::string, std::string> files;
    const std::string doc = Doc();
    const std::regex block("```[a-z]+ file=([^\\s`]+)\\n([\\s\\S]*?)```");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), block); it != std::sregex_iterator(); ++it)
        files[(*it)[1].str()] = (*it)[2].str();
    return files;
}

// Picture pixels the starter writes: orange at top left and bottom right, yellow elsewhere.
bool IsOrange(const SRgb& c)
{
    return c.r > 220 && std::abs(c.g - 128) < 30 && c.b < 40;
}
bool IsYellow(const SRgb& c)
{
    return c.r > 220 && c.g > 190 && c.b < 40;
}
bool IsBackground(const SRgb& c)
{
    return c.r < 10 && c.g < 10 && std::abs(c.b - 96) < 10;
}

TEST(FirstEffectDoc, NewWritesTheFilesTheDocumentShows)
{
    const auto files = DocFiles();
    ASSERT_EQ(files.size(), 3u) << "script.xml, first.py and quad.fx";
    TempDir dir;
    const fs::path demo = dir / "first";
    const CommandResult run = RunTool({"new", demo.string()});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const auto& [name, text] : files)
        EXPECT_EQ(ReadFile(demo / name), text) << name;
    const SFrame picture = ReadFrame(demo / "picture.png");
    ASSERT_EQ(picture.width, 64u);
    ASSERT_EQ(picture.height, 64u);
    EXPECT_TRUE(IsOrange(picture.At(5, 5)) && IsOrange(picture.At(60, 60))) << picture.At(5, 5);
    EXPECT_TRUE(IsYellow(picture.At(60, 5)) && IsYellow(picture.At(5, 60))) << picture.At(60, 5);
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(demo))
        written.push_back(entry.path().filename().string());
    EXPECT_EQ(written.size(), 4u);
}

TEST(FirstEffectDoc, NewRefusesAFolderThatIsNotEmptyAndBadArguments)
{
    TempDir dir;
    TestSupport::WriteFile(dir / "keep.txt", "mine");
    const CommandResult taken = RunTool({"new", dir.Path().string()});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_EQ(taken.errors, "showrunner-tool: new: '" + dir.Path().string() +
                                "' is not empty; choose a new or empty folder\n");
    EXPECT_FALSE(fs::exists(dir / "script.xml"));
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "mine");
    const CommandResult file = RunTool({"new", (dir / "keep.txt").string()});
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_NE(file.errors.find("exists and is not a folder"), std::string::npos) << file.errors;
    EXPECT_EQ(RunTool({"new"}).exitCode, 2);
    EXPECT_EQ(RunTool({"new", "a", "b"}).exitCode, 2);
    const CommandResult help = RunTool({"new", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage: showrunner-tool new DIR\n", 0), 0u) << help.output;
}

TEST(FirstEffectDoc, TheSquareLandsWhereTheTextSays)
{
    TempDir dir;
    const fs::path demo = dir / "first";
    ASSERT_EQ(RunTool({"new", demo.string()}).exitCode, 0);  // for the picture
    for (const auto& [name, text] : DocFiles())
        TestSupport::WriteFile(demo / name, text);
    const fs::path script = demo / "script.xml";

    const CommandResult check = RunTool({"script", "check", script.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output << check.errors;

    // The numbers come from the text (its line breaks read as spaces).
    const std::string doc = std::regex_replace(Doc(), std::regex("\\s+"), " ");
    std::smatch at2, at6;
    ASSERT_TRUE(std::regex_search(doc, at2, std::regex("At demo time 2 .*?covers x (\\d+) to (\\d+) and y (\\d+) to (\\d+)")));
    ASSERT_TRUE(std::regex_search(doc, at6, std::regex("At demo time 6 it is centred at \\((\\d+), (\\d+)\\) and turned by (\\d+) degrees")));
    const int left = std::stoi(at2[1]), right = std::stoi(at2[2]), top = std::stoi(at2[3]), bottom = std::stoi(at2[4]);
    const int cx = std::stoi(at6[1]), cy = std::stoi(at6[2]);
    EXPECT_EQ(std::stoi(at6[3]), 45);

    const fs::path frames = dir / "frames";
    const CommandResult capture = Capture({script.string(), "--times", "2,6", "--out", frames.string()});
    ASSERT_EQ(capture.exitCode, 0) << capture.errors;
    const SFrame before = ReadFrame(frames / FrameName(0));
    ASSERT_EQ(before.width, 1024u);
    ASSERT_EQ(before.height, 768u);
    constexpr int m = 4;  // pixels kept clear of the edges, where filtering blends
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    // Inside: the picture's quadrants the right way round.
    EXPECT_TRUE(IsOrange(before.At(left + m, top + m))) << before.At(left + m, top + m);
    EXPECT_TRUE(IsYellow(before.At(right - m, top + m))) << before.At(right - m, top + m);
    EXPECT_TRUE(IsYellow(before.At(left + m, bottom - m))) << before.At(left + m, bottom - m);
    EXPECT_TRUE(IsOrange(before.At(right - m, bottom - m))) << before.At(right - m, bottom - m);
    // Just outside each edge: the background.
    for (const auto& [x, y] : {std::pair{left - m, midY}, {right + m, midY}, {midX, top - m}, {midX, bottom + m}})
        EXPECT_TRUE(IsBackground(before.At(x, y))) << x << "," << y << ": " << before.At(x, y);

    // After the command: the same square turned by 45 degrees about its centre.
    const SFrame after = ReadFrame(frames / FrameName(1));
    const int half = (right - left) / 2;
    const int reach = static_cast<int>(half * std::sqrt(2.0));  // centre to a corner, now straight up
    EXPECT_FALSE(IsBackground(after.At(cx, cy)));
    EXPECT_FALSE(IsBackground(after.At(cx, cy - reach + 2 * m)));
    EXPECT_FALSE(IsBackground(after.At(cx + reach - 2 * m, cy)));
    EXPECT_TRUE(IsBackground(after.At(cx, cy - reach - m)));
    // Where an unturned square would have its corners there is background now.
    EXPECT_TRUE(IsBackground(after.At(cx + half - m, cy - half + m))) << after.At(cx + half - m, cy - half + m);
    EXPECT_TRUE(IsBackground(after.At(cx - half + m, cy + half - m)));
}

} // namespace
