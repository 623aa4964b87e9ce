// What buttons and check boxes share: the face bitmap (a three-pixel rounded
// bevel around a vertical gradient, blended into the panel's background) and
// the press behaviour (left button or the activation key down presses; up
// again over the control, or the key up, activates it).
#pragma once

#include <cstdint>

#include "Panel/PanelControl.h"
#include "Platform/Paint/Bitmap.h"

namespace Pn {

// The face of a w x h control in base colour c; an empty bitmap unless both
// sides exceed 5. Corners take the scheme's background colour; the top row
// inside the rim is c * 217 / 100 and the rest of that ring c * 168 / 100
// (both c * 62 / 100 when pressed); body row i (0 .. h - 7, from y = 3) is
// c * p / 100 with p = (h - i - 6) * 40 / (h - 6) + 60.
Paint::CBitmap BuildFace(int w, int h, uint32_t c, bool pressed);

class CFaceControl : public CControl {
public:
    bool OnKeyDown(int key, int modifiers) override;
    bool OnKeyUp(int key, int modifiers) override;
    void OnDoubleClick(int button, int modifiers, SPoint point) override;
    void OnMouseDown(int button, int modifiers, SPoint point) override;
    void OnMouseUp(int button, int modifiers, SPoint point) override;
    void DropCaches() override;
    void OnResize(SSize size) override;

    bool IsPressed() const { return m_pressed; }

protected:
    // A release inside after a press, or the activation key going up.
    virtual void Activate() = 0;
    // Base colour of the face now.
    virtual uint32_t FaceColour() const = 0;
    // Paints the face (built on the first paint after a change) over the whole control.
    void PaintFace(CPainter& painter);
    // The face is rebuilt on the next paint; the control repaints.
    void FaceChanged();

private:
    void SetPressed(bool pressed);

    bool m_pressed = false;
    bool m_faceValid = false;
    Paint::CBitmap m_face;
};

} // namespace Pn
