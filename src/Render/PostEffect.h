// The effect source built into the player that composes every frame: copies,
// downsamples, blurs, blends, distortion and the final tint, one technique
// each. Plain effect text for the device's CreateMaterial.
#pragma once

#include <string_view>

extern const std::string_view kPostEffectSource;
