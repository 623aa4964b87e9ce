// Toolkit windows (CWindow, CPanel), their window procedure and the shell's
// operations on panels.
#include "Panel/Panel.h"

#include <SDL.h>

#include "Panel/PanelKeys.h"
#include "Panel/PanelNonClient.h"
#include "Panel/PanelScheme.h"
#include "Panel/PanelWindowTable.h"
#include "Platform/Paint/Font.h"
#include "Rtl/Str.h"

namespace Pn {

namespace {

// Used by CreateFramedPanel to cut the title to this many bytes.
constexpr size_t kTitleBytes = 259;

int MouseButtonOf(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return MOUSE_LEFT;
    case SDL_BUTTON_MIDDLE: return MOUSE_MIDDLE;
    case SDL_BUTTON_RIGHT: return MOUSE_RIGHT;
    // Other buttons map to 0, which no named button matches.
    default: return 0;
    }
}

SDL_Cursor* SystemCursor(int shape)
{
    // Each cursor is created the first time it is needed and then kept. Shapes other than the two
    // sizing ones use the arrow; if creation fails, the next call tries again.
    static SDL_Cursor* cursors[3] = {};
    const int index = shape == CURSOR_SIZE_WE ? 1 : shape == CURSOR_SIZE_NS ? 2 : 0;
    if (!cursors[index]) {
        const SDL_SystemCursor ids[3] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENS};
        cursors[index] = SDL_CreateSystemCursor(ids[index]);
    }
    return cursors[index];
}

// The caption drags the window; everything else is ours.
SDL_HitTestResult FrameHitTestCallback(SDL_Window* window, const SDL_Point* point, void*)
{
    // SDL asks this for each point; answering draggable lets the system move the window by the
    // caption.
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return FrameHitTest(w, h, {point->x, point->y}) == HIT_CAPTION ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

} // namespace

// --- CWindow ------------------------------------------------------------------

CWindow::CWindow() = default;

CWindow::~CWindow()
{
    // Destroying the window first records its placement and clears its handle in the table before
    // the slot is removed.
    DestroySystemWindow();
    if (m_tableIndex >= 0)
        WindowTableRemove(m_tableIndex);
    m_tableIndex = -1;
    delete m_painter;
    m_painter = nullptr;
}

// The toolkit's caret stands for the place of text input: SDL tells the
// input method where it is.
void CWindow::CaretCreate(SSize)
{
    // A caret means text is being entered, so SDL text input starts and stops with it.
    SDL_StartTextInput();
}

void CWindow::CaretDestroy()
{
    SDL_StopTextInput();
}

void CWindow::CaretMove(SPoint point)
{
    // Caret points are in client coordinates; the frame offset turns them into window coordinates
    // for the input method.
    const SPoint offset = ClientOffset();
    SDL_Rect rect = {point.x + offset.x, point.y + offset.y, 1, 1};
    SDL_SetTextInputRect(&rect);
}

void CWindow::CursorSet(int shape)
{
    if (SDL_Cursor* cursor = SystemCursor(shape))
        SDL_SetCursor(cursor);
}

void CWindow::CaptureMouse(bool capture)
{
    if (m_system)
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

CPainter* CWindow::GetPainter()
{
    if (!m_painter)
        return nullptr;
    // Every GetPainter must be paired with ReleasePainter, which pops the origin pushed here.
    m_painter->PushOrigin();
    m_painter->ResetOrigin();
    return m_painter;
}

void CWindow::ReleasePainter(CPainter* painter)
{
    if (painter)
        painter->PopOrigin();
}

void CWindow::InvalidateArea(const SRect& rect)
{
    // Parts outside the client area are dropped, and the rest grows the single pending rectangle.
    m_invalid = m_invalid.Unite(rect.Intersect({0, 0, m_width, m_height}));
}

void CWindow::Invalidate()
{
    InvalidateArea({0, 0, m_width, m_height});
}

void CWindow::OnResize(SSize size)
{
    delete m_painter;
    // The painter is remade at the new client size.
    m_painter = new CPainter(this, size.cx, size.cy);
    Invalidate();
}

SPoint CWindow::ClientOffset() const
{
    return IsFramed() ? SPoint{kFrameLeft, kFrameTop} : SPoint{};
}

bool CWindow::OpenWindow(uint32_t options, const SRect& screenRect)
{
    // Calling again while the window is open just succeeds.
    if (m_system)
        return true;
    // Each open starts the subsystems, and m_videoStarted lets DestroySystemWindow stop them
    // exactly once.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0)
        return false;
    m_videoStarted = true;
    m_frameOptions = options;
    int x = screenRect.left, y = screenRect.top, w = screenRect.Width(), h = screenRect.Height();
    Uint32 flags = SDL_WINDOW_BORDERLESS;
    if (IsFramed()) {
        // A framed window is the client size plus the frame: 376 x 344 for 360 x 296.
        w = m_width + kFrameLeft + kFrameRight;
        h = m_height + kFrameTop + kFrameBottom;
        SDL_Rect screen = {};
        if (SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
            // Centres the client area, not the whole window: on a 1920-wide screen at x 0, x =
            // (1920 - 360) / 2 - 8 = 772.
            x = screen.x + (screen.w - m_width) / 2 - kFrameLeft;
            y = screen.y + (screen.h - m_height) / 2 - kFrameTop;
        } else {
            x = y = static_cast<int>(SDL_WINDOWPOS_CENTERED);
        }
    } else {
        // Pop-ups use screenRect as given and stay out of the taskbar.
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    }
    m_system = SDL_CreateWindow(m_title.c_str(), x, y, w > 0 ? w : 1, h > 0 ? h : 1, flags);
    if (!m_system) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
        m_videoStarted = false;
        return false;
    }
    m_systemId = SDL_GetWindowID(m_system);
    if (m_tableIndex < 0)
        m_tableIndex = WindowTableAdd(dynamic_cast<CPanel*>(this));
    WindowTableSetHandle(m_tableIndex, m_system);
    // The table index is stored plus one, so slot 0 is not stored as a null pointer.
    SDL_SetWindowData(m_system, "PnIndex", reinterpret_cast<void*>(static_cast<intptr_t>(m_tableIndex + 1)));
    if (IsFramed())
        SDL_SetWindowHitTest(m_system, FrameHitTestCallback, nullptr);
    // The bitmap covers the whole window, frame included, starting in the frame colour; the
    // painter covers only the client area.
    m_windowBitmap.Resize(w, h, SchemeColour(ROLE_FRAME));
    if (!m_painter)
        m_painter = new CPainter(this, m_width, m_height);
    Invalidate();
    PaintFrame(*this);
    return true;
}

void CWindow::DestroySystemWindow()
{
    if (!m_system)
        return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(m_system, &x, &y);
    SDL_GetWindowSize(m_system, &w, &h);
    // Placement and maximised state are saved before the window goes, so they survive it.
    m_placement = {x, y, x + w, y + h};
    m_maximised = (SDL_GetWindowFlags(m_system) & SDL_WINDOW_MAXIMIZED) != 0;
    // The table slot stays, and only its system handle is cleared.
    WindowTableSetHandle(m_tableIndex, nullptr);
    SDL_DestroyWindow(m_system);
    m_system = nullptr;
    m_systemId = 0;
    if (m_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER);
    m_videoStarted = false;
}

void CWindow::PostClose()
{
    if (!m_system)
        return;
    SDL_Event event = {};
    // Closing is deferred to a queued event, so the current handler finishes before the window is
    // destroyed.
    event.type = PanelCloseEvent();
    event.user.windowID = m_systemId;
    SDL_PushEvent(&event);
}

void CWindow::Present()
{
    if (!m_system)
        return;
    SDL_Surface* screen = SDL_GetWindowSurface(m_system);
    if (!screen)
        return;
    // Wraps the bitmap's pixels in a surface without copying them. Blending is switched off so the
    // pixels overwrite the screen rather than mix with it.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(m_windowBitmap.Pixels().data()), m_windowBitmap.Width(), m_windowBitmap.Height(), 32,
        m_windowBitmap.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (source) {
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(source, nullptr, screen, nullptr);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurface(m_system);
    }
}

void CWindow::TakeKeyboardFocus()
{
    if (m_system && IsFramed())
        SDL_RaiseWindow(m_system);
}

void CWindow::Deactivate()
{
    if (m_frameOptions & FRAME_POPUP)
        PostClose();
}

void CWindow::PaintMessage()
{
    if (!m_painter)
        return;
    PreparePainter(*m_painter);
    // The pending rectangle is taken and cleared before painting, so anything invalidated during
    // Paint waits for the next pass.
    if (!m_invalid.IsEmpty()) {
        const SRect update = m_invalid;
        m_invalid = {};
        m_painter->ResetOrigin();
        m_painter->PushClip();
        m_painter->ClipTo(update);
        m_painter->SetUpdateArea(update);
        Paint(*m_painter);
        m_painter->SetUpdateArea({});
        m_painter->PopClip();
    }
    // The painter is copied to the window even when nothing needed repainting.
    m_painter->CopyToWindow();
}

void CWindow::QueueNotification(NotifyHandler handler, void* user, const char* id, int code)
{
    // The id is copied, so the caller's string need not outlive the queue; a null id becomes
    // empty.
    m_pending.push_back({handler, user, id ? id : "", code});
}

void CWindow::DeliverNotifications()
{
    std::vector<SNotification> pending;
    // Swapping first lets handlers queue new notifications, which wait for the next delivery,
    // without disturbing this loop.
    pending.swap(m_pending);
    for (const SNotification& note : pending)
        note.handler(note.user, note.id.c_str(), note.code);
}

void CWindow::SchemeChanged()
{
    DropCaches();
    Invalidate();
    PaintFrame(*this);
}

void CWindow::HandleEvent(const SDL_Event& event)
{
    // The close event's type is not a constant, so it is checked before the switch.
    if (event.type == PanelCloseEvent()) {
        DestroySystemWindow();
        return;
    }
    switch (event.type) {
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: DestroySystemWindow(); break;
        case SDL_WINDOWEVENT_EXPOSED:
            PaintFrame(*this);
            // On expose, the frame and the client painter are copied back to the window.
            if (m_painter)
                m_painter->CopyToWindow();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Deactivate(); break;
        default: break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL: RouteMouse(event); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: RouteKey(event); break;
    case SDL_TEXTINPUT: RouteText(event); break;
    default: break;
    }
}

void CWindow::RouteMouse(const SDL_Event& event)
{
    SPoint point;
    // Wheel events carry no position, so the current mouse position is read instead.
    if (event.type == SDL_MOUSEWHEEL)
        SDL_GetMouseState(&point.x, &point.y);
    else if (event.type == SDL_MOUSEMOTION)
        point = {event.motion.x, event.motion.y};
    else
        point = {event.button.x, event.button.y};
    const int mods = MouseModifiers(SDL_GetModState());
    // The frame takes the event while one of its buttons is held, or when it
    // is outside the client area and no control holds the mouse.
    const SPoint offset = ClientOffset();
    const bool inClient = point.x >= offset.x && point.y >= offset.y && point.x < offset.x + m_width &&
                          point.y < offset.y + m_height;
    // Only left presses and releases go to the frame; other events that land there are dropped.
    if (IsFramed() && (m_pressedFrameButton || (!inClient && !CaptureControl()))) {
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
            FrameMouseDown(*this, point);
        else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT)
            FrameMouseUp(*this, point);
        return;
    }
    const SPoint client{point.x - offset.x, point.y - offset.y};
    switch (event.type) {
    case SDL_MOUSEMOTION: OnMouseMove(mods, client); return;
    // One wheel notch becomes 120 units.
    case SDL_MOUSEWHEEL: OnMouseWheel(event.wheel.y * 120, mods, client); return;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.clicks >= 2)
            OnDoubleClick(MouseButtonOf(event.button.button), mods, client);
        else
            OnMouseDown(MouseButtonOf(event.button.button), mods, client);
        break;
    // The default case handles button releases.
    default: OnMouseUp(MouseButtonOf(event.button.button), mods, client); break;
    }
    // Notifications raised by the handlers run after the event is fully handled.
    DeliverNotifications();
}

void CWindow::RouteKey(const SDL_Event& event)
{
    const int virtualKey = VirtualKeyFromSdl(event.key.keysym.scancode, event.key.keysym.sym);
    // Keys with no toolkit code are ignored.
    if (virtualKey == 0)
        return;
    const uint32_t sdlMod = event.key.keysym.mod;
    int key = TranslateKey(virtualKey), mods = KeyModifiers(sdlMod);
    // Alt+Enter replaces all other modifiers with its own value.
    if (key == KEY_ENTER && (sdlMod & KMOD_ALT))
        mods = KEY_MOD_ALT_ENTER;
    if (event.type == SDL_KEYUP) {
        OnKeyUp(key, mods);
    } else {
        OnKeyDown(key, mods);
        // Keys with a control character also produce an OnChar after the key-down; negative
        // translations are skipped.
        if (const uint32_t character = ControlCharacterOfKey(virtualKey, sdlMod))
            if (const int code = TranslateChar(character); code >= 0)
                OnChar(code, mods);
    }
    DeliverNotifications();
}

void CWindow::RouteText(const SDL_Event& event)
{
    const std::string_view text(event.text.text);
    // NextCodepoint advances `at` through the UTF-8 text, one code point per OnChar.
    for (size_t at = 0; at < text.size();) {
        const int code = TranslateChar(Paint::NextCodepoint(text, at));
        if (code >= 0)
            OnChar(code, KeyModifiers(SDL_GetModState()));
    }
    DeliverNotifications();
}

// --- CPanel -------------------------------------------------------------------

CPanel::CPanel() = default;

CPanel::~CPanel()
{
    // Focus is cleared while the panel's members still exist.
    SetFocus(nullptr);
}

bool CPanel::IsShared() const
{
    return true;
}

void CPanel::OnChar(int code, int modifiers)
{
    // Controls see each character first. The panel's handler is then called with kind 0, whether
    // or not a control handled it; key-down (2) and key-up (3) follow the same order.
    CControl::OnChar(code, modifiers);
    if (m_keyHandler)
        m_keyHandler(m_keyUser, 0, code, modifiers);
}

bool CPanel::OnKeyDown(int key, int modifiers)
{
    const bool handled = CControl::OnKeyDown(key, modifiers);
    if (m_keyHandler)
        m_keyHandler(m_keyUser, 2, key, modifiers);
    return handled;
}

bool CPanel::OnKeyUp(int key, int modifiers)
{
    const bool handled = CControl::OnKeyUp(key, modifiers);
    if (m_keyHandler)
        m_keyHandler(m_keyUser, 3, key, modifiers);
    return handled;
}

void CPanel::Paint(CPainter& painter)
{
    // The background fills the whole client area before the children paint over it.
    painter.FillBox({0, 0, m_width, m_height}, SchemeColour(ROLE_BACKGROUND));
    CControl::Paint(painter);
}

CControl* CPanel::Find(const char* id) const
{
    if (!id)
        return nullptr;
    auto found = m_ids.find(id);
    // Among controls added under the same id, the first one wins.
    return found == m_ids.end() || found->second.empty() ? nullptr : found->second.front();
}

void CPanel::Register(const char* id, CControl* control)
{
    // A null id registers under the empty string, and repeated ids add to the list.
    m_ids[id ? id : ""].push_back(control);
}

CPanel* CPanel::CreatePopup(const SRect& screenRect)
{
    auto* panel = new CPanel;
    // The size is set before OpenWindow, so the painter is made at the pop-up's client size.
    panel->SetSize({screenRect.Width(), screenRect.Height()});
    panel->OpenWindow(FRAME_POPUP, screenRect);
    return panel;
}

// --- The shell's operations ------------------------------------------------------

CPanel* CreateFramedPanel(const std::string& title)
{
    auto* panel = new CPanel;
    // A framed window is sized from the client size, so SetSize must come before OpenWindow.
    panel->SetSize({kFramedClientWidth, kFramedClientHeight});
    panel->SetTitle(std::string(Str::TruncateUtf8Bytes(title, kTitleBytes)));
    panel->OpenWindow(FRAME_FRAMED, {});
    return panel;
}

void AddControl(CControl* control, CPanel* panel, const char* id)
{
    // Re-adding an existing child does not append it twice. It is still registered again, and the
    // id is reset.
    if (control->Parent() != panel) {
        panel->AppendChild(control);
        panel->ChildrenChanged();
    }
    control->SetId(id);
    panel->Register(id, control);
    panel->LayoutChildren();
    panel->Invalidate();
}

bool SetControlRect(const char* id, CPanel* panel, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    CControl* control = panel->Find(id);
    if (!control)
        return false;
    // The old rectangle is kept, so the parent repaints the area the control left.
    const SRect before = control->Rect();
    control->SetLayout(left, top, right, bottom);
    if (CControl* parent = control->Parent()) {
        parent->Relayout();
        parent->InvalidateArea(before);
    }
    control->Invalidate();
    return true;
}

bool SetControlHandler(const char* id, CPanel* panel, NotifyHandler handler, void* user)
{
    CControl* control = panel->Find(id);
    if (!control)
        return false;
    // Only the first control under the id gets the handler.
    control->SetHandler(handler, user);
    return true;
}

void ReleasePanel(CPanel* panel)
{
    // A null panel is ignored.
    if (panel)
        panel->Release();
}

} // namespace Pn
