// CCheckBox: a face alone (accent colour when checked, face colour when not,
// pressed look while held), no mark and no text. A release of the left
// button over it, after being pressed on it, or the activation key going up
// toggles it: the checked state is written to the caller's int32 (0 or 1)
// and code 1 is notified. Radio-group members (option bit 1) only check;
// option bit 0 marks the first box of a group.
#pragma once

#include <cstdint>

#include "Panel/CtlFace.h"

namespace Pn {

enum ECheckBoxOptions : uint32_t { CHECK_GROUP_START = 1, CHECK_RADIO = 2 };

class CCheckBox : public CFaceControl {
public:
    // value (may be null) mirrors the checked state.
    CCheckBox(bool checked, int32_t* value);
    ~CCheckBox() override;
    void Paint(CPainter& painter) override;
    // Re-reads the caller's int32.
    void Refresh() override;

    // Makes the box a radio-group member writing radioValue to *group when checked.
    void SetRadio(uint32_t options, int32_t radioValue, int32_t* group);
    bool IsChecked() const { return m_checked; }

protected:
    // Toggles (see the file comment).
    void Activate() override;
    uint32_t FaceColour() const override;

private:
    void UncheckGroupSiblings();

    uint32_t m_options = 0;
    bool m_checked = false;
    int32_t* m_value = nullptr;
    int32_t m_radioValue = 0;
    int32_t* m_group = nullptr;
};

} // namespace Pn
