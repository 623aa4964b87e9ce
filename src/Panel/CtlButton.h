// CButton: a push button with a face bitmap and white centred text. It
// notifies code 1 when the left button is released over it after being
// pressed on it, or when the activation key (code 21) goes up.
#pragma once

#include <string>

#include "Panel/CtlFace.h"

namespace Pn {

constexpr int kNotifyClicked = 1;

class CButton : public CFaceControl {
public:
    explicit CButton(std::string text) : m_text(std::move(text)) {}
    ~CButton() override;
    void Paint(CPainter& painter) override;

    const std::string& Text() const { return m_text; }

protected:
    void Activate() override;
    uint32_t FaceColour() const override;

private:
    std::string m_text;
};

} // namespace Pn
