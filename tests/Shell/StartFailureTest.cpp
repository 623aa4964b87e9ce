// Starts that cannot succeed, through the real shell in-process: no package,
// a named package that is not there, files that are no package, a package
// without a usable script, and one whose music is missing. Each case checks
// the line the launch window shows, the line reported to the user, the
// "Demo" button (refused or not) and the exit code.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "Panel/CtlLabel.h"
#include "Panel/Panel.h"
#include "Panel/PanelInput.h"
#include "Rtl/Package.h"
#include "Shell/LaunchWindow.h"
#include "Shell/ShellFixture.h"

namespace {

namespace fs = std::filesystem;
using ShellTest::ClickControl;
using ShellTest::WritePackage;

const char kScript[] = "<script><config name='Fine'/><timeline><effect id='0' type='colorClear' start='0' length='1'/>"
                       "</timeline></script>";
const char kScriptWithMusic[] = "<script><config name='Tune'/><resources><resource type='mp3' file='C:\\demo\\Tune.ogg'/>"
                                "</resources><timeline><effect id='0' type='colorClear' start='0' length='1'/>"
                                "</timeline></script>";

// What a case leaves behind in the folder, the package it names (empty: none)
// and why it cannot start.
struct SCase {
    const char* name;
    void (*make)(const fs::path& dir);
    const char* argument;  // relative to the folder; empty: search the folder
    std::string problem;   // with "DIR" standing for the folder
};

void Nothing(const fs::path&) {}
void PlainFile(const fs::path& dir)
{
    TestSupport::WriteFile(dir / "demo.dat", "this is not a compound file");
}
void EmptyFile(const fs::path& dir)
{
    TestSupport::WriteFile(dir / "demo.dat", "");
}
void BrokenCompound(const fs::path& dir)
{
    WritePackage((dir / "demo.dat").string(), kScript, "");
    std::string bytes = TestSupport::ReadFile(dir / "demo.dat");
    bytes.resize(600);  // the signature stays, the sectors go
    TestSupport::WriteFile(dir / "demo.dat", bytes);
}
void NoScript(const fs::path& dir)
{
    ASSERT_TRUE(PackageCreate((dir / "demo.dat").string()));
    PackageWriteFile("other.txt", "x", 1);
    ASSERT_TRUE(PackageUnmount());
}
void BrokenScript(const fs::path& dir)
{
    WritePackage((dir / "demo.dat").string(), "<script><config name='x'", "");
}
void NoMusic(const fs::path& dir)
{
    WritePackage((dir / "demo.dat").string(), kScriptWithMusic, "");
}

std::string Replace(std::string text, const std::string& dir)
{
    for (size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + dir.size()))
        text.replace(at, 3, dir);
    return text;
}

class StartFailure : public ShellTest::StartUp {
protected:
    struct SOutcome {
        std::string shown;  // the "message" line of the launch window
        int32_t result = -1;  // the dialog's result
        std::vector<std::string> reported;
        int exitCode = -1;
        bool demoOpened = false;
    };

    // Clicks Windowed and Demo; when Demo is refused (the reason is reported
    // again), clicks Die.
    SOutcome Run(const SCase& c, const fs::path& dir, std::unique_ptr<Shell::IDemoStarter> starter = nullptr)
    {
        SOutcome outcome;
        Os::CEventLoop loop;
        Pn::CPanel* panel = nullptr;
        Shell::SShellOptions options;
        options.displayModes = [] { return std::vector<Gpu::SDisplayMode>{{640, 480, 32, 60}}; };
        options.directories = {dir.string()};
        options.demoStarter = std::move(starter);
        if (*c.argument)
            options.package = (dir / c.argument).string();
        options.report = [&outcome, &panel](const std::string& line) {
            outcome.reported.push_back(line);
            if (panel && outcome.reported.size() == 2)
                ClickControl(*panel, "exit");
        };
        options.onLaunchWindow = [&outcome, &panel](Shell::CLaunchWindow& window) {
            panel = window.Panel();
            if (auto* label = dynamic_cast<Pn::CLabel*>(panel->Find("message")))
                outcome.shown = label->Text();
            ClickControl(*panel, "windowed");
            ClickControl(*panel, "start");
        };
        Shell::CShell shell(loop, std::move(options));
        loop.Run(shell);
        outcome.exitCode = shell.ExitCode();
        outcome.result = shell.Launch().result;
        outcome.demoOpened = shell.Launch().result == Shell::DIALOG_START && shell.Launch().problem.empty();
        return outcome;
    }
};

TEST_F(StartFailure, EachFailureIsShownReportedAndEndsWithExitCodeOne)
{
    const SCase cases[] = {
        {"no package", Nothing, "", "No demo package (*.dat) in DIR"},
        {"named package missing", Nothing, "gone.dat", "DIR/gone.dat: no such file"},
        {"named folder without package", [](const fs::path& dir) { fs::create_directory(dir / "sub"); }, "sub",
         "No demo package (*.dat) in DIR/sub"},
        {"not a compound file", PlainFile, "", "DIR/demo.dat is damaged: not a compound file (no compound-file signature)"},
        {"empty file", EmptyFile, "demo.dat", "DIR/demo.dat is damaged: the file is empty"},
        {"cut compound file", BrokenCompound, "", "DIR/demo.dat is damaged: its compound-file structure is broken"},
        {"no script", NoScript, "", "DIR/demo.dat is damaged: it holds no readable script.xml"},
        {"script does not parse", BrokenScript, "", "DIR/demo.dat is damaged: its script.xml does not parse"},
    };
    int index = 0;
    for (const SCase& c : cases) {
        const fs::path dir = m_dir / ("case" + std::to_string(index++));
        fs::create_directory(dir);
        c.make(dir);
        const std::string problem = Replace(c.problem, dir.string());
        const SOutcome outcome = Run(c, dir);
        EXPECT_EQ(outcome.shown, problem) << c.name;
        // Demo was refused, then Die was clicked.
        EXPECT_EQ(outcome.result, Shell::DIALOG_EXIT) << c.name;
        // Said once at start-up and once more for the refused click.
        EXPECT_EQ(outcome.reported, (std::vector<std::string>{problem, problem})) << c.name;
        EXPECT_EQ(outcome.exitCode, 1) << c.name;
        EXPECT_FALSE(outcome.demoOpened) << c.name;
    }
}

TEST_F(StartFailure, MissingMusicIsAWarningAndTheDemoStillPlays)
{
    NoMusic(m_dir.Path());
    const SOutcome outcome = Run({"no music", NoMusic, "", ""}, m_dir.Path());
    const std::string looked = (m_dir / "Tune.ogg").string();
    const std::string warning = "No music: " + looked + " is missing; the demo plays without sound";
    EXPECT_EQ(outcome.shown, warning);
    EXPECT_EQ(outcome.reported, (std::vector<std::string>{"warning: " + warning}));
    EXPECT_EQ(outcome.result, Shell::DIALOG_START);
    EXPECT_TRUE(outcome.demoOpened);
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST_F(StartFailure, MusicBesideThePackageInAnyLetterCaseIsNoWarning)
{
    NoMusic(m_dir.Path());
    TestSupport::WriteFile(m_dir / "tune.OGG", "not checked here");
    const SOutcome outcome = Run({"music present", NoMusic, "", ""}, m_dir.Path());
    EXPECT_EQ(outcome.shown, "");
    EXPECT_TRUE(outcome.reported.empty());
    EXPECT_EQ(outcome.result, Shell::DIALOG_START);
}

// A starter whose demo does not open, as when the graphics device cannot be made.
class CFailingStarter final : public Shell::IDemoStarter {
public:
    IDemo* Open(const Shell::SDemoStart&) override { return nullptr; }
    void SetVerticalSync(IDemo&, uint32_t) override {}
};

TEST_F(StartFailure, ADemoThatDoesNotOpenIsReportedAndEndsWithExitCodeOne)
{
    WritePackage((m_dir / "demo.dat").string(), kScript, "");
    const SOutcome outcome =
        Run({"device fails", Nothing, "", ""}, m_dir.Path(), std::make_unique<CFailingStarter>());
    EXPECT_EQ(outcome.shown, "");  // nothing was known to be wrong before the start
    EXPECT_EQ(outcome.result, Shell::DIALOG_START);
    EXPECT_EQ(outcome.reported, (std::vector<std::string>{"Cannot start the demo in " + (m_dir / "demo.dat").string() +
                                                          ": the graphics device could not be opened"}));
    EXPECT_EQ(outcome.exitCode, 1);
}

} // namespace
