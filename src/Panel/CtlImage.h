// CImage: a picture shown at its natural size from the control's top-left
// corner, clipped to the control. The pixels are copied at construction
// (32-bit words, rows top to bottom, bytes B, G, R and one ignored), so the
// caller may free its buffer at once.
#pragma once

#include <cstdint>

#include "Panel/PanelControl.h"
#include "Platform/Paint/Bitmap.h"

namespace Pn {

class CImage : public CControl {
public:
    CImage(const uint32_t* pixels, int width, int height);
    ~CImage() override;
    void Paint(CPainter& painter) override;
    // Repaints from the copy made at construction.
    void Refresh() override;

    const Paint::CBitmap& Bitmap() const { return m_bitmap; }

private:
    Paint::CBitmap m_bitmap;
};

} // namespace Pn
