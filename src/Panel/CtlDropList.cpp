// Drop list and its pop-up.
#include "Panel/CtlDropList.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

#include "Panel/CtlList.h"
#include "Panel/Panel.h"
#include "Panel/PanelScheme.h"

namespace Pn {

// The initial selection is not range-checked here; Paint skips the text when it is out of range.
CDropList::CDropList(std::vector<std::string> labels, int32_t* value)
    : m_labels(std::move(labels)), m_selected(value ? *value : 0), m_value(value)
{
}

CDropList::~CDropList()
{
    ReleasePopup();
}

void CDropList::ReleasePopup()
{
    // std::exchange nulls the member before the reference is released, so m_popup never points to
    // a released panel.
    if (m_popup)
        ReleasePanel(std::exchange(m_popup, nullptr));
}

void CDropList::FocusChanged(bool)
{
    Invalidate();
}

void CDropList::Choose(int index)
{
    const int count = static_cast<int>(m_labels.size());
    // Out-of-range and unchanged indices are ignored, so nothing is notified when the selection
    // stays the same. With no labels every index is rejected.
    if (index < 0 || index >= count || index == m_selected)
        return;
    m_selected = index;
    if (m_value)
        *m_value = m_selected;
    Notify(1);
    Invalidate();
}

bool CDropList::OnKeyDown(int key, int)
{
    const int count = static_cast<int>(m_labels.size());
    switch (key) {
    case KEY_DOWN: Choose(m_selected + 1 < count ? m_selected + 1 : m_selected); return true;
    // The min handles a selection past the end: with value 7 and 3 labels, Up chooses 2.
    case KEY_UP: Choose(m_selected > 0 ? std::min(m_selected - 1, count - 1) : m_selected); return true;
    case KEY_HOME: Choose(0); return true;
    case KEY_END: Choose(count - 1); return true;
    // Escape drops focus but reports the key as unhandled.
    case KEY_ESCAPE: SetFocus(nullptr); return false;
    default: return false;
    }
}

void CDropList::OnDoubleClick(int button, int modifiers, SPoint point)
{
    // A double click counts as another press, so quick clicks still toggle the pop-up.
    OnMouseDown(button, modifiers, point);
}

void CDropList::OnMouseDown(int button, int, SPoint)
{
    if (button != MOUSE_LEFT)
        return;
    // Clicking while open closes the pop-up and keeps focus on the drop list.
    if (m_open) {
        ReleasePopup();
        m_open = false;
        SetFocus(this);
        return;
    }
    // After a choice the pop-up is only posted closed and m_popup still holds it, so that
    // reference is released before a new pop-up is created.
    ReleasePopup();
    OpenPopup();
}

void CDropList::OpenPopup()
{
    // At most 400 items are counted, and the height is capped at 400 pixels. Three labels give 3 *
    // kListItemHeight + 4.
    const int count = static_cast<int>(std::min<size_t>(m_labels.size(), kPopupMaxHeight));
    const int height = std::min(kListItemHeight * count + 4, kPopupMaxHeight);
    // Directly below the drop list, on the screen.
    SPoint screen = AbsolutePosition();
    // The pop-up is its own panel, so the position is moved to screen coordinates: the system
    // window's position and the root's client offset are added.
    if (CWindow* root = Root(); root && root->SystemWindow()) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(root->SystemWindow(), &x, &y);
        const SPoint offset = root->ClientOffset();
        screen = {screen.x + x + offset.x, screen.y + y + offset.y};
    }
    // The rectangle is left, top, right, bottom: it lies directly under the control and has the
    // same width.
    m_popup = CPanel::CreatePopup({screen.x, screen.y + m_height, screen.x + m_width, screen.y + m_height + height});
    // The list is given a pointer to m_selected; OnListChosen then copies m_selected to the
    // caller's value.
    auto* list = new CList(LIST_FOLLOW_MOUSE, m_labels, &m_selected);
    AddControl(list, m_popup, "list");
    // The handler is static, so this is passed as the user pointer.
    SetControlHandler("list", m_popup, &CDropList::OnListChosen, this);
    m_open = true;
}

void CDropList::OnListChosen(void* user, const char*, int)
{
    auto* self = static_cast<CDropList*>(user);
    if (self->m_value)
        *self->m_value = self->m_selected;
    // Unlike Choose, this notifies even when the same label is chosen again.
    self->Notify(1);
    self->m_open = false;
    // The pop-up is only asked to close; its reference is kept until the next click or the
    // destructor calls ReleasePopup.
    if (self->m_popup)
        self->m_popup->PostClose();
    SetFocus(self);
    self->Invalidate();
}

void CDropList::Paint(CPainter& painter)
{
    const int w = m_width, h = m_height;
    const uint32_t face = SchemeColour(ROLE_FACE), accent = SchemeColour(ROLE_ACCENT);
    const uint32_t light = Paint::ScaleColour(face, 170, 99), dark = Paint::ScaleColour(face, 41, 99);
    // While focused, the text box is brightened by 5/4.
    const uint32_t textFace = FocusedControl() == this ? Paint::ScaleColour(face, 5, 4) : face;
    // The text box spans the width less a square arrow box of side h at the right.
    painter.DrawBevel({0, 0, w - h, h}, textFace, false, true);
    painter.DrawBevel({w - h, 0, w, h}, face, true, true);
    const int x0 = w - h;
    // A downward triangle: with w = 100 and h = 20, x0 = 80 and the corners are (85,5), (95,5) and
    // (90,15).
    const SPoint upperLeft{x0 + h / 4, h / 4}, upperRight{x0 + 3 * h / 4, h / 4}, bottom{x0 + h / 2, 3 * h / 4};
    const SPoint triangle[3] = {upperLeft, upperRight, bottom};
    painter.DrawPolygon(3, triangle, accent, accent);
    // Two dark edges and one light edge make the arrow look bevelled.
    painter.DrawLine(bottom, upperLeft, dark);
    painter.DrawLine(upperLeft, upperRight, dark);
    painter.DrawLine(upperRight, bottom, light);
    if (m_selected >= 0 && static_cast<size_t>(m_selected) < m_labels.size()) {
        painter.PushClip();
        painter.ClipTo({0, 0, w - h, h});
        painter.PaintText(m_labels[static_cast<size_t>(m_selected)], {2, 2}, SchemeColour(ROLE_TEXT));
        painter.PopClip();
    }
}

void CDropList::Refresh()
{
    // No range check here either; Paint guards against an out-of-range selection.
    if (m_value)
        m_selected = *m_value;
    Invalidate();
}

} // namespace Pn
