// Cameras: look-at views, orthographic and perspective projections, the
// culling planes taken from the unprojected frustum corners, the sphere test,
// picking rays and projection of points.
#include "Dx9/Dx9Camera.h"

#include <cmath>

namespace Dx9 {

namespace {

D3DXVECTOR3 Vec3(const float* v)
{
    return D3DXVECTOR3{v[0], v[1], v[2]};
}

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// Clip-space points: the near centre and the far corners (right-bottom,
// left-bottom, left-top, right-top).
const D3DXVECTOR3 kClipPoints[5] = {{0, 0, 0}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
// Points (a, b, c) of each plane; normal = (Pc - Pb) x (Pa - Pb).
const int kPlanePoints[5][3] = {{1, 4, 0}, {2, 1, 0}, {3, 2, 0}, {4, 3, 0}, {1, 2, 3}};

} // namespace

CDxCamera::CDxCamera(Gr::IArea* area) : m_area(TRef<Gr::IArea>::Share(area))
{
    D3DXMatrixIdentity(&m_projection);
    D3DXMatrixIdentity(&m_view);
    D3DXMatrixIdentity(&m_inverseView);
}

void CDxCamera::SetArea(Gr::IArea* area)
{
    if (area != m_area.Get())
        m_area = TRef<Gr::IArea>::Share(area);
}

void CDxCamera::SetView(const float* eye, const float* target, const float* up)
{
    m_eye = Vec3(eye);
    const D3DXVECTOR3 at = Vec3(target), upVector = Vec3(up);
    D3DXMatrixLookAtRH(&m_view, &m_eye, &at, &upVector);
    if (!D3DXMatrixInverse(&m_inverseView, nullptr, &m_view))
        D3DXMatrixIdentity(&m_inverseView);
}

void CDxCamera::SetOrthographic(const float* eye, const float* target, const float* up, const float* rect,
                                float zNear, float zFar)
{
    SetView(eye, target, up);
    D3DXMatrixOrthoOffCenterRH(&m_projection, rect[0], rect[2], rect[1], rect[3], zNear, zFar);
    m_depthRange = zFar - zNear;
    ComputePlanes();
}

void CDxCamera::SetPerspective(const float* eye, const float* target, const float* up, float fovY, float aspect,
                               float zNear, float zFar)
{
    SetView(eye, target, up);
    D3DXMatrixPerspectiveFovRH(&m_projection, fovY, aspect, zNear, zFar);
    m_depthRange = zFar - zNear;
    ComputePlanes();
}

void CDxCamera::ComputePlanes()
{
    D3DXMATRIX inverseProjection;
    if (!D3DXMatrixInverse(&inverseProjection, nullptr, &m_projection))
        D3DXMatrixIdentity(&inverseProjection);
    for (int i = 0; i < 5; ++i) {
        D3DXVECTOR3 viewPoint;
        D3DXVec3TransformCoord(&viewPoint, &kClipPoints[i], &inverseProjection);
        D3DXVec3TransformCoord(&m_points[i], &viewPoint, &m_inverseView);
    }
    for (int k = 0; k < 5; ++k) {
        const D3DXVECTOR3& a = m_points[kPlanePoints[k][0]];
        const D3DXVECTOR3& b = m_points[kPlanePoints[k][1]];
        const D3DXVECTOR3& c = m_points[kPlanePoints[k][2]];
        const D3DXVECTOR3 cb = Sub(c, b), ab = Sub(a, b);
        D3DXVECTOR3 normal;
        D3DXVec3Cross(&normal, &cb, &ab);
        D3DXVec3Normalize(&m_planes[k].normal, &normal);
        m_planes[k].distance = -D3DXVec3Dot(&m_planes[k].normal, &a);
    }
    // The far corners come out of a float inverse of the projection, which is
    // off by tens of units at near 0.1 and far 10000 (the projection's depth
    // terms round to within 1e-7 of 1). A sphere counts as in front of the
    // near plane when it lies more than this distance before the far plane:
    // measured between the planes as computed, not taken as far - near, the
    // error no longer moves the near plane out past the models in view.
    m_nearToFar = -(D3DXVec3Dot(&m_planes[4].normal, &m_points[0]) + m_planes[4].distance);
}

bool CDxCamera::IsSphereOutside(const D3DXVECTOR3& centre, float radius) const
{
    float d[5];
    for (int k = 0; k < 5; ++k)
        d[k] = D3DXVec3Dot(&m_planes[k].normal, &centre) + m_planes[k].distance;
    if (d[4] > radius || d[4] < -radius - m_nearToFar)
        return true;
    if (d[0] > radius || (d[0] < -radius && d[2] > radius))
        return true;
    if (d[1] > radius || (d[1] < -radius && d[3] > radius))
        return true;
    return false;
}

void CDxCamera::GetRayDirection(float x, float y, float* direction) const
{
    if (m_projection.m[2][3] == 0.0f) {
        // Orthographic: every ray runs along the view direction.
        direction[0] = -m_view.m[0][2];
        direction[1] = -m_view.m[1][2];
        direction[2] = -m_view.m[2][2];
        return;
    }
    const float ex = (2.0f * x - 1.0f) / m_projection.m[0][0];
    const float ey = (2.0f * y - 1.0f) / m_projection.m[1][1];
    const D3DXMATRIX& iv = m_inverseView;
    D3DXVECTOR3 ray{ex * iv.m[0][0] + ey * iv.m[1][0] - iv.m[2][0], ex * iv.m[0][1] + ey * iv.m[1][1] - iv.m[2][1],
                    ex * iv.m[0][2] + ey * iv.m[1][2] - iv.m[2][2]};
    D3DXVec3Normalize(&ray, &ray);
    direction[0] = ray.x;
    direction[1] = ray.y;
    direction[2] = ray.z;
}

void CDxCamera::GetViewTransform(float* transform) const
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            transform[c * 4 + r] = m_view.m[r][c];
}

void CDxCamera::Project(const float* point, float* xy) const
{
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &m_view, &m_projection);
    const D3DXVECTOR4 p{point[0], point[1], point[2], 1.0f};
    D3DXVECTOR4 clip;
    D3DXVec4Transform(&clip, &p, &viewProjection);
    xy[0] = clip.x / clip.w;
    xy[1] = clip.y / clip.w;
}

} // namespace Dx9
