// Push button.
#include "Panel/CtlButton.h"

#include "Panel/CtlFace.h"
#include "Panel/PanelPainter.h"
#include "Panel/PanelScheme.h"

namespace Pn {

CButton::~CButton() = default;

void CButton::SetPressed(bool pressed)
{
    m_pressed = pressed;
    m_faceValid = false;
    Invalidate();
}

bool CButton::OnKeyDown(int key, int)
{
    if (key != KEY_ACTIVATE)
        return false;
    SetPressed(true);
    return true;
}

bool CButton::OnKeyUp(int key, int)
{
    if (key != KEY_ACTIVATE)
        return false;
    SetPressed(false);
    Notify(kNotifyClicked);
    return true;
}

void CButton::OnDoubleClick(int button, int modifiers, SPoint point)
{
    OnMouseDown(button, modifiers, point);
}

void CButton::OnMouseDown(int button, int, SPoint)
{
    if (button != MOUSE_LEFT)
        return;
    CaptureMouse(true);
    SetFocus(this);
    SetPressed(true);
}

void CButton::OnMouseUp(int button, int, SPoint point)
{
    if (button != MOUSE_LEFT || !m_pressed)
        return;
    CaptureMouse(false);
    if (point.x >= 0 && point.x < m_width && point.y >= 0 && point.y < m_height)
        Notify(kNotifyClicked);
    SetPressed(false);
}

void CButton::Paint(CPainter& painter)
{
    if (!m_faceValid) {
        m_face = BuildFace(m_width, m_height, SchemeColour(ROLE_FACE), m_pressed);
        m_faceValid = true;
    }
    painter.DrawBitmap({0, 0, m_width, m_height}, m_face);
    const int textWidth = painter.TextWidth(m_text), textHeight = painter.TextHeight(m_text);
    painter.PushClip();
    painter.ClipTo({0, 0, m_width, m_height});
    painter.PaintText(m_text, {(m_width - textWidth) / 2, (m_height - textHeight) / 2}, 0xFFFFFFFF);
    painter.PopClip();
}

void CButton::DropCaches()
{
    m_faceValid = false;
    CControl::DropCaches();
}

void CButton::OnResize(SSize)
{
    m_faceValid = false;
}

} // namespace Pn
