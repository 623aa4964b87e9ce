// The window table: a process-wide array of {panel, system window} entries
// with a free list of indices that are reused before the array grows. An
// entry whose handle is empty belongs to a window that has been destroyed;
// the entry itself stays until its panel is destroyed.
#pragma once

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace Pn {

class CPanel;

int WindowTableAdd(CPanel* panel);
void WindowTableSetHandle(int index, SDL_Window* handle);
// Puts the entry on the free list.
void WindowTableRemove(int index);
// Whether any entry holds a window.
bool WindowTableAnyWindow();
// Panels whose entries hold a window, in table order.
std::vector<CPanel*> WindowTablePanels();
// The panel whose window has this SDL window id; null when none.
CPanel* WindowTableFindSystem(uint32_t windowId);

// Event types the toolkit registers with SDL (a close request and a timer tick).
uint32_t PanelCloseEvent();
uint32_t PanelTimerEvent();

} // namespace Pn
