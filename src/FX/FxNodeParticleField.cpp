// Particle field node: one model of one generated geometry.
#include "FX/FxNodeParticleField.h"

#include <algorithm>

#include "Dx9/GrGeometry.h"
#include "FX/FxSceneUploads.h"
#include "Log/Log.h"

CFxNodeParticleField::CFxNodeParticleField(std::string_view name, Gr::IDevice& device, Gr::IMaterial* material)
    : CFxModelNode(name)
{
    // Adopted before MakeSingleModel, which hands m_material to the new model.
    AdoptMaterial(material);
    MakeSingleModel(device, kParticleFieldVertexElements, Gr::GR_GEOM_INDEX32);
    // Without a geometry nothing is generated, and SetDensity later only records the count.
    if (m_geometry)
        UploadParticleField(m_density, m_ranges, m_geometry);
}

void CFxNodeParticleField::SetDensity(uint32_t count)
{
    // Clamping comes before the comparison, so a repeated oversized request matches the stored
    // maximum and skips regeneration, though it is logged each time.
    if (count > kParticleFieldMaxDensity) {
        LogPrint(LOG_ERROR, "Particle field '%s': density %u clamped to %u.", GetName().c_str(), count,
                 kParticleFieldMaxDensity);
        count = kParticleFieldMaxDensity;
    }
    // An unchanged count returns here, so the shared generator is not reseeded and nothing is
    // rebuilt.
    if (count == m_density)
        return;
    m_density = count;
    if (m_geometry)
        UploadParticleField(m_density, m_ranges, m_geometry);
}
