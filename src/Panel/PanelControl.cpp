// The control tree: layout, routing of input, painting of children, focus
// and capture.
#include "Panel/PanelControl.h"

#include <algorithm>

#include "Panel/Panel.h"
#include "Panel/PanelPainter.h"

namespace Pn {

namespace {

// Process-wide holder of the keyboard focus. The holder's destructor clears it, so it does not
// keep pointing at a deleted control.
CControl* g_focus = nullptr;
// Process-wide holder of the mouse capture. While it is set, MouseTarget sends every mouse event
// to it instead of hit-testing, and the holder's destructor clears it in the same way.
CControl* g_capture = nullptr;

} // namespace

int DecodeLayoutCoord(uint32_t coord, uint32_t n)
{
    // The low 16 bits are sign-extended through int16_t, so 0xFFF6 becomes -10. The sum with n
    // then wraps in unsigned arithmetic, and the cast back gives the signed result: ANCHOR_FAR
    // with n 200 and offset -10 gives 190.
    const uint32_t offset = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(coord & 0xFFFF)));
    switch (coord >> 16) {
    case ANCHOR_NEAR: return static_cast<int32_t>(offset);
    case ANCHOR_FAR: return static_cast<int32_t>(n + offset);
    case ANCHOR_CENTRE: return static_cast<int32_t>(n / 2 + offset);
    case ANCHOR_QUARTER: return static_cast<int32_t>(n / 4 + offset);
    // Any anchor other than the first four, ANCHOR_THREE_QUARTERS included, lands here: n 200
    // gives 200 - 50 = 150, plus the offset.
    default: return static_cast<int32_t>(n - n / 4 + offset);
    }
}

CControl* FocusedControl()
{
    return g_focus;
}

CControl* CaptureControl()
{
    return g_capture;
}

void SetFocus(CControl* control)
{
    // Setting the current holder again sends no FocusChanged calls.
    if (control == g_focus)
        return;
    CControl* old = g_focus;
    // The global changes before either notification, so FocusChanged handlers already see the new
    // holder through FocusedControl.
    g_focus = control;
    if (old)
        old->FocusChanged(false);
    if (control) {
        control->FocusChanged(true);
        // Only a control whose tree reaches a CWindow pulls the keyboard to that window.
        if (CWindow* root = control->Root())
            root->TakeKeyboardFocus();
    }
}

// Left and top are anchored at the parent's near edge, and right and bottom at its far edge, so by
// default a child fills its parent.
CControl::CControl() : m_layout{0, 0, kLayoutFar, kLayoutFar} {}

CControl::~CControl()
{
    // Each child is detached before anything else. Children that report IsShared are not deleted,
    // which leaves their lifetime to whoever else holds them.
    for (CControl* child : m_children) {
        child->m_parent = nullptr;
        if (!child->IsShared())
            delete child;
    }
    m_children.clear();
    if (g_focus == this)
        g_focus = nullptr;
    if (g_capture == this)
        g_capture = nullptr;
}

void CControl::SetId(const char* id)
{
    // m_hasId tells a set empty id apart from no id, so Id returns "" for the first and null for
    // the second.
    m_hasId = id != nullptr;
    m_id = id ? id : "";
}

void CControl::AppendChild(CControl* child)
{
    // The child is removed from its old parent's list first, so it sits in at most one children
    // vector. Appending it to its current parent moves it to the end.
    if (CControl* old = child->m_parent)
        old->m_children.erase(std::remove(old->m_children.begin(), old->m_children.end(), child), old->m_children.end());
    child->m_parent = this;
    m_children.push_back(child);
}

CWindow* CControl::Root()
{
    CControl* control = this;
    while (control->m_parent)
        control = control->m_parent;
    // Null when the topmost ancestor is not a CWindow, for example in a detached subtree.
    return dynamic_cast<CWindow*>(control);
}

SPoint CControl::AbsolutePosition() const
{
    SPoint at;
    // The loop stops before adding the root's own position, so the result is relative to the root.
    // A control at (5,5) inside a child at (10,20) of the window gives (15,25).
    for (const CControl* control = this; control->m_parent; control = control->m_parent) {
        at.x += control->m_x;
        at.y += control->m_y;
    }
    return at;
}

void CControl::SetLayout(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    m_layout[0] = left;
    m_layout[1] = top;
    m_layout[2] = right;
    m_layout[3] = bottom;
}

bool CControl::CanFocus() const
{
    return false;
}

void CControl::PreparePainter(CPainter& painter)
{
    painter.SelectFont("Verdana", 10, 0);
}

void CControl::CaretCreate(SSize size)
{
    // The root != this test stops a window that inherits this body from forwarding the call to
    // itself, which would recurse without end.
    if (CWindow* root = Root(); root && root != this)
        root->CaretCreate(size);
}

void CControl::CaretDestroy()
{
    if (CWindow* root = Root(); root && root != this)
        root->CaretDestroy();
}

void CControl::CaretMove(SPoint point)
{
    const SPoint at = AbsolutePosition();
    // The point is in this control's coordinates. Adding the absolute position turns it into the
    // window's client coordinates.
    if (CWindow* root = Root(); root && root != this)
        root->CaretMove({point.x + at.x, point.y + at.y});
}

void CControl::CursorSet(int shape)
{
    if (CWindow* root = Root(); root && root != this)
        root->CursorSet(shape);
}

void CControl::Notify(int code)
{
    // With no handler nothing is queued. A control outside any window drops the notification,
    // while NotifyNow does not need a root.
    if (!m_handler)
        return;
    if (CWindow* root = Root())
        root->QueueNotification(m_handler, m_user, Id(), code);
}

void CControl::NotifyNow(int code)
{
    if (m_handler)
        m_handler(m_user, Id(), code);
}

void CControl::CaptureMouse(bool capture)
{
    // Releasing clears the global whichever control holds it, not only when this control does.
    g_capture = capture ? this : nullptr;
    if (CWindow* root = Root(); root && root != this)
        root->CaptureMouse(capture);
}

CPainter* CControl::GetPainter()
{
    CWindow* root = Root();
    if (!root || root == this)
        return nullptr;
    CPainter* painter = root->GetPainter();
    if (painter) {
        const SPoint at = AbsolutePosition();
        // The root's painter is shifted by this control's absolute position, so callers draw in
        // their own coordinates. The painter goes back through ReleasePainter.
        painter->MoveOrigin(at.x, at.y);
    }
    return painter;
}

void CControl::ReleasePainter(CPainter* painter)
{
    if (CWindow* root = Root(); root && root != this)
        root->ReleasePainter(painter);
}

void CControl::LayoutChildren()
{
    // Children are laid out against the size stored now, which is why SetSize stores the new size
    // before calling this.
    const SSize size{m_width, m_height};
    for (CControl* child : m_children) {
        const SRect rect = child->ComputeRect(size);
        child->m_x = rect.left;
        child->m_y = rect.top;
        // Negative extents clamp to zero. SetSize runs only when the size actually changed, which
        // avoids a relayout and invalidate cascade through unchanged children. The position is
        // updated in every case.
        const SSize childSize{std::max(rect.right - rect.left, 0), std::max(rect.bottom - rect.top, 0)};
        if (childSize != SSize{child->m_width, child->m_height})
            child->SetSize(childSize);
    }
}

SRect CControl::ComputeRect(SSize parent) const
{
    const auto w = static_cast<uint32_t>(parent.cx), h = static_cast<uint32_t>(parent.cy);
    const SRect rect{DecodeLayoutCoord(m_layout[0], w), DecodeLayoutCoord(m_layout[1], h),
                     DecodeLayoutCoord(m_layout[2], w), DecodeLayoutCoord(m_layout[3], h)};
    // An inverted rectangle collapses to the empty rect at 0,0, which hit-testing and painting
    // skip. For example, left at far-10 in width 100 (90) with right at near+50 (50) gives the
    // empty rect.
    if (rect.right < rect.left || rect.bottom < rect.top)
        return {};
    return rect;
}

int CControl::Reserved14()
{
    return 0;
}

bool CControl::IsShared() const
{
    return false;
}

void CControl::InvalidateArea(const SRect& rect)
{
    if (m_parent)
        m_parent->InvalidateArea(rect.Offset(m_x, m_y));
}

void CControl::Invalidate()
{
    InvalidateArea({0, 0, m_width, m_height});
}

void CControl::Relayout()
{
    LayoutChildren();
}

void CControl::ChildrenChanged() {}

void CControl::FocusChanged(bool) {}

void CControl::OnChar(int code, int modifiers)
{
    if (g_focus && g_focus != this)
        g_focus->OnChar(code, modifiers);
}

bool CControl::OnKeyDown(int key, int modifiers)
{
    CControl* focus = g_focus;
    if (!focus || focus == this)
        return false;
    if (focus->OnKeyDown(key, modifiers))
        return true;
    // Tab cycling runs only when the focused control did not handle the key itself and has a
    // parent.
    if (key != KEY_TAB || !focus->m_parent)
        return false;
    // Tab moves the focus through the focused control's siblings that accept it.
    const std::vector<CControl*>& siblings = focus->m_parent->m_children;
    const auto count = static_cast<int>(siblings.size());
    const int at = static_cast<int>(std::find(siblings.begin(), siblings.end(), focus) - siblings.begin());
    // Stepping by count-1 modulo count moves back one place while keeping the index non-negative.
    // With 4 siblings and the focus at 0, Shift+Tab visits 3, 2, 1.
    const int step = (modifiers & KEY_MOD_SHIFT) ? count - 1 : 1;
    // Starting at 1 and stopping before count visits every other sibling once and skips the
    // focused one. If no sibling can take the focus, it stays put and the call returns false.
    for (int i = 1; i < count; ++i) {
        CControl* candidate = siblings[static_cast<size_t>((at + i * step) % count)];
        if (candidate->CanFocus()) {
            SetFocus(candidate);
            return true;
        }
    }
    return false;
}

bool CControl::OnKeyUp(int key, int modifiers)
{
    if (g_focus && g_focus != this)
        return g_focus->OnKeyUp(key, modifiers);
    return false;
}

CControl* CControl::MouseTarget(SPoint& point)
{
    if (CControl* capture = g_capture) {
        if (capture == this)
            return nullptr;
        // The point is converted through both absolute positions, so the capture holder gets its
        // own coordinates even outside its bounds and even when it is not a child.
        const SPoint from = AbsolutePosition(), to = capture->AbsolutePosition();
        point = {point.x + from.x - to.x, point.y + from.y - to.y};
        return capture;
    }
    // Children with no area are skipped. The first match in order wins, so where children overlap,
    // the earlier-added one takes the event although later ones paint over it.
    for (CControl* child : m_children)
        if (child->m_width > 0 && child->m_height > 0 && child->Rect().Contains(point.x, point.y)) {
            point = {point.x - child->m_x, point.y - child->m_y};
            return child;
        }
    return nullptr;
}

void CControl::OnDoubleClick(int button, int modifiers, SPoint point)
{
    // Each mouse handler forwards down the tree through MouseTarget, which has already rewritten
    // point into the receiver's coordinates. An override in a leaf control ends the descent.
    if (CControl* target = MouseTarget(point))
        target->OnDoubleClick(button, modifiers, point);
}

void CControl::OnMouseDown(int button, int modifiers, SPoint point)
{
    if (CControl* target = MouseTarget(point))
        target->OnMouseDown(button, modifiers, point);
}

void CControl::OnMouseMove(int modifiers, SPoint point)
{
    if (CControl* target = MouseTarget(point))
        target->OnMouseMove(modifiers, point);
}

void CControl::OnMouseUp(int button, int modifiers, SPoint point)
{
    if (CControl* target = MouseTarget(point))
        target->OnMouseUp(button, modifiers, point);
}

void CControl::OnMouseWheel(int delta, int modifiers, SPoint point)
{
    if (CControl* target = MouseTarget(point))
        target->OnMouseWheel(delta, modifiers, point);
}

void CControl::Paint(CPainter& painter)
{
    for (CControl* child : m_children) {
        // Children with no area, or whose rect misses the painter's update area, are skipped
        // without descending into them.
        if (child->m_width <= 0 || child->m_height <= 0 || !painter.IsVisible(child->Rect()))
            continue;
        // The origin, and the clip when enabled, are saved before each child and restored after
        // it, so one child's changes do not leak into its siblings.
        painter.PushOrigin();
        painter.MoveOrigin(child->m_x, child->m_y);
        if (m_clipChildren) {
            painter.PushClip();
            // The clip is given in the child's coordinates because the origin has already moved.
            painter.ClipTo({0, 0, child->m_width, child->m_height});
        }
        child->Paint(painter);
        if (m_clipChildren)
            painter.PopClip();
        painter.PopOrigin();
    }
}

void CControl::DropCaches()
{
    for (CControl* child : m_children)
        child->DropCaches();
}

void CControl::OnResize(SSize) {}

void CControl::SetSize(SSize size)
{
    m_width = size.cx;
    m_height = size.cy;
    // The order matters: children are placed against the new size before OnResize runs, and
    // invalidation comes last so the repaint covers the new extent.
    LayoutChildren();
    OnResize(size);
    Invalidate();
}

int CControl::Reserved33()
{
    return 0;
}

void CControl::Refresh()
{
    // Only requests a repaint; it does not lay the children out again.
    Invalidate();
}

} // namespace Pn
