// CParticleFlowNode: a CPU-simulated particle stream along flow splines
// (FX/FxParticleFlowSim.h). Advance moves and emits; each prepared camera
// sorts (when asked) and rewrites the quads in world space through the node's
// matrix. The model is hidden while there is no particle.
#pragma once

#include <string_view>

#include "FX/FxModelNode.h"
#include "FX/FxParticleFlowSim.h"
#include "Scene/SceneRecords.h"

class CParticleFlowNode final : public CFxModelNode {
public:
    // Takes one reference on material.
    CParticleFlowNode(std::string_view name, Gr::IDevice& device, Gr::IMaterial* material);

    void Advance(float time, float elapsed) override;
    void PrepareForCamera(Gr::ICamera** camera) override;

    // Adds a flow from a spline record; -1 (and a log line) when the spline
    // has fewer than two knots or unusable coordinates.
    int AddFlow(const NScene::SceneSpline& spline);
    CParticleFlowSim& Sim() { return m_sim; }
    const CParticleFlowSim& Sim() const { return m_sim; }

private:
    CParticleFlowSim m_sim;
};
