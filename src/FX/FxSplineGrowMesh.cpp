// Spline grow: profile samples, the carried path frame, ring vertices and indices.
#include "FX/FxSplineGrowMesh.h"

#include <cmath>

#include "FX/FxSplineMath.h"

namespace {

// i / (count - 1), or 0 for a single sample.
float SampleParameter(uint32_t i, uint32_t count)
{
    // With count 4 the samples fall at 0, 1/3, 2/3 and 1, so both ends of the range are always
    // included.
    return count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
}

} // namespace

bool SplineGrowTessellationValid(uint32_t u, uint32_t v)
{
    // The product is taken in 64 bits so that a large u times v cannot wrap round before the
    // comparison. For example, 256 by 256 gives exactly 65536 and still passes.
    return u >= 1 && v >= 1 && u <= kSplineGrowMaxU && static_cast<uint64_t>(u) * v <= kSplineGrowMaxVertices;
}

std::vector<FxVec3> SplineGrowProfile()
{
    std::vector<FxVec3> profile(8);
    for (int i = 0; i < 8; ++i) {
        // The step is pi / 4, so the eight points go once round the circle.
        const float angle = static_cast<float>(i) * 0.7853982f;
        profile[static_cast<size_t>(i)] = {50.0f * std::cos(angle), 50.0f * std::sin(angle), 0.0f};
    }
    return profile;
}

SplineGrowSweep BuildSplineGrowSweep(const std::vector<FxVec3>& path, uint32_t u, uint32_t v)
{
    SplineGrowSweep sweep;
    if (path.size() < 2 || !SplineGrowTessellationValid(u, v))
        return sweep;
    const std::vector<FxVec3> profile = SplineGrowProfile();
    std::vector<FxVec3> directions(u);
    for (uint32_t i = 0; i < u; ++i)
        directions[i] = Normalise(SampleCurve(profile.data(), profile.size(), true, SampleParameter(i, u)).tangent);

    const FxVec3 t = Normalise(path[1] - path[0]);
    // The reference axis is switched to z when the first step points mostly along y. This keeps
    // the cross product far from zero.
    const FxVec3 ref = std::fabs(t.y) > 0.5f ? FxVec3{0, 0, 1} : FxVec3{0, 1, 0};
    FxVec3 side = Normalise(Cross(t, ref));
    FxVec3 up = Cross(side, t);

    sweep.vertices.resize(static_cast<size_t>(u) * v);
    for (uint32_t j = 0; j < v; ++j) {
        const float b = SampleParameter(j, v);
        const FxCurvePoint sample = SampleCurve(path.data(), path.size(), false, b);
        const FxVec3 tangent = Normalise(sample.tangent);
        // The new side comes from the current tangent and the up vector carried from the previous
        // ring, so the frame turns only as much as the path does.
        const FxVec3 nextSide = Normalise(Cross(tangent, up));
        // A tangent along the carried up vector (or a zero-length step) keeps the last frame.
        if (Dot(nextSide, nextSide) > 0.0f) {
            side = nextSide;
            up = Normalise(Cross(side, tangent));
        }
        for (uint32_t i = 0; i < u; ++i) {
            const FxVec3 d = directions[i];
            // For a circle tangent (-sin a, cos a), this gives cos a * side + sin a * up, which is
            // the outward direction at angle a in the ring's plane.
            sweep.vertices[j * u + i] = {sample.point, Normalise(d.y * side - d.x * up), SampleParameter(i, u), b};
        }
    }
    if (u >= 2 && v >= 2) {
        sweep.indices.reserve(static_cast<size_t>(u - 1) * (v - 1) * 6);
        for (uint32_t j = 0; j + 1 < v; ++j) {
            for (uint32_t i = 0; i + 1 < u; ++i) {
                // The largest index reached is u * v - 1, at most 65535, so the 16-bit casts
                // cannot wrap for a valid tessellation.
                const auto k = static_cast<uint16_t>(j * u + i);
                const auto ku = static_cast<uint16_t>(k + u);
                // Each quad gives two triangles: (k, k+1, ku) and (k+1, ku+1, ku).
                sweep.indices.insert(sweep.indices.end(), {k, static_cast<uint16_t>(k + 1), ku,
                                                           static_cast<uint16_t>(k + 1),
                                                           static_cast<uint16_t>(ku + 1), ku});
            }
        }
    }
    return sweep;
}
