// Check box.
#include "Panel/CtlCheckBox.h"

#include "Panel/CtlButton.h"
#include "Panel/PanelPainter.h"
#include "Panel/PanelScheme.h"

namespace Pn {

CCheckBox::CCheckBox(bool checked, int32_t* value) : m_checked(checked), m_value(value) {}

CCheckBox::~CCheckBox() = default;

void CCheckBox::SetRadio(uint32_t options, int32_t radioValue, int32_t* group)
{
    m_options = options;
    m_radioValue = radioValue;
    m_group = group;
}

// Unchecks the other radio members of this box's group: the run of siblings
// from the nearest group start at or before it up to the next group start.
void CCheckBox::UncheckGroupSiblings()
{
    if (!m_parent)
        return;
    const std::vector<CControl*>& siblings = m_parent->Children();
    auto startsGroup = [](CControl* control) {
        auto* box = dynamic_cast<CCheckBox*>(control);
        return box && (box->m_options & CHECK_GROUP_START);
    };
    size_t at = 0;
    while (at < siblings.size() && siblings[at] != this)
        ++at;
    size_t first = at, last = at + 1;
    // Walks back to the nearest box flagged CHECK_GROUP_START, which may be this box itself, or to
    // index 0. Example: siblings [A(start), B, C(start), D] with this = D gives first = 2.
    while (first > 0 && !startsGroup(siblings[first]))
        --first;
    // last is exclusive and stops at the next group start, so the example's range is [2, 4),
    // covering C and D.
    while (last < siblings.size() && !startsGroup(siblings[last]))
        ++last;
    for (size_t i = first; i < last && i < siblings.size(); ++i) {
        auto* box = dynamic_cast<CCheckBox*>(siblings[i]);
        // Only other check boxes that are radio members and checked are changed; controls of other
        // types are skipped.
        if (!box || box == this || !(box->m_options & CHECK_RADIO) || !box->m_checked)
            continue;
        box->m_checked = false;
        if (box->m_value)
            *box->m_value = 0;
        box->FaceChanged();
    }
}

void CCheckBox::Activate()
{
    const bool radio = (m_options & CHECK_RADIO) != 0;
    // A checked radio box ignores activation and stays checked, but code 1 is still notified
    // below.
    if (!(radio && m_checked)) {
        m_checked = !m_checked;
        if (m_value)
            *m_value = m_checked ? 1 : 0;
        // The group value is written before the siblings are unchecked. Unchecking writes only
        // each sibling's own value, never *m_group.
        if (radio && m_checked) {
            if (m_group)
                *m_group = m_radioValue;
            UncheckGroupSiblings();
        }
        FaceChanged();
    }
    Notify(kNotifyClicked);
}

uint32_t CCheckBox::FaceColour() const
{
    return SchemeColour(m_checked ? ROLE_ACCENT : ROLE_FACE);
}

void CCheckBox::Paint(CPainter& painter)
{
    PaintFace(painter);
}

void CCheckBox::Refresh()
{
    // Any nonzero value counts as checked.
    if (m_value)
        m_checked = *m_value != 0;
    FaceChanged();
}

} // namespace Pn
