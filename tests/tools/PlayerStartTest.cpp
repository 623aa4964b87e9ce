// The player run as a user runs it: its arguments (--help, --version, a
// package path, bad arguments), no display, and starts that fail (no
// package, a damaged one) or go on with a warning (no music). A launch window
// that shows is ended as a session ends it, by SIGTERM, once the expected
// line is on standard error.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Rtl/Package.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::BuiltProgram;

using SRun = TestSupport::CommandResult;

// Runs a built program in `dir` with `env` added to (or, as "NAME", removed
// from) the environment. When `await` is not empty, waits until it shows on
// standard error and then sends SIGTERM; otherwise waits for the exit.
SRun RunProgram(const std::string& program, const fs::path& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& env, const std::string& await)
{
    // The launch window loads SDL's offscreen EGL; what Mesa leaves behind at
    // exit cannot be told apart by name, so LeakSanitizer is off here as for the tool.
    std::vector<std::string> argv = {"/usr/bin/env", "-C", dir.string(), "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
    for (const std::string& e : env)
        if (e.find('=') == std::string::npos)
            argv.insert(argv.begin() + 1, {"-u", e});
        else
            argv.push_back(e);
    argv.push_back(BuiltProgram(program));
    argv.insert(argv.end(), args.begin(), args.end());
    // A generous limit: a sanitizer build starting SDL and fontconfig is slow.
    return TestSupport::RunCommand(argv, {await, std::chrono::seconds(120)});
}

SRun RunPlayer(const fs::path& dir, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& await)
{
    return RunProgram("showrunner", dir, args, env, await);
}

void WritePackage(const fs::path& path, const std::string& script)
{
    ASSERT_TRUE(PackageCreate(path.string()));
    PackageWriteFile("script.xml", script.data(), script.size());
    ASSERT_TRUE(PackageUnmount());
}

const char kMusicScript[] = "<script><config name='Tune'/><resources><resource type='mp3' file='tune.ogg'/></resources>"
                            "<timeline><effect id='0' type='colorClear' start='0' length='1'/></timeline></script>";

TEST(PlayerStart, FailedStartsSayWhyAndExitOne)
{
    TestSupport::TempDir dir;
    const std::string here = dir.Path().string();
    const std::string besideProgram = fs::canonical(BuiltProgram("showrunner")).parent_path().string();
    fs::create_directory(dir / "empty");
    fs::create_directory(dir / "damaged");
    TestSupport::WriteFile(dir / "damaged" / "demo.dat", "not a compound file at all");
    fs::create_directory(dir / "quiet");
    WritePackage(dir / "quiet" / "demo.dat", kMusicScript);

    struct Case {
        const char* name;
        std::string cwd;
        std::vector<std::string> args;
        std::string line;  // the whole line on standard error
        int exitCode;
    };
    const Case cases[] = {
        {"no package", here + "/empty", {},
         "showrunner: No demo package (*.dat) in " + here + "/empty or " + besideProgram, 1},
        {"damaged package", here + "/damaged", {},
         "showrunner: " + here + "/damaged/demo.dat is damaged: not a compound file (no compound-file signature)", 1},
        {"named package missing", here, {"empty/none.dat"}, "showrunner: " + here + "/empty/none.dat: no such file", 1},
        {"named damaged package", here + "/empty", {"../damaged/demo.dat"},
         "showrunner: " + here + "/damaged/demo.dat is damaged: not a compound file (no compound-file signature)", 1},
        // Closing the window of a demo that could start is the user's choice: 0.
        {"no music", here + "/empty", {here + "/quiet/demo.dat"},
         "showrunner: warning: No music: " + here + "/quiet/tune.ogg is missing; the demo plays without sound", 0},
    };
    for (const Case& c : cases) {
        const SRun run = RunPlayer(c.cwd, c.args, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"}, c.line + "\n");
        EXPECT_TRUE(run.sawLine) << c.name << ": " << run.errors;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.errors;
        EXPECT_EQ(run.output, "") << c.name;
    }
}

TEST(PlayerStart, NoDisplayIsOneLineAndExitOne)
{
    TestSupport::TempDir dir;
    const std::string line = "showrunner: no display: set DISPLAY or use showrunner-tool capture\n";
    // Nothing to open a window on at all, or a display SDL cannot open.
    const std::vector<std::vector<std::string>> environments = {
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=nosuchdriver"},
    };
    for (const auto& env : environments) {
        const SRun run = RunPlayer(dir.Path(), {}, env, "");
        EXPECT_EQ(run.exitCode, 1) << env.back();
        EXPECT_EQ(run.errors, line) << env.back();
    }
}

TEST(PlayerStart, HelpVersionAndBadArgumentsNeedNoDisplay)
{
    TestSupport::TempDir dir;
    const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    const SRun help = RunPlayer(dir.Path(), {"--help"}, noDisplay, "");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage: showrunner [PACKAGE.dat]\n", 0), 0u) << help.output;
    EXPECT_EQ(help.errors, "");
    const SRun version = RunPlayer(dir.Path(), {"--version"}, noDisplay, "");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("showrunner ", 0), 0u) << version.output;
    EXPECT_EQ(version.output.find('\n'), version.output.size() - 1) << "one line";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--fullscreen"},
                                                 std::vector<std::string>{"a.dat", "b.dat"}}) {
        const SRun bad = RunPlayer(dir.Path(), args, noDisplay, "");
        EXPECT_EQ(bad.exitCode, 2) << args.front();
        EXPECT_EQ(bad.errors.rfind("showrunner: unexpected argument '" + args.back() + "'\nusage:", 0), 0u) << bad.errors;
    }
}

// Where there is no Wayland session, SDL's probe for one used to make
// libwayland print "error: XDG_RUNTIME_DIR ..." on every run; it now goes to
// the debug log.
TEST(PlayerStart, NoWaylandComplaintWithoutASession)
{
    TestSupport::TempDir dir;
    const std::vector<std::string> noSession = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR",
                                                "SDL_AUDIODRIVER=dummy"};
    const SRun quiet = RunProgram("showrunner-tool", dir.Path(), {"gpu", "info"}, noSession, "");
    EXPECT_EQ(quiet.errors.find("XDG_RUNTIME_DIR"), std::string::npos) << quiet.errors;
    std::vector<std::string> debug = noSession;
    debug.push_back("SHOWRUNNER_LOG=debug");
    const SRun logged = RunProgram("showrunner-tool", dir.Path(), {"gpu", "info"}, debug, "");
    EXPECT_NE(logged.errors.find("showrunner: debug: wayland: error: XDG_RUNTIME_DIR"), std::string::npos)
        << logged.errors;
}

} // namespace
