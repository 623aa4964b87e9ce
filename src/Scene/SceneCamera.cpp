// Camera nodes: view, animation, reflection and rendering a scene.
#include "Scene/SceneCamera.h"

#include <cmath>

#include "Dx9/GrDevice.h"
#include "Dx9/GrScene.h"
#include "Scene/Scene.h"
#include "Scene/SceneSample.h"

namespace NScene {

namespace {

// v normalised; a zero vector stays as it is.
void Normalise(float v[3])
{
    // Skips the division for a zero-length axis, which would otherwise turn every component into
    // NaN.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

} // namespace

CCamera::CCamera(Gr::IDevice& device, std::string_view name, AspectRatioSource aspectRatio)
    : CNode(name, NODE_KIND_CAMERA), m_device(device), m_aspectRatio(aspectRatio)
{
    // The device camera is made on an area of its own. The local reference is dropped at once, and
    // RenderScene later points the camera at the scene's area.
    Gr::IArea* area = device.CreateArea();
    m_camera = device.CreateCamera(area);
    area->Release();
    // Computing the view now gives the camera a valid projection even if it is rendered before
    // anything marks it dirty.
    UpdateView();
}

CCamera::~CCamera()
{
    m_camera->Release();
}

void CCamera::Advance(float time, float elapsed)
{
    // Runs the node's animation first, so the target below reads this frame's matrix.
    CNode::Advance(time, elapsed);
    if (m_record.IsCamera()) {
        m_fov = SampleScalar(m_record.FovTrack(), time, m_fov);
        m_near = m_record.NearClip();
        m_far = m_record.FarClip();
    }
    // Set even when nothing moved, so every advanced frame recomputes the view.
    m_dirty = true;
    // In this row-major matrix, column 3 is the translation and column 2 the back axis. Their
    // difference is a point in front of the eye, one unit away when that axis has unit length.
    for (int i = 0; i < 3; ++i)
        m_target[i] = m_matrix[4 * i + 3] - m_matrix[4 * i + 2];
}

void CCamera::SetPosition(float x, float y, float z)
{
    CNode::SetPosition(x, y, z);
    m_dirty = true;
}

void CCamera::SetFromRecord(SceneNode record, float t)
{
    m_fov = SampleScalar(record.FovTrack(), t, m_fov);
    SceneNodeTransform(record, t, m_matrix);
    m_near = record.NearClip();
    m_far = record.FarClip();
    m_dirty = true;
}

void CCamera::ReflectZ(float z)
{
    // Reflecting in the plane at height h maps a point's z to 2h - z. For example, an eye at z 5
    // reflected at z 1 ends at z -3. Direction vectors keep x and y and negate z.
    const float eye[3] = {m_matrix[3], m_matrix[7], 2 * z - m_matrix[11]};
    // Mirrored up and back points minus the mirrored eye: z components flip.
    float up[3] = {m_matrix[1], m_matrix[5], -m_matrix[9]};
    float back[3] = {m_matrix[2], m_matrix[6], -m_matrix[10]};
    Normalise(up);
    // Normalising keeps the new axes unit length even if the matrix carried a scale.
    Normalise(back);
    for (int r = 0; r < 3; ++r) {
        m_matrix[4 * r + 1] = up[r];
        m_matrix[4 * r + 2] = back[r];
        m_matrix[4 * r + 3] = eye[r];
    }
    m_dirty = true;
}

void CCamera::SetTarget(float x, float y, float z)
{
    m_target[0] = x;
    m_target[1] = y;
    m_target[2] = z;
    m_dirty = true;
}

void CCamera::UpdateViewIfDirty()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    UpdateView();
}

void CCamera::UpdateView()
{
    const float eye[3] = {m_matrix[3], m_matrix[7], m_matrix[11]};
    // The look-at point is the eye minus the back axis, so the camera looks along the negative
    // third column. Only the direction to it matters for the view.
    const float at[3] = {eye[0] - m_matrix[2], eye[1] - m_matrix[6], eye[2] - m_matrix[10]};
    const float up[3] = {m_matrix[1], m_matrix[5], m_matrix[9]};
    m_camera->SetPerspective(eye, at, up, m_fov, GetAspectRatio(), m_near, m_far);
}

void RenderScene(CCamera& camera, CScene& scene)
{
    // The view is made current before any node prepares for this camera. The device camera is
    // pointed at the scene's draw list just before the device draws.
    camera.UpdateViewIfDirty();
    Gr::ICamera* device = camera.GetCamera();
    scene.GetRoot()->PrepareForCamera(&device);
    device->SetArea(scene.GetArea());
    scene.GetDevice().DrawScene(device);
}

} // namespace NScene
