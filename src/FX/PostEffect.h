// Effect sources built into the player: the post effect that composes every
// frame (copies, downsamples, blurs, blends, distortion, final tint), the
// default material (a texture on the geometry's first coordinates) and the
// loading screen's line material. Each is plain effect text for the device's
// CreateMaterial; the char arrays end with the zero byte handed over with them.
#pragma once

#include <string_view>

extern const std::string_view kPostEffectSource;
extern const char kDefaultMaterialText[];
extern const unsigned kDefaultMaterialSize;   // with the terminating zero
extern const char kLoadingLineMaterialText[];
extern const unsigned kLoadingLineMaterialSize;
