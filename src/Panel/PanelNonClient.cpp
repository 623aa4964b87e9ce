// Frame painting, hit-testing and frame buttons.
#include "Panel/PanelNonClient.h"

#include <SDL.h>

#include "Panel/Panel.h"
#include "Panel/PanelScheme.h"
#include "Panel/PanelWindowTable.h"
#include "Rtl/Str.h"

namespace Pn {

namespace {

constexpr uint32_t kGlyphColour = 0xFFFFFFFF;
// Titles longer than this are cut before painting.
constexpr size_t kTitleChars = 127;

void PaintButtonGlyph(CPainter& painter, int hit, const SRect& box)
{
    const int x0 = box.left, y0 = box.top, x1 = box.right, y1 = box.bottom;
    if (hit == HIT_CLOSE) {
        // The close glyph is two diagonals inset 2 pixels from the top-left and 3 from the
        // bottom-right.
        painter.DrawLine({x0 + 2, y0 + 2}, {x1 - 3, y1 - 3}, kGlyphColour);
        painter.DrawLine({x0 + 2, y1 - 3}, {x1 - 3, y0 + 2}, kGlyphColour);
        return;
    }
    // Any other button gets a bar along the top and a stroke down the middle. middle averages the
    // inset edges, so a box from 0 to 14 gives (2 + 11) / 2 = 6.
    const int middle = (x0 + 2 + x1 - 3) / 2;
    painter.DrawLine({x0 + 2, y0 + 2}, {x1 - 3, y0 + 2}, kGlyphColour);
    painter.DrawLine({middle, y0 + 2}, {middle, y1 - 3}, kGlyphColour);
}

} // namespace

SRect FrameButtonBox(int hit, int windowWidth)
{
    // Close sits 13 pixels from the right edge and the scheme button 14 further left. Each spans
    // 14 pixels, from y 13 to 27, so width 400 gives close 373..387 and scheme 359..373.
    const int right = hit == HIT_CLOSE ? windowWidth - 13 : windowWidth - 27;
    return {right - 14, 13, right, 27};
}

int FrameHitTest(int windowWidth, int windowHeight, SPoint point)
{
    (void)windowHeight;
    for (int hit : {HIT_CLOSE, HIT_SCHEME}) {
        const SRect box = FrameButtonBox(hit, windowWidth);
        // The vertical test accepts y 13 to 26, matching the box. Buttons are tested before the
        // caption, so they take priority over it.
        if (point.x >= box.left && point.x < box.right && point.y > 12 && point.y < 27)
            return hit;
    }
    // The caption is the 24-pixel title band inside the 8-pixel border. Everything else, borders
    // included, counts as client.
    if (point.x >= 8 && point.x < windowWidth - 8 && point.y >= 8 && point.y < 32)
        return HIT_CAPTION;
    return HIT_CLIENT;
}

void PaintFrame(CWindow& window)
{
    if (!window.IsFramed())
        return;
    // A frame painter draws straight into the window bitmap, so these coordinates are window
    // coordinates.
    CPainter painter(&window);
    const int w = window.WindowBitmap().Width(), h = window.WindowBitmap().Height();
    const uint32_t frame = SchemeColour(ROLE_FRAME);
    // The strips are the left and right borders at full height, the bands above and below the
    // title bar, and the bottom border.
    for (const SRect& strip : {SRect{0, 0, 8, h}, SRect{w - 8, 0, w, h}, SRect{8, 0, w - 8, 8}, SRect{8, 32, w - 8, 40},
                               SRect{8, h - 8, w - 8, h}})
        painter.FillBox(strip, frame);
    painter.FillBox({8, 8, w - 8, 32}, SchemeColour(ROLE_TITLE_BAR));
    for (int hit : {HIT_CLOSE, HIT_SCHEME}) {
        const SRect box = FrameButtonBox(hit, w);
        // The pressed button's box takes the frame colour, while the others show the title bar
        // behind their glyph.
        if (window.PressedFrameButton() == hit)
            painter.FillBox(box, frame);
        PaintButtonGlyph(painter, hit, box);
    }
    painter.PushClip();
    // The title is clipped to end before the scheme button, so long text does not run under the
    // buttons.
    painter.ClipTo({8, 8, FrameButtonBox(HIT_SCHEME, w).left, 32});
    painter.SelectFont("Century Gothic", 18, Paint::FONT_ANTIALIAS);
    painter.PaintText(Str::TruncateUtf16(window.Title(), kTitleChars), {12, 10}, SchemeColour(ROLE_TITLE_TEXT));
    painter.PopClip();
    // Presenting shows the frame at once, without waiting for a client repaint.
    window.Present();
}

void FrameMouseDown(CWindow& window, SPoint point)
{
    const int hit = FrameHitTest(window.WindowBitmap().Width(), window.WindowBitmap().Height(), point);
    // Presses on the caption or the client leave the pressed state untouched.
    if (hit != HIT_CLOSE && hit != HIT_SCHEME)
        return;
    window.SetPressedFrameButton(hit);
    PaintFrame(window);
    // Capturing the mouse keeps the release coming even when the pointer has left the window.
    SDL_CaptureMouse(SDL_TRUE);
}

void FrameMouseUp(CWindow& window, SPoint point)
{
    const int pressed = window.PressedFrameButton();
    if (!pressed)
        return;
    // The pressed state is cleared and the frame repainted before the hit test, so a release
    // anywhere else simply cancels the press.
    window.SetPressedFrameButton(0);
    PaintFrame(window);
    SDL_CaptureMouse(SDL_FALSE);
    // The action runs only when the release lands on the same button the press started on.
    if (FrameHitTest(window.WindowBitmap().Width(), window.WindowBitmap().Height(), point) != pressed)
        return;
    if (pressed == HIT_CLOSE)
        window.PostClose();
    else
        AdvanceScheme();
}

void AdvanceScheme()
{
    SelectScheme(CurrentScheme() + 1);
    // Every panel in the window table is told after the selection changes, so each can pick up the
    // new colours.
    for (CPanel* panel : WindowTablePanels())
        panel->SchemeChanged();
}

} // namespace Pn
