// CLabel: a line of text on a box of the label background (corners left
// out), centred when it fits, else shown from its beginning and clipped.
#pragma once

#include <string>

#include "Panel/PanelControl.h"

namespace Pn {

class CLabel : public CControl {
public:
    explicit CLabel(std::string text) : m_text(std::move(text)) {}
    ~CLabel() override;
    void Paint(CPainter& painter) override;

    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
};

} // namespace Pn
