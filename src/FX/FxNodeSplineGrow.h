// CFxNodeSplineGrow: one tube mesh per spline found in the Splines children of
// a model record (FX/FxSplineGrowMesh.h), all drawn with the material of the
// model's first mesh; the effect grows the tubes with time.
#pragma once

#include <string_view>
#include <vector>

#include "FX/FxVec3.h"
#include "Scene/SceneGraphNode.h"
#include "Scene/SceneRecords.h"

namespace Gr {
class IDevice;
class IMaterial;
class IModel;
}
namespace NScene {
class ISceneAssets;
}

class CFxNodeSplineGrow final : public NScene::CGeometryNode {
public:
    CFxNodeSplineGrow(std::string_view name, NScene::ISceneAssets& assets, NScene::SceneNode model);
    ~CFxNodeSplineGrow() override;

    void PrepareForCamera(Gr::ICamera**) override {}
    void SetVisible(bool visible) override;
    void OnMatrixChanged() override;
    void Attach(Gr::IArea* area) override;
    void Detach() override;

    // Rebuilds every sweep when (u, v) changed; false (nothing changed) when
    // the tessellation cannot be built (see SplineGrowTessellationValid).
    bool SetTessellation(uint32_t u, uint32_t v);
    uint32_t GetU() const { return m_u; }
    uint32_t GetV() const { return m_v; }
    size_t GetSweepCount() const { return m_paths.size(); }
    const std::vector<FxVec3>& GetPath(size_t sweep) const { return m_paths[sweep]; }
    Gr::IMaterial* GetMaterial() const { return m_material; }
    Gr::IModel* GetModel() const { return m_model; }

private:
    void CollectPaths(NScene::SceneNode model);

    Gr::IDevice& m_device;
    Gr::IMaterial* m_material = nullptr;  // one reference
    Gr::IModel* m_model = nullptr;        // one reference, one mesh per sweep
    std::vector<std::vector<FxVec3>> m_paths;
    uint32_t m_u;
    uint32_t m_v;
};
