// 3 x 4 affine matrices of the scene graph.
#include "Scene/SceneMatrix.h"

#include <cmath>

namespace NScene {

const float kIdentityMatrix[kMatrixFloats] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

void SceneMatrixMultiply(const float a[12], const float b[12], float out[12])
{
    // The product is built in a local array and copied out at the end, so out may alias a or b
    // without overwriting inputs that are still being read.
    float m[12];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Row r of a's 3 x 3 part meets column c of b, with b treated as having a fourth row
            // (0 0 0 1), so only column 3 adds a's translation. Example: translations (1,0,0) and
            // (0,2,0) with identity rotations give (1,2,0).
            float sum = a[4 * r] * b[c] + a[4 * r + 1] * b[4 + c] + a[4 * r + 2] * b[8 + c];
            if (c == 3)
                sum += a[4 * r + 3];
            m[4 * r + c] = sum;
        }
    }
    for (int e = 0; e < 12; ++e)
        out[e] = m[e];
}

void SceneMatrixFromRotation(const float q[4], const float p[3], float out[12])
{
    // Interpolated track quaternions are not unit length, so q is scaled to unit length before the
    // rotation formula is applied.
    const float inv = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    const float x = q[0] * inv, y = q[1] * inv, z = q[2] * inv, w = q[3] * inv;
    const float m[12] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w), p[0],
                         2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w), p[1],
                         2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y), p[2]};
    for (int e = 0; e < 12; ++e)
        out[e] = m[e];
}

void SceneMatrixTransformPoint(const float m[12], const float p[3], float out[3])
{
    // The result goes to a local first so out may alias p.
    float r[3];
    for (int row = 0; row < 3; ++row)
        r[row] = m[4 * row] * p[0] + m[4 * row + 1] * p[1] + m[4 * row + 2] * p[2] + m[4 * row + 3];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

} // namespace NScene
