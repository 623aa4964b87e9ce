// CControl, the base of every element of the panel toolkit: a node of a
// retained tree (children in the order they were added, which is the order of
// painting and hit-testing), placed by an anchored layout rectangle relative
// to its parent, notifying its owner through a handler. The virtual
// operations keep the toolkit's fixed slot order; a slot described as "root"
// walks up to the top-level window, which does the work.
//
// Also here: the process-wide focus and mouse-capture holders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Paint/Bitmap.h"

namespace Pn {

using SPoint = Paint::SPoint;
using SRect = Paint::SRect;

struct SSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const SSize&) const = default;
};

class CPainter;
class CWindow;

// Called with (user data, control id, code).
using NotifyHandler = void (*)(void* user, const char* id, int code);

// --- Layout coordinates -----------------------------------------------------
// High 16 bits the anchor, low 16 bits a signed offset.
enum ELayoutAnchor : uint32_t {
    ANCHOR_NEAR = 0,
    ANCHOR_FAR = 1,
    ANCHOR_CENTRE = 2,
    ANCHOR_QUARTER = 3,
    ANCHOR_THREE_QUARTERS = 4,
};
constexpr uint32_t LayoutCoord(uint32_t anchor, int offset)
{
    return (anchor << 16) | (static_cast<uint32_t>(offset) & 0xFFFF);
}
constexpr uint32_t kLayoutFar = LayoutCoord(ANCHOR_FAR, 0);
// Decodes one coordinate against the parent's extent n (unsigned arithmetic).
int DecodeLayoutCoord(uint32_t coord, uint32_t n);

// --- Input codes --------------------------------------------------------------
enum EMouseButton : int { MOUSE_LEFT = 1, MOUSE_MIDDLE = 2, MOUSE_RIGHT = 4 };
enum EMouseModifier : int { MOUSE_MOD_CONTROL = 1, MOUSE_MOD_SHIFT = 2 };
enum EKeyModifier : int { KEY_MOD_ALT_ENTER = 1, KEY_MOD_CONTROL = 2, KEY_MOD_SHIFT = 4 };
enum EKeyCode : int {
    KEY_ACTIVATE = 21,  // the language-input key that presses buttons and check boxes
    KEY_BACKSPACE = 256,
    KEY_COPY = 257,
    KEY_CUT = 258,
    KEY_DELETE = 259,
    KEY_DOWN = 260,
    KEY_END = 261,
    KEY_ENTER = 262,
    KEY_ESCAPE = 263,
    KEY_HOME = 264,
    KEY_LEFT = 265,
    KEY_PAGE_DOWN = 266,
    KEY_PAGE_UP = 267,
    KEY_PASTE = 268,
    KEY_SPACE = 269,
    KEY_RIGHT = 270,
    KEY_MINUS = 271,
    KEY_TAB = 272,
    KEY_PLUS = 273,
    KEY_UP = 274,
};
enum ECursorShape : int { CURSOR_ARROW = 0, CURSOR_SIZE_WE = 1, CURSOR_SIZE_NS = 2 };

class CControl {
public:
    CControl();

    // --- Virtual operations, in slot order ---
    virtual ~CControl();                                           // 0
    virtual bool CanFocus() const;                                 // 1
    virtual void PreparePainter(CPainter& painter);                // 2 font "Verdana" 10
    virtual void CaretCreate(SSize size);                          // 3
    virtual void CaretDestroy();                                   // 4
    virtual void CaretMove(SPoint point);                          // 5
    virtual void CursorSet(int shape);                             // 6
    virtual void Notify(int code);                                 // 7 queued on the root
    virtual void NotifyNow(int code);                              // 8
    virtual void CaptureMouse(bool capture);                       // 9
    virtual CPainter* GetPainter();                                // 10
    virtual void ReleasePainter(CPainter* painter);                // 11
    virtual void LayoutChildren();                                 // 12
    virtual SRect ComputeRect(SSize parent) const;                 // 13
    virtual int Reserved14();                                      // 14
    virtual bool IsShared() const;                                 // 15
    virtual void InvalidateArea(const SRect& rect);                // 16
    virtual void Invalidate();                                     // 17
    virtual void Relayout();                                       // 18
    virtual void ChildrenChanged();                                // 19
    virtual void FocusChanged(bool focused);                       // 20
    virtual void OnChar(int code, int modifiers);                  // 21
    virtual bool OnKeyDown(int key, int modifiers);                // 22
    virtual bool OnKeyUp(int key, int modifiers);                  // 23
    virtual void OnDoubleClick(int button, int modifiers, SPoint point);  // 24
    virtual void OnMouseDown(int button, int modifiers, SPoint point);    // 25
    virtual void OnMouseMove(int modifiers, SPoint point);                // 26
    virtual void OnMouseUp(int button, int modifiers, SPoint point);      // 27
    virtual void OnMouseWheel(int delta, int modifiers, SPoint point);    // 28
    virtual void Paint(CPainter& painter);                         // 29
    virtual void DropCaches();                                     // 30
    virtual void OnResize(SSize size);                             // 31
    virtual void SetSize(SSize size);                              // 32
    virtual int Reserved33();                                      // 33
    virtual void Refresh();                                        // 34

    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    // --- Tree ---
    const char* Id() const { return m_id.empty() && !m_hasId ? nullptr : m_id.c_str(); }
    void SetId(const char* id);
    CControl* Parent() const { return m_parent; }
    const std::vector<CControl*>& Children() const { return m_children; }
    // Appends child at the end of the children (taking it from a previous parent).
    void AppendChild(CControl* child);
    // The top-level window above (or this); null when the tree has none.
    CWindow* Root();
    // Position relative to the top-level window's client area.
    SPoint AbsolutePosition() const;

    // --- Geometry ---
    int X() const { return m_x; }
    int Y() const { return m_y; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    SRect Rect() const { return {m_x, m_y, m_x + m_width, m_y + m_height}; }
    void SetLayout(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);

    void SetHandler(NotifyHandler handler, void* user)
    {
        m_handler = handler;
        m_user = user;
    }
    void SetClipChildren(bool clip) { m_clipChildren = clip; }

protected:
    // Child that receives a mouse event at `point` (this control's
    // coordinates): the capture holder, else the first child containing it;
    // null when there is none or it is this control. point becomes the
    // receiver's coordinates.
    CControl* MouseTarget(SPoint& point);

    std::string m_id;
    bool m_hasId = false;
    CControl* m_parent = nullptr;
    std::vector<CControl*> m_children;
    int m_x = 0, m_y = 0;
    int m_width = 0, m_height = 0;
    uint32_t m_layout[4];
    NotifyHandler m_handler = nullptr;
    void* m_user = nullptr;
    bool m_clipChildren = false;
};

// --- Focus and capture (process-wide) -------------------------------------------
CControl* FocusedControl();
// Gives the focus to control (or none): the old holder is told FocusChanged
// false, the new one true, and the new holder's window gets the keyboard.
void SetFocus(CControl* control);
CControl* CaptureControl();

} // namespace Pn
