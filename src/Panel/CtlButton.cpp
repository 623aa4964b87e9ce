// Push button.
#include "Panel/CtlButton.h"

#include "Panel/PanelPainter.h"
#include "Panel/PanelScheme.h"

namespace Pn {

CButton::~CButton() = default;

void CButton::Activate()
{
    // CFaceControl calls this only after a release inside the button or the activation key going
    // up.
    Notify(kNotifyClicked);
}

uint32_t CButton::FaceColour() const
{
    return SchemeColour(ROLE_FACE);
}

void CButton::Paint(CPainter& painter)
{
    PaintFace(painter);
    const int textWidth = painter.TextWidth(m_text), textHeight = painter.TextHeight(m_text);
    painter.PushClip();
    painter.ClipTo({0, 0, m_width, m_height});
    // Centres the text: width 100 and text width 60 give x = 20. Wider text gets a negative
    // offset, and the clip keeps it inside the button.
    painter.PaintText(m_text, {(m_width - textWidth) / 2, (m_height - textHeight) / 2}, 0xFFFFFFFF);
    painter.PopClip();
}

} // namespace Pn
