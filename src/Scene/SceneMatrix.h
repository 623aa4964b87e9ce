// The scene graph's 3 x 4 affine matrices: three rows (m00 m01 m02 tx),
// (m10 m11 m12 ty), (m20 m21 m22 tz) for column vectors, so a point p maps to
// R.p + t. The same twelve floats are the three columns of the graphics
// layer's 4 x 3 row-vector transform (Dx9/GrScene.h), so they pass unchanged.
#pragma once

namespace NScene {

constexpr int kMatrixFloats = 12;
extern const float kIdentityMatrix[kMatrixFloats];

// out = a.b: b applied first, then a. out may alias a or b.
void SceneMatrixMultiply(const float a[12], const float b[12], float out[12]);
// The rotation of quaternion q (normalised here; a zero quaternion gives
// non-finite values, as the division does) with translation p.
void SceneMatrixFromRotation(const float q[4], const float p[3], float out[12]);
// R.p + t.
void SceneMatrixTransformPoint(const float m[12], const float p[3], float out[3]);

} // namespace NScene
