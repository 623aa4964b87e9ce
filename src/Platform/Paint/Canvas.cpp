// Rasterisation of the software painter's primitives.
#include "Platform/Paint/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Paint {

// A null target gets an empty clip, so every later clip test fails and nothing is drawn.
void CCanvas::SetTarget(CBitmap* target)
{
    m_target = target;
    m_origin = {};
    m_clip = target ? target->Bounds() : SRect{};
}

// Cutting the clip to the bitmap bounds lets SetAbsolute and FillBox index rows without any
// further check.
void CCanvas::SetClip(const SRect& clip)
{
    m_clip = m_target ? clip.Intersect(m_target->Bounds()) : SRect{};
}

// The rectangle is moved into bitmap coordinates, and intersecting means the clip can only shrink.
void CCanvas::ClipTo(const SRect& rect)
{
    m_clip = m_clip.Intersect(rect.Offset(m_origin.x, m_origin.y));
}

void CCanvas::SetAbsolute(int x, int y, uint32_t colour)
{
    if (m_clip.Contains(x, y))
        m_target->Row(y)[x] = colour | 0xFF000000;
}

void CCanvas::InvertAbsolute(int x, int y)
{
    if (m_clip.Contains(x, y))
        m_target->Row(y)[x] ^= 0x00FFFFFF;
}

void CCanvas::PutPixel(int x, int y, uint32_t colour)
{
    SetAbsolute(x + m_origin.x, y + m_origin.y, colour);
}

// Clipped in bitmap coordinates first; an empty intersection runs no rows.
void CCanvas::FillBox(const SRect& rect, uint32_t colour)
{
    const SRect area = rect.Offset(m_origin.x, m_origin.y).Intersect(m_clip);
    for (int y = area.top; y < area.bottom; ++y)
        std::fill(m_target->Row(y) + area.left, m_target->Row(y) + area.right, colour | 0xFF000000);
}

void CCanvas::XorBox(const SRect& rect)
{
    const SRect area = rect.Offset(m_origin.x, m_origin.y).Intersect(m_clip);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            m_target->Row(y)[x] ^= 0x00FFFFFF;
}

// Sides span only the rows between the top and bottom strips, so no corner is filled twice; a
// one-row rect gets just that row.
void CCanvas::FrameBox(const SRect& rect, uint32_t colour)
{
    if (rect.IsEmpty())
        return;
    FillBox({rect.left, rect.top, rect.right, rect.top + 1}, colour);
    FillBox({rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    FillBox({rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1}, colour);
    FillBox({rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1}, colour);
}

// Bresenham's walk over every pixel from `from` to `to`, both included, each once.
template <class Plot>
void CCanvas::WalkLine(SPoint from, SPoint to, Plot plot)
{
    // dy is kept negative so one error term serves both axes; from (0,0) to (3,1) the walk plots
    // (0,0), (1,0), (2,1), (3,1).
    const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    int error = dx + dy;
    for (int step = 0;; ++step) {
        plot(from.x + m_origin.x, from.y + m_origin.y, step);
        if (from.x == to.x && from.y == to.y)
            break;
        // Doubling keeps the half-step test in integers; both branches may fire in one step, a
        // diagonal move.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            from.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            from.y += sy;
        }
    }
}

void CCanvas::DrawLine(SPoint from, SPoint to, uint32_t colour)
{
    WalkLine(from, to, [&](int x, int y, int) { SetAbsolute(x, y, colour); });
}

void CCanvas::XorLine(SPoint from, SPoint to)
{
    WalkLine(from, to, [&](int x, int y, int) { InvertAbsolute(x, y); });
}

void CCanvas::DotLine(SPoint from, SPoint to)
{
    WalkLine(from, to, [&](int x, int y, int step) {
        if ((step & 1) == 0)
            InvertAbsolute(x, y);
    });
}

// The bottom needs two rows, the sides three and the right side two columns, so no pixel is
// inverted twice, which would undo it.
void CCanvas::DotBox(const SRect& rect)
{
    if (rect.IsEmpty())
        return;
    const int r = rect.right - 1, b = rect.bottom - 1;
    DotLine({rect.left, rect.top}, {r, rect.top});
    if (b > rect.top)
        DotLine({rect.left, b}, {r, b});
    if (b - rect.top >= 2) {
        DotLine({rect.left, rect.top + 1}, {rect.left, b - 1});
        if (r > rect.left)
            DotLine({r, rect.top + 1}, {r, b - 1});
    }
}

void CCanvas::DrawEllipse(const SRect& rect, uint32_t pen, uint32_t fill)
{
    const int64_t w = rect.Width(), h = rect.Height();
    if (w <= 0 || h <= 0)
        return;
    // Pixel centres relative to the centre, doubled so that they stay integers.
    auto inside = [&](int x, int y) {
        if (!rect.Contains(x, y))
            return false;
        const int64_t dx = 2 * (x - rect.left) + 1 - w, dy = 2 * (y - rect.top) + 1 - h;
        return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
    };
    // In a 3x3 rect the corner (0,0) gives dx = dy = -2 and 4*9 + 4*9 = 72 <= 81, so all nine
    // pixels are inside and only the centre, with all four neighbours inside, takes fill.
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            if (!inside(x, y))
                continue;
            const bool rim = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            PutPixel(x, y, rim ? pen : fill);
        }
}

void CCanvas::DrawPolygon(int count, const SPoint* points, uint32_t pen, uint32_t fill)
{
    if (count <= 0 || !points)
        return;
    int top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    // Scanlines through the pixels' top-left corners, edges taken half-open
    // (top end in, bottom end out), spans from ceil(left) up to ceil(right).
    std::vector<double> crossings;
    for (int y = top; y <= bottom; ++y) {
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const SPoint a = points[i], b = points[(i + 1) % count];
            // Horizontal edges meet neither test, so they are never divided by their zero height;
            // for the triangle (0,0), (4,0), (0,4), row 2 gets crossings 0 and 2 and fills x 0 and
            // 1.
            if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y))
                crossings.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings pair off left to right; an odd last one is ignored.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int from = static_cast<int>(std::ceil(crossings[i]));
            const int to = static_cast<int>(std::ceil(crossings[i + 1]));
            FillBox({from, y, to, y + 1}, fill);
        }
    }
    // The outline is drawn after the fill, so pen covers the filled edge pixels.
    for (int i = 0; i < count; ++i)
        DrawLine(points[i], points[(i + 1) % count], pen);
}

void CCanvas::DrawBitmap(const SRect& rect, const CBitmap& bitmap)
{
    // A rect {10,10,100,100} with a 20x5 bitmap copies only 20x5 pixels.
    const SRect source{rect.left, rect.top, rect.left + std::min(rect.Width(), bitmap.Width()),
                       rect.top + std::min(rect.Height(), bitmap.Height())};
    const SRect area = source.Offset(m_origin.x, m_origin.y).Intersect(m_clip);
    const int sx = rect.left + m_origin.x, sy = rect.top + m_origin.y;
    for (int y = area.top; y < area.bottom; ++y) {
        // Because area lies within source moved by the origin, y - sy and area.left - sx stay
        // inside the bitmap.
        const uint32_t* from = bitmap.Row(y - sy) + (area.left - sx);
        uint32_t* to = m_target->Row(y) + area.left;
        for (int x = 0; x < area.Width(); ++x)
            to[x] = from[x] | 0xFF000000;
    }
}

void CCanvas::PenRun(SPoint from, SPoint to, uint32_t colour)
{
    if (from.x == to.x && from.y == to.y)
        return;
    WalkLine(from, to, [&](int x, int y, int) {
        // The end point is compared in relative coordinates, since plot receives them with the
        // origin added.
        if (x - m_origin.x != to.x || y - m_origin.y != to.y)
            SetAbsolute(x, y, colour);
    });
}

void CCanvas::DrawBevel(const SRect& rect, uint32_t colour, bool raised, bool fill)
{
    const int x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
    // For 0x808080 the light shade is 0xB8B8B8 and the dark 128*41/99 = 53, 0x353535, both with
    // alpha 255.
    const uint32_t light = ScaleColour(colour, 143, 99), dark = ScaleColour(colour, 41, 99);
    const uint32_t first = raised ? light : dark, second = raised ? dark : light;
    PenRun({x0, y1 - 1}, {x0, y0}, first);
    PenRun({x0, y0}, {x1, y0}, first);
    // The bottom edge comes after the left, so it overwrites their shared corner.
    PenRun({x0, y1 - 1}, {x1 - 1, y1 - 1}, second);
    PenRun({x1 - 1, y1 - 1}, {x1 - 1, y0}, second);
    if (fill)
        FillBox({x0 + 1, y0 + 1, x1 - 1, y1 - 1}, colour);
}

void CCanvas::DrawText(CFont& font, std::string_view text, SPoint at, uint32_t colour)
{
    // The font gets bitmap coordinates and the clip; with no target nothing is drawn.
    if (m_target)
        font.Draw(*m_target, m_clip, at.x + m_origin.x, at.y + m_origin.y, text, colour);
}

} // namespace Paint
