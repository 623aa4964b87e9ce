// Label painting.
#include "Panel/CtlLabel.h"

#include "Panel/PanelPainter.h"
#include "Panel/PanelScheme.h"

namespace Pn {

CLabel::~CLabel() = default;

void CLabel::Paint(CPainter& painter)
{
    const int w = m_width, h = m_height;
    const uint32_t back = SchemeColour(ROLE_LABEL_BACK);
    // Three fills leave the four corner pixels unpainted. The middle spans x from 1 to w - 1 at
    // full height, and the side columns cover y from 1 to h - 1.
    painter.FillBox({1, 0, w - 1, h}, back);
    painter.FillBox({0, 1, 1, h - 1}, back);
    painter.FillBox({w - 1, 1, w, h - 1}, back);
    const int textWidth = painter.TextWidth(m_text), textHeight = painter.TextHeight(m_text);
    // Centred when the text fits: w = 80 and text width 50 give x = 15. Wider text starts at 0 and
    // the clip cuts its end.
    const int x = textWidth <= w ? (w - textWidth) / 2 : 0;
    painter.PushClip();
    painter.ClipTo({0, 0, w, h});
    painter.PaintText(m_text, {x, (h - textHeight) / 2}, SchemeColour(ROLE_LABEL_TEXT));
    painter.PopClip();
}

} // namespace Pn
