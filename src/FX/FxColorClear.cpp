// The colour-clear effect.
#include "FX/FxColorClear.h"

#include <algorithm>
#include <cmath>

#include "Dx9/GrDevice.h"

namespace {

// Render reads the parameters back by index 0 to 2, so this order decides which parameter feeds
// red, green and blue.
const char* const kChannelNames[3] = {"color_r", "color_g", "color_b"};

// A parameter value as a colour byte: clamped to 0..255, then floored (NaN gives 0).
uint32_t ChannelByte(float value)
{
    // The negated test catches negatives and NaN alike; for example -3 gives 0, 12.9 gives 12 and
    // 300.7 is cut to 255.
    if (!(value >= 0.0f))
        return 0;
    return static_cast<uint32_t>(std::floor(std::min(value, 255.0f)));
}

} // namespace

CFxColorClear::CFxColorClear()
{
    for (const char* name : kChannelNames) {
        auto* param = static_cast<CParamFloat*>(AddParam(PARAM_FLOAT, name));
        param->rangeMin = 0.0f;
        param->rangeMax = 255.0f;
    }
}

void CFxColorClear::Render(const FrameInfo& frame)
{
    uint32_t channels[3] = {};
    for (uint32_t i = 0; i < 3; ++i) {
        CValueFloat value;
        if (CParam* param = GetParam(i))
            param->Evaluate(frame.time, value);
        channels[i] = ChannelByte(value.value);
    }
    Gr::IDevice* device = Gr::CurrentDevice();
    if (!device)
        return;
    // Packs 0x00RRGGBB with a zero alpha byte; for example (255, 128, 0) gives 0x00FF8000.
    const uint32_t argb = (channels[0] << 16) | (channels[1] << 8) | channels[2];
    device->ClearTarget(Gr::GR_CLEAR_COLOR, &argb);
}

const std::string& ColorClearName()
{
    // A function-local static is built on first use, so the name already exists when the registry
    // calls this before main.
    static const std::string name = "colorClear";
    return name;
}

IEffect* CreateColorClear(void*)
{
    return new CFxColorClear();
}
