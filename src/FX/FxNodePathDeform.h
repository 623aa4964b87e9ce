// CFxNodePathDeform: a model whose meshes the effect bends along one spline.
// At creation the node uploads up to 80 knots, a rotation-minimising up vector
// per knot (FX/FxPathDeformMath.h) and, each Advance, the vector (curve
// position, knot count, 1 / length, time + a random phase).
#pragma once

#include <string_view>

#include "FX/FxModelNode.h"
#include "Scene/SceneRecords.h"

namespace NScene {
class ISceneAssets;
}

constexpr uint32_t kPathDeformKnotsToken = 0x31BDA79D;
constexpr uint32_t kPathDeformUpToken = 0x304E3631;
constexpr uint32_t kPathDeformFrameToken = 0x5DB55725;

class CFxNodePathDeform final : public CFxModelNode {
public:
    // Builds the model of the model record and the curve of the first spline
    // of the splines record; draws the phase from the shared generator.
    CFxNodePathDeform(std::string_view name, NScene::ISceneAssets& assets, NScene::SceneNode model,
                      NScene::SceneNode splines);

    void Advance(float time, float elapsed) override;
    void PrepareForCamera(Gr::ICamera**) override {}
    void SetVisible(bool visible) override;
    void OnMatrixChanged() override;

    // Clamped to [0, 1] (NaN gives 0).
    void SetCurvePosition(float position);
    float GetCurvePosition() const { return m_curvePosition; }
    uint32_t GetKnotCount() const { return m_knotCount; }
    float GetTotalLength() const { return m_totalLength; }
    float GetPhase() const { return m_phase; }

private:
    void BuildCurve(NScene::SceneNode splines);

    uint32_t m_knotCount = 0;
    float m_totalLength = 0.0f;
    float m_curvePosition = 0.0f;
    float m_phase = 0.0f;
};
