// Vertical scroll bar.
#include "Panel/CtlScroll.h"

#include <algorithm>

#include "Panel/PanelPainter.h"
#include "Panel/PanelScheme.h"

namespace Pn {

namespace {

// A triangle in a kScrollBox box, pointing up or down, filled with the
// accent and edged in light (its left edge) and dark (the others).
void PaintArrow(CPainter& painter, int top, bool up, uint32_t face)
{
    // With s = 14, the points fall at x 3, 10 and 7. The up arrow has its tip at top + 3 and its
    // base at top + 10; the down arrow swaps them.
    const int s = kScrollBox;
    const int tip = up ? top + s / 4 : top + 3 * s / 4, base = up ? top + 3 * s / 4 : top + s / 4;
    const SPoint left{s / 4, base}, right{3 * s / 4, base}, apex{s / 2, tip};
    const SPoint points[3] = {left, right, apex};
    const uint32_t accent = SchemeColour(ROLE_ACCENT);
    const uint32_t light = Paint::ScaleColour(face, 170, 99), dark = Paint::ScaleColour(face, 41, 99);
    painter.DrawPolygon(3, points, accent, accent);
    painter.DrawLine(left, apex, up ? light : dark);
    painter.DrawLine(left, right, dark);
    painter.DrawLine(right, apex, up ? dark : light);
}

} // namespace

// Every tick of the repeat timer runs StepPart for whichever part is held. The start position is
// read from the caller's int32.
CScrollBar::CScrollBar(int32_t* value) : m_value(value), m_repeat([this] { StepPart(); })
{
    if (m_value)
        m_position = *m_value;
}

CScrollBar::~CScrollBar() = default;

int CScrollBar::ThumbTop() const
{
    // The trough is the bar minus both arrow boxes. It is computed in 64 bits so that trough *
    // position cannot overflow.
    const int64_t trough = m_height - 2 * kScrollBox;
    // Example: height 100 gives trough 72; with range 1200 and position 300 the thumb top is 14 +
    // 72 * 300 / 1200 = 32.
    return kScrollBox + (m_range > 0 ? static_cast<int>(trough * m_position / m_range) : 0);
}

int CScrollBar::ThumbLength() const
{
    const int64_t trough = m_height - 2 * kScrollBox;
    // Same scale for the page: 72 * 96 / 1200 = 5, since the fraction is dropped.
    return m_range > 0 ? static_cast<int>(trough * m_page / m_range) : 0;
}

void CScrollBar::SetMetrics(int range, int step, int page)
{
    // Negative range or page become 0. The current position is not re-clamped here.
    m_range = std::max(range, 0);
    m_step = step;
    m_page = std::max(page, 0);
    Invalidate();
}

void CScrollBar::SetPosition(int64_t position)
{
    // Keeps the position within 0 to range - page; range 1200 and page 96 allow 0 to 1104. When
    // range is below page, only 0 is allowed.
    position = std::clamp<int64_t>(position, 0, std::max(m_range - m_page, 0));
    // An unchanged position does not notify, so steps that are clamped at either end stay silent.
    if (position == m_position)
        return;
    m_position = static_cast<int>(position);
    if (m_value)
        *m_value = m_position;
    NotifyNow(1);
    Invalidate();
}

void CScrollBar::StepPart()
{
    switch (m_pressed) {
    // The sums are 64-bit, so stepping from extreme positions cannot overflow before SetPosition
    // clamps.
    case SCROLL_UP: SetPosition(int64_t{m_position} - m_step); break;
    case SCROLL_DOWN: SetPosition(int64_t{m_position} + m_step); break;
    case SCROLL_PAGE_UP: SetPosition(int64_t{m_position} - m_page); break;
    case SCROLL_PAGE_DOWN: SetPosition(int64_t{m_position} + m_page); break;
    default: break;
    }
}

void CScrollBar::OnDoubleClick(int button, int modifiers, SPoint point)
{
    // A double click counts as another press, so fast clicks keep stepping.
    OnMouseDown(button, modifiers, point);
}

void CScrollBar::OnMouseDown(int button, int, SPoint point)
{
    if (button != MOUSE_LEFT)
        return;
    const int y = point.y, top = ThumbTop(), length = ThumbLength();
    uint32_t repeat = 0;
    // The arrow boxes are tested before the thumb, so they win where they overlap.
    if (y < kScrollBox) {
        m_pressed = SCROLL_UP;
        repeat = kArrowRepeatMs;
    } else if (y >= m_height - kScrollBox) {
        m_pressed = SCROLL_DOWN;
        repeat = kArrowRepeatMs;
    } else if (y >= top && y < top + length) {
        m_pressed = SCROLL_THUMB;
        // m_grab keeps the offset within the thumb, so dragging does not make the thumb jump.
        m_grab = y - top;
    } else {
        m_pressed = y < top ? SCROLL_PAGE_UP : SCROLL_PAGE_DOWN;
        repeat = kPageRepeatMs;
    }
    // Capture keeps move and up events coming while the pointer leaves the bar. StepPart does one
    // step at once, before the timer repeats it; for the thumb it does nothing.
    CaptureMouse(true);
    StepPart();
    if (repeat)
        m_repeat.Start(repeat);
    Invalidate();
}

void CScrollBar::OnMouseMove(int, SPoint point)
{
    const int64_t trough = m_height - 2 * kScrollBox;
    if (m_pressed != SCROLL_THUMB || trough <= 0)
        return;
    // This inverts ThumbTop. With grab 2, y 50, trough 72 and range 1200, (50 - 2 - 14) * 1200 /
    // 72 = 566.
    int64_t position = (int64_t{point.y} - m_grab - kScrollBox) * m_range / trough;
    position = std::max<int64_t>(std::min<int64_t>(position, m_range - m_page), 0);
    SetPosition(position);
}

void CScrollBar::OnMouseUp(int button, int, SPoint)
{
    if (button != MOUSE_LEFT)
        return;
    // Clearing the pressed part ends thumb drags and timed steps together.
    m_pressed = 0;
    m_repeat.Stop();
    CaptureMouse(false);
    Invalidate();
}

void CScrollBar::Paint(CPainter& painter)
{
    const int w = m_width, h = m_height;
    const uint32_t face = SchemeColour(ROLE_FACE);
    painter.DrawBevel({0, 0, w, h}, Paint::ScaleColour(face, 2, 3), false, true);
    if (const int length = ThumbLength(); length > 0) {
        const int top = ThumbTop();
        // A part is drawn with the trough's flag only while it is the pressed part, and with the
        // opposite flag otherwise.
        painter.DrawBevel({0, top, w, top + length}, face, m_pressed != SCROLL_THUMB, true);
    }
    painter.DrawBevel({0, 0, w, kScrollBox}, face, m_pressed != SCROLL_UP, true);
    painter.DrawBevel({0, h - kScrollBox, w, h}, face, m_pressed != SCROLL_DOWN, true);
    PaintArrow(painter, 0, true, face);
    PaintArrow(painter, h - kScrollBox, false, face);
}

void CScrollBar::Refresh()
{
    // The position is re-read without clamping and without notifying.
    if (m_value)
        m_position = *m_value;
    Invalidate();
}

} // namespace Pn
