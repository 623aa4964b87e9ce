// The panel toolkit's windows and the operations the shell builds its launch
// window with.
//
// CWindow is a control that owns a system window (an SDL window without
// decorations: the toolkit paints its own frame), a client-area painter with
// an off-screen bitmap, the pending invalid rectangle and the queue of pending
// notifications. CPanel is the reference-counted top-level window that holds
// controls by id.
//
// Use: CreateFramedPanel(title); for each control: new CXxx(...),
// AddControl, SetControlRect (and SetControlHandler); then PumpMessage while
// it returns true; ReleasePanel when done.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Panel/PanelControl.h"
#include "Panel/PanelPainter.h"
#include "Platform/Paint/Bitmap.h"
#include "Rtl/RefObject.h"

struct SDL_Window;
union SDL_Event;

namespace Pn {

enum EFrameOptions : uint32_t {
    FRAME_FRAMED = 1,  // framed top-level window (title bar, frame buttons)
    FRAME_POPUP = 2,   // pop-up tool window, closes itself when deactivated
};

// Size of the frame around a framed panel's client area.
constexpr int kFrameLeft = 8, kFrameTop = 40, kFrameRight = 8, kFrameBottom = 8;
// The client size of every framed panel.
constexpr int kFramedClientWidth = 360, kFramedClientHeight = 296;

class CWindow : public CControl {
public:
    CWindow();
    ~CWindow() override;
    void CaretCreate(SSize size) override;
    void CaretDestroy() override;
    void CaretMove(SPoint point) override;
    void CursorSet(int shape) override;
    void CaptureMouse(bool capture) override;
    CPainter* GetPainter() override;
    void ReleasePainter(CPainter* painter) override;
    void InvalidateArea(const SRect& rect) override;
    void Invalidate() override;
    void OnResize(SSize size) override;

    // --- System window ---
    // Opens the system window: framed panels centred on the primary screen by
    // their client size, pop-ups at screenRect. False when SDL cannot.
    bool OpenWindow(uint32_t options, const SRect& screenRect);
    SDL_Window* SystemWindow() const { return m_system; }
    uint32_t FrameOptions() const { return m_frameOptions; }
    bool IsFramed() const { return (m_frameOptions & FRAME_FRAMED) != 0; }
    // Where the client area lies in the window.
    SPoint ClientOffset() const;
    // What the window shows, frame included (kept after the window is gone).
    const Paint::CBitmap& WindowBitmap() const { return m_windowBitmap; }
    Paint::CBitmap& WindowBitmap() { return m_windowBitmap; }
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title) { m_title = title; }
    // Asks the window to close (handled as a later message).
    void PostClose();
    // Destroys the system window (as the system does on a close request).
    void DestroySystemWindow();
    // Shows the window bitmap on the screen.
    void Present();
    // Gives the window the keyboard (framed windows; pop-ups never take it).
    void TakeKeyboardFocus();

    // --- Messages ---
    // The window procedure for one SDL event addressed to this window.
    void HandleEvent(const SDL_Event& event);
    // The paint message: repaints the pending rectangle, copies to the window.
    void PaintMessage();
    bool NeedsPaint() const { return m_system && !m_invalid.IsEmpty(); }
    void QueueNotification(NotifyHandler handler, void* user, const char* id, int code);
    void DeliverNotifications();
    // Drops caches, invalidates everything and repaints the frame (scheme change).
    void SchemeChanged();
    // Deactivation: a pop-up posts itself a close request.
    void Deactivate();

    // --- Frame state (see PanelNonClient) ---
    int PressedFrameButton() const { return m_pressedFrameButton; }
    void SetPressedFrameButton(int button) { m_pressedFrameButton = button; }

protected:
    void RouteMouse(const SDL_Event& event);
    void RouteKey(const SDL_Event& event);
    void RouteText(const SDL_Event& event);

    int m_tableIndex = -1;
    CPainter* m_painter = nullptr;
    std::string m_title;
    uint32_t m_frameOptions = 0;
    SRect m_placement;
    bool m_maximised = false;
    SRect m_invalid;
    struct SNotification {
        NotifyHandler handler;
        void* user;
        std::string id;
        int code;
    };
    std::vector<SNotification> m_pending;

    SDL_Window* m_system = nullptr;
    uint32_t m_systemId = 0;
    bool m_videoStarted = false;
    Paint::CBitmap m_windowBitmap;
    int m_pressedFrameButton = 0;
};

// Key-and-character handler of a panel: (user data, kind 0 char / 2 key-down / 3 key-up, code, modifiers).
using PanelKeyHandler = void (*)(void* user, int kind, int code, int modifiers);

class CPanel : public CWindow, public CRefObject {
public:
    CPanel();
    ~CPanel() override;
    bool IsShared() const override;
    void OnChar(int code, int modifiers) override;
    bool OnKeyDown(int key, int modifiers) override;
    bool OnKeyUp(int key, int modifiers) override;
    void Paint(CPainter& painter) override;

    // The first control added under id (exact, case-sensitive), or null.
    CControl* Find(const char* id) const;
    void Register(const char* id, CControl* control);
    void SetKeyHandler(PanelKeyHandler handler, void* user)
    {
        m_keyHandler = handler;
        m_keyUser = user;
    }
    // A pop-up panel (tool window, no frame) at screenRect; the caller holds one reference.
    static CPanel* CreatePopup(const SRect& screenRect);

private:
    PanelKeyHandler m_keyHandler = nullptr;
    void* m_keyUser = nullptr;
    std::unordered_map<std::string, std::vector<CControl*>> m_ids;
};

// --- The shell's operations ---------------------------------------------------
// A framed panel with a 360 x 296 client area titled `title` (at most 259
// bytes kept), its window open; the caller holds one reference.
CPanel* CreateFramedPanel(const std::string& title);
void AddControl(CControl* control, CPanel* panel, const char* id);
// False (nothing changed) when no control was added under id.
bool SetControlRect(const char* id, CPanel* panel, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
bool SetControlHandler(const char* id, CPanel* panel, NotifyHandler handler, void* user);
// Waits for one message and handles it; false at once when no toolkit window
// exists, else whether one still exists afterwards.
bool PumpMessage();
// Handles every message already queued and every pending repaint without
// waiting; whether a toolkit window still exists.
bool PumpPendingMessages();
// Drops one reference; the last destroys the panel.
void ReleasePanel(CPanel* panel);

} // namespace Pn
