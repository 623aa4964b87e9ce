// Picture control.
#include "Panel/CtlImage.h"

#include <algorithm>

#include "Panel/PanelPainter.h"

namespace Pn {

CImage::CImage(const uint32_t* pixels, int width, int height)
{
    // A null buffer or a non-positive side leaves the bitmap empty.
    if (!pixels || width <= 0 || height <= 0)
        return;
    m_bitmap.Resize(width, height);
    for (int y = 0; y < height; ++y) {
        // The row offset is computed in size_t, so large images do not overflow int.
        const uint32_t* from = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        // The ignored top byte is forced to 0xFF so every pixel is opaque.
        std::transform(from, from + width, m_bitmap.Row(y), [](uint32_t pixel) { return pixel | 0xFF000000; });
    }
}

CImage::~CImage() = default;

void CImage::Paint(CPainter& painter)
{
    painter.PushClip();
    painter.ClipTo({0, 0, m_width, m_height});
    // Drawn at the bitmap's own bounds, not stretched; the clip cuts off whatever lies beyond the
    // control.
    painter.DrawBitmap(m_bitmap.Bounds(), m_bitmap);
    painter.PopClip();
}

void CImage::Refresh()
{
    Invalidate();
}

} // namespace Pn
