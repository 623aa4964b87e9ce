// Dx9::CDxCamera: a view and a projection (D3DX conventions: row vectors,
// right-handed, depth 0..1), the five world-space culling planes derived from
// them, and the area it shows. The device's DrawScene draws a camera's area;
// the camera also keeps the two draw queues that drawing fills and empties.
#pragma once

#include <cstdint>

#include "Dx9/GrScene.h"
#include "Platform/Gpu/Math/D3dxMath.h"
#include "Rtl/RefObject.h"

namespace Dx9 {


// A culling plane: (normal, distance) with positive distances outside.
struct SCullPlane {
    D3DXVECTOR3 normal;
    float distance = 0.0f;
};

class CDxCamera : public Gr::CIGrCamera {
public:
    explicit CDxCamera(Gr::IArea* area);

    // ---- Gr::ICamera
    Gr::IArea* GetArea() const override { return m_area.Get(); }
    void SetArea(Gr::IArea* area) override;
    const float* GetPosition() const override { return &m_eye.x; }
    void GetRayDirection(float x, float y, float* direction) const override;
    void GetViewTransform(float* transform) const override;
    void Project(const float* point, float* xy) const override;
    void SetOrthographic(const float* eye, const float* target, const float* up, const float* rect, float zNear,
                         float zFar) override;
    void SetPerspective(const float* eye, const float* target, const float* up, float fovY, float aspect,
                        float zNear, float zFar) override;

    // True when a world-space sphere lies outside the camera's volume.
    bool IsSphereOutside(const D3DXVECTOR3& centre, float radius) const;

    const D3DXMATRIX& GetView() const { return m_view; }
    const D3DXMATRIX& GetProjection() const { return m_projection; }
    const D3DXMATRIX& GetInverseView() const { return m_inverseView; }
    const SCullPlane& GetPlane(int index) const { return m_planes[index]; }
    const D3DXVECTOR3& GetPlanePoint(int index) const { return m_points[index]; }
    float GetDepthRange() const { return m_depthRange; }

    // The draw queues DrawScene fills and empties.
    Gr::SDrawQueues& Queues() { return m_queues; }

private:
    void SetView(const float* eye, const float* target, const float* up);
    void ComputePlanes();

    TRef<Gr::IArea> m_area;
    float m_depthRange = 0.0f;     // far - near
    float m_nearToFar = 0.0f;      // the near centre's distance in front of the computed far plane
    SCullPlane m_planes[5];        // right, bottom, left, top, far
    D3DXVECTOR3 m_points[5];       // near centre, then the four far corners
    D3DXVECTOR3 m_eye;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_view;
    D3DXMATRIX m_inverseView;
    Gr::SDrawQueues m_queues;
};

} // namespace Dx9
