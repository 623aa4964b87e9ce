// CFxNodeSplineGrow: one tube mesh per spline found in the Splines children of
// a model record (FX/FxSplineGrowMesh.h), all drawn with the material of the
// model's first mesh; the effect grows the tubes with time.
#pragma once

#include <string_view>
#include <vector>

#include "FX/FxModelNode.h"
#include "FX/FxVec3.h"
#include "Scene/SceneRecords.h"

namespace NScene {
class ISceneAssets;
}

class CFxNodeSplineGrow final : public CFxModelNode {
public:
    CFxNodeSplineGrow(std::string_view name, NScene::ISceneAssets& assets, NScene::SceneNode model);

    void PrepareForCamera(Gr::ICamera**) override {}
    void SetVisible(bool visible) override;
    void OnMatrixChanged() override;

    // Rebuilds every sweep when (u, v) changed; false (nothing changed) when
    // the tessellation cannot be built (see SplineGrowTessellationValid).
    bool SetTessellation(uint32_t u, uint32_t v);
    uint32_t GetU() const { return m_u; }
    uint32_t GetV() const { return m_v; }
    size_t GetSweepCount() const { return m_paths.size(); }
    const std::vector<FxVec3>& GetPath(size_t sweep) const { return m_paths[sweep]; }

private:
    void CollectPaths(NScene::SceneNode model);

    Gr::IDevice& m_device;
    std::vector<std::vector<FxVec3>> m_paths;
    uint32_t m_u;
    uint32_t m_v;
};
