// The software painter's primitives on a CBitmap: pixels, lines (set,
// inverted, dotted), boxes (filled, outlined, inverted, bevelled), ellipses,
// polygons, bitmap copies and text. Every call takes coordinates relative to
// the canvas's origin and touches only pixels inside its clip rectangle (which
// is kept in bitmap coordinates and never exceeds the bitmap).
//
// Conventions, as GDI has them: rectangles include left and top and exclude
// right and bottom; lines include both end pixels; colours are 0xAARRGGBB
// with alpha ignored (stored pixels get alpha 255); inverting flips R, G, B.
#pragma once

#include <cstdint>
#include <string_view>

#include "Platform/Paint/Bitmap.h"
#include "Platform/Paint/Font.h"

namespace Paint {

class CCanvas {
public:
    explicit CCanvas(CBitmap* target = nullptr) { SetTarget(target); }

    // Draws into target from now on; the clip becomes its bounds, the origin (0, 0).
    void SetTarget(CBitmap* target);
    CBitmap* Target() const { return m_target; }

    SPoint Origin() const { return m_origin; }
    void SetOrigin(SPoint origin) { m_origin = origin; }
    // Clip rectangle in bitmap coordinates.
    SRect Clip() const { return m_clip; }
    void SetClip(const SRect& clip);
    // Narrows the clip to a rectangle given relative to the origin.
    void ClipTo(const SRect& rect);

    void PutPixel(int x, int y, uint32_t colour);
    void FillBox(const SRect& rect, uint32_t colour);
    void FrameBox(const SRect& rect, uint32_t colour);
    void XorBox(const SRect& rect);
    void DrawLine(SPoint from, SPoint to, uint32_t colour);
    void XorLine(SPoint from, SPoint to);
    // Inverts every other pixel of the line, starting with the first.
    void DotLine(SPoint from, SPoint to);
    void DotBox(const SRect& rect);
    // The pixels whose centres lie in the ellipse inscribed in rect: those on
    // its rim (a 4-neighbour outside) in pen, the rest in fill.
    void DrawEllipse(const SRect& rect, uint32_t pen, uint32_t fill);
    // Fills the pixels whose top-left corners lie inside (even-odd rule, as
    // GDI samples), then draws the closed outline in pen.
    void DrawPolygon(int count, const SPoint* points, uint32_t pen, uint32_t fill);
    // Copies the bitmap's top-left part of the rectangle's size (no more than
    // the bitmap has) to the rectangle.
    void DrawBitmap(const SRect& rect, const CBitmap& bitmap);
    // Light edges (left, top) are c * 143 / 99 when raised, dark c * 41 / 99
    // otherwise, and the other two the other shade. Each edge runs as a pen
    // moves: from its start up to, not including, its end, so the bottom-left
    // corner takes the bottom edge's shade and the top-right the top edge's.
    void DrawBevel(const SRect& rect, uint32_t colour, bool raised, bool fill);
    void DrawText(CFont& font, std::string_view text, SPoint at, uint32_t colour);

private:
    template <class Plot>
    void WalkLine(SPoint from, SPoint to, Plot plot);
    // Pen-style run from `from` towards `to`, excluding `to`.
    void PenRun(SPoint from, SPoint to, uint32_t colour);
    void SetAbsolute(int x, int y, uint32_t colour);
    void InvertAbsolute(int x, int y);

    CBitmap* m_target = nullptr;
    SPoint m_origin;
    SRect m_clip;
};

} // namespace Paint
