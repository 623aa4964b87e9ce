// Synthetic input for toolkit windows: posts mouse and key messages to a
// window's queue exactly as the system would, so that tools and tests drive
// the real routing. Points are window coordinates (frame included).
#pragma once

#include "Panel/PanelControl.h"

namespace Pn {

class CWindow;

// SDL mouse buttons: 1 left, 2 middle, 3 right.
void PostMouseDown(const CWindow& window, SPoint point, int sdlButton = 1, int clicks = 1);
void PostMouseUp(const CWindow& window, SPoint point, int sdlButton = 1);
void PostMouseMove(const CWindow& window, SPoint point);
// Down and up at the same point.
void PostClick(const CWindow& window, SPoint point);
// A key by SDL scancode; keycode 0 takes the scancode's keycode.
void PostKey(const CWindow& window, int scancode, bool down, int keycode = 0, int sdlMod = 0);
void PostFocusLost(const CWindow& window);
// Where a control's centre lies in its window's coordinates.
SPoint ControlCentreInWindow(CControl& control);

} // namespace Pn
