// Catmull-Rom segments and curve sampling for the spline-driven scene effects.
#include "FX/FxSplineMath.h"

#include <algorithm>
#include <cmath>

FxCurvePoint CatmullRom(FxVec3 p0, FxVec3 p1, FxVec3 p2, FxVec3 p3, float f)
{
    // These are the cubic's coefficients, evaluated below in Horner form. At f = 0 the point is p1
    // and the tangent is (p2 - p0) / 2.
    const FxVec3 a = 0.5f * (((-p0) + 3.0f * p1) - 3.0f * p2 + p3);
    const FxVec3 b = ((p0 - 2.5f * p1) + 2.0f * p2) - 0.5f * p3;
    const FxVec3 c = 0.5f * (p2 - p0);
    FxCurvePoint out;
    out.point = ((a * f + b) * f + c) * f + p1;
    out.tangent = ((3.0f * a) * f + 2.0f * b) * f + c;
    return out;
}

FxCurvePoint SampleCurve(const FxVec3* points, size_t n, bool closed, float x)
{
    if (n == 0)
        return {};
    const size_t last = n - 1;
    // A closed curve has n segments, because the last knot joins back to the first; an open one
    // has n - 1.
    const float segments = static_cast<float>(closed ? n : n - 1);
    const float s = x * segments;
    // A NaN or negative parameter samples the start; the float floor is bounded
    // before it becomes an index.
    const float floored = std::floor(s);
    const float f = s - floored;
    // Open with n = 4 and x = 1: s is 3, so e = 3 = last and f = 0, which gives p3. Closed, s is
    // 4, so e wraps to 0, which gives p0.
    size_t e = (floored >= 0) ? static_cast<size_t>(std::min(floored, static_cast<float>(n))) : 0;
    if (e >= n)
        e = closed ? 0 : last;
    // Neighbours wrap round on a closed curve. On an open one they repeat the end knot.
    const size_t g = (e == 0) ? (closed ? last : 0) : e - 1;
    const size_t l = (e < last) ? e + 1 : (closed ? 0 : last);
    const size_t h = (l < last) ? l + 1 : (closed ? 0 : last);
    // A NaN or negative floor has its fraction replaced by 0, so the sample sits exactly on knot
    // e.
    return CatmullRom(points[g], points[e], points[l], points[h], (floored >= 0) ? f : 0.0f);
}

bool KnotIsUsable(FxVec3 knot)
{
    return IsFinite(knot) && std::fabs(knot.x) <= kFxMaxKnotCoordinate &&
           std::fabs(knot.y) <= kFxMaxKnotCoordinate && std::fabs(knot.z) <= kFxMaxKnotCoordinate;
}

namespace {

float ClampCoordinate(float c)
{
    // std::clamp would return a NaN unchanged, since every comparison with it is false.
    if (std::isnan(c))
        return 0.0f;
    return std::clamp(c, -kFxMaxKnotCoordinate, kFxMaxKnotCoordinate);
}

} // namespace

size_t ClampKnots(std::vector<FxVec3>& knots)
{
    size_t changed = 0;
    for (FxVec3& knot : knots) {
        if (KnotIsUsable(knot))
            continue;
        // Infinite coordinates become +-kFxMaxKnotCoordinate, and finite in-range ones stay as
        // they were.
        knot = {ClampCoordinate(knot.x), ClampCoordinate(knot.y), ClampCoordinate(knot.z)};
        ++changed;
    }
    return changed;
}
