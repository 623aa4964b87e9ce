// Resampling glTF animation to linear keys and baking world-space tracks.
#include "SceneBake.h"

#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace SceneImport {

namespace {

// 4 x 4, row r column c, column vectors.
struct Mat4 {
    // A matrix starts as the identity, which Compose and the world product in BakeWorldTracks both
    // rely on.
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// Plain product a · b. With column vectors, b acts first, so parent * child maps child space into
// the parent's.
Mat4 operator*(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// y-up to z-up: (x, y, z) -> (x, -z, y), and back.
Mat4 YUpToZUp(bool inverse)
{
    // Forward, row 1 yields -z and row 2 yields y, giving (x, -z, y). The inverse yields (x, z,
    // -y), which takes (x, -z, y) back to (x, y, z).
    Mat4 c;
    c.m[1][1] = 0;
    c.m[1][2] = inverse ? 1 : -1;
    c.m[2][1] = inverse ? -1 : 1;
    c.m[2][2] = 0;
    return c;
}

// Builds T · R · S: the columns of the rotation are scaled by s[j], and the translation goes in
// column 3. q is (x, y, z, w).
Mat4 Compose(const double t[3], const double q[4], const double s[3])
{
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Mat4 m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m.m[i][j] = r[i][j] * s[j];
        m.m[i][3] = t[i];
    }
    return m;
}

// A zero quaternion is left as it is instead of dividing by zero.
void Normalise4(float* q)
{
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0)
        for (int c = 0; c < 4; ++c)
            q[c] /= length;
}

// Selects which of two keys that share one time to read at a step: the value before the jump or
// the value after it.
enum class Side { Before, After };

// The track at time t; at a step (two keys at t) the value before or after it.
void Sample(const KeyTrack& track, float t, Side side, double* out)
{
    const unsigned n = unsigned(track.times.size()), comps = track.components;
    const auto value = [&](unsigned k, unsigned c) { return double(track.values[size_t(k) * comps + c]); };
    // The range [first, last) holds the keys exactly at t. Outside the keyed span, the value is
    // clamped to the first or last key.
    const auto first = std::lower_bound(track.times.begin(), track.times.end(), t);
    const auto last = std::upper_bound(track.times.begin(), track.times.end(), t);
    unsigned k;
    if (first != last) {  // keys at exactly t
        // With keys at times 1, 2, 2, 3 and t = 2, Before reads the first key at 2 and After reads
        // the second.
        k = unsigned((side == Side::Before ? first : last - 1) - track.times.begin());
    } else if (first == track.times.begin()) {
        k = 0;
    } else if (first == track.times.end()) {
        k = n - 1;
    } else {
        const unsigned b = unsigned(first - track.times.begin()), a = b - 1;
        // This is the fraction between neighbouring keys; for keys at 1 and 3 and t = 2, f = 0.5.
        const double f = (t - track.times[a]) / double(track.times[b] - track.times[a]);
        double sign = 1;
        if (comps == 4) {  // the shorter way round, as spherical interpolation goes
            double dot = 0;
            for (unsigned c = 0; c < 4; ++c)
                dot += value(a, c) * value(b, c);
            sign = dot < 0 ? -1 : 1;
        }
        double length = 0;
        for (unsigned c = 0; c < comps; ++c) {
            // Linear blend. For quaternions, b is negated when the dot product is negative, and
            // the result is renormalised afterwards.
            out[c] = value(a, c) + (sign * value(b, c) - value(a, c)) * f;
            length += out[c] * out[c];
        }
        if (comps == 4 && length > 0)
            for (unsigned c = 0; c < 4; ++c)
                out[c] /= std::sqrt(length);
        return;
    }
    for (unsigned c = 0; c < comps; ++c)
        out[c] = value(k, c);
}

// The node's own bind transform supplies any of translation, rotation or scale that has no track;
// track[0..2] override them in that order.
Mat4 LocalAt(const aiNode* node, const AnimationMap& animation, float t, Side side)
{
    aiVector3D scaling, position;
    aiQuaternion rotation;
    node->mTransformation.Decompose(scaling, rotation, position);
    double tr[3] = {position.x, position.y, position.z};
    double q[4] = {rotation.x, rotation.y, rotation.z, rotation.w};
    double s[3] = {scaling.x, scaling.y, scaling.z};
    const auto found = animation.find(node);
    if (found != animation.end()) {
        const NodeChannels& channels = found->second;
        if (channels.track[0])
            Sample(*channels.track[0], t, side, tr);
        if (channels.track[1])
            Sample(*channels.track[1], t, side, q);
        if (channels.track[2])
            Sample(*channels.track[2], t, side, s);
    }
    return Compose(tr, q, s);
}

// Ancestors come root first and the node last, so multiplying through the chain in order builds
// root · … · node.
std::vector<const aiNode*> Chain(const aiNode* node)
{
    std::vector<const aiNode*> chain;
    for (; node; node = node->mParent)
        chain.insert(chain.begin(), node);
    return chain;
}

// Rotation matrix (orthonormal columns) to a quaternion (x, y, z, w).
void ToQuaternion(const double r[3][3], double q[4])
{
    const double trace = r[0][0] + r[1][1] + r[2][2];
    // Each branch divides by s, and the branch is picked where s comes from the largest of the
    // trace and the diagonal entries, which keeps s away from zero.
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        q[3] = 0.25 * s;
        q[0] = (r[2][1] - r[1][2]) / s;
        q[1] = (r[0][2] - r[2][0]) / s;
        q[2] = (r[1][0] - r[0][1]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
        q[3] = (r[2][1] - r[1][2]) / s;
        q[0] = 0.25 * s;
        q[1] = (r[0][1] + r[1][0]) / s;
        q[2] = (r[0][2] + r[2][0]) / s;
    } else if (r[1][1] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
        q[3] = (r[0][2] - r[2][0]) / s;
        q[0] = (r[0][1] + r[1][0]) / s;
        q[1] = 0.25 * s;
        q[2] = (r[1][2] + r[2][1]) / s;
    } else {
        const double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
        q[3] = (r[1][0] - r[0][1]) / s;
        q[0] = (r[0][2] + r[2][0]) / s;
        q[1] = (r[1][2] + r[2][1]) / s;
        q[2] = 0.25 * s;
    }
}

struct Decomposed {
    // One scale value is enough, because Decompose accepts only uniform scale.
    float position[3], rotation[4], scale;
};

bool Decompose(const Mat4& w, const std::string& name, float t, Decomposed& out, std::string* error)
{
    // len[c] is the length of column c, that is, the scale along axis c. A negative determinant
    // means a mirror.
    double len[3];
    for (int c = 0; c < 3; ++c)
        len[c] = std::sqrt(w.m[0][c] * w.m[0][c] + w.m[1][c] * w.m[1][c] + w.m[2][c] * w.m[2][c]);
    const double det = w.m[0][0] * (w.m[1][1] * w.m[2][2] - w.m[1][2] * w.m[2][1]) -
                       w.m[0][1] * (w.m[1][0] * w.m[2][2] - w.m[1][2] * w.m[2][0]) +
                       w.m[0][2] * (w.m[1][0] * w.m[2][1] - w.m[1][1] * w.m[2][0]);
    const double lo = std::min({len[0], len[1], len[2]}), hi = std::max({len[0], len[1], len[2]});
    // Rejects zero scale, scale that differs between axes by more than 0.1% (for example, lengths
    // 2, 2, 2.01 give a ratio of 1.005), and mirroring.
    if (lo <= 1e-12 || hi / lo > 1.001 || det < 0) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "node '%s' has %s scale (%g, %g, %g) at time %g; scene tracks carry uniform scale only",
                      name.c_str(), det < 0 ? "mirroring" : "non-uniform", len[0], len[1], len[2], double(t));
        if (error)
            *error = text;
        return false;
    }
    const double s = (len[0] + len[1] + len[2]) / 3;
    double r[3][3], q[4];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = w.m[i][j] / len[j];
    ToQuaternion(r, q);
    for (int c = 0; c < 4; ++c)
        out.rotation[c] = float(q[c]);
    Normalise4(out.rotation);
    // The player scales the translation with the node: store it divided.
    for (int c = 0; c < 3; ++c)
        out.position[c] = float(w.m[c][3] / s);
    // For example, a world translation of (4, 0, 0) at scale 2 is stored as position (2, 0, 0)
    // with scale 2.
    out.scale = float(s);
    return true;
}

// A track from per-key values, or none when every key holds the default.
std::optional<NScene::SceneTrackData> MakeTrack(const std::vector<float>& times, const std::vector<float>& values,
                                                unsigned comps, const float* defaults)
{
    bool allDefault = true, allSame = true;
    for (size_t k = 0; k < times.size(); ++k)
        for (unsigned c = 0; c < comps; ++c) {
            const float v = values[k * comps + c];
            allDefault = allDefault && std::fabs(v - defaults[c]) < 1e-6f;
            // Each value is compared with the same component of the first key, so allSame means
            // the track never changes.
            allSame = allSame && v == values[c];
        }
    if (allDefault)
        return std::nullopt;
    NScene::SceneTrackData track;
    if (allSame) {
        // A constant track keeps only its first key.
        track.times = {times[0]};
        track.values.assign(values.begin(), values.begin() + comps);
    } else {
        track.times = times;
        track.values = values;
    }
    return track;
}

} // namespace

KeyTrack ResampleChannel(const GltfChannel& channel)
{
    KeyTrack track;
    // Channel path 1 is taken as rotation with 4 components; every other path gets 3.
    const unsigned comps = channel.path == 1 ? 4 : 3;
    track.components = comps;
    const size_t n = channel.times.size();
    const auto push = [&](float t, const float* v) {
        track.times.push_back(t);
        track.values.insert(track.values.end(), v, v + comps);
        if (comps == 4)
            Normalise4(&track.values[track.values.size() - 4]);
    };
    // The glTF cubic spline stores per key an in-tangent, a value and an out-tangent.
    if (channel.interpolation == "CUBICSPLINE") {
        // Per key: in-tangent, value, out-tangent.
        const auto part = [&](size_t k, int which) { return &channel.values[(k * 3 + size_t(which)) * comps]; };
        // Each segment is evaluated as a Hermite curve at kCubicSteps even steps starting at s =
        // 0, with the tangents scaled by the segment length td. The end of one segment is the
        // start of the next.
        for (size_t k = 0; k + 1 < n; ++k) {
            const float t0 = channel.times[k], td = channel.times[k + 1] - t0;
            for (unsigned i = 0; i < kCubicSteps; ++i) {
                const float s = float(i) / kCubicSteps, s2 = s * s, s3 = s2 * s;
                float v[4];
                for (unsigned c = 0; c < comps; ++c)
                    v[c] = (2 * s3 - 3 * s2 + 1) * part(k, 1)[c] + td * (s3 - 2 * s2 + s) * part(k, 2)[c] +
                           (-2 * s3 + 3 * s2) * part(k + 1, 1)[c] + td * (s3 - s2) * part(k + 1, 0)[c];
                push(t0 + td * s, v);
            }
        }
        // The last key's value closes the curve, because the loop stops just short of it.
        if (n)
            push(channel.times[n - 1], part(n - 1, 1));
        return track;
    }
    const bool step = channel.interpolation == "STEP";
    for (size_t k = 0; k < n; ++k) {
        // Each step key after the first is written twice at one time, first with the previous
        // value and then with the new one, which makes the jump that Sample resolves by Side.
        if (step && k > 0)
            push(channel.times[k], &channel.values[(k - 1) * comps]);
        push(channel.times[k], &channel.values[k * comps]);
    }
    return track;
}

bool BakeWorldTracks(const aiNode* node, const AnimationMap& animation, bool camera, BakedTracks& out,
                     std::string* error)
{
    const std::vector<const aiNode*> chain = Chain(node);
    // This is the union of the key times of every track on the node and its ancestors; steps holds
    // the times where a track has two keys at once.
    std::set<float> times, steps;
    for (const aiNode* link : chain) {
        const auto found = animation.find(link);
        if (found == animation.end())
            continue;
        for (const auto& track : found->second.track)
            if (track)
                for (size_t k = 0; k < track->times.size(); ++k) {
                    times.insert(track->times[k]);
                    if (k > 0 && track->times[k] == track->times[k - 1])
                        steps.insert(track->times[k]);
                }
    }
    // With no animation at all, the node is still baked once, at time 0.
    if (times.empty())
        times.insert(0.0f);
    const Mat4 toZUp = YUpToZUp(false), fromZUp = YUpToZUp(true);
    std::vector<float> keyTimes, positions, rotations, scales;
    for (float t : times) {
        for (Side side : {Side::Before, Side::After}) {
            // Only step times are sampled twice, giving one key before and one after the jump at
            // the same time.
            if (side == Side::After && !steps.count(t))
                continue;
            Mat4 world;
            for (const aiNode* link : chain)
                world = world * LocalAt(link, animation, t, side);
            // A camera converts only its world placement to z-up and keeps its own local axes.
            // Every other node is conjugated so that its local axes become z-up too.
            world = camera ? toZUp * world : toZUp * world * fromZUp;
            Decomposed d;
            if (!Decompose(world, node->mName.C_Str(), t, d, error))
                return false;
            if (!rotations.empty()) {  // keep neighbouring quaternions on one side for componentwise blending
                const float* prev = &rotations[rotations.size() - 4];
                // A quaternion and its negative are the same rotation; flipping on a negative dot
                // product lets neighbouring keys blend componentwise without a long way round.
                if (prev[0] * d.rotation[0] + prev[1] * d.rotation[1] + prev[2] * d.rotation[2] + prev[3] * d.rotation[3] < 0)
                    for (float& c : d.rotation)
                        c = -c;
            }
            keyTimes.push_back(t);
            positions.insert(positions.end(), d.position, d.position + 3);
            rotations.insert(rotations.end(), d.rotation, d.rotation + 4);
            scales.push_back(d.scale);
        }
    }
    static const float kZero[3] = {0, 0, 0}, kIdentity[4] = {0, 0, 0, 1}, kOne[1] = {1};
    // Tracks that hold the identity at every key are dropped, and constant ones shrink to one key.
    out.position = MakeTrack(keyTimes, positions, 3, kZero);
    out.rotation = MakeTrack(keyTimes, rotations, 4, kIdentity);
    out.scale = MakeTrack(keyTimes, scales, 1, kOne);
    return true;
}

} // namespace SceneImport
