// CList: a list of text items, 12 pixels high each, in a sunken box with a
// scroll bar on its right edge. Clicking an item selects it; with the
// follow-the-mouse option the highlight follows the mouse (the drop list's
// pop-up uses it). The selected item's index in the labels given at
// construction is written to the caller's int32 and code 1 is notified.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Panel/PanelControl.h"

namespace Pn {

class CScrollBar;

enum EListOptions : uint32_t {
    LIST_FOLLOW_MOUSE = 1,  // the highlight follows the mouse
    LIST_SORTED = 2,        // items ordered by text
};

constexpr int kListItemHeight = 12;

class CList : public CControl {
public:
    // value (may be null) gives the initially selected label and receives the selection.
    CList(uint32_t options, std::vector<std::string> labels, int32_t* value);
    ~CList() override;
    bool OnKeyDown(int key, int modifiers) override;
    void OnMouseDown(int button, int modifiers, SPoint point) override;
    void OnMouseMove(int modifiers, SPoint point) override;
    void Paint(CPainter& painter) override;
    void OnResize(SSize size) override;
    // Re-reads the caller's int32.
    void Refresh() override;

    int ScrollOffset() const { return m_scroll; }
    int SelectedPosition() const { return m_selected; }
    int HoverPosition() const { return m_hover; }
    CScrollBar* ScrollBar() const { return m_scrollBar; }
    int Count() const { return static_cast<int>(m_order.size()); }

private:
    static void OnScrolled(void* user, const char* id, int code);
    int PositionOfLabel(int32_t label) const;
    void Select(int position);
    void ScrollIntoView(int position);

    uint32_t m_options;
    std::vector<std::string> m_labels;
    int m_hover = -1;
    std::vector<int> m_order;  // positions to label indices
    int32_t m_scroll = 0;      // scroll offset in pixels, bound to the scroll bar
    CScrollBar* m_scrollBar;   // a child
    int m_selected = -1;
    int32_t* m_value;
};

} // namespace Pn
