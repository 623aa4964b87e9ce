// Track sampling and node transforms.
#include "Scene/SceneSample.h"

#include "Scene/SceneMatrix.h"

namespace NScene {

void SampleTrack(const SceneTrack& track, float t, unsigned components, const float* defaults, float* out)
{
    const uint32_t n = track.KeyCount();
    if (n == 0) {
        for (unsigned c = 0; c < components; ++c)
            out[c] = defaults[c];
        return;
    }
    // i: the first key whose time is not below t (n when there is none).
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (track.Time(mid) < t)
            lo = mid + 1;
        else
            hi = mid;
    }
    const uint32_t i = lo;
    // Here i == n means t lies after the last key, and a single key is used for any t.
    if (i == n || n == 1) {
        for (unsigned c = 0; c < components; ++c)
            out[c] = track.Value(n - 1, components, c);
        return;
    }
    // When i == 0 (t is at or before the first key), keys 0 and 1 are used, and the check below
    // returns key 0 for t before it.
    const uint32_t j = i > 0 ? i - 1 : 0;
    const uint32_t k = i > 0 ? i : 1;
    const float tj = track.Time(j), tk = track.Time(k);
    if (t < tj) {
        for (unsigned c = 0; c < components; ++c)
            out[c] = track.Value(j, components, c);
        return;
    }
    // Example: keys at times 1 and 3 with t = 2 give f = 0.5. Keys with equal times give f = 0,
    // which yields key j's value.
    const float f = tk != tj ? (t - tj) / (tk - tj) : 0.0f;
    for (unsigned c = 0; c < components; ++c) {
        const float a = track.Value(j, components, c), b = track.Value(k, components, c);
        out[c] = a + (b - a) * f;
    }
}

void SamplePosition(const SceneTrack& track, float t, float out[3])
{
    static const float kZero[3] = {0, 0, 0};
    SampleTrack(track, t, 3, kZero, out);
}

void SampleRotation(const SceneTrack& track, float t, float out[4])
{
    static const float kIdentity[4] = {0, 0, 0, 1};
    SampleTrack(track, t, 4, kIdentity, out);
}

float SampleScalar(const SceneTrack& track, float t, float fallback)
{
    float value = 0;
    // The scalar fallback serves as a one-float defaults array.
    SampleTrack(track, t, 1, &fallback, &value);
    return value;
}

void SceneNodeTransform(const SceneNode& node, float t, float m[12])
{
    float p[3], q[4];
    SamplePosition(node.PositionTrack(), t, p);
    SampleRotation(node.RotationTrack(), t, q);
    const float s = SampleScalar(node.ScaleTrack(), t, 1.0f);
    float r[12];
    SceneMatrixFromRotation(q, p, r);
    for (int e = 0; e < 12; ++e)
        m[e] = s != 1.0f ? r[e] * s : r[e];
}

} // namespace NScene
