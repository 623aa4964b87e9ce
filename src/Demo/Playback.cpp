// CDemo's frame: tick smoothing, the command pass that fires timed commands
// and picks each layer's effect, drawing into the screen surface, and the
// final copy or tint onto the back buffer; and the loading screen.
#include <SDL.h>

#include <cmath>

#include "Demo/Demo.h"
#include "Dx9/GrDevice.h"
#include "Render/Post.h"

namespace {

// Process-wide tick smoothing: a running average of the tick and the error
// between the smoothed steps and the real ticks, so the clock does not drift.
struct STickSmoothing {
    float average = 0.03f;
    float error = 0.0f;
};
STickSmoothing g_tick;

constexpr float kLongTick = 0.25f;  // ticks this long (a stall) pass unsmoothed

const uint32_t kBlack = 0x00000000;
const uint32_t kGrey = 0x80808080;
const uint32_t kLoadingTextColour = 0xFFFFFFFF;
const uint32_t kLoadingBarColour = 0xFFFF003B;

} // namespace

void CDemo::ResetTickSmoothing()
{
    g_tick = STickSmoothing();
}

float CDemo::SmoothTick(float d)
{
    if (d < kLongTick) {
        g_tick.average += (d - g_tick.average) * 0.125f;
        const float s = g_tick.average + g_tick.error * 0.125f;
        g_tick.error += d - s;
        return s;
    }
    const float s = d + g_tick.error;  // also taken for a tick that is not a number
    g_tick.error = 0.0f;
    return s;
}

void CDemo::OutputSize(uint32_t width, uint32_t height, uint32_t* outWidth, uint32_t* outHeight) const
{
    const float r = (4.0f / 3.0f) / m_displayAspectRatio * m_aspectRatio;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    if (w / r / h < 1.0f) {
        *outWidth = width;
        *outHeight = static_cast<uint32_t>(std::floor(w / r));
    } else {
        *outWidth = static_cast<uint32_t>(std::floor(r * h));
        *outHeight = height;
    }
}

int32_t CDemo::Update(float tickSeconds)
{
    if (!m_device || !m_device->ApplySettings())
        return 0;
    if (m_preview && GetWindow() && (SDL_GetWindowFlags(GetWindow()) & SDL_WINDOW_MINIMIZED)) {
        SDL_RestoreWindow(GetWindow());
        TogglePreview();
    } else if (m_preview && m_device->GetMode() == Gr::GR_MODE_WINDOWED) {
        TogglePreview();
    }
    const float t = GetTime();
    const float s = SmoothTick(tickSeconds);
    m_frame.aspectRatio = m_aspectRatio;
    m_frame.step = IsPaused() ? 0.0f : s * GetSpeed();
    m_frame.time = t;
    CommandPass(m_frame.step);
    DrawFrame(t);
    FinalPass();
    if (Gr::IDevice* device = Gr::CurrentDevice(); device && Gr::ColorTargetCount(*device) > 0)
        m_device->SetRenderTargets(0, nullptr, nullptr);
    return m_device->EndFrame();
}

void CDemo::CommandPass(float step)
{
    if (!IsPaused())
        m_music.AdvanceStoredTime(step);  // moves by speed x step
    m_music.MarkSpectrumStale();
    const float now = GetTime();
    const float from = now >= m_lastTime ? m_lastTime : 0.0f;
    // Most frames fire nothing: then the index answers which effect each layer
    // shows without walking the timeline. A frame that may fire walks it as
    // below, since commands can change the timeline while they run.
    if (m_indexedRevision != m_timelineRevision) {
        m_timelineIndex.Build(m_effects);
        m_indexedRevision = m_timelineRevision;
    }
    if (m_timelineIndex.Usable() && !m_timelineIndex.AnyCommandDue(from, now)) {
        m_timelineIndex.FillActive(now, m_active);
        m_lastTime = now;
        return;
    }
    for (IEffect*& active : m_active)
        active = nullptr;
    for (IEffect* effect : m_effects) {
        if (!effect)
            continue;
        const float start = effect->GetStart();
        if (!(start <= now && start + effect->GetLength() > now))
            continue;
        const size_t layer = effect->GetLayer();
        if (m_active.Count() < layer + 1)
            m_active.Resize(layer + 1, nullptr);
        m_active[layer] = effect;
        FireCommands(*effect, from, now);
    }
    m_lastTime = now;
}

void CDemo::FireCommands(IEffect& effect, float from, float now)
{
    // Commands may add or remove commands of this effect: re-read the count each time.
    for (uint32_t i = 0; i < effect.GetCommandCount(); ++i) {
        float time = 0.0f;
        const char* text = nullptr;
        if (!effect.GetCommand(i, &time, &text))
            break;
        const float at = effect.GetStart() + time;
        if ((from < at && at <= now) || (at == 0.0f && from == 0.0f)) {
            const std::string command = text;  // the effect may drop its copy while executing
            effect.ExecuteCommand(command);
        }
    }
}

void CDemo::DrawFrame(float time)
{
    m_device->SetViewportArea(Gr::SRectF{0, 0, 1, 1});
    m_device->ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &kBlack);
    uint32_t width = 0, height = 0;
    OutputSize(m_device->GetCurrentSetting(Gr::GR_SET_WIDTH), m_device->GetCurrentSetting(Gr::GR_SET_HEIGHT), &width,
               &height);
    m_frame.viewportX0 = m_frame.viewportY0 = 0.0f;
    m_frame.viewportX1 = m_frame.viewportY1 = 1.0f;
    m_contrast = 1.0f;
    m_saturation = 1.0f;
    m_tintAmount = 0.0f;
    PostPrepareSurfaces(width, height);
    PostSetTarget(POST_SURFACE_RT_SCREEN_A);
    m_device->SetViewportArea(Gr::SRectF{m_frame.viewportX0, m_frame.viewportY0, m_frame.viewportX1, m_frame.viewportY1});
    m_device->ClearTarget(Gr::GR_CLEAR_COLOR, &kGrey);
    // An effect may remove effects while drawing: walk by index over the live array.
    for (size_t layer = 0; layer < m_active.Count(); ++layer) {
        IEffect* effect = m_active[layer];
        if (!effect)
            continue;
        m_frame.localTime = time - effect->GetStart();
        effect->Render(m_frame);
    }
}

void CDemo::FinalPass()
{
    if (m_saturation == 1.0f && m_tintAmount == 0.0f && m_contrast == 1.0f) {
        PostSetParameter("blurparms", 1.0f / static_cast<float>(PostScreenWidth()),
                         1.0f / static_cast<float>(PostScreenHeight()), 0.0f, 0.0f);
        PostRunTechnique(POST_SURFACE_BACK_BUFFER, "copy", POST_SURFACE_RT_SCREEN_A);
    } else {
        PostApplyFinalTint(m_tintColour, m_tintAmount, m_saturation, m_contrast);
    }
}

void CDemo::DrawLoadingScreen(float progress)
{
    if (!m_device)
        return;
    const float w = static_cast<float>(m_device->GetCurrentSetting(Gr::GR_SET_WIDTH));
    const float h = static_cast<float>(m_device->GetCurrentSetting(Gr::GR_SET_HEIGHT));
    m_device->SetRenderTargets(0, nullptr, nullptr);
    m_device->SetViewportArea(Gr::SRectF{0, 0, 1, 1});
    m_device->ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &kBlack);
    m_device->DrawText(12.0f / w, 24.0f / h, kLoadingTextColour, "%s", "Loading...");
    // The bar: a clear of a thin viewport from x = 0.025 to 0.025 + 0.95 p at half height.
    if (!(progress >= 0.0f))
        progress = 0.0f;
    progress = std::fmin(progress, 1.0f);
    const float barHeight = 2.0f / std::fmax(h, 1.0f);
    m_device->SetViewportArea(Gr::SRectF{0.025f, 0.5f - barHeight, 0.025f + 0.95f * progress, 0.5f + barHeight});
    m_device->ClearTarget(Gr::GR_CLEAR_COLOR, &kLoadingBarColour);
    m_device->SetViewportArea(Gr::SRectF{0, 0, 1, 1});
    m_device->EndFrame();
}
