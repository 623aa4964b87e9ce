// The device's window: SDL events of the output window, the client-rectangle
// rules, applying display settings (creating or resetting the GPU device), the
// reset path of default-pool resources and the full-screen toggle.
#include <SDL.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9Texture.h"
#include "Log/Log.h"

namespace Dx9 {

namespace {

// Pins the calling thread to the lowest-numbered processor it may run on.
void PinToFirstProcessor()
{
    // The search starts from the set of processors this process may run on (pid 0 means the
    // calling thread), so the pin picks a processor that is actually allowed. If the query fails,
    // the thread keeps its current affinity.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    // Scans upward from processor 0 and stops at the first allowed one. For example, an allowed
    // set of {2, 3} pins the thread to processor 2.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            // Only the calling thread is restricted; threads that are already running keep their
            // own masks. The call's result is not checked.
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            return;
        }
}

} // namespace

// ---------------------------------------------------------------- events

void CDxDevice::HandleWindowEvent(const SDL_Event& event)
{
    // Without a window, no event can match it, and SDL_GetWindowID would be asked about a null
    // window.
    if (!m_window)
        return;
    // The flags are read once per event. The minimised state stops moves and resizes of an
    // iconified window from being stored as settings.
    const uint32_t flags = SDL_GetWindowFlags(m_window);
    const bool minimised = flags & SDL_WINDOW_MINIMIZED;
    if (event.type == SDL_KEYDOWN && event.key.windowID == SDL_GetWindowID(m_window)) {
        // Alt+Enter; the key itself stays in the queue for the runtime.
        if (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) && event.key.repeat == 0 &&
            (m_mode == Gr::GR_MODE_FULLSCREEN || m_mode == Gr::GR_MODE_WINDOWED))
            m_toggleRequested = true;
        // Every key-down of this window returns here, whether or not it toggles. The toggle is
        // only requested; BeginFrameIfNeeded runs ToggleFullScreen when the next frame begins.
        return;
    }
    // Display events carry no window id. In windowed mode a desktop change refreshes the work area
    // and marks a size change, so ApplySettings clamps the client rectangle again.
    if (event.type == SDL_DISPLAYEVENT) {
        // m_suppressMoveSize is true while ApplySettings runs, so the moves and resizes it makes
        // itself are not taken as changes by the user.
        if (m_mode == Gr::GR_MODE_WINDOWED && !m_suppressMoveSize) {
            RefreshDesktop();
            m_pending |= Gr::GR_PENDING_SIZE;
        }
        return;
    }
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != SDL_GetWindowID(m_window))
        return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_MOVED:
        if (!m_suppressMoveSize && !minimised) {
            // Both settings are stored, whichever of them changed.
            const bool movedX = StoreSetting(m_mode, Gr::GR_SET_X, static_cast<uint32_t>(event.window.data1));
            const bool movedY = StoreSetting(m_mode, Gr::GR_SET_Y, static_cast<uint32_t>(event.window.data2));
            // A move is marked only when StoreSetting returns true for at least one of the two
            // coordinates.
            if (movedX || movedY)
                m_pending |= Gr::GR_PENDING_MOVE;
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // A maximised size is not stored, because maximising becomes a mode toggle below. An exact
        // back buffer keeps its stored size, since ShownSize may show the window smaller than that
        // size.
        if (!m_suppressMoveSize && !minimised && !(flags & SDL_WINDOW_MAXIMIZED) && !m_exactBackBuffer) {
            const bool widthChanged = StoreSetting(m_mode, Gr::GR_SET_WIDTH, static_cast<uint32_t>(event.window.data1));
            const bool heightChanged = StoreSetting(m_mode, Gr::GR_SET_HEIGHT, static_cast<uint32_t>(event.window.data2));
            if (widthChanged || heightChanged)
                m_pending |= Gr::GR_PENDING_SIZE;
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Maximising in windowed or full-screen mode is turned into a toggle to the other mode
        // instead of a larger window.
        if (!m_suppressMoveSize && (m_mode == Gr::GR_MODE_FULLSCREEN || m_mode == Gr::GR_MODE_WINDOWED))
            m_toggleRequested = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        const bool active = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        // Without the active flag, BeginFrameIfNeeded sleeps kSkipFrameSleepMs before every frame.
        m_state = active ? (m_state | Gr::GR_STATE_ACTIVE) : (m_state & ~Gr::GR_STATE_ACTIVE);
        // The mouse is grabbed only while a full-screen window has focus, so losing focus releases
        // the pointer.
        SDL_SetWindowGrab(m_window, active && m_mode == Gr::GR_MODE_FULLSCREEN ? SDL_TRUE : SDL_FALSE);
        break;
    }
    default:
        break;
    }
}

void CDxDevice::ToggleFullScreen()
{
    // Only the windowed and full-screen modes toggle; every other mode returns with nothing
    // changed.
    if (m_mode != Gr::GR_MODE_FULLSCREEN && m_mode != Gr::GR_MODE_WINDOWED)
        return;
    const bool leaving = m_mode == Gr::GR_MODE_FULLSCREEN;
    m_mode = leaving ? Gr::GR_MODE_WINDOWED : Gr::GR_MODE_FULLSCREEN;
    // ApplySettings rebuilds the device only for a pending rebuild bit, so the mode bit is set
    // again before each attempt.
    m_pending |= Gr::GR_PENDING_MODE;
    if (ApplySettings())
        return;
    // Leaving full screen failed, so full screen is restored and applied again; the result of that
    // call is not checked.
    if (leaving) {
        m_mode = Gr::GR_MODE_FULLSCREEN;
        m_pending |= Gr::GR_PENDING_MODE;
        ApplySettings();
        return;
    }
    // Entering full screen failed: once more at the default refresh rate.
    const uint32_t refresh = m_settings[Gr::GR_MODE_FULLSCREEN][Gr::GR_SET_REFRESH];
    m_settings[Gr::GR_MODE_FULLSCREEN][Gr::GR_SET_REFRESH] = 0;
    m_pending |= Gr::GR_PENDING_MODE;
    if (ApplySettings())
        return;
    // Both attempts failed: the stored rate returns and the device falls back to windowed mode.
    m_settings[Gr::GR_MODE_FULLSCREEN][Gr::GR_SET_REFRESH] = refresh;
    m_mode = Gr::GR_MODE_WINDOWED;
    m_pending |= Gr::GR_PENDING_MODE;
    ApplySettings();
}

// ---------------------------------------------------------------- settings

void CDxDevice::RefreshDesktop()
{
    SDL_DisplayMode mode = {};
    // Only display 0 is queried. If a query fails, the previous desktop size or work area stays as
    // it was.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        m_desktop = {0, 0, mode.w, mode.h};
        m_desktopRefresh = mode.refresh_rate;
    }
    SDL_Rect usable = {};
    // The usable bounds leave out system bars; ComputeClientRect clamps windowed rectangles into
    // them.
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        m_workArea = {usable.x, usable.y, usable.w, usable.h};
}

CDxDevice::SRect CDxDevice::ComputeClientRect()
{
    // Each setting that is not given falls back to the window's current value, or to the desktop
    // size in full screen.
    const auto given = [&](int setting) { return IsSettingGiven(m_mode, setting); };
    const auto value = [&](int setting) { return static_cast<int>(m_settings[m_mode][setting]); };
    SRect rect;
    if (m_mode == Gr::GR_MODE_FULLSCREEN) {
        // Full screen sits at the origin. With no width or height given on a 1920x1080 desktop,
        // the rectangle is 0, 0, 1920, 1080.
        rect = {0, 0, given(Gr::GR_SET_WIDTH) ? value(Gr::GR_SET_WIDTH) : m_desktop.width,
                given(Gr::GR_SET_HEIGHT) ? value(Gr::GR_SET_HEIGHT) : m_desktop.height};
    } else if (m_mode == Gr::GR_MODE_HIDDEN) {
        SDL_GetWindowPosition(m_window, &rect.x, &rect.y);
        rect.width = rect.height = 256;
    } else {
        SDL_GetWindowPosition(m_window, &rect.x, &rect.y);
        SDL_GetWindowSize(m_window, &rect.width, &rect.height);
        if (given(Gr::GR_SET_X))
            rect.x = value(Gr::GR_SET_X);
        if (given(Gr::GR_SET_Y))
            rect.y = value(Gr::GR_SET_Y);
        if (given(Gr::GR_SET_WIDTH))
            rect.width = value(Gr::GR_SET_WIDTH);
        if (given(Gr::GR_SET_HEIGHT))
            rect.height = value(Gr::GR_SET_HEIGHT);
        // A display that reports no work area (headless drivers) bounds nothing;
        // an exact back buffer keeps its size (the window is bounded when shown).
        if (!m_parent && m_workArea.width > 0 && m_workArea.height > 0) {
            // m_borders is used as left, top, right, bottom. With a work area of 0, 0, 1920x1040,
            // borders {8, 31, 8, 8} and a stored x of -50, x becomes 8 and a width of 3000 becomes
            // 1920-8-8 = 1904. The position is only raised, never lowered.
            rect.x = std::max(rect.x, m_workArea.x + m_borders[0]);
            rect.y = std::max(rect.y, m_workArea.y + m_borders[1]);
            if (!m_exactBackBuffer) {
                rect.width = std::min(rect.width, m_workArea.width - m_borders[0] - m_borders[2]);
                rect.height = std::min(rect.height, m_workArea.height - m_borders[1] - m_borders[3]);
            }
        }
    }
    // Storing the clamped result makes the settings match what was applied, so the next
    // computation starts from these values.
    WriteBackRect(rect);
    return rect;
}

void CDxDevice::WriteBackRect(const SRect& rect)
{
    StoreSetting(m_mode, Gr::GR_SET_X, static_cast<uint32_t>(rect.x));
    StoreSetting(m_mode, Gr::GR_SET_Y, static_cast<uint32_t>(rect.y));
    StoreSetting(m_mode, Gr::GR_SET_WIDTH, static_cast<uint32_t>(rect.width));
    StoreSetting(m_mode, Gr::GR_SET_HEIGHT, static_cast<uint32_t>(rect.height));
}

void CDxDevice::SetWindowStyle()
{
    const bool fullScreen = m_mode == Gr::GR_MODE_FULLSCREEN;
    SDL_SetWindowBordered(m_window, fullScreen ? SDL_FALSE : SDL_TRUE);
    // Full screen is borderless. It stays on top only when there is no parent window.
    SDL_SetWindowAlwaysOnTop(m_window, fullScreen && !m_parent ? SDL_TRUE : SDL_FALSE);
}

void CDxDevice::ShownSize(const SRect& rect, int* width, int* height) const
{
    double scale = 1.0;
    const int roomX = m_workArea.width - m_borders[0] - m_borders[2];
    const int roomY = m_workArea.height - m_borders[1] - m_borders[3];
    // An exact back buffer in windowed mode keeps its rendered size, but its window is shown
    // scaled down evenly to fit the work area, never scaled up. For example, 2560x1440 with
    // 1280x720 of room gives a scale of 0.5 and a 1280x720 window.
    if (m_exactBackBuffer && m_mode == Gr::GR_MODE_WINDOWED && roomX > 0 && roomY > 0 && rect.width > 0 &&
        rect.height > 0)
        scale = std::min({1.0, double(roomX) / rect.width, double(roomY) / rect.height});
    *width = std::max(static_cast<int>(rect.width * scale), 1);
    *height = std::max(static_cast<int>(rect.height * scale), 1);
}

void CDxDevice::MoveWindow(const SRect& rect)
{
    // m_client keeps the unscaled rectangle even when the window is shown smaller. In full screen
    // the position is left to SDL.
    m_client = rect;
    if (m_mode != Gr::GR_MODE_FULLSCREEN)
        SDL_SetWindowPosition(m_window, rect.x, rect.y);
    int width = 1, height = 1;
    ShownSize(rect, &width, &height);
    SDL_SetWindowSize(m_window, width, height);
}

// Returns 1 on success or when nothing needs applying, and 0 without a window or when creating or
// resetting the device fails. On failure m_pending is kept, so the next BeginFrameIfNeeded tries
// again.
int CDxDevice::ApplySettings()
{
    if (!m_window)
        return 0;
    // Clearing the scene flag sends the next draw through BeginFrameIfNeeded again.
    m_state &= ~Gr::GR_STATE_IN_SCENE;
    if (m_mode == Gr::GR_MODE_WINDOWED)
        RefreshDesktop();
    // Set before the style, position and size changes below, so that HandleWindowEvent ignores the
    // window events they raise.
    m_suppressMoveSize = true;
    const bool minimised = SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED;
    const uint32_t rebuild = Gr::GR_PENDING_MODE | Gr::GR_PENDING_PARENT | Gr::GR_PENDING_REFRESH | Gr::GR_PENDING_SIZE;
    // While the window is minimised, no rebuild is done.
    if ((m_pending & rebuild) && !minimised) {
        SetWindowStyle();
        const SRect rect = ComputeClientRect();
        // If the device fails, the window is neither moved nor shown, and the suppression is
        // lifted before returning.
        if (!CreateOrResetDevice(rect)) {
            m_suppressMoveSize = false;
            return 0;
        }
        // The window is placed only after the device exists at the new size.
        MoveWindow(rect);
        if (m_mode == Gr::GR_MODE_HIDDEN)
            SDL_HideWindow(m_window);
        else
            SDL_ShowWindow(m_window);
    } else if (m_pending & Gr::GR_PENDING_MOVE) {
        // A pure move recomputes the rectangle without touching the device.
        MoveWindow(ComputeClientRect());
    }
    m_pending = 0;
    m_suppressMoveSize = false;
    return 1;
}

// ---------------------------------------------------------------- device creation and reset

bool CDxDevice::CreateOrResetDevice(const SRect& rect)
{
    const int width = std::max(rect.width, 1), height = std::max(rect.height, 1);
    const bool vsync = IsSettingGiven(m_mode, Gr::GR_SET_VSYNC) && m_settings[m_mode][Gr::GR_SET_VSYNC] != 0;
    const bool fullScreen = m_mode == Gr::GR_MODE_FULLSCREEN;
    // A rate is requested only in full screen; a rate of 0 in an SDL display mode leaves the
    // choice to SDL.
    const uint32_t refresh = fullScreen && IsSettingGiven(0, Gr::GR_SET_REFRESH) ? m_settings[0][Gr::GR_SET_REFRESH] : 0;
    // m_applyFault, when set, may refuse a mode and rate. A refusal skips the SDL mode calls, logs
    // creation as refused, or marks the device lost on reset.
    const bool fault = m_applyFault && m_applyFault(m_mode, refresh);
    if (!fault && fullScreen) {
        // The display mode is set before the switch to full screen so that the switch uses this
        // size and rate.
        SDL_DisplayMode mode = {SDL_PIXELFORMAT_RGB888, width, height, static_cast<int>(refresh), nullptr};
        SDL_SetWindowDisplayMode(m_window, &mode);
    }
    // A failed switch is only logged, and the device is still created or reset.
    if (!fault && SDL_SetWindowFullscreen(m_window, fullScreen ? SDL_WINDOW_FULLSCREEN : 0) != 0)
        LogPrint(LOG_INFO, "Display mode not changed: %s", SDL_GetError());

    if (!m_gpu) {
        std::string error;
        if (!fault)
            m_gpu = Gpu::CDevice::Create(m_window, width, height, vsync, &error);
        if (!m_gpu) {
            LogPrint(LOG_ERROR, "Unable to create the graphics device: %s", fault ? "refused" : error.c_str());
            return false;
        }
        // After the driver has started its threads, so that they keep every processor.
        PinToFirstProcessor();
        // A missing font only removes text: DrawStatistics and DrawTextLine check m_font.
        m_font = Gpu::CFont::Create(*m_gpu, "verdana", 12, &error);
        if (!m_font)
            LogPrint(LOG_ERROR, "Unable to create the statistics font: %s", error.c_str());
    } else {
        // The dynamic buffers are released before the reset and stay null if it fails, which makes
        // BeginFrameIfNeeded return false until a reset succeeds.
        ReleaseDefaultPool();
        ++m_resetCount;
        if (fault || !m_gpu->Reset(width, height, vsync)) {
            // The lost flag makes BeginFrameIfNeeded sleep and mark a mode change before every
            // frame, so the reset is retried.
            m_state |= Gr::GR_STATE_LOST;
            return false;
        }
        m_state &= ~Gr::GR_STATE_LOST;
    }
    // Runs after creation and after a successful reset. It recreates the dynamic buffers, then
    // textures, then listeners, the same order in which ReleaseDefaultPool drops them.
    RestoreDefaultPool();
    SetRenderTargets(0, nullptr, nullptr);
    return true;
}

void CDxDevice::ReleaseDefaultPool()
{
    m_dynamicVertices.reset();
    m_dynamicIndices.reset();
    m_dynamicInstances.reset();
    CDxTexture::ForEach([](CDxTexture& texture) { texture.OnLostDevice(); });
    for (IResetListener* listener : m_resetListeners)
        listener->OnLostDevice();
}

void CDxDevice::RestoreDefaultPool()
{
    CreateDynamicBuffers();
    CDxTexture::ForEach([](CDxTexture& texture) { texture.OnResetDevice(); });
    for (IResetListener* listener : m_resetListeners)
        listener->OnResetDevice();
}

void CDxDevice::CreateDynamicBuffers()
{
    m_dynamicVertices = Gpu::CBuffer::Create(*m_gpu, Gpu::EBufferKind::Vertex, kDynamicVertexBytes, true);
    m_dynamicIndices = Gpu::CBuffer::Create(*m_gpu, Gpu::EBufferKind::Index16, kDynamicIndexBytes, true);
    m_dynamicInstances = Gpu::CBuffer::Create(*m_gpu, Gpu::EBufferKind::Vertex, kDynamicInstanceBytes, true);
    // New buffers start empty, so the appends write from offset 0 again.
    m_vertexOffset = m_indexOffset = m_instanceOffset = 0;
}

} // namespace Dx9
