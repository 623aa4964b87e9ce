// Particle field node: one model of one generated geometry.
#include "FX/FxNodeParticleField.h"

#include <algorithm>

#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrScene.h"
#include "FX/FxSceneUploads.h"

CFxNodeParticleField::CFxNodeParticleField(std::string_view name, Gr::IDevice& device, Gr::IMaterial* material)
    : CGeometryNode(name), m_material(material)
{
    if (m_material)
        m_material->AddRef();
    m_geometry = device.CreateGeometry(kParticleFieldVertexElements, 0, Gr::GR_GEOM_INDEX32);
    if (m_geometry) {
        Gr::IGeometry* geometry = m_geometry;
        Gr::IMaterial* materials = m_material;
        m_model = device.CreateModel(1, &geometry, &materials, nullptr, 0);
        UploadParticleField(m_density, m_ranges, m_geometry);
    }
}

CFxNodeParticleField::~CFxNodeParticleField()
{
    Detach();
    if (m_model)
        m_model->Release();
    if (m_geometry)
        m_geometry->Release();
    if (m_material)
        m_material->Release();
}

void CFxNodeParticleField::Attach(Gr::IArea* area)
{
    if (area && m_model)
        area->Add(m_model);
}

void CFxNodeParticleField::Detach()
{
    if (m_model)
        m_model->RemoveFromArea();
}

void CFxNodeParticleField::SetDensity(uint32_t count)
{
    count = std::min(count, kParticleFieldMaxDensity);
    if (count == m_density)
        return;
    m_density = count;
    if (m_geometry)
        UploadParticleField(m_density, m_ranges, m_geometry);
}
