// Posting synthetic SDL input events.
#include "Panel/PanelInput.h"

#include <SDL.h>

#include "Panel/Panel.h"

namespace Pn {

namespace {

uint32_t WindowId(const CWindow& window)
{
    // A window with no system window yields id 0.
    return window.SystemWindow() ? SDL_GetWindowID(window.SystemWindow()) : 0;
}

void PostButton(const CWindow& window, SPoint point, int sdlButton, bool down, int clicks)
{
    // The event is zeroed, so fields not set here stay 0.
    SDL_Event event = {};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId(window);
    event.button.button = static_cast<Uint8>(sdlButton);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A clicks value of 2 is how SDL marks a double click in a button event.
    event.button.clicks = static_cast<Uint8>(clicks);
    event.button.x = point.x;
    event.button.y = point.y;
    SDL_PushEvent(&event);
}

} // namespace

void PostMouseDown(const CWindow& window, SPoint point, int sdlButton, int clicks)
{
    PostButton(window, point, sdlButton, true, clicks);
}

void PostMouseUp(const CWindow& window, SPoint point, int sdlButton)
{
    // A release always reports a single click.
    PostButton(window, point, sdlButton, false, 1);
}

void PostMouseMove(const CWindow& window, SPoint point)
{
    SDL_Event event = {};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId(window);
    event.motion.x = point.x;
    event.motion.y = point.y;
    SDL_PushEvent(&event);
}

void PostClick(const CWindow& window, SPoint point)
{
    PostMouseDown(window, point);
    // Both events are queued back to back with the default left button at the same point, so the
    // window sees one click when its loop drains the queue.
    PostMouseUp(window, point);
}

void PostKey(const CWindow& window, int scancode, bool down, int keycode, int sdlMod)
{
    SDL_Event event = {};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    // With keycode 0 the key comes from SDL's mapping of the scancode under the current keyboard
    // layout.
    event.key.keysym.sym = keycode ? keycode : SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    event.key.keysym.mod = static_cast<Uint16>(sdlMod);
    SDL_PushEvent(&event);
}

void PostFocusLost(const CWindow& window)
{
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId(window);
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&event);
}

SPoint ControlCentreInWindow(CControl& control)
{
    const SPoint at = control.AbsolutePosition();
    const CWindow* root = control.Root();
    // AbsolutePosition is relative to the client area, so the client offset is added to reach
    // window coordinates. The halving rounds down: a width of 15 adds 7.
    const SPoint offset = root ? root->ClientOffset() : SPoint{};
    return {at.x + offset.x + control.Width() / 2, at.y + offset.y + control.Height() / 2};
}

} // namespace Pn
