// Painters of toolkit windows and the font cache.
#include "Panel/PanelPainter.h"

#include <map>
#include <memory>
#include <tuple>

#include "Panel/Panel.h"

namespace Pn {

namespace {

using FontKey = std::tuple<std::string, int, uint32_t>;

// The font cache lives while at least one painter exists.
int g_painterCount = 0;
// The first painter allocates the map and the last deletes it, so painters share fonts but all
// fonts are rebuilt after every painter is gone. The unique_ptr values free each font with the
// map.
std::map<FontKey, std::unique_ptr<Paint::CFont>>* g_fonts = nullptr;

} // namespace

Paint::CFont* CachedFont(const std::string& face, int size, uint32_t options)
{
    // With no painter alive there is no cache, and null is returned.
    if (!g_fonts)
        return nullptr;
    // operator[] inserts an empty slot on a miss, and creation fills it. If creation yields null,
    // the slot stays null and is tried again on the next lookup.
    std::unique_ptr<Paint::CFont>& slot = (*g_fonts)[FontKey(face, size, options)];
    if (!slot)
        slot = Paint::CFont::Create(face, size, options);
    return slot.get();
}

CPainter::CPainter(CWindow* window, int width, int height) : m_window(window), m_frame(false)
{
    // The post-increment tests the old count, so only the painter that finds none alive allocates
    // the map.
    if (g_painterCount++ == 0)
        g_fonts = new std::map<FontKey, std::unique_ptr<Paint::CFont>>;
    // An off-screen painter draws into its own bitmap of the given size, filled with 0xFF000000,
    // which CopyToWindowNow later places in the client area.
    m_ownBitmap.Resize(width, height, 0xFF000000);
    Retarget();
}

// A frame painter draws directly into the window's bitmap.
CPainter::CPainter(CWindow* window) : m_window(window), m_frame(true)
{
    if (g_painterCount++ == 0)
        g_fonts = new std::map<FontKey, std::unique_ptr<Paint::CFont>>;
    Retarget();
}

CPainter::~CPainter()
{
    // The last painter to go deletes the map and every cached font with it, so any font pointer
    // held earlier is no longer valid.
    if (--g_painterCount == 0) {
        delete g_fonts;
        g_fonts = nullptr;
    }
}

void CPainter::Retarget()
{
    m_canvas.SetTarget(m_frame ? &m_window->WindowBitmap() : &m_ownBitmap);
    // Retargeting drops the saved origins and clips, so later pops have nothing to restore.
    m_origins.clear();
    m_clips.clear();
}

void CPainter::ClipTo(const SRect& rect)
{
    m_canvas.ClipTo(rect);
}

void CPainter::PopClip()
{
    // A pop with no matching push is ignored.
    if (m_clips.empty())
        return;
    m_canvas.SetClip(m_clips.back());
    m_clips.pop_back();
}

void CPainter::PushClip()
{
    m_clips.push_back(m_canvas.Clip());
}

void CPainter::DrawEllipse(const SRect& rect, uint32_t pen, uint32_t fill)
{
    m_canvas.DrawEllipse(rect, pen, fill);
}

void CPainter::DrawBitmap(const SRect& rect, const Paint::CBitmap& bitmap)
{
    m_canvas.DrawBitmap(rect, bitmap);
}

void CPainter::DrawLine(SPoint from, SPoint to, uint32_t colour)
{
    m_canvas.DrawLine(from, to, colour);
}

void CPainter::XorLine(SPoint from, SPoint to)
{
    m_canvas.XorLine(from, to);
}

void CPainter::PutPixel(int x, int y, uint32_t colour)
{
    m_canvas.PutPixel(x, y, colour);
}

void CPainter::DrawPolygon(int count, const SPoint* points, uint32_t pen, uint32_t fill)
{
    m_canvas.DrawPolygon(count, points, pen, fill);
}

void CPainter::DrawBevel(const SRect& rect, uint32_t colour, bool raised, bool fill)
{
    m_canvas.DrawBevel(rect, colour, raised, fill);
}

void CPainter::FillBox(const SRect& rect, uint32_t colour)
{
    m_canvas.FillBox(rect, colour);
}

void CPainter::XorBox(const SRect& rect)
{
    m_canvas.XorBox(rect);
}

void CPainter::FrameBox(const SRect& rect, uint32_t colour)
{
    m_canvas.FrameBox(rect, colour);
}

// Dotted lines go straight onto the window (a client painter draws them
// through the window's client offset), as rubber bands do.
template <class Draw>
void CPainter::DrawOnWindow(Draw draw)
{
    // A client painter's origin is relative to the client area, so the client offset is added to
    // land on the same spot in the window bitmap. A frame painter already works in window
    // coordinates.
    const SPoint offset = m_frame ? SPoint{} : m_window->ClientOffset();
    const SPoint origin = m_canvas.Origin();
    // A separate canvas on the window bitmap takes only the origin from this painter, not its
    // clip, and the result is presented at once.
    Paint::CCanvas window(&m_window->WindowBitmap());
    window.SetOrigin({origin.x + offset.x, origin.y + offset.y});
    draw(window);
    m_window->Present();
}

void CPainter::DotLine(SPoint from, SPoint to)
{
    DrawOnWindow([&](Paint::CCanvas& window) { window.DotLine(from, to); });
}

void CPainter::DotBox(const SRect& rect)
{
    DrawOnWindow([&](Paint::CCanvas& window) { window.DotBox(rect); });
}

void CPainter::PaintText(const std::string& text, SPoint at, uint32_t colour)
{
    // With no font selected, text is skipped without notice. PreparePainter selects one for
    // controls.
    if (m_font)
        m_canvas.DrawText(*m_font, text, at, colour);
}

void CPainter::SelectFont(const std::string& face, int size, uint32_t options)
{
    // The font comes from the shared cache, so the pointer lasts only while some painter keeps the
    // cache alive.
    m_font = CachedFont(face, size, options);
}

void CPainter::CopyToWindow()
{
    CopyToWindowNow();
}

void CPainter::CopyToWindowNow()
{
    if (m_frame) {
        m_window->Present();
        return;
    }
    Paint::CCanvas window(&m_window->WindowBitmap());
    const SPoint offset = m_window->ClientOffset();
    // The own bitmap's bounds start at 0,0, so offsetting them by the client offset places it in
    // the client area.
    window.DrawBitmap(m_ownBitmap.Bounds().Offset(offset.x, offset.y), m_ownBitmap);
    m_window->Present();
}

void CPainter::AttachWindowFrame()
{
    m_frame = true;
    // Switching to the window bitmap frees the own bitmap, and Retarget clears both stacks.
    m_ownBitmap.Resize(0, 0);
    Retarget();
}

bool CPainter::IsVisible(const SRect& rect) const
{
    // An empty update area means everything counts as visible.
    if (m_updateArea.IsEmpty())
        return true;
    const SPoint origin = m_canvas.Origin();
    // The rect is in the current origin's coordinates, so it is shifted by the origin before it is
    // compared with the update area.
    return !rect.Offset(origin.x, origin.y).Intersect(m_updateArea).IsEmpty();
}

// The height depends only on the selected font, not on the text, and is 0 with no font.
int CPainter::TextHeight(const std::string&)
{
    return m_font ? m_font->Height() : 0;
}

int CPainter::TextWidth(const std::string& text)
{
    return m_font ? m_font->TextWidth(text) : 0;
}

void CPainter::ResetOrigin()
{
    // Only the current origin is reset; the saved origins stay on the stack.
    m_canvas.SetOrigin({});
}

void CPainter::PopOrigin()
{
    if (m_origins.empty())
        return;
    m_canvas.SetOrigin(m_origins.back());
    m_origins.pop_back();
}

void CPainter::PushOrigin()
{
    m_origins.push_back(m_canvas.Origin());
}

// The move is relative and adds up. CControl::Paint brackets it with PushOrigin and PopOrigin to
// restore the previous origin.
void CPainter::MoveOrigin(int dx, int dy)
{
    const SPoint origin = m_canvas.Origin();
    m_canvas.SetOrigin({origin.x + dx, origin.y + dy});
}

Paint::CCanvas* CPainter::GetDeviceContext()
{
    // Gives direct access to the canvas, outside the painter's saved origin and clip stacks.
    return &m_canvas;
}

} // namespace Pn
