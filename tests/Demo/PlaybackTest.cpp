// Playback: tick smoothing, the output size, and frames of a demo on a real
// (headless) device: which effect each layer draws, when effects are active,
// and when their commands fire.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "Demo/DemoTestSupport.h"
#include "Dx9/Dx9Dev.h"

using namespace DemoTest;

namespace {

TEST(TickSmoothing, StepsAddUpToTheTicksAndALongTickResetsTheError)
{
    CDemo::ResetTickSmoothing();
    double ticks = 0.0, steps = 0.0;
    const float pattern[] = {0.016f, 0.017f, 0.033f, 0.016f, 0.001f};
    for (int i = 0; i < 40; ++i) {
        const float d = pattern[i % 5];
        ticks += d;
        steps += CDemo::SmoothTick(d);
    }
    // The smoothed steps lag the ticks by the error carried forward, never more.
    EXPECT_GT(std::fabs(ticks - steps), 1e-6);
    // A stall passes at once with the carried error; afterwards nothing is owed.
    const float stall = 0.5f;
    ticks += stall;
    steps += CDemo::SmoothTick(stall);
    EXPECT_NEAR(steps, ticks, 1e-5);
    // From here on the steps again add up to the ticks less the new error.
    double ticksAfter = 0.0, stepsAfter = 0.0;
    for (int i = 0; i < 3; ++i) {
        ticksAfter += 0.016;
        stepsAfter += CDemo::SmoothTick(0.016f);
    }
    EXPECT_NE(stepsAfter, ticksAfter);
    EXPECT_NEAR(stepsAfter + CDemo::SmoothTick(0.3f) - 0.3, ticksAfter, 1e-5);
    EXPECT_TRUE(std::isnan(CDemo::SmoothTick(NAN)));
    CDemo::ResetTickSmoothing();
    EXPECT_FLOAT_EQ(CDemo::SmoothTick(0.03f), 0.03f);
}

TEST(OutputSize, ScriptAndDisplayAspectRatiosLetterbox)
{
    const struct {
        const char* aspect;
        float display;
        uint32_t width, height, outWidth, outHeight;
    } cases[] = {
        {"4:3", 16.0f / 9.0f, 1280, 1024, 1024, 1024},
        {"16:9", 4.0f / 3.0f, 1024, 768, 1024, 576},
        {"4:3", 4.0f / 3.0f, 1024, 768, 1024, 768},
        // The back buffer is taken to fill a 4:3 screen: a wide script on a wide display fills 1024 x 768.
        {"16:9", 16.0f / 9.0f, 1024, 768, 1024, 768},
        {"16:9", 16.0f / 9.0f, 1920, 1080, 1440, 1080},
    };
    for (const auto& c : cases) {
        DemoPtr demo(new CDemo());
        LoadText(*demo, std::string("<script><config aspectRatio='") + c.aspect + "'/></script>");
        ASSERT_TRUE(demo->OpenDevice(16, 16, c.display));
        uint32_t w = 0, h = 0;
        demo->OutputSize(c.width, c.height, &w, &h);
        EXPECT_EQ(w, c.outWidth) << c.aspect << " on " << c.width << "x" << c.height;
        EXPECT_EQ(h, c.outHeight) << c.aspect << " on " << c.width << "x" << c.height;
    }
}

// What scene cameras made for the demo view read: the current demo's script
// ratio, 4:3 before any demo and after the current one is gone.
TEST(CurrentDemoAspectRatio, FollowsTheCurrentDemo)
{
    ASSERT_EQ(CurrentDemo(), nullptr);
    EXPECT_FLOAT_EQ(CurrentDemoAspectRatio(), 4.0f / 3.0f);
    {
        DemoPtr demo(new CDemo());
        ASSERT_EQ(CurrentDemo(), demo.get());
        LoadText(*demo, "<script><config aspectRatio='16:9'/></script>");
        EXPECT_FLOAT_EQ(CurrentDemoAspectRatio(), 16.0f / 9.0f);
    }
    EXPECT_FLOAT_EQ(CurrentDemoAspectRatio(), 4.0f / 3.0f);
}

class Playback : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_demo = new CDemo();
        ASSERT_TRUE(s_demo->OpenDevice(64, 48, 4.0f / 3.0f));
    }
    static void TearDownTestSuite()
    {
        s_demo->Destroy();
        s_demo = nullptr;
    }

    // One paused frame at time t (paused: the clock stays at t for the command pass too).
    std::vector<std::string> FrameAt(float t)
    {
        RecorderLog().clear();
        s_demo->Seek(t);
        s_demo->Update(1.0f / 30.0f);
        return RecorderLog();
    }

    static CDemo* s_demo;
    CRecorderClass m_recorder;
};

CDemo* Playback::s_demo = nullptr;

using Log = std::vector<std::string>;

TEST_F(Playback, EachLayerDrawsItsActiveEffectWithTheHighestId)
{
    LoadText(*s_demo, R"(<script><config/><timeline>
        <effect id="4" type="recorder" start="0" length="10" layer="2"/>
        <effect id="7" type="recorder" start="0" length="5" layer="2"/>
        <effect id="1" type="recorder" start="0" length="10" layer="0"/>
        <effect id="9" type="recorder" start="0" length="10" layer="1"/>
    </timeline></script>)");
    s_demo->SetPaused(true);
    EXPECT_EQ(FrameAt(1.0f), (Log{"1:render", "9:render", "7:render"}));
    EXPECT_EQ(FrameAt(6.0f), (Log{"1:render", "9:render", "4:render"}));
    EXPECT_EQ(FrameAt(10.0f), Log{});
}

TEST_F(Playback, AnEffectIsActiveFromItsStartUntilBeforeItsEnd)
{
    LoadText(*s_demo, R"(<script><config/><timeline>
        <effect id="0" type="recorder" start="5" length="2"/>
        <effect id="1" type="recorder" start="5" length="0" layer="1"/>
    </timeline></script>)");
    s_demo->SetPaused(true);
    const struct {
        float time;
        bool active;
    } cases[] = {{4.999f, false}, {5.0f, true}, {6.0f, true}, {6.999f, true}, {7.0f, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameAt(c.time), c.active ? Log{"0:render"} : Log{}) << c.time;
}

// Frames that fire nothing pick the layers' effects from an index of the
// timeline: moving, lengthening, re-layering, adding and removing effects
// between frames shows at once.
TEST_F(Playback, ChangesToTheTimelineShowInTheNextFrame)
{
    LoadText(*s_demo, R"(<script><config/><timeline>
        <effect id="0" type="recorder" start="0" length="10"/>
        <effect id="1" type="recorder" start="20" length="5"/>
    </timeline></script>)");
    s_demo->SetPaused(true);
    EXPECT_EQ(FrameAt(2.0f), Log{"0:render"});
    s_demo->GetEffect(1)->SetStart(1.0f);
    EXPECT_EQ(FrameAt(2.0f), Log{"1:render"});
    s_demo->GetEffect(1)->SetLayer(1);
    EXPECT_EQ(FrameAt(2.0f), (Log{"0:render", "1:render"}));
    s_demo->GetEffect(0)->SetLength(1.5f);
    EXPECT_EQ(FrameAt(2.0f), Log{"1:render"});
    IEffect* added = s_demo->CreateEffect("recorder");
    added->SetId(5);
    added->SetStart(1.5f);
    added->SetLength(1.0f);
    added->SetLayer(1);
    s_demo->AddEffect(added);
    EXPECT_EQ(FrameAt(2.0f), Log{"5:render"});
    s_demo->RemoveEffect(added);
    added->Release();
    EXPECT_EQ(FrameAt(2.0f), Log{"1:render"});
}

TEST_F(Playback, CommandsFireOnceAsTheClockPassesThemAndAgainAfterGoingBack)
{
    LoadText(*s_demo, R"(<script><config/><timeline>
        <effect id="0" type="recorder" start="0" length="100"/>
        <effect id="1" type="recorder" start="20" length="5" layer="1"/>
    </timeline><modifiers><commandSets>
        <commands effect="0"><command time="0" value="zero"/><command time="2" value="two"/><command time="5" value="five"/></commands>
        <commands effect="1"><command time="1" value="skipped"/></commands>
    </commandSets></modifiers></script>)");
    s_demo->SetPaused(true);
    EXPECT_EQ(FrameAt(0.0f), (Log{"0:command zero", "0:render"}));
    // A command at 0 fires again while the previous pass ended at 0 (the pass then starts from 0).
    EXPECT_EQ(FrameAt(0.5f), (Log{"0:command zero", "0:render"}));
    EXPECT_EQ(FrameAt(1.0f), (Log{"0:render"}));
    EXPECT_EQ(FrameAt(3.0f), (Log{"0:command two", "0:render"}));
    // Jumping over effect 1's whole life fires none of its commands.
    EXPECT_EQ(FrameAt(30.0f), (Log{"0:command five", "0:render"}));
    // Back to 2: the pass starts from 0 again.
    EXPECT_EQ(FrameAt(2.0f), (Log{"0:command zero", "0:command two", "0:render"}));
    // A new command replays everything up to now in the next frame.
    s_demo->GetEffect(0)->AddCommand(40.0f, "forty");
    EXPECT_EQ(FrameAt(3.0f), (Log{"0:command zero", "0:command two", "0:render"}));
    s_demo->GetEffect(0)->AddCommand(1.0f, "one");
    EXPECT_EQ(FrameAt(50.0f), (Log{"0:command zero", "0:command one", "0:command two", "0:command five",
                                   "0:command forty", "0:render"}));
}

TEST_F(Playback, WithoutMusicTheDemoIsFinishedOnceTheClockPassesZero)
{
    LoadText(*s_demo, "<script><config/></script>");
    s_demo->SetPaused(true);
    FrameAt(0.0f);
    EXPECT_FALSE(s_demo->IsFinished());
    FrameAt(0.25f);
    EXPECT_TRUE(s_demo->IsFinished());
}

TEST_F(Playback, UnpausedTheStoredClockMovesBySpeedSquaredTimesTheStep)
{
    LoadText(*s_demo, "<script><config/></script>");
    s_demo->SetSpeed(2.0f);
    s_demo->SetPaused(false);
    s_demo->Seek(1.0f);
    CDemo::ResetTickSmoothing();
    s_demo->Update(0.03f);  // the smoothed step of a first 0.03 s tick is 0.03 s
    EXPECT_NEAR(s_demo->GetTime(), 1.0f + 2.0f * 2.0f * 0.03f, 1e-5);
    EXPECT_NEAR(s_demo->GetFrameInfo().step, 0.06f, 1e-6);
    s_demo->SetPaused(true);
    s_demo->SetSpeed(1.0f);
}

TEST_F(Playback, LoadingScreenShowsTextAndProgress)
{
    s_demo->DrawLoadingScreen(0.5f);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(Dx9::CDxDevice::Instance()->GetGpu()->ReadBackBuffer(pixels));
    ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
    auto rgb = [&](int x, int y) {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * 64 + x) * 4];
        return std::vector<int>{p[2], p[1], p[0]};
    };
    // The bar runs from 2.5 % of the width to 2.5 % + 95 % x progress, at half height.
    EXPECT_EQ(rgb(20, 24), (std::vector<int>{255, 0, 59}));
    EXPECT_EQ(rgb(40, 24), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rgb(20, 8), (std::vector<int>{0, 0, 0}));
    // "Loading..." is written in white from 12 px right and 24 px up of the bottom-left corner, downwards.
    int lit = 0, litAbove = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::vector<int> c = rgb(x, y);
            const bool white = c[0] > 128 && c[1] > 128 && c[2] > 128;
            (y < 20 ? litAbove : lit) += white;
        }
    EXPECT_GT(lit, 5);
    EXPECT_EQ(litAbove, 0);
}

} // namespace
