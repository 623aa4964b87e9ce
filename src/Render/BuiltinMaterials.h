// Material sources built into the player: the default material (a texture on
// the geometry's first coordinates) and the loading screen's line material.
// Each is plain effect text for the device's CreateMaterial; the char arrays
// end with the zero byte handed over with them.
#pragma once

extern const char kDefaultMaterialText[];
extern const unsigned kDefaultMaterialSize;   // with the terminating zero
extern const char kLoadingLineMaterialText[];
extern const unsigned kLoadingLineMaterialSize;
