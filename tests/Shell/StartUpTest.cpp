// The real shell in-process on real packages: the start handler with its
// launch window driven by posted clicks and keys, the injected mode list,
// then the tick, key and shutdown handlers on the running demo.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>

#include "Demo/Demo.h"
#include "Dx9/Dx9Dev.h"
#include "Dx9/GrDevice.h"
#include "Panel/Panel.h"
#include "Panel/PanelInput.h"
#include "Platform/Audio/AudioFixtures.h"
#include "Rtl/PathFind.h"
#include "Shell/ShellFixture.h"

namespace {

using ShellTest::ClickControl;
using ShellTest::StartUp;
using ShellTest::WritePackage;

const char kColourClear[] =
    "<script><config name='Clear'/><timeline><effect id='0' type='colorClear' start='0' length='100'>"
    "<param name='color_r' value='200'/></effect></timeline></script>";

// demo.dat: a colour clear over 8 s of a tone (music.ogg beside it).
void WriteToneDemo()
{
    ASSERT_EQ(AudioFixtures::Generate("music.ogg", AudioFixtures::kTone, 44100, 2, 8.0, AudioFixtures::OggCodec()), "");
    WritePackage("demo.dat",
                 "<script><config name='Tone'/><resources><resource type='mp3' file='music.ogg'/></resources>"
                 "<timeline><effect id='0' type='colorClear' start='0' length='100'/></timeline></script>",
                 "");
}

void ClickWindowedAndStart(Pn::CPanel& panel)
{
    ClickControl(panel, "windowed");
    ClickControl(panel, "start");
}

TEST_F(StartUp, OfTwoPackagesTheFirstTheDirectoryListsIsUsed)
{
    WritePackage("a.dat", "<script><config name='Alpha'/></script>", "");
    WritePackage("b.dat", "<script><config name='Beta'/></script>", "");
    const std::vector<std::string> listed = PathFindFiles("*.dat");
    ASSERT_EQ(listed.size(), 2u);
    std::string title;
    Os::CEventLoop loop;
    auto shell = MakeShell(loop, [&](Pn::CPanel& panel) {
        title = panel.Title();
        ClickControl(panel, "exit");
    });
    shell->OnStart();
    EXPECT_EQ(shell->Launch().packagePath, listed.front());
    EXPECT_EQ(title, listed.front().ends_with("a.dat") ? "Alpha" : "Beta");
    EXPECT_EQ(shell->Launch().result, Shell::DIALOG_EXIT);
    EXPECT_TRUE(loop.QuitRequested());
    EXPECT_EQ(shell->RunningDemo(), nullptr);
}

TEST_F(StartUp, WithoutAPackageTheWindowShowsAndDemoIsRefused)
{
    Os::CEventLoop loop;
    auto shell = MakeShell(loop, [](Pn::CPanel& panel) {
        ClickWindowedAndStart(panel);  // refused: nothing to start
        ClickControl(panel, "exit");
    });
    shell->OnStart();
    EXPECT_TRUE(m_windowShown);
    EXPECT_TRUE(shell->Launch().packagePath.empty());
    EXPECT_EQ(shell->Launch().problem.rfind("No demo package (*.dat) in ", 0), 0u) << shell->Launch().problem;
    EXPECT_EQ(shell->Launch().result, Shell::DIALOG_EXIT);
    EXPECT_EQ(shell->RunningDemo(), nullptr);
    EXPECT_TRUE(loop.QuitRequested());
    EXPECT_EQ(shell->ExitCode(), 1);
    // The first tick comes all the same and does nothing.
    shell->OnTick(16);
    shell->OnKeyDown(Os::KEY_SPACE);
}

TEST_F(StartUp, TheCloseBoxQuitsLikeDie)
{
    WritePackage("demo.dat", kColourClear, "");
    Os::CEventLoop loop;
    auto shell = MakeShell(loop, [](Pn::CPanel& panel) {
        const int w = panel.WindowBitmap().Width();
        Pn::PostClick(panel, {w - 20, 20});  // the close box
    });
    shell->OnStart();
    EXPECT_EQ(shell->Launch().result, Shell::DIALOG_UNDECIDED);
    EXPECT_EQ(shell->RunningDemo(), nullptr);
    EXPECT_TRUE(loop.QuitRequested());
}

TEST_F(StartUp, TheDemoStartsPausedAndTheCountdownOnlyEverUnpauses)
{
    ASSERT_NO_FATAL_FAILURE(WriteToneDemo());
    Os::CEventLoop loop;
    auto shell = MakeShell(
        loop,
        [](Pn::CPanel& panel) {
            Pn::SetFocus(panel.Find("aspect"));
            Pn::PostKey(panel, SDL_SCANCODE_END, true);  // "16:9"
            ClickControl(panel, "vrt");
            ClickWindowedAndStart(panel);
        },
        {{800, 600, 32, 60}, {640, 480, 32, 60}, {640, 480, 32, 75}});
    shell->OnStart();
    ASSERT_NE(shell->RunningDemo(), nullptr);
    EXPECT_FALSE(loop.QuitRequested());
    auto& demo = static_cast<CDemo&>(*shell->RunningDemo());
    EXPECT_FLOAT_EQ(demo.GetDisplayAspectRatio(), 16.0f / 9.0f);
    ASSERT_TRUE(demo.GetDevice());
    EXPECT_EQ(demo.GetDevice()->GetModeSetting(Gr::GR_MODE_FULLSCREEN, Gr::GR_SET_VSYNC), 1u);
    EXPECT_EQ(demo.GetDevice()->GetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_VSYNC), 1u);
    EXPECT_EQ(demo.GetDevice()->GetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_WIDTH), 640u);  // the smallest mode
    EXPECT_EQ(demo.GetDevice()->GetMode(), Gr::GR_MODE_WINDOWED);

    EXPECT_TRUE(demo.IsPaused());
    shell->OnTick(1000);
    EXPECT_EQ(shell->Countdown(), 2000);
    EXPECT_TRUE(demo.IsPaused());
    shell->OnKeyDown(Os::KEY_SPACE);  // Space un-pauses at once
    EXPECT_FALSE(demo.IsPaused());
    shell->OnKeyDown(Os::KEY_SPACE);
    EXPECT_TRUE(demo.IsPaused());
    shell->OnKeyDown(Os::KEY_SPACE);
    shell->OnTick(1999);
    EXPECT_EQ(shell->Countdown(), 1);
    shell->OnKeyDown(Os::KEY_SPACE);  // paused again by the user before the countdown ends
    EXPECT_TRUE(demo.IsPaused());
    shell->OnTick(2);  // the countdown runs out: play
    EXPECT_LT(shell->Countdown(), 0);
    EXPECT_FALSE(demo.IsPaused());
    shell->OnKeyDown(Os::KEY_SPACE);
    shell->OnTick(5000);  // past the countdown nothing un-pauses
    EXPECT_TRUE(demo.IsPaused());

    demo.Seek(0.4f);
    shell->OnKeyDown(Os::KEY_LEFT);  // 0.4 - 1 is clamped to 0
    EXPECT_NEAR(demo.GetTime(), 0.0f, 1e-3);
    shell->OnKeyDown(Os::KEY_RIGHT);
    shell->OnKeyDown(Os::KEY_RIGHT);
    EXPECT_NEAR(demo.GetTime(), 2.0f, 1e-2);
    shell->OnKeyDown(Os::KEY_KEYPAD_LEFT);  // the keypad's arrows do nothing
    EXPECT_NEAR(demo.GetTime(), 2.0f, 1e-2);
    shell->OnTick(16);
    EXPECT_FALSE(demo.IsFinished());
    EXPECT_FALSE(loop.QuitRequested());
    shell->OnKeyDown(Os::KEY_ESCAPE);
    EXPECT_TRUE(loop.QuitRequested());
    shell->OnShutdown();
    EXPECT_EQ(shell->RunningDemo(), nullptr);
}

// A paused demo is drawn once and then only after a change (a key, a window
// event); playing, every tick draws. Frames are counted where they are presented.
TEST_F(StartUp, APausedDemoIsDrawnAgainOnlyAfterAChange)
{
    ASSERT_NO_FATAL_FAILURE(WriteToneDemo());
    Os::CEventLoop loop;
    auto shell = MakeShell(loop, ClickWindowedAndStart);
    shell->OnStart();
    ASSERT_NE(shell->RunningDemo(), nullptr);
    ASSERT_TRUE(shell->RunningDemo()->IsPaused());  // the start countdown runs
    const auto ticks = [&](int count) {
        const uint32_t before = Dx9::g_statFrames;
        for (int i = 0; i < count; ++i)
            shell->OnTick(10);
        return Dx9::g_statFrames - before;
    };
    EXPECT_EQ(ticks(20), 1u);  // the paused picture once
    shell->OnKeyDown(Os::KEY_RIGHT);
    EXPECT_EQ(ticks(20), 1u);  // the seek shows
    shell->OnWindowEvent();
    EXPECT_EQ(ticks(20), 1u);  // an exposed or resized window is drawn again
    shell->OnKeyDown(Os::KEY_SPACE);
    EXPECT_EQ(ticks(20), 20u);  // playing: every tick
    shell->OnKeyDown(Os::KEY_SPACE);
    EXPECT_EQ(ticks(20), 1u);
    shell->OnShutdown();
}

TEST_F(StartUp, ADemoWithoutMusicFinishesAtOnceAndTheProgramEnds)
{
    WritePackage("demo.dat", kColourClear, ShellTest::Splash(40, 30));
    Os::CEventLoop loop;
    auto shell = MakeShell(loop, ClickWindowedAndStart);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(loop.Run(*shell), 0);
    EXPECT_EQ(shell->RunningDemo(), nullptr);  // destroyed by the shutdown handler
    EXPECT_EQ(shell->Launch().demoName, "Clear");
    EXPECT_TRUE(shell->Launch().hasSplash);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(StartUp, ADisplayWithoutModesStillOpensTheWindow)
{
    WritePackage("demo.dat", kColourClear, "");
    Os::CEventLoop loop;
    auto shell = MakeShell(loop, ClickWindowedAndStart, {});
    EXPECT_EQ(loop.Run(*shell), 0);
    EXPECT_TRUE(m_windowShown);
    EXPECT_TRUE(shell->Launch().modes.empty());
    EXPECT_EQ(shell->RunningDemo(), nullptr);
}

} // namespace
