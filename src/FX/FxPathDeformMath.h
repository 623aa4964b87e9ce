// What the path-deform node uploads for its spline, without the scene graph:
// up to 80 knot positions, a rotation-minimising up vector per knot and the
// curve length, each array as 80 entries of (x, y, z, 0).
#pragma once

#include <cstddef>
#include <cstdint>

#include "FX/FxVec3.h"

constexpr uint32_t kPathDeformMaxKnots = 80;

struct PathDeformFrame {
    uint32_t knotCount = 0;                        // knots used, at most 80
    float totalLength = 0;                         // the first segment counted twice
    float positions[kPathDeformMaxKnots][4] = {};  // unused entries stay zero
    float up[kPathDeformMaxKnots][4] = {};
};

// Knots already in the space the effect works in. Fewer than two knots give
// those knots, up vectors (0, -1, 0) and length 0; a zero-length segment keeps
// the previous up vector.
PathDeformFrame ComputePathDeformFrame(const FxVec3* knots, size_t count);

// The per-frame vector's third component: 1 / length, or 0 for a curve of no length.
float PathDeformInverseLength(float totalLength);
