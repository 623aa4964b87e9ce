// The one-model scene-effect node base: ownership and draw-list membership.
#include "FX/FxModelNode.h"

#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrScene.h"

CFxModelNode::~CFxModelNode()
{
    // The model leaves its area before the node drops its reference to it.
    Detach();
    if (m_model)
        m_model->Release();
    if (m_geometry)
        m_geometry->Release();
    if (m_material)
        m_material->Release();
}

void CFxModelNode::AdoptMaterial(Gr::IMaterial* material)
{
    // AddRef comes before Release, so adopting the material already held never lets its count
    // reach zero in between.
    if (material)
        material->AddRef();
    if (m_material)
        m_material->Release();
    m_material = material;
}

void CFxModelNode::MakeSingleModel(Gr::IDevice& device, const int32_t* elements, uint32_t geometryFlags)
{
    // If this fails, m_model stays null and Attach and Detach do nothing for the node.
    m_geometry = device.CreateGeometry(elements, 0, geometryFlags);
    if (!m_geometry)
        return;
    Gr::IGeometry* geometry = m_geometry;
    // The model takes the material held at this moment, so AdoptMaterial has to run first.
    Gr::IMaterial* material = m_material;
    m_model = device.CreateModel(1, &geometry, &material, nullptr, 0);
}

void CFxModelNode::Attach(Gr::IArea* area)
{
    if (area && m_model)
        area->Add(m_model);
}

void CFxModelNode::Detach()
{
    if (m_model)
        m_model->RemoveFromArea();
}
