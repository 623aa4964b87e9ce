// CButton: a push button with a face bitmap and white centred text. It
// notifies code 1 when the left button is released over it after being
// pressed on it, or when the activation key (code 21) goes up.
#pragma once

#include <string>

#include "Panel/PanelControl.h"
#include "Platform/Paint/Bitmap.h"

namespace Pn {

constexpr int kNotifyClicked = 1;

class CButton : public CControl {
public:
    explicit CButton(std::string text) : m_text(std::move(text)) {}
    ~CButton() override;
    bool OnKeyDown(int key, int modifiers) override;
    bool OnKeyUp(int key, int modifiers) override;
    void OnDoubleClick(int button, int modifiers, SPoint point) override;
    void OnMouseDown(int button, int modifiers, SPoint point) override;
    void OnMouseUp(int button, int modifiers, SPoint point) override;
    void Paint(CPainter& painter) override;
    void DropCaches() override;
    void OnResize(SSize size) override;

    bool IsPressed() const { return m_pressed; }
    const std::string& Text() const { return m_text; }

private:
    void SetPressed(bool pressed);

    std::string m_text;
    bool m_pressed = false;
    bool m_faceValid = false;
    Paint::CBitmap m_face;
};

} // namespace Pn
