// CFxNodeParticleField: a static cloud of camera-facing quads in the unit cube
// (FX/FxParticleField.h), generated once on the CPU and again only when the
// density changes; its effect tiles, drifts, spins and flickers the quads.
// Hiding or moving the node does not touch its model.
#pragma once

#include <string_view>

#include "FX/FxModelNode.h"
#include "FX/FxParticleField.h"

class CFxNodeParticleField final : public CFxModelNode {
public:
    // Takes one reference on material; generates the default density (reseeding the shared generator).
    CFxNodeParticleField(std::string_view name, Gr::IDevice& device, Gr::IMaterial* material);

    // Regenerates when the count differs; counts above kParticleFieldMaxDensity
    // are clamped (with a log line).
    void SetDensity(uint32_t count);
    uint32_t GetDensity() const { return m_density; }

private:
    ParticleFieldRanges m_ranges;
    uint32_t m_density = kParticleFieldDefaultDensity;
};
