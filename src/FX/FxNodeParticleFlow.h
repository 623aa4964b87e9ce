// CParticleFlowNode: a CPU-simulated particle stream along flow splines
// (FX/FxParticleFlowSim.h). Advance moves and emits; each prepared camera
// sorts (when asked) and rewrites the quads in world space through the node's
// matrix. The model is hidden while there is no particle.
#pragma once

#include <string_view>

#include "FX/FxParticleFlowSim.h"
#include "Scene/SceneGraphNode.h"
#include "Scene/SceneRecords.h"

namespace Gr {
class IDevice;
class IGeometry;
class IMaterial;
class IModel;
}

class CParticleFlowNode final : public NScene::CGeometryNode {
public:
    // Takes one reference on material.
    CParticleFlowNode(std::string_view name, Gr::IDevice& device, Gr::IMaterial* material);
    ~CParticleFlowNode() override;

    void Advance(float time, float elapsed) override;
    void PrepareForCamera(Gr::ICamera** camera) override;
    void Attach(Gr::IArea* area) override;
    void Detach() override;

    // Adds a flow from a spline record; -1 (and a log line) when the spline
    // has fewer than two knots or unusable coordinates.
    int AddFlow(const NScene::SceneSpline& spline);
    CParticleFlowSim& Sim() { return m_sim; }
    const CParticleFlowSim& Sim() const { return m_sim; }
    Gr::IMaterial* GetMaterial() const { return m_material; }
    Gr::IGeometry* GetGeometry() const { return m_geometry; }
    Gr::IModel* GetModel() const { return m_model; }

private:
    CParticleFlowSim m_sim;
    Gr::IMaterial* m_material = nullptr;  // one reference
    Gr::IGeometry* m_geometry = nullptr;  // one reference
    Gr::IModel* m_model = nullptr;        // one reference
};
