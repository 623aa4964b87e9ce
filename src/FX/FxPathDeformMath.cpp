// Path deform: knot positions, carried-over up vectors and the curve length.
#include "FX/FxPathDeformMath.h"

#include <algorithm>
#include <cmath>

namespace {

void Store(float out[4], FxVec3 v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 0.0f;
}

// d / |d|, or zero for a zero-length segment.
FxVec3 Direction(FxVec3 d, float length)
{
    return length > 0.0f ? FxVec3{d.x / length, d.y / length, d.z / length} : FxVec3{};
}

// v with its component along unit t removed, normalised.
FxVec3 Orthogonalise(FxVec3 v, FxVec3 t)
{
    return Normalise(v - Dot(v, t) * t);
}

} // namespace

PathDeformFrame ComputePathDeformFrame(const FxVec3* knots, size_t count)
{
    PathDeformFrame frame;
    const auto n = static_cast<uint32_t>(std::min<size_t>(count, kPathDeformMaxKnots));
    frame.knotCount = n;
    for (uint32_t i = 0; i < n; ++i)
        Store(frame.positions[i], knots[i]);
    FxVec3 up{0.0f, -1.0f, 0.0f};
    if (n >= 2) {
        const FxVec3 d = knots[1] - knots[0];
        frame.totalLength = Length(d);
        const FxVec3 t = Direction(d, frame.totalLength);
        const FxVec3 ref = std::fabs(t.y) > 0.5f ? FxVec3{1, 0, 0} : FxVec3{0, -1, 0};
        up = Orthogonalise(ref, t);
    }
    if (n >= 1)
        Store(frame.up[0], up);
    for (uint32_t i = 1; i < n; ++i) {
        const FxVec3 d = knots[i] - knots[i - 1];
        const float length = Length(d);
        frame.totalLength += length;
        const FxVec3 next = Orthogonalise(up, Direction(d, length));
        // Only a degenerate frame (up along the segment) loses the vector: keep the last one.
        if (Dot(next, next) > 0.0f)
            up = next;
        Store(frame.up[i], up);
    }
    return frame;
}

float PathDeformInverseLength(float totalLength)
{
    return totalLength > 0.0f && std::isfinite(totalLength) ? 1.0f / totalLength : 0.0f;
}
