// CFxColorClear: the built-in "colorClear" effect, which fills the colour
// buffer of the current target with a colour from three float parameters
// ("color_r", "color_g", "color_b", 0..255 each).
#pragma once

#include <string>

#include "Demo/TimelineEffect.h"

class CFxColorClear final : public CDemoEffect {
public:
    CFxColorClear();
    void Render(const FrameInfo& frame) override;
};

// The class name "colorClear" and the factory the registry is created with (before main).
const std::string& ColorClearName();
IEffect* CreateColorClear(void* userData);
