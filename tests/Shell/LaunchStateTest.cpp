// Start-up steps: the package search, reading name and splash from packages
// (good, damaged, absurd), and the mode list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Rtl/Package.h"
#include "Rtl/PathFind.h"
#include "Shell/LaunchState.h"
#include "Shell/ShellFixture.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Under "*.dat" only a.dat, B.DAT (the extension matches in either letter case) and link.dat (a
// symlink to a file) are expected. The hidden file, c.data, d.txt, the folder and the symlink to
// the folder are all left out.
TEST(PathFindFiles, PlainFilesOnlyInEnumerationOrder)
{
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "a.dat", "x");
    TestSupport::WriteFile(dir / "B.DAT", "x");
    TestSupport::WriteFile(dir / ".hidden.dat", "x");
    TestSupport::WriteFile(dir / "c.data", "x");
    TestSupport::WriteFile(dir / "d.txt", "x");
    fs::create_directory(dir / "folder.dat");
    fs::create_symlink(dir / "a.dat", dir / "link.dat");
    fs::create_symlink(dir / "folder.dat", dir / "dirlink.dat");
    std::vector<std::string> expected;
    // The expected order comes from directory_iterator itself, because a directory's listing order
    // is not fixed. The result must follow that order, not a sorted one.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name == "a.dat" || name == "B.DAT" || name == "link.dat")
            expected.push_back(entry.path().string());
    }
    EXPECT_EQ(PathFindFiles((dir.Path() / "*.dat").string()), expected);
    // A pattern in a directory that does not exist gives an empty list, not an error.
    EXPECT_TRUE(PathFindFiles((dir.Path() / "missing" / "*.dat").string()).empty());
}

TEST(PathFindFiles, ThousandsOfPackagesGiveTheFirstOne)
{
    TestSupport::TempDir dir;
    for (int i = 0; i < 3000; ++i)
        std::ofstream(dir / ("p" + std::to_string(i) + ".dat")).put('x');
    const std::vector<std::string> found = PathFindFiles((dir.Path() / "*.dat").string());
    EXPECT_EQ(found.size(), 3000u);
    // FindDemoPackage takes the first entry of the same listing, even among 3000 matches.
    EXPECT_EQ(Shell::FindDemoPackage(dir.Path().string()), found.front());
}

TEST(LaunchState, NameAndSplashFromThePackage)
{
    TestSupport::TempDir dir;
    const std::string package = (dir / "demo.dat").string();
    // The name is written XML-escaped, and the "&amp;" must come back as "&".
    ShellTest::WritePackage(package, "<script><config name='Night &amp; Day'/></script>", ShellTest::Splash(3, 2));
    Shell::SLaunchState state;
    ASSERT_TRUE(Shell::ReadPackageInfo(package, state));
    // Reading leaves no package mounted.
    EXPECT_FALSE(PackageIsMounted());
    EXPECT_EQ(state.demoName, "Night & Day");
    ASSERT_TRUE(state.hasSplash);
    EXPECT_EQ(state.splash.width, 3);
    EXPECT_EQ(state.splash.height, 2);
    // Only the low 24 bits are compared. Pixels are stored row by row, so index 5 of a 3 x 2
    // splash is x 2, y 1.
    EXPECT_EQ(state.splash.pixels[0] & 0xFFFFFF, ShellTest::SplashPixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(state.splash.pixels[5] & 0xFFFFFF, ShellTest::SplashPixel(2, 1) & 0xFFFFFF);
}

TEST(LaunchState, DamagedPackagesGiveWhatCanBeRead)
{
    TestSupport::TempDir dir;
    struct Case {
        const char* name;
        std::string script;
        std::string splash;
        const char* demoName;
        bool hasSplash;
    };
    const std::string longName(300, 'n');
    // Each part is read on its own: a broken script still gives the splash, and a broken splash
    // still gives the name.
    const Case cases[] = {
        {"broken script", "<script><config name='x'", ShellTest::Splash(2, 2), "", true},
        {"no config", "<script/>", "", "", false},
        {"broken splash", "<script><config name='ok'/></script>", "TRUEVISION-XFILE but not an image", "ok", false},
        {"truncated splash", "<script/>", ShellTest::Splash(64, 64).substr(0, 100), "", false},
        {"long name", "<script><config name='" + longName + "'/></script>", "", nullptr, false},
    };
    for (const Case& c : cases) {
        const std::string package = (dir / (std::string(c.name) + ".dat")).string();
        ShellTest::WritePackage(package, c.script, c.splash);
        Shell::SLaunchState state;
        // Every damaged package still counts as read. Only a file that is no package at all makes
        // ReadPackageInfo return false.
        EXPECT_TRUE(Shell::ReadPackageInfo(package, state)) << c.name;
        EXPECT_EQ(state.demoName, c.demoName ? c.demoName : std::string(127, 'n')) << c.name;
        EXPECT_EQ(state.hasSplash, c.hasSplash) << c.name;
    }
    // Not a package at all: nothing is read, nothing stays mounted.
    TestSupport::WriteFile(dir / "plain.dat", "not a compound file");
    Shell::SLaunchState state;
    EXPECT_FALSE(Shell::ReadPackageInfo((dir / "plain.dat").string(), state));
    EXPECT_FALSE(PackageIsMounted());
    EXPECT_TRUE(state.demoName.empty());
}

TEST(LaunchState, ModesGroupedSortedAndPreselected)
{
    Shell::SLaunchState state;
    // 1024x768x32 appears three times, differing only in the last field, and ends up as one entry.
    Shell::BuildModeList({{1024, 768, 32, 85}, {800, 600, 32, 60}, {1024, 768, 32, 60}, {1024, 768, 32, 75},
                          {640, 480, 16, 60}, {640, 480, 32, 60}, {1280, 720, 32, 60}},
                         state);
    std::vector<std::string> labels;
    for (const Shell::SModeEntry& mode : state.modes)
        labels.push_back(mode.label);
    // The order is by width, then height, then depth: 640x480x16 comes before 640x480x32.
    EXPECT_EQ(labels, (std::vector<std::string>{"640x480x16", "640x480x32", "800x600x32", "1024x768x32", "1280x720x32"}));
    // 1024x768x32, at index 3, is preselected.
    EXPECT_EQ(state.selectedMode, 3);
    // A new call replaces the earlier list. 800x600x32 sorts first.
    Shell::BuildModeList({{1280, 1024, 32, 60}, {800, 600, 32, 60}, {1024, 768, 16, 60}}, state);
    EXPECT_EQ(state.selectedMode, 0);  // no 1024 x 768 x 32: the smallest
    EXPECT_EQ(state.modes[0].label, "800x600x32");
    // A zero-sized mode is dropped, which leaves the list empty.
    Shell::BuildModeList({{0, 0, 16, 0}}, state);  // what a headless display reports
    EXPECT_TRUE(state.modes.empty());
    Shell::BuildModeList({}, state);
    EXPECT_TRUE(state.modes.empty());
    // With no modes the selection falls back to 0.
    EXPECT_EQ(state.selectedMode, 0);
}

} // namespace
