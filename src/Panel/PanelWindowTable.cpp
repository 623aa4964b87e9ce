// The window table and the toolkit's message pump.
#include "Panel/PanelWindowTable.h"

#include <SDL.h>

#include "Panel/Panel.h"
#include "Panel/PanelTimer.h"

namespace Pn {

namespace {

struct SEntry {
    CPanel* panel = nullptr;
    SDL_Window* handle = nullptr;
};

std::vector<SEntry> g_table;
std::vector<int> g_free;
uint32_t g_eventBase = 0;

uint32_t EventBase()
{
    if (g_eventBase == 0) {
        const uint32_t base = SDL_RegisterEvents(2);
        g_eventBase = base == static_cast<uint32_t>(-1) ? static_cast<uint32_t>(SDL_USEREVENT) : base;
    }
    return g_eventBase;
}

// The SDL window an event is addressed to; 0 for events of no window.
uint32_t EventWindow(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return event.type == PanelCloseEvent() ? event.user.windowID : 0;
    }
}

// A click in one window deactivates every other pop-up (as the system does
// when another window becomes active); so does losing the keyboard focus.
void DeactivateOthers(const CPanel* clicked)
{
    for (CPanel* panel : WindowTablePanels())
        if (panel != clicked && (panel->FrameOptions() & FRAME_POPUP))
            panel->Deactivate();
}

void Dispatch(const SDL_Event& event)
{
    if (event.type == PanelTimerEvent()) {
        PanelTimerDispatch(event.user.code);
        return;
    }
    if (event.type == SDL_QUIT) {
        // The session asks the program to end (a signal, the desktop
        // logging out): every toolkit window closes as if its close box had
        // been used, so that loops over PumpMessage end.
        for (CPanel* panel : WindowTablePanels())
            panel->DestroySystemWindow();
        return;
    }
    const uint32_t windowId = EventWindow(event);
    CPanel* panel = windowId ? WindowTableFindSystem(windowId) : nullptr;
    if (!panel)
        return;
    if (event.type == SDL_MOUSEBUTTONDOWN)
        DeactivateOthers(panel);
    // Keep the panel alive while its window procedure runs (a handler may release it).
    TRef<CPanel> hold = TRef<CPanel>::Share(panel);
    panel->HandleEvent(event);
}

CWindow* FirstNeedingPaint()
{
    for (CPanel* panel : WindowTablePanels())
        if (panel->NeedsPaint())
            return panel;
    return nullptr;
}

} // namespace

uint32_t PanelCloseEvent()
{
    return EventBase();
}

uint32_t PanelTimerEvent()
{
    return EventBase() + 1;
}

int WindowTableAdd(CPanel* panel)
{
    if (!g_free.empty()) {
        const int index = g_free.back();
        g_free.pop_back();
        g_table[static_cast<size_t>(index)] = {panel, nullptr};
        return index;
    }
    g_table.push_back({panel, nullptr});
    return static_cast<int>(g_table.size()) - 1;
}

void WindowTableSetHandle(int index, SDL_Window* handle)
{
    if (index >= 0 && static_cast<size_t>(index) < g_table.size())
        g_table[static_cast<size_t>(index)].handle = handle;
}

void WindowTableRemove(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_table.size())
        return;
    g_table[static_cast<size_t>(index)] = {};
    g_free.push_back(index);
}

bool WindowTableAnyWindow()
{
    for (const SEntry& entry : g_table)
        if (entry.handle)
            return true;
    return false;
}

std::vector<CPanel*> WindowTablePanels()
{
    std::vector<CPanel*> panels;
    for (const SEntry& entry : g_table)
        if (entry.handle && entry.panel)
            panels.push_back(entry.panel);
    return panels;
}

CPanel* WindowTableFindSystem(uint32_t windowId)
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window)
        return nullptr;
    const auto stored = reinterpret_cast<intptr_t>(SDL_GetWindowData(window, "PnIndex"));
    if (stored <= 0 || static_cast<size_t>(stored) > g_table.size())
        return nullptr;
    const SEntry& entry = g_table[static_cast<size_t>(stored - 1)];
    return entry.handle == window ? entry.panel : nullptr;
}

bool PumpMessage()
{
    if (!WindowTableAnyWindow())
        return false;
    SDL_Event event;
    if (SDL_PollEvent(&event))
        Dispatch(event);
    else if (CWindow* window = FirstNeedingPaint())
        window->PaintMessage();
    else if (SDL_WaitEvent(&event))
        Dispatch(event);
    return WindowTableAnyWindow();
}

bool PumpPendingMessages()
{
    SDL_Event event;
    for (;;) {
        if (SDL_PollEvent(&event))
            Dispatch(event);
        else if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            continue;  // SDL's poll stops once at its sentinel; events posted meanwhile lie behind it
        else if (CWindow* window = FirstNeedingPaint())
            window->PaintMessage();
        else
            break;
    }
    return WindowTableAnyWindow();
}

} // namespace Pn
