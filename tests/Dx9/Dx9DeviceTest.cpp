// The device's settings, ApplySettings, the reset path on a new size, the
// full-screen toggle with its retry rules, frames, statistics and text.
#include <SDL.h>
#include <gtest/gtest.h>

#include "Dx9/Dx9Fixture.h"
#include "Dx9/Dx9Texture.h"
#include "Rtl/RefObject.h"

namespace {

using Dx9Test::Device;
using Dx9Test::ReadTarget;

// The capability mask must equal exactly these three flags, with no others set; Instance() must
// return the same object the fixture built, so the device made by Device() is the one the rest of
// the program reaches through the singleton.
TEST(Dx9Device, CapsOnOpenGl33)
{
    Dx9::CDxDevice& device = Device();
    EXPECT_EQ(device.GetCaps(), uint32_t(Gr::GR_CAPS_AUTOGEN_MIPMAP | Gr::GR_CAPS_SHADER_20 | Gr::GR_CAPS_VS_30));
    EXPECT_EQ(Dx9::CDxDevice::Instance(), &device);
    EXPECT_NE(device.GetWindow(), nullptr);
}

// One setting id and the pending bit that a write to it in the current (windowed) mode is expected
// to raise; the last row, setting 1, expects no pending bit at all.
struct SSettingCase {
    int setting;
    uint32_t pending;
};

// For each setting: a write into the full-screen mode while windowed only records the value, while
// a write into the windowed mode raises the pending bit even when the value equals the current
// one.
TEST(Dx9Device, SettingsMarkPendingForTheCurrentModeOnly)
{
    Dx9::CDxDevice& device = Device();
    const SSettingCase cases[] = {{Gr::GR_SET_X, Gr::GR_PENDING_MOVE},      {Gr::GR_SET_Y, Gr::GR_PENDING_MOVE},
                                  {Gr::GR_SET_REFRESH, Gr::GR_PENDING_REFRESH}, {Gr::GR_SET_VSYNC, Gr::GR_PENDING_REFRESH},
                                  {Gr::GR_SET_WIDTH, Gr::GR_PENDING_SIZE},  {Gr::GR_SET_HEIGHT, Gr::GR_PENDING_SIZE},
                                  {1, 0}};
    for (const SSettingCase& c : cases) {
        // Holds on the first pass because Device() applies anything pending, and on later passes
        // because the previous ApplySettings cleared the bit.
        ASSERT_EQ(device.GetPending(), 0u);
        // Full screen is not the current mode, so the value is stored and marked as given but
        // nothing becomes pending.
        device.SetModeSetting(Gr::GR_MODE_FULLSCREEN, c.setting, 77);
        EXPECT_EQ(device.GetPending(), 0u) << c.setting;
        EXPECT_TRUE(device.IsSettingGiven(Gr::GR_MODE_FULLSCREEN, c.setting));
        // The value written is the one already in effect, so the pending bit comes from the write
        // itself, not from a change of value.
        device.SetModeSetting(Gr::GR_MODE_WINDOWED, c.setting, device.GetCurrentSetting(c.setting));
        EXPECT_EQ(device.GetPending(), c.pending) << c.setting;
        EXPECT_EQ(device.GetModeSetting(Gr::GR_MODE_FULLSCREEN, c.setting), 77u);
        // ApplySettings returns 1 on success and must leave no pending bit, or the next pass's
        // ASSERT_EQ fails.
        EXPECT_EQ(device.ApplySettings(), 1);
    }
    // Width and height of the full-screen mode go back to 0, while the other full-screen settings
    // written above keep 77.
    device.SetModeSetting(Gr::GR_MODE_FULLSCREEN, Gr::GR_SET_WIDTH, 0);
    device.SetModeSetting(Gr::GR_MODE_FULLSCREEN, Gr::GR_SET_HEIGHT, 0);
    // Switching to the mode that is already current raises no pending bit.
    device.SetMode(Gr::GR_MODE_WINDOWED);
    EXPECT_EQ(device.GetPending(), 0u);
}

// Applying a windowed size of 200 x 150 costs exactly one reset and brings the back buffer, the
// SDL window's client area and the current setting to the same size; the next Device() call sets
// 64 x 64 back.
TEST(Dx9Device, ApplyGivesTheClientSizeToTheBackBuffer)
{
    Dx9::CDxDevice& device = Device();
    // The reset count is only compared as a difference, because the shared device has already been
    // reset by earlier tests.
    const uint32_t resets = device.GetResetCount();
    device.SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_WIDTH, 200);
    device.SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_HEIGHT, 150);
    ASSERT_EQ(device.ApplySettings(), 1);
    EXPECT_EQ(device.GetResetCount(), resets + 1);
    EXPECT_EQ(device.GetTargetWidth(), 200);
    EXPECT_EQ(device.GetTargetHeight(), 150);
    int width = 0, height = 0;
    SDL_GetWindowSize(device.GetWindow(), &width, &height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 150);
    EXPECT_EQ(device.GetCurrentSetting(Gr::GR_SET_WIDTH), 200u);
}

// A resized window resets the device at the next frame; render targets come
// back with their size and format, content undefined.
TEST(Dx9Device, ResizeResetsAtTheNextFrame)
{
    Dx9::CDxDevice& device = Device();
    // Adopt takes over the reference CreateRenderTarget returns, so the TRef releases the target
    // when the test ends.
    TRef<Gr::ITexture> target = TRef<Gr::ITexture>::Adopt(device.CreateRenderTarget(16, 8, 0, 4));
    ASSERT_TRUE(Dx9::GpuTextureOf(target.Get()));
    const uint32_t resets = device.GetResetCount();
    // The resize goes through SDL only; pumping events lets the device see it and raise
    // GR_PENDING_SIZE without resetting yet.
    SDL_SetWindowSize(device.GetWindow(), 96, 80);
    SDL_PumpEvents();
    EXPECT_TRUE(device.GetPending() & Gr::GR_PENDING_SIZE);
    // The pending size is acted on here: one reset, and the back buffer takes the window's 96 x
    // 80.
    EXPECT_TRUE(device.BeginFrameIfNeeded());
    EXPECT_EQ(device.GetResetCount(), resets + 1);
    EXPECT_EQ(device.GetTargetWidth(), 96);
    EXPECT_EQ(device.GetTargetHeight(), 80);
    device.EndFrame();
    // The GPU texture is looked up again after the reset instead of keeping the earlier pointer;
    // its width and format must match what the target was created with.
    Gpu::CTexture* recreated = Dx9::GpuTextureOf(target.Get());
    ASSERT_TRUE(recreated);
    EXPECT_EQ(recreated->Width(), 16);
    EXPECT_EQ(recreated->Format(), Gpu::EFormat::A2R10G10B10);
    Gr::ITexture* targets[] = {target.Get()};
    device.SetRenderTargets(1, targets, nullptr);
    // Contents after a reset are undefined, so the target is cleared to a known colour and read
    // back to show the recreated texture still renders.
    const uint32_t white = 0xFFFFFFFF;
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &white);
    EXPECT_EQ(ReadTarget(device, target.Get())[0], 0xFFFFFFFFu);
    // A count of 0 binds the back buffer again, leaving the device as Device() expects it.
    device.SetRenderTargets(0, nullptr, nullptr);
}

// A synthetic Alt+Return key-down switches to full screen, and the key event is still delivered to
// the application's own event loop.
TEST(Dx9Device, AltEnterTogglesAndKeepsTheKey)
{
    Dx9::CDxDevice& device = Device();
    SDL_PumpEvents();
    // Drops whatever earlier tests left queued, so the loop below sees only events raised from
    // here on.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.windowID = SDL_GetWindowID(device.GetWindow());
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    key.key.keysym.mod = KMOD_LALT;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    SDL_Event seen = {};
    bool keySeen = false;
    // Draining the queue is what delivers the key; keySeen shows the device did not swallow it.
    while (SDL_PollEvent(&seen))
        keySeen |= seen.type == SDL_KEYDOWN && seen.key.keysym.sym == SDLK_RETURN;
    EXPECT_TRUE(keySeen);
    // Once this empty DrawText returns the device must already be in full screen.
    device.DrawText(0, 1, 0xFFFFFFFF, "");
    EXPECT_EQ(device.GetMode(), Gr::GR_MODE_FULLSCREEN);
    device.EndFrame();
    // Toggles back so the shared device leaves the test windowed.
    device.ToggleFullScreen();
    EXPECT_EQ(device.GetMode(), Gr::GR_MODE_WINDOWED);
}

// One toggle scenario; modeAfter and refreshAfter are the mode and the stored full-screen refresh
// rate expected after a single ToggleFullScreen.
struct SToggleCase {
    const char* name;
    bool failWithRefresh;   // entering full screen fails while a refresh rate is set
    bool failAlways;        // entering full screen always fails
    int modeAfter;
    uint32_t refreshAfter;
};

class Dx9Toggle : public testing::TestWithParam<SToggleCase> {};

// Traced for default_refresh: the first full-screen apply, with refresh 75, fails; a retry with
// refresh 0 succeeds, so the device ends in full screen with its refresh setting left at 0. For
// back_to_windowed both attempts fail, the device stays windowed and the setting keeps 75.
TEST_P(Dx9Toggle, RetryRules)
{
    const SToggleCase& c = GetParam();
    Dx9::CDxDevice& device = Device();
    device.SetModeSetting(Gr::GR_MODE_FULLSCREEN, Gr::GR_SET_REFRESH, 75);
    std::vector<uint32_t> attempts;
    // Returning true makes that apply fail; windowed applies are never failed, so the switch back
    // to windowed always works.
    device.SetApplyFault([&](int mode, uint32_t refresh) {
        if (mode != Gr::GR_MODE_FULLSCREEN)
            return false;
        attempts.push_back(refresh);
        return c.failAlways || (c.failWithRefresh && refresh != 0);
    });
    device.ToggleFullScreen();
    EXPECT_EQ(device.GetMode(), c.modeAfter);
    EXPECT_EQ(device.GetModeSetting(Gr::GR_MODE_FULLSCREEN, Gr::GR_SET_REFRESH), c.refreshAfter);
    if (c.failAlways || c.failWithRefresh)
        EXPECT_EQ(attempts, (std::vector<uint32_t>{75, 0}));
    else
        EXPECT_EQ(attempts, (std::vector<uint32_t>{75}));
    // With the hook cleared, a device left in full screen can be toggled back, and no case may
    // leave the device lost.
    device.SetApplyFault(nullptr);
    if (device.GetMode() == Gr::GR_MODE_FULLSCREEN)
        device.ToggleFullScreen();
    EXPECT_EQ(device.GetMode(), Gr::GR_MODE_WINDOWED);
    EXPECT_EQ(device.GetStateFlags() & Gr::GR_STATE_LOST, 0u);
    // The full-screen refresh is put back to 0 so the shared device starts other tests with no
    // refresh rate set.
    device.SetModeSetting(Gr::GR_MODE_FULLSCREEN, Gr::GR_SET_REFRESH, 0);
}

// The third argument names each instance after its name field in gtest's output.
INSTANTIATE_TEST_SUITE_P(Cases, Dx9Toggle,
                         testing::Values(SToggleCase{"succeeds", false, false, Gr::GR_MODE_FULLSCREEN, 75},
                                         SToggleCase{"default_refresh", true, false, Gr::GR_MODE_FULLSCREEN, 0},
                                         SToggleCase{"back_to_windowed", false, true, Gr::GR_MODE_WINDOWED, 75}),
                         [](const testing::TestParamInfo<SToggleCase>& info) { return std::string(info.param.name); });

// A failed reset loses the device: frames are skipped and EndFrame does not
// present until a later reset succeeds.
TEST(Dx9Device, LostDeviceSkipsFrames)
{
    Dx9::CDxDevice& device = Device();
    // Every apply now fails, whatever the mode or refresh.
    device.SetApplyFault([](int, uint32_t) { return true; });
    device.SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_WIDTH, 70);
    // ApplySettings returns 0 on failure and the device is flagged lost.
    EXPECT_EQ(device.ApplySettings(), 0);
    EXPECT_TRUE(device.GetStateFlags() & Gr::GR_STATE_LOST);
    EXPECT_EQ(device.DrawText(0, 1, 0xFFFFFFFF, "skipped"), 0.0f);
    // The frame counter is read before EndFrame to show a lost device presents nothing and counts
    // no frame.
    const uint32_t frames = Dx9::g_statFrames;
    EXPECT_EQ(device.EndFrame(), Dx9::kDxErrDeviceLost);
    EXPECT_EQ(Dx9::g_statFrames, frames);
    // With the hook gone, the next DrawText resets the device with the width written above, so the
    // target width becomes 70.
    device.SetApplyFault(nullptr);
    EXPECT_GT(device.DrawText(0, 1, 0xFFFFFFFF, "back"), 0.0f);
    EXPECT_EQ(device.GetStateFlags() & Gr::GR_STATE_LOST, 0u);
    EXPECT_EQ(device.GetTargetWidth(), 70);
    EXPECT_EQ(device.EndFrame(), Dx9::kDxOk);
}

// Pixels of a read-back region that are not the clear colour.
int InkIn(const std::vector<uint32_t>& pixels, int width, int x0, int y0, int x1, int y1, uint32_t clear)
{
    int ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            ink += pixels[static_cast<size_t>(y * width + x)] != clear;
    return ink;
}

TEST(Dx9Device, DrawTextPutsPixelsWhereTheTextIs)
{
    Dx9::CDxDevice& device = Device();
    const uint32_t black = 0xFF000000;
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &black);
    // (0.5, 0.5) of the viewport: the text starts at the centre, top-aligned.
    const float height = device.DrawText(0.5f, 0.5f, 0xFFFFFFFF, "%s%d", "W", 8);
    // The height comes back in viewport units: a 12-pixel line on the 64-pixel viewport is 12 / 64
    // = 0.1875.
    EXPECT_FLOAT_EQ(height, 12.0f / 64.0f);
    const std::vector<uint32_t> pixels = ReadTarget(device);
    // Ink must lie in the 12 rows from the centre rightwards; the empty regions checked below
    // leave a one- or two-pixel margin around that box.
    EXPECT_GT(InkIn(pixels, 64, 32, 32, 64, 44, black), 10);
    EXPECT_EQ(InkIn(pixels, 64, 0, 0, 64, 31, black), 0);
    EXPECT_EQ(InkIn(pixels, 64, 0, 0, 31, 64, black), 0);
    EXPECT_EQ(InkIn(pixels, 64, 0, 46, 64, 64, black), 0);
    device.EndFrame();
}

TEST(Dx9Device, StatisticsOverlayOnlyWhenSwitchedOn)
{
    Dx9::CDxDevice& device = Device();
    const uint32_t black = 0xFF000000;
    // The same frame is drawn once with the overlay off and once with it on, and only the second
    // may put ink in the top 20 rows.
    for (bool show : {false, true}) {
        device.ShowStatistics(show);
        device.DrawText(0, 0, 0xFFFFFFFF, "");
        device.ClearTarget(Gr::GR_CLEAR_COLOR, &black);
        // The counters are raised by hand to one draw and two triangles, which the text shows
        // zero-padded to three digits.
        ++Dx9::g_statDrawCalls;
        Dx9::g_statTriangles += 2;
        ASSERT_EQ(device.EndFrame(), Dx9::kDxOk);
        // Read after EndFrame, since the overlay ends up in the back buffer by the time EndFrame
        // returns.
        const std::vector<uint32_t> pixels = ReadTarget(device);
        // The overlay sits right-aligned at the top right corner.
        EXPECT_EQ(InkIn(pixels, 64, 0, 0, 64, 20, black) > 10, show);
    }
    EXPECT_NE(device.GetStatisticsText().find(", Draw: 001, Tris: 002"), std::string::npos) << device.GetStatisticsText();
    // rfind at position 0 is a starts-with test: the text must begin with "FPS: ".
    EXPECT_EQ(device.GetStatisticsText().rfind("FPS: ", 0), 0u);
    EXPECT_GE(device.FrameRecords().size(), 1u);
}

// A frame drawn more than a second after the one before still counts only its
// own draws, and the frames per second only the frames of the last second.
TEST(Dx9Device, StatisticsOfAFrameLongAfterTheLast)
{
    Dx9::CDxDevice& device = Device();
    device.ShowStatistics(true);
    for (int frame = 0; frame < 3; ++frame) {
        // Waiting 1100 ms before the third frame pushes the first two out of the last second.
        if (frame == 2)
            SDL_Delay(1100);
        device.DrawText(0, 0, 0xFFFFFFFF, "");
        ++Dx9::g_statDrawCalls;
        ASSERT_EQ(device.EndFrame(), Dx9::kDxOk);
    }
    device.ShowStatistics(false);
    // The text is still readable after the overlay is switched off; it must show one frame per
    // second and only the third frame's single draw.
    EXPECT_EQ(device.GetStatisticsText().rfind("FPS: 1, Draw: 001,", 0), 0u) << device.GetStatisticsText();
}

} // namespace
