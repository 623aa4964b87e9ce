// Face bitmaps and press behaviour of buttons and check boxes.
#include "Panel/CtlFace.h"

#include <algorithm>

#include "Panel/PanelPainter.h"
#include "Panel/PanelScheme.h"

namespace Pn {

namespace {

uint32_t Average(uint32_t a, uint32_t b)
{
    uint32_t result = 0xFF000000;
    for (int shift = 0; shift <= 16; shift += 8)
        result |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return result;
}

} // namespace

Paint::CBitmap BuildFace(int w, int h, uint32_t c, bool pressed)
{
    Paint::CBitmap face;
    // Three rings on each side need more than 5 pixels per side; smaller controls get an empty
    // bitmap.
    if (w <= 5 || h <= 5)
        return face;
    face.Resize(w, h);
    const uint32_t background = SchemeColour(ROLE_BACKGROUND);
    const uint32_t rim = Paint::ScaleColour(c, 50, 100);
    const uint32_t topLight = Paint::ScaleColour(c, pressed ? 62 : 217, 100);
    const uint32_t innerLight = Paint::ScaleColour(c, pressed ? 62 : 168, 100);
    const uint32_t bottomShade = Paint::ScaleColour(c, 60, 100);

    // Body rows and the third ring's sides share the row's gradient colour.
    for (int i = 0; i <= h - 7; ++i) {
        // p falls from 100 at the top toward 60: with h = 26, i = 0 gives 20 * 40 / 20 + 60 = 100,
        // and i = 19 gives 1 * 40 / 20 + 60 = 62.
        const int p = (h - i - 6) * 40 / (h - 6) + 60;
        const uint32_t colour = Paint::ScaleColour(c, static_cast<uint32_t>(p), 100);
        // Only columns 2 to w - 3 are filled; columns 1 and w - 2 belong to the second ring.
        std::fill(face.Row(i + 3) + 2, face.Row(i + 3) + w - 2, colour);
    }
    std::fill(face.Row(2) + 2, face.Row(2) + w - 2, c | 0xFF000000);
    std::fill(face.Row(h - 3) + 2, face.Row(h - 3) + w - 2, bottomShade);
    // Second ring: the inner highlight, brightest along the top.
    for (int y = 1; y < h - 1; ++y)
        face.Row(y)[1] = face.Row(y)[w - 2] = innerLight;
    std::fill(face.Row(h - 2) + 1, face.Row(h - 2) + w - 1, innerLight);
    std::fill(face.Row(1) + 1, face.Row(1) + w - 1, topLight);
    // Outer ring: a dark rim whose corners fade into the background.
    std::fill(face.Row(0), face.Row(0) + w, rim);
    std::fill(face.Row(h - 1), face.Row(h - 1) + w, rim);
    for (int y = 1; y < h - 1; ++y)
        face.Row(y)[0] = face.Row(y)[w - 1] = rim;
    const uint32_t soft = Average(background, rim);
    // The four corner pixels take the opaque background, and their neighbours below blend
    // background and rim, which rounds the outline.
    for (const int y : {0, h - 1})
        for (const int x : {0, w - 1})
            face.Row(y)[x] = background | 0xFF000000;
    face.Row(0)[1] = face.Row(0)[w - 2] = face.Row(h - 1)[1] = face.Row(h - 1)[w - 2] = soft;
    face.Row(1)[0] = face.Row(1)[w - 1] = face.Row(h - 2)[0] = face.Row(h - 2)[w - 1] = soft;
    return face;
}

void CFaceControl::SetPressed(bool pressed)
{
    m_pressed = pressed;
    // The pressed state changes the ring colours, so the face must be rebuilt.
    FaceChanged();
}

void CFaceControl::FaceChanged()
{
    m_faceValid = false;
    Invalidate();
}

bool CFaceControl::OnKeyDown(int key, int)
{
    if (key != KEY_ACTIVATE)
        return false;
    // Key down only shows the pressed look; activation waits for the key to go up.
    SetPressed(true);
    return true;
}

bool CFaceControl::OnKeyUp(int key, int)
{
    if (key != KEY_ACTIVATE)
        return false;
    SetPressed(false);
    Activate();
    return true;
}

void CFaceControl::OnDoubleClick(int button, int modifiers, SPoint point)
{
    OnMouseDown(button, modifiers, point);
}

void CFaceControl::OnMouseDown(int button, int, SPoint)
{
    if (button != MOUSE_LEFT)
        return;
    // The capture lets the release reach this control even outside it; OnMouseUp then tests
    // whether the point is inside.
    CaptureMouse(true);
    SetFocus(this);
    SetPressed(true);
}

void CFaceControl::OnMouseUp(int button, int, SPoint point)
{
    // Releases without a press on this control, which leaves m_pressed false, are ignored.
    if (button != MOUSE_LEFT || !m_pressed)
        return;
    CaptureMouse(false);
    // The point is in control coordinates: with width 50, x = 50 is already outside.
    const bool inside = point.x >= 0 && point.x < m_width && point.y >= 0 && point.y < m_height;
    // The press is cleared before Activate, so activation sees and repaints the released state.
    SetPressed(false);
    if (inside)
        Activate();
}

void CFaceControl::PaintFace(CPainter& painter)
{
    if (!m_faceValid) {
        // Built lazily from the current size, colour and press state.
        m_face = BuildFace(m_width, m_height, FaceColour(), m_pressed);
        m_faceValid = true;
    }
    painter.DrawBitmap({0, 0, m_width, m_height}, m_face);
}

void CFaceControl::DropCaches()
{
    m_faceValid = false;
    CControl::DropCaches();
}

// A size change only marks the face stale; it is rebuilt on the next paint.
void CFaceControl::OnResize(SSize)
{
    m_faceValid = false;
}

} // namespace Pn
