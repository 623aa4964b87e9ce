// The frame the toolkit paints around a framed panel: borders, the title bar
// with the title, and the frame buttons (close, and scheme, which advances
// the colour scheme of every window). Also its hit-testing and the pressing
// of its buttons. Frames are not sizeable here, so there are no minimise and
// maximise buttons or sizing borders.
#pragma once

#include "Panel/PanelControl.h"

namespace Pn {

class CWindow;

enum EFrameHit : int {
    HIT_CLIENT = 0,
    HIT_CAPTION = 1,  // the user can drag the window by it
    HIT_CLOSE = 2,
    HIT_SCHEME = 3,
};

// The 14 x 14 box of a frame button (HIT_CLOSE, HIT_SCHEME) in a window of width w.
SRect FrameButtonBox(int hit, int windowWidth);
// What a point (window coordinates) hits on a framed window of size w x h.
int FrameHitTest(int windowWidth, int windowHeight, SPoint point);
// Paints the frame into the window's bitmap and shows it at once.
void PaintFrame(CWindow& window);
// Left button on the frame: a frame button is pressed (and the mouse captured);
// released over the same button, its action runs.
void FrameMouseDown(CWindow& window, SPoint point);
void FrameMouseUp(CWindow& window, SPoint point);
// The scheme button's action: the next scheme for every window.
void AdvanceScheme();

} // namespace Pn
