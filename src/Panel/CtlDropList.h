// CDropList: a text box showing the selected label and an arrow box. A left
// click opens a pop-up panel below it holding a CList of the labels; choosing
// there writes the caller's int32, closes the pop-up and focuses the drop
// list. While focused, Down, Up, Home and End step through the labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Panel/PanelControl.h"

namespace Pn {

class CPanel;

constexpr int kPopupMaxHeight = 400;

class CDropList : public CControl {
public:
    // value (may be null) holds the initial selection and receives changes.
    CDropList(std::vector<std::string> labels, int32_t* value);
    ~CDropList() override;
    void FocusChanged(bool focused) override;
    bool OnKeyDown(int key, int modifiers) override;
    void OnDoubleClick(int button, int modifiers, SPoint point) override;
    void OnMouseDown(int button, int modifiers, SPoint point) override;
    void Paint(CPainter& painter) override;
    // Re-reads the caller's int32.
    void Refresh() override;

    int Selected() const { return m_selected; }
    bool IsOpen() const { return m_open; }
    // The pop-up panel (open or closed but not yet released), or null.
    CPanel* Popup() const { return m_popup; }
    const std::vector<std::string>& Labels() const { return m_labels; }

private:
    static void OnListChosen(void* user, const char* id, int code);
    void OpenPopup();
    void ReleasePopup();
    void Choose(int index);

    std::vector<std::string> m_labels;
    CPanel* m_popup = nullptr;  // one reference
    bool m_open = false;
    int32_t m_selected = 0;
    int32_t* m_value;
};

} // namespace Pn
