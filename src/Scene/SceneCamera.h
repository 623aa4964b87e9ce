// NScene::CCamera: a camera node. It owns a device camera (Gr::ICamera) whose
// view follows the node's matrix: the camera sits at the translation, looks
// along the negative third axis with the second axis up, with a vertical field
// of view (radians, as given), the aspect ratio its maker's source gives at
// each view update (the demo's, handed down from above; 4:3 without a
// source) and near and far clip distances. RenderScene draws a scene through it.
//
// The view is recomputed before a render only when something marked it dirty:
// SetPosition, SetFromRecord, ReflectZ, SetTarget and every Advance (not
// SetMatrix). Main thread only.
#pragma once

#include "Scene/SceneGraphNode.h"

namespace Gr {
class ICamera;
class IDevice;
}

namespace NScene {

class CScene;

// Where a camera reads its aspect ratio (width over height) from; null: 4:3.
using AspectRatioSource = float (*)();

class CCamera final : public CNode {
public:
    // Makes the device camera (on an area of its own until the first render)
    // and computes its view once.
    CCamera(Gr::IDevice& device, std::string_view name, AspectRatioSource aspectRatio = nullptr);
    ~CCamera() override;

    // The node's animation; from a Camera record also the field of view at
    // `time` and the near and far distances. Always marks the view dirty and
    // puts the target one unit along the negative third axis.
    void Advance(float time, float elapsed) override;
    void SetPosition(float x, float y, float z) override;

    // The camera's state from a Camera record at time t: field of view, the
    // record's own transform (no parent, no OnMatrixChanged), near and far.
    void SetFromRecord(SceneNode record, float t);
    // Mirrors the camera in the horizontal plane at height z.
    void ReflectZ(float z);
    void SetTarget(float x, float y, float z);
    void SetFieldOfView(float fov) { m_fov = fov; m_dirty = true; }
    void SetClip(float zNear, float zFar) { m_near = zNear; m_far = zFar; m_dirty = true; }

    // Recomputes the view when dirty (and clears the flag).
    void UpdateViewIfDirty();
    // The view from the matrix, fov, aspect ratio and clip distances.
    void UpdateView();
    float GetAspectRatio() const { return m_aspectRatio ? m_aspectRatio() : 4.0f / 3.0f; }

    Gr::ICamera* GetCamera() const { return m_camera; }
    Gr::IDevice& GetDevice() const { return m_device; }
    const float* GetTarget() const { return m_target; }
    float GetFieldOfView() const { return m_fov; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    bool IsDirty() const { return m_dirty; }

private:
    Gr::IDevice& m_device;
    AspectRatioSource m_aspectRatio = nullptr;
    Gr::ICamera* m_camera = nullptr;  // one reference
    bool m_dirty = false;
    // 75 degrees. Taken as radians, the number would give a flipped view
    // about 22 degrees wide to every camera a script makes without a record.
    float m_fov = 1.30899694f;
    float m_target[3] = {0.0f, 1.0f, 0.0f};
    float m_near = 0.1f;
    float m_far = 10000.0f;
};

// Draws `scene` through `camera`: the view is brought up to date, every
// visible node prepares itself for the camera (an invisible node's subtree is
// skipped), then the device draws the scene's draw list.
void RenderScene(CCamera& camera, CScene& scene);

} // namespace NScene
