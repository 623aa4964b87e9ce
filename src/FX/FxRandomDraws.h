// The two ways the scene effects turn the shared generator's output into
// floats: R in [0, 1] and S in [-1, 1]. Each call draws one number.
#pragma once

#include "Rtl/Random.h"

// R = rand / 32767.
inline float RandUnitFloat()
{
    return static_cast<float>(RandNext()) / 32767.0f;
}

// S = 2 rand / 32767 - 1.
inline float RandSignedFloat()
{
    return static_cast<float>(2 * RandNext()) / 32767.0f - 1.0f;
}
