// CPainter, the drawing surface of a toolkit window, and the process-wide font
// cache. A client-area painter owns an off-screen bitmap of the window's
// client size and copies it to the window on request; a frame painter draws
// straight into the window's own bitmap, frame included. Coordinates are
// relative to the current origin; origins and clip regions nest through
// Push/Pop. The virtual operations keep the toolkit's fixed slot order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Panel/PanelControl.h"
#include "Platform/Paint/Canvas.h"

namespace Pn {

class CPainter {
public:
    // A client-area painter of window (its off-screen bitmap is width x height).
    CPainter(CWindow* window, int width, int height);
    // A frame painter: draws into the window's bitmap directly.
    explicit CPainter(CWindow* window);

    // --- Virtual operations, in slot order ---
    virtual void ClipTo(const SRect& rect);                                        // 0
    virtual void PopClip();                                                        // 1
    virtual void PushClip();                                                       // 2
    virtual void DrawEllipse(const SRect& rect, uint32_t pen, uint32_t fill);      // 3
    virtual void DrawBitmap(const SRect& rect, const Paint::CBitmap& bitmap);      // 4
    virtual void DrawLine(SPoint from, SPoint to, uint32_t colour);                // 5
    virtual void XorLine(SPoint from, SPoint to);                                  // 6
    virtual void PutPixel(int x, int y, uint32_t colour);                          // 7
    virtual void DrawPolygon(int count, const SPoint* points, uint32_t pen, uint32_t fill);  // 8
    virtual void DrawBevel(const SRect& rect, uint32_t colour, bool raised, bool fill);      // 9
    virtual void FillBox(const SRect& rect, uint32_t colour);                      // 10
    virtual void XorBox(const SRect& rect);                                        // 11
    virtual void FrameBox(const SRect& rect, uint32_t colour);                     // 12
    virtual void DotLine(SPoint from, SPoint to);                                  // 13 on the window
    virtual void DotBox(const SRect& rect);                                        // 14 on the window
    virtual void PaintText(const std::string& text, SPoint at, uint32_t colour);   // 15
    virtual void SelectFont(const std::string& face, int size, uint32_t options);  // 16
    virtual void CopyToWindow();                                                   // 17
    virtual void CopyToWindowNow();                                                // 18
    virtual void AttachWindowFrame();                                              // 19
    virtual bool IsVisible(const SRect& rect) const;                               // 20
    virtual int TextHeight(const std::string& text);                               // 21
    virtual int TextWidth(const std::string& text);                                // 22
    virtual void ResetOrigin();                                                    // 23
    virtual void PopOrigin();                                                      // 24
    virtual void PushOrigin();                                                     // 25
    virtual void MoveOrigin(int dx, int dy);                                       // 26
    virtual Paint::CCanvas* GetDeviceContext();                                    // 27
    virtual ~CPainter();                                                           // 28

    CPainter(const CPainter&) = delete;
    CPainter& operator=(const CPainter&) = delete;

    // The area being repainted, in bitmap coordinates; empty means none (all visible).
    void SetUpdateArea(const SRect& area) { m_updateArea = area; }
    const Paint::CBitmap& Bitmap() const { return m_ownBitmap; }

private:
    void Retarget();
    template <class Draw>
    void DrawOnWindow(Draw draw);

    CWindow* m_window;
    bool m_frame;                       // draws into the window's bitmap
    Paint::CBitmap m_ownBitmap;         // off-screen client area (client painters)
    Paint::CCanvas m_canvas;
    std::vector<SPoint> m_origins;
    std::vector<SRect> m_clips;
    SRect m_updateArea;
    Paint::CFont* m_font = nullptr;
};

// The font for (face, size, options) from the process-wide cache, created on
// a miss; null when no face can be opened. The cache lives while painters exist.
Paint::CFont* CachedFont(const std::string& face, int size, uint32_t options);

} // namespace Pn
