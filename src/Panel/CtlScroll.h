// CScrollBar (vertical only: the list is its one user): a bar with arrow boxes at both ends (14 x 14), a
// trough and a thumb sized page / range of the trough. The position (0 ..
// range - page) mirrors a caller's int32; every change calls the handler at
// once (NotifyNow) and repaints. Arrows step by `step`, the trough by `page`,
// repeating while the button is held; the thumb drags.
#pragma once

#include <cstdint>

#include "Panel/PanelControl.h"
#include "Panel/PanelTimer.h"

namespace Pn {

enum EScrollPart : int {
    SCROLL_UP = 1,
    SCROLL_DOWN = 2,
    SCROLL_THUMB = 4,
    SCROLL_PAGE_UP = 8,
    SCROLL_PAGE_DOWN = 16,
};

constexpr int kScrollBox = 14;          // side of the arrow boxes and width of the bar
constexpr uint32_t kArrowRepeatMs = 100;
constexpr uint32_t kPageRepeatMs = 200;

class CScrollBar : public CControl {
public:
    explicit CScrollBar(int32_t* value);
    ~CScrollBar() override;
    void OnDoubleClick(int button, int modifiers, SPoint point) override;
    void OnMouseDown(int button, int modifiers, SPoint point) override;
    void OnMouseMove(int modifiers, SPoint point) override;
    void OnMouseUp(int button, int modifiers, SPoint point) override;
    void Paint(CPainter& painter) override;
    // Re-reads the caller's int32.
    void Refresh() override;

    void SetMetrics(int range, int step, int page);
    int Range() const { return m_range; }
    int Page() const { return m_page; }
    int Step() const { return m_step; }
    int Position() const { return m_position; }
    int PressedPart() const { return m_pressed; }
    // Thumb top and length in pixels (both 0 when the range is 0).
    int ThumbTop() const;
    int ThumbLength() const;

private:
    void StepPart();
    void SetPosition(int64_t position);

    int m_step = 1;
    int m_grab = 0;
    int m_range = 0;
    int m_pressed = 0;
    int m_position = 0;
    int32_t* m_value;
    CPanelTimer m_repeat;
    int m_page = 0;
};

} // namespace Pn
