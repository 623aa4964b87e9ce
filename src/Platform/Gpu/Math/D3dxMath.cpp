// D3DX-compatible matrix and vector maths (row vectors, right-handed).
#include "Platform/Gpu/Math/D3dxMath.h"

#include <cmath>

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX{};
    // The whole matrix is zeroed first, so any earlier contents of out are cleared.
    for (int i = 0; i < 4; ++i)
        out->m[i][i] = 1.0f;
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    // Built in a local so out may be the same matrix as a or b.
    D3DXMATRIX result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.m[r][c] = a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] +
                             a->m[r][3] * b->m[3][c];
    *out = result;
    return out;
}

namespace {

// Determinant of the 3x3 minor that leaves out row skipRow and column skipColumn.
float Minor(const D3DXMATRIX& m, int skipRow, int skipColumn)
{
    // rr and cc pack the kept rows and columns into the 3x3 array.
    float a[3][3];
    for (int r = 0, rr = 0; r < 4; ++r) {
        if (r == skipRow)
            continue;
        for (int c = 0, cc = 0; c < 4; ++c)
            if (c != skipColumn)
                a[rr][cc++] = m.m[r][c];
        ++rr;
    }
    // The 3x3 determinant expanded along its first row.
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

} // namespace

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m)
{
    float cofactor[4][4];
    // Cofactors carry the checkerboard sign (-1)^(r+c).
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            cofactor[r][c] = ((r + c) & 1 ? -1.0f : 1.0f) * Minor(*m, r, c);
    float det = 0.0f;
    // The determinant by cofactor expansion along row 0.
    for (int c = 0; c < 4; ++c)
        det += m->m[0][c] * cofactor[0][c];
    if (determinant)
        *determinant = det;
    // A zero or non-finite determinant returns null before out is written; the determinant is
    // still reported.
    if (det == 0.0f || !std::isfinite(det))
        return nullptr;
    D3DXMATRIX result;
    // The inverse is the adjugate, the transposed cofactor matrix, over the determinant, hence
    // cofactor[c][r].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.m[r][c] = cofactor[c][r] / det;
    *out = result;
    return out;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* m)
{
    // Built in a local so out may be m.
    D3DXMATRIX result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result.m[r][c] = m->m[c][r];
    *out = result;
    return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z)
{
    D3DXMatrixIdentity(out);
    // With row vectors the translation sits in the last row: a point (px, py, pz, 1) gains x, y
    // and z.
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
    return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z)
{
    D3DXMatrixIdentity(out);
    out->m[0][0] = x;
    out->m[1][1] = y;
    out->m[2][2] = z;
    return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle)
{
    D3DXVECTOR3 v;
    // A zero axis normalises to zero, leaving cos(angle) on the diagonal and zeros elsewhere.
    D3DXVec3Normalize(&v, axis);
    const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
    D3DXMatrixIdentity(out);
    // Example: angle π/2 about (0, 0, 1) makes row 0 (0, 1, 0), so the x axis turns into the y
    // axis.
    out->m[0][0] = t * v.x * v.x + c;
    out->m[0][1] = t * v.x * v.y + s * v.z;
    out->m[0][2] = t * v.x * v.z - s * v.y;
    out->m[1][0] = t * v.x * v.y - s * v.z;
    out->m[1][1] = t * v.y * v.y + c;
    out->m[1][2] = t * v.y * v.z + s * v.x;
    out->m[2][0] = t * v.x * v.z + s * v.y;
    out->m[2][1] = t * v.y * v.z - s * v.x;
    out->m[2][2] = t * v.z * v.z + c;
    return out;
}

D3DXMATRIX* D3DXMatrixLookAtRH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up)
{
    // zAxis points from the target back to the eye, so the camera looks down -z as a right-handed
    // view does.
    D3DXVECTOR3 zAxis{eye->x - at->x, eye->y - at->y, eye->z - at->z};
    D3DXVec3Normalize(&zAxis, &zAxis);
    D3DXVECTOR3 xAxis, yAxis;
    // x = up × z and y = z × x form an orthonormal basis; an up parallel to the view direction
    // gives a zero xAxis.
    D3DXVec3Cross(&xAxis, up, &zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
    const D3DXVECTOR3* axes[3] = {&xAxis, &yAxis, &zAxis};
    D3DXMatrixIdentity(out);
    // The axes go into columns, so the upper 3x3 is the transpose of the camera's rotation; row 3
    // moves the eye to the origin.
    for (int c = 0; c < 3; ++c) {
        out->m[0][c] = axes[c]->x;
        out->m[1][c] = axes[c]->y;
        out->m[2][c] = axes[c]->z;
        out->m[3][c] = -D3DXVec3Dot(axes[c], eye);
    }
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovRH(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar)
{
    // yScale is the cotangent of half the vertical field of view.
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    *out = D3DXMATRIX{};
    out->m[0][0] = yScale / aspect;
    out->m[1][1] = yScale;
    // View-space z = -zNear maps to depth 0 and z = -zFar to 1: with zNear 1 and zFar 100, z =
    // -100 gives 10000 / 100 = 1.
    out->m[2][2] = zFar / (zNear - zFar);
    // w becomes -z, the distance in front of the camera, for the perspective divide.
    out->m[2][3] = -1.0f;
    out->m[3][2] = zNear * zFar / (zNear - zFar);
    return out;
}

D3DXMATRIX* D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* out, float left, float right, float bottom, float top,
                                       float zNear, float zFar)
{
    D3DXMatrixIdentity(out);
    // left maps to -1 and right to 1; view-space z = -zNear gives depth 0 and z = -zFar gives 1.
    out->m[0][0] = 2.0f / (right - left);
    out->m[1][1] = 2.0f / (top - bottom);
    out->m[2][2] = 1.0f / (zNear - zFar);
    out->m[3][0] = (left + right) / (left - right);
    out->m[3][1] = (top + bottom) / (bottom - top);
    out->m[3][2] = zNear / (zNear - zFar);
    return out;
}

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    D3DXVECTOR4 r;
    // The point takes w = 1 so the translation row applies; the result is then divided by its own
    // w.
    const D3DXVECTOR4 in{v->x, v->y, v->z, 1.0f};
    D3DXVec4Transform(&r, &in, m);
    *out = D3DXVECTOR3{r.x / r.w, r.y / r.w, r.z / r.w};
    return out;
}

D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* out, const D3DXVECTOR4* v, const D3DXMATRIX* m)
{
    float r[4];
    // Each output component is v dotted with a column of m; the local copy keeps the result right
    // when out is v.
    for (int c = 0; c < 4; ++c)
        r[c] = v->x * m->m[0][c] + v->y * m->m[1][c] + v->z * m->m[2][c] + v->w * m->m[3][c];
    *out = D3DXVECTOR4{r[0], r[1], r[2], r[3]};
    return out;
}

float D3DXVec3Dot(const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    const float length = std::sqrt(D3DXVec3Dot(v, v));
    // A zero-length vector yields zero instead of dividing by zero.
    if (length == 0.0f) {
        *out = D3DXVECTOR3{};
        return out;
    }
    *out = D3DXVECTOR3{v->x / length, v->y / length, v->z / length};
    return out;
}
