// The face bitmap shared by buttons and check boxes: a three-pixel rounded
// bevel around a vertical gradient, blended into the panel's background.
#pragma once

#include <cstdint>

#include "Platform/Paint/Bitmap.h"

namespace Pn {

// The face of a w x h control in base colour c; an empty bitmap unless both
// sides exceed 5. Corners take the scheme's background colour; the top row
// inside the rim is c * 217 / 100 and the rest of that ring c * 168 / 100
// (both c * 62 / 100 when pressed); body row i (0 .. h - 7, from y = 3) is
// c * p / 100 with p = (h - i - 6) * 40 / (h - 6) + 60.
Paint::CBitmap BuildFace(int w, int h, uint32_t c, bool pressed);

} // namespace Pn
