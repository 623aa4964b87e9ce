// D3DX maths: row-vector conventions, inverse, and the right-handed camera matrices.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Gpu/Math/D3dxMath.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Treats (x, y, z, w) as a row vector multiplied by m; w defaults to 1, so translations apply.
D3DXVECTOR4 Transform(const D3DXMATRIX& m, float x, float y, float z, float w = 1.0f)
{
    D3DXVECTOR4 v{x, y, z, w}, r;
    D3DXVec4Transform(&r, &v, &m);
    return r;
}

void ExpectVec(const D3DXVECTOR4& v, float x, float y, float z, float w)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
    EXPECT_NEAR(v.w, w, 1e-5f);
}

TEST(D3dxMath, MultiplyAppliesLeftThenRight)
{
    D3DXMATRIX scale, move, both;
    D3DXMatrixScaling(&scale, 2, 3, 4);
    D3DXMatrixTranslation(&move, 10, 20, 30);
    // Worked: (1, 1, 1) is scaled to (2, 3, 4) and then moved to (12, 23, 34); in the other order
    // it is moved to (11, 21, 31) and then scaled to (22, 63, 124), so the left matrix acts first.
    D3DXMatrixMultiply(&both, &scale, &move);
    ExpectVec(Transform(both, 1, 1, 1), 12, 23, 34, 1);
    D3DXMatrixMultiply(&both, &move, &scale);
    ExpectVec(Transform(both, 1, 1, 1), 22, 63, 124, 1);
}

TEST(D3dxMath, InverseUndoesAndSingularFails)
{
    D3DXMATRIX m, inverse, product;
    const D3DXVECTOR3 axis{1, 2, 3};
    D3DXMatrixRotationAxis(&m, &axis, 0.7f);
    // A translation in row 3 leaves the rotation's determinant of 1 unchanged.
    m.m[3][0] = 5;
    m.m[3][1] = -2;
    float det = 0;
    ASSERT_NE(D3DXMatrixInverse(&inverse, &det, &m), nullptr);
    EXPECT_NEAR(det, 1.0f, 1e-5f);
    D3DXMatrixMultiply(&product, &m, &inverse);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);

    D3DXMATRIX singular;
    // A zero y scale makes the determinant 0.
    D3DXMatrixScaling(&singular, 1, 0, 1);
    D3DXMATRIX untouched;
    untouched.m[1][2] = 7;
    // On failure the output matrix keeps its contents, shown by the 7 placed at m[1][2].
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &singular), nullptr);
    EXPECT_EQ(untouched.m[1][2], 7);
}

TEST(D3dxMath, TransposeSwapsRowsAndColumns)
{
    D3DXMATRIX m, t;
    // Fills the element at row r, column c with 4r + c.
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = float(i);
    D3DXMatrixTranspose(&t, &m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t.m[r][c], m.m[c][r]);
}

TEST(D3dxMath, RotationAxisIsCounterClockwiseLookingDownTheAxis)
{
    D3DXMATRIX m;
    // The axis lengths of 5 and 2 show that the axis need not be unit length.
    const D3DXVECTOR3 z{0, 0, 5};
    D3DXMatrixRotationAxis(&m, &z, kPi / 2);
    // A quarter turn about z takes x to y; about x, it takes y to z.
    ExpectVec(Transform(m, 1, 0, 0), 0, 1, 0, 1);
    const D3DXVECTOR3 x{2, 0, 0};
    D3DXMatrixRotationAxis(&m, &x, kPi / 2);
    ExpectVec(Transform(m, 0, 1, 0), 0, 0, 1, 1);
}

TEST(D3dxMath, LookAtRhPutsTargetOnNegativeZ)
{
    D3DXMATRIX view;
    const D3DXVECTOR3 eye{1, 2, 10}, at{1, 2, 0}, up{0, 1, 0};
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    // The eye at (1, 2, 10) looks toward -z, so the target 10 units ahead lands at z = -10; a
    // point one unit along +x from the eye lands at x = 1, and one along +y lands at y = 1.
    ExpectVec(Transform(view, 1, 2, 0), 0, 0, -10, 1);
    ExpectVec(Transform(view, 2, 2, 10), 1, 0, 0, 1);
    ExpectVec(Transform(view, 1, 3, 10), 0, 1, 0, 1);
}

TEST(D3dxMath, PerspectiveFovRhMapsNearAndFarToZeroAndOne)
{
    D3DXMATRIX proj;
    // A 90 degree field, aspect 2, near plane 1, far plane 100.
    D3DXMatrixPerspectiveFovRH(&proj, kPi / 2, 2.0f, 1.0f, 100.0f);
    D3DXVECTOR3 p{0, 0, -1}, r;
    D3DXVec3TransformCoord(&r, &p, &proj);
    EXPECT_NEAR(r.z, 0.0f, 1e-6f);
    p = {0, 0, -100};
    D3DXVec3TransformCoord(&r, &p, &proj);
    EXPECT_NEAR(r.z, 1.0f, 1e-6f);
    p = {2, 1, -1};  // the corner of the near plane with aspect 2 and a 90 degree field
    D3DXVec3TransformCoord(&r, &p, &proj);
    // At distance 1 the half-height is tan(45°) = 1 and the half-width is aspect × 1 = 2, so the
    // corner maps to x = y = 1.
    EXPECT_NEAR(r.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
}

TEST(D3dxMath, OrthoOffCenterRhMapsTheRectangle)
{
    D3DXMATRIX proj;
    D3DXMatrixOrthoOffCenterRH(&proj, 0, 1, 0, 1, 0.001f, 2.0f);
    // The rectangle [0, 1]² maps to [-1, 1]², z = -near and z = -far map to depths 0 and 1, and w
    // stays 1.
    ExpectVec(Transform(proj, 0, 0, -0.001f), -1, -1, 0, 1);
    ExpectVec(Transform(proj, 1, 1, -2.0f), 1, 1, 1, 1);
}

TEST(D3dxMath, TransformCoordDividesByW)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    // Setting m[3][3] to 2 makes w = 2 for an input w of 1, so each coordinate is halved.
    m.m[3][3] = 2;
    const D3DXVECTOR3 v{2, 4, 6};
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    EXPECT_FLOAT_EQ(r.x, 1);
    EXPECT_FLOAT_EQ(r.y, 2);
    EXPECT_FLOAT_EQ(r.z, 3);
}

} // namespace
