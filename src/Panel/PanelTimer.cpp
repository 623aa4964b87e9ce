// Timers over SDL_AddTimer, delivered through the toolkit's message pump.
#include "Panel/PanelTimer.h"

#include <SDL.h>

#include <unordered_map>

#include "Panel/PanelWindowTable.h"

namespace Pn {

namespace {

std::unordered_map<int, CPanelTimer*> g_running;
int g_nextSerial = 0;

// On SDL's timer thread: posts the tick and keeps the interval.
Uint32 PostTick(Uint32 interval, void* param)
{
    SDL_Event event = {};
    event.type = PanelTimerEvent();
    event.user.code = static_cast<Sint32>(reinterpret_cast<intptr_t>(param));
    SDL_PushEvent(&event);
    return interval;
}

} // namespace

CPanelTimer::CPanelTimer(std::function<void()> callback) : m_callback(std::move(callback)) {}

CPanelTimer::~CPanelTimer()
{
    Stop();
}

void CPanelTimer::Start(uint32_t ms)
{
    Stop();
    if (SDL_InitSubSystem(SDL_INIT_TIMER) != 0)
        return;
    PanelTimerEvent();  // registers the event types before the timer thread needs them
    m_serial = ++g_nextSerial > 0 ? g_nextSerial : (g_nextSerial = 1);
    m_sdlTimer = SDL_AddTimer(ms, PostTick, reinterpret_cast<void*>(static_cast<intptr_t>(m_serial)));
    if (m_sdlTimer == 0) {
        m_serial = 0;
        SDL_QuitSubSystem(SDL_INIT_TIMER);
        return;
    }
    g_running[m_serial] = this;
}

void CPanelTimer::Stop()
{
    if (m_sdlTimer == 0)
        return;
    SDL_RemoveTimer(m_sdlTimer);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    g_running.erase(m_serial);
    m_sdlTimer = 0;
    m_serial = 0;
}

void PanelTimerDispatch(int serial)
{
    auto found = g_running.find(serial);
    if (found != g_running.end() && found->second->m_callback)
        found->second->m_callback();
}

} // namespace Pn
