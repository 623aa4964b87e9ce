// Spline maths shared by the particle flow, path deform and spline grow: the
// Catmull-Rom segment, sampling a point list at a parameter in [0, 1], and the
// check that keeps unusable knots (NaN, absurdly far) out of the effects.
#pragma once

#include <cstddef>
#include <vector>

#include "FX/FxVec3.h"

// Knot coordinates beyond this magnitude are refused or clamped: their squares
// and cross products must stay finite in float.
constexpr float kFxMaxKnotCoordinate = 1.0e9f;

struct FxCurvePoint {
    FxVec3 point;    // position on the curve
    FxVec3 tangent;  // derivative by the segment parameter (not normalised)
};

// The Catmull-Rom segment from p1 to p2 at f in [0, 1].
FxCurvePoint CatmullRom(FxVec3 p0, FxVec3 p1, FxVec3 p2, FxVec3 p3, float f);

// Samples n points (n >= 1), open or closed, at x in [0, 1]: the segment and its
// neighbours chosen as the curve sampler of path deform and spline grow does.
FxCurvePoint SampleCurve(const FxVec3* points, size_t n, bool closed, float x);

// True when every coordinate is finite and within kFxMaxKnotCoordinate.
bool KnotIsUsable(FxVec3 knot);
// Replaces NaN coordinates by 0 and clamps the others to +-kFxMaxKnotCoordinate;
// returns how many knots were changed.
size_t ClampKnots(std::vector<FxVec3>& knots);
