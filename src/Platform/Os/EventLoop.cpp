// SDL2 implementation of the runtime's main event context.
#include "Platform/Os/EventLoop.h"

#include <SDL.h>

#include "Log/Log.h"

namespace Os {

// Unlisted scancodes give KEY_OTHER, which is 0.
uint32_t KeyFromScancode(int scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return KEY_ESCAPE;
    case SDL_SCANCODE_SPACE: return KEY_SPACE;
    case SDL_SCANCODE_LEFT: return KEY_LEFT;
    case SDL_SCANCODE_RIGHT: return KEY_RIGHT;
    case SDL_SCANCODE_KP_4: return KEY_KEYPAD_LEFT;
    case SDL_SCANCODE_KP_6: return KEY_KEYPAD_RIGHT;
    default: return KEY_OTHER;
    }
}

CEventLoop::CEventLoop()
{
    // The flag records whether the subsystem started, so the destructor quits it only when it did.
    m_sdlReady = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (!m_sdlReady)
        LogPrint(LOG_ERROR, "Unable to start the event loop: %s", SDL_GetError());
}

CEventLoop::~CEventLoop()
{
    if (m_sdlReady)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void CEventLoop::RequestQuit()
{
    m_quitRequested = true;
}

void CEventLoop::PumpEvents()
{
    SDL_Event event;
    // Only the first event of a pass may wait up to m_passWaitMs; the loop below then drains what
    // is queued without waiting.
    bool got = m_passWaitMs ? SDL_WaitEventTimeout(&event, static_cast<int>(m_passWaitMs)) != 0
                            : SDL_PollEvent(&event) != 0;
    while (got) {
        switch (event.type) {
        case SDL_QUIT:
            RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            // Closing any window ends the run; every other window event reaches the handler.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                RequestQuit();
            else
                m_handler->OnWindowEvent();
            break;
        case SDL_KEYDOWN:
            m_handler->OnKeyDown(KeyFromScancode(event.key.keysym.scancode));
            break;
        default:
            break;
        }
        got = SDL_PollEvent(&event) != 0;
    }
}

int CEventLoop::Run(IEventHandler& handler)
{
    m_handler = &handler;
    m_quitRequested = false;
    uint64_t previous = SDL_GetTicks64();
    m_handler->OnStart();
    // The first pass skips pumping, so OnStart is followed at once by a tick.
    for (bool first = true;; first = false) {
        if (!first)
            PumpEvents();
        const uint64_t now = SDL_GetTicks64();
        // A clock reading lower than before counts as 0 ms; a 900000 ms gap is passed on as
        // 600000.
        const uint64_t elapsed = now >= previous ? now - previous : 0;
        previous = now;
        m_handler->OnTick(static_cast<uint32_t>(elapsed > kMaxTickMs ? kMaxTickMs : elapsed));
        // Quit is checked after the tick, so the pass that saw the request still ticks once.
        if (m_quitRequested)
            break;
    }
    m_handler->OnShutdown();
    m_handler = nullptr;
    return 0;
}

} // namespace Os
