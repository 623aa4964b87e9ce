// CFxNodeParticleField: a static cloud of camera-facing quads in the unit cube
// (FX/FxParticleField.h), generated once on the CPU and again only when the
// density changes; its effect tiles, drifts, spins and flickers the quads.
// Hiding or moving the node does not touch its model.
#pragma once

#include <string_view>

#include "FX/FxParticleField.h"
#include "Scene/SceneGraphNode.h"

namespace Gr {
class IDevice;
class IGeometry;
class IMaterial;
class IModel;
}

class CFxNodeParticleField final : public NScene::CGeometryNode {
public:
    // Takes one reference on material; generates the default density (reseeding the shared generator).
    CFxNodeParticleField(std::string_view name, Gr::IDevice& device, Gr::IMaterial* material);
    ~CFxNodeParticleField() override;

    void Attach(Gr::IArea* area) override;
    void Detach() override;

    // Regenerates when the count differs; counts above kParticleFieldMaxDensity are clamped.
    void SetDensity(uint32_t count);
    uint32_t GetDensity() const { return m_density; }
    Gr::IMaterial* GetMaterial() const { return m_material; }
    Gr::IGeometry* GetGeometry() const { return m_geometry; }
    Gr::IModel* GetModel() const { return m_model; }

private:
    Gr::IMaterial* m_material = nullptr;  // one reference
    Gr::IGeometry* m_geometry = nullptr;  // one reference
    Gr::IModel* m_model = nullptr;        // one reference
    ParticleFieldRanges m_ranges;
    uint32_t m_density = kParticleFieldDefaultDensity;
};
