// Particle flow node: simulation per Advance, sort and upload per camera.
#include "FX/FxNodeParticleFlow.h"

#include <vector>

#include "Dx9/GrGeometry.h"
#include "Dx9/GrScene.h"
#include "FX/FxSceneUploads.h"
#include "Log/Log.h"

CParticleFlowNode::CParticleFlowNode(std::string_view name, Gr::IDevice& device, Gr::IMaterial* material)
    : CFxModelNode(name)
{
    AdoptMaterial(material);
    // Dynamic geometry, because PrepareForCamera rewrites the quads for every camera.
    MakeSingleModel(device, kParticleFlowVertexElements, Gr::GR_GEOM_DYNAMIC);
}

int CParticleFlowNode::AddFlow(const NScene::SceneSpline& spline)
{
    // Knots are copied without checks; the simulation rejects fewer than two knots or non-finite
    // coordinates and returns -1.
    std::vector<FxVec3> knots(spline.KnotCount());
    for (uint32_t i = 0; i < knots.size(); ++i)
        knots[i] = {spline.Knot(i, 0), spline.Knot(i, 1), spline.Knot(i, 2)};
    const int index = m_sim.AddFlow(knots.data(), knots.size(), spline.IsClosed());
    if (index < 0)
        LogPrint(2, "Particle flow '%s': a flow spline needs two or more knots with finite coordinates (%u given).\n",
                  GetName().c_str(), static_cast<unsigned>(knots.size()));
    return index;
}

void CParticleFlowNode::Advance(float time, float elapsed)
{
    // The base node advances before the simulation steps by elapsed.
    CGeometryNode::Advance(time, elapsed);
    m_sim.Advance(elapsed);
    // Part 0 is hidden while no particle exists; PrepareForCamera tests that visibility to skip
    // sorting and upload.
    if (m_model)
        m_model->SetPartVisible(0, !m_sim.Particles().empty());
}

void CParticleFlowNode::PrepareForCamera(Gr::ICamera** camera)
{
    if (!m_model || !m_geometry || !m_model->IsPartVisible(0) || !camera || !*camera)
        return;
    if (m_sim.Sorting()) {
        // In the 12-float layout, floats 8 to 10 are m02, m12 and m22 of the third column, which
        // is the camera's view-space z axis in world coordinates; it is used as the sort
        // direction.
        float view[12];
        (*camera)->GetViewTransform(view);
        m_sim.SortBackToFront({view[8], view[9], view[10]}, GetMatrix());
    }
    // The quads are rewritten through the node's matrix for each prepared camera, after any sort,
    // so the latest camera's order is what gets drawn.
    UploadParticleFlow(m_sim, GetMatrix(), m_geometry);
}
