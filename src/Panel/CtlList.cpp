// List of text items with a scroll bar.
#include "Panel/CtlList.h"

#include <algorithm>
#include <numeric>

#include "Panel/CtlScroll.h"
#include "Panel/PanelPainter.h"
#include "Panel/PanelScheme.h"
#include "Rtl/Str.h"

namespace Pn {

// Builds m_order as the identity map from display position to label index and, with LIST_SORTED,
// stable-sorts it by label text; for example, labels {"b","a","c"} give m_order {1,0,2}. The
// starting selection and hover are the display position of the caller's label index, or -1 when
// value is null or matches nothing. The scroll bar is bound to m_scroll, so its moves write the
// offset straight into this list.
CList::CList(uint32_t options, std::vector<std::string> labels, int32_t* value)
    : m_options(options), m_labels(std::move(labels)), m_scrollBar(new CScrollBar(&m_scroll)), m_value(value)
{
    m_order.resize(m_labels.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_options & LIST_SORTED)
        std::stable_sort(m_order.begin(), m_order.end(), [this](int a, int b) {
            return Str::CompareUtf16(m_labels[static_cast<size_t>(a)], m_labels[static_cast<size_t>(b)]) < 0;
        });
    m_selected = m_hover = m_value ? PositionOfLabel(*m_value) : -1;
    AppendChild(m_scrollBar);
    m_scrollBar->SetLayout(LayoutCoord(ANCHOR_FAR, -kScrollBox), 0, kLayoutFar, kLayoutFar);
    m_scrollBar->SetHandler(&CList::OnScrolled, this);
}

CList::~CList() = default;

void CList::OnScrolled(void* user, const char*, int)
{
    // Every scroll-bar position change repaints the list, since m_scroll has already been updated
    // through the bound pointer.
    static_cast<CList*>(user)->Invalidate();
}

// Linear search of m_order for a label index, giving its display position. With m_order {1,0,2},
// label 0 gives position 1, and an unknown label gives -1.
int CList::PositionOfLabel(int32_t label) const
{
    const auto found = std::find(m_order.begin(), m_order.end(), label);
    return found == m_order.end() ? -1 : static_cast<int>(found - m_order.begin());
}

void CList::ScrollIntoView(int position)
{
    // Example: with a height of 100 and m_scroll 0, position 10 spans 120..132. Since 132 > 96,
    // m_scroll becomes 120 - 100 + 16 = 36.
    const int top = kListItemHeight * position, bottom = top + kListItemHeight;
    if (bottom > m_scroll + m_height - 4)
        m_scroll = top - m_height + 16;
    if (top < m_scroll)
        m_scroll = top;
    // The bar re-reads m_scroll, because this method writes the offset directly rather than
    // through the bar.
    m_scrollBar->Refresh();
}

void CList::Select(int position)
{
    // Out-of-range positions and re-selecting the current item do nothing, so no notification goes
    // out for them.
    if (position < 0 || position >= Count() || position == m_selected)
        return;
    m_selected = position;
    // The caller receives the label index, not the display position.
    if (m_value)
        *m_value = m_order[static_cast<size_t>(position)];
    Notify(1);
    ScrollIntoView(position);
    Invalidate();
}

bool CList::OnKeyDown(int key, int)
{
    // A page is the number of whole rows inside the 2-pixel border; a height of 100 gives (100 -
    // 4) / 12 = 8.
    const int count = Count(), page = (m_height - 4) / kListItemHeight;
    const int at = m_selected;
    switch (key) {
    case KEY_DOWN: Select(at + 1 < count ? at + 1 : at); return true;
    case KEY_UP: Select(at > 0 ? std::min(at - 1, count - 1) : at); return true;
    case KEY_HOME: Select(0); return true;
    case KEY_END: Select(count - 1); return true;
    case KEY_PAGE_DOWN: Select(std::clamp(at + page, 0, count - 1)); return true;
    case KEY_PAGE_UP: Select(std::clamp(at - page, 0, count - 1)); return true;
    // Escape gives up focus but reports the key as unhandled, so it can still reach the parent.
    case KEY_ESCAPE: SetFocus(nullptr); return false;
    default: return false;
    }
}

void CList::OnMouseDown(int button, int modifiers, SPoint point)
{
    // Right-button clicks and clicks over the scroll-bar strip go to the base class.
    if (button != MOUSE_LEFT || point.x >= m_width - kScrollBox) {
        CControl::OnMouseDown(button, modifiers, point);
        return;
    }
    // Converts the point to a display row. With m_scroll 36 and y 30, (36 + 30 - 2) / 12 = 5.
    // Unlike Select, a click notifies even when the row is already selected, and it does not
    // scroll.
    const int item = (m_scroll + point.y - 2) / kListItemHeight;
    if (item >= 0 && item < Count()) {
        m_selected = item;
        if (m_value)
            *m_value = m_order[static_cast<size_t>(item)];
        Notify(1);
        Invalidate();
    }
    SetFocus(this);
}

void CList::OnMouseMove(int modifiers, SPoint point)
{
    // Hover tracking is skipped while some control holds the mouse capture.
    if (!(m_options & LIST_FOLLOW_MOUSE) || point.x >= m_width - kScrollBox || CaptureControl()) {
        CControl::OnMouseMove(modifiers, point);
        return;
    }
    const int item = (m_scroll + point.y - 2) / kListItemHeight;
    if (item >= 0 && item < Count() && item != m_hover) {
        m_hover = item;
        Invalidate();
    }
}

void CList::Paint(CPainter& painter)
{
    const int w = m_width, h = m_height, count = Count();
    painter.DrawBevel({0, 0, w - kScrollBox, h}, SchemeColour(ROLE_FACE), false, true);
    painter.PushClip();
    painter.ClipTo({2, 2, w - 16, h - 2});
    // Only the visible rows are drawn. For h = 100 and m_scroll 36, first is 34 / 12 = 2 and last
    // is min(count, 146 / 12 = 12).
    const int first = std::max(0, (m_scroll - 2) / kListItemHeight);
    const int last = std::min(count, (h + m_scroll + 10) / kListItemHeight);
    for (int i = first; i < last; ++i)
        painter.PaintText(m_labels[static_cast<size_t>(m_order[static_cast<size_t>(i)])],
                          {2, 2 + kListItemHeight * i - m_scroll}, SchemeColour(ROLE_TEXT));
    // In follow-the-mouse mode the hover row is inverted instead of the selection.
    const int highlight = (m_options & LIST_FOLLOW_MOUSE) ? m_hover : m_selected;
    if (highlight >= 0 && highlight < count) {
        const int top = 2 + kListItemHeight * highlight - m_scroll;
        painter.XorBox({1, top, w - 1, top + kListItemHeight});
    }
    painter.PopClip();
    // Children paint last, so the scroll bar lies over the list box.
    CControl::Paint(painter);
}

void CList::OnResize(SSize size)
{
    // The range is the total row height in pixels, an arrow click steps one row, and a page is the
    // inner height.
    m_scrollBar->SetMetrics(kListItemHeight * Count(), kListItemHeight, size.cy - 4);
}

void CList::Refresh()
{
    // The selection follows the caller's label index; a value that matches no label leaves nothing
    // selected.
    if (m_value)
        m_selected = PositionOfLabel(*m_value);
    m_scrollBar->Refresh();
    Invalidate();
}

} // namespace Pn
