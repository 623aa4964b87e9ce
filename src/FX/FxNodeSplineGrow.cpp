// Spline grow node: paths from the model's spline children, one sweep mesh each.
#include "FX/FxNodeSplineGrow.h"

#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrScene.h"
#include "FX/FxSceneUploads.h"
#include "FX/FxSplineGrowMesh.h"
#include "FX/FxSplineMath.h"
#include "Log/Log.h"
#include "Scene/SceneAssets.h"
#include "Scene/SceneMatrix.h"
#include "Scene/SceneSample.h"

using namespace NScene;

// Builds one model part per collected path, each part getting its own sweep geometry at the
// default (u, v) and the same material. Part i always corresponds to m_paths[i], which
// SetTessellation and SetVisible rely on. The material comes from the model's first mesh only when
// the model has meshes.
CFxNodeSplineGrow::CFxNodeSplineGrow(std::string_view name, ISceneAssets& assets, SceneNode model)
    : CFxModelNode(name), m_device(assets.GetDevice()), m_u(kSplineGrowDefaultU), m_v(kSplineGrowDefaultV)
{
    const CSceneImage& image = assets.GetImage();
    if (model.MeshCount() > 0)
        m_material = assets.MakeMaterial(image.Material(image.Mesh(model.MeshIndex(0)).MaterialIndex()));
    CollectPaths(model);
    if (m_paths.empty()) {
        // With no usable spline the node still gets one two-knot path, so the model has a part 0
        // and the per-part loops stay in step with m_paths.
        m_paths.push_back({{0, 0, 0}, {1000, 1000, 1000}});
        LogPrint(2, "Spline grow node created with no child splines.");
    }
    std::vector<Gr::IGeometry*> geometries;
    for (const std::vector<FxVec3>& path : m_paths)
        geometries.push_back(CreateSweepGeometry(m_device, BuildSplineGrowSweep(path, m_u, m_v)));
    // Every part shares the one material pointer: a vector of geometries.size() copies of
    // m_material.
    std::vector<Gr::IMaterial*> materials(geometries.size(), m_material);
    m_model = m_device.CreateModel(static_cast<uint32_t>(geometries.size()), geometries.data(), materials.data(),
                                   nullptr, 0);
    // Counting down with i-- > 0 visits size-1 to 0 without unsigned wrap-around. Null entries
    // from failed geometry creation are skipped.
    for (size_t i = geometries.size(); i-- > 0;)
        if (geometries[i])
            geometries[i]->Release();
}

// Knots are taken into the model's space using the child's and the model's transforms, both
// sampled at time 0, so animation of those nodes is not followed. Paths are appended child by
// child, spline by spline, which fixes the part order.
void CFxNodeSplineGrow::CollectPaths(SceneNode model)
{
    float mm[12];
    SceneNodeTransform(model, 0.0f, mm);
    size_t skipped = 0, clamped = 0;
    for (uint32_t c = 0; c < model.ChildCount(); ++c) {
        const SceneNode child = model.Child(c);
        if (!child.IsSplines())
            continue;
        float mc[12], w[12];
        SceneNodeTransform(child, 0.0f, mc);
        SceneMatrixMultiply(mc, mm, w);  // Mm applied first, then Mc
        for (uint32_t s = 0; s < child.SplineCount(); ++s) {
            const SceneSpline spline = child.Spline(s);
            std::vector<FxVec3> path(spline.KnotCount());
            for (uint32_t k = 0; k < path.size(); ++k) {
                const float p[3] = {spline.Knot(k, 0), spline.Knot(k, 1), spline.Knot(k, 2)};
                float out[3];
                SceneMatrixTransformPoint(w, p, out);
                path[k] = {out[0], out[1], out[2]};
            }
            // A sweep needs a first segment: shorter splines make no mesh.
            if (path.size() < 2) {
                ++skipped;
                continue;
            }
            // ClampKnots returns how many knots it changed. The tally is reported once after the
            // loop rather than per spline.
            clamped += ClampKnots(path);
            m_paths.push_back(std::move(path));
        }
    }
    if (skipped)
        LogPrint(2, "Spline grow node '%s': %u splines with fewer than two knots were left out.", GetName().c_str(),
                 static_cast<unsigned>(skipped));
    if (clamped)
        LogPrint(2, "Spline grow node '%s': %u knots with unusable coordinates were clamped.", GetName().c_str(),
                 static_cast<unsigned>(clamped));
}

// Equal (u, v) returns true without rebuilding, and an invalid pair returns false before m_u and
// m_v change. Otherwise each part's geometry is swapped in place at index i. A part whose new
// geometry could not be created keeps its previous mesh.
bool CFxNodeSplineGrow::SetTessellation(uint32_t u, uint32_t v)
{
    if (u == m_u && v == m_v)
        return true;
    if (!SplineGrowTessellationValid(u, v))
        return false;
    m_u = u;
    m_v = v;
    for (size_t i = 0; i < m_paths.size(); ++i) {
        Gr::IGeometry* geometry = CreateSweepGeometry(m_device, BuildSplineGrowSweep(m_paths[i], m_u, m_v));
        if (m_model && geometry)
            m_model->SetPartGeometry(static_cast<uint32_t>(i), geometry);
        if (geometry)
            geometry->Release();
    }
    return true;
}

// The flag is kept even when no model exists, and each path index is a part index of m_model.
void CFxNodeSplineGrow::SetVisible(bool visible)
{
    m_visible = visible;
    for (size_t i = 0; m_model && i < m_paths.size(); ++i)
        m_model->SetPartVisible(static_cast<uint32_t>(i), visible);
}

// Forwards the node's matrix unchanged as the model transform.
void CFxNodeSplineGrow::OnMatrixChanged()
{
    if (m_model)
        m_model->SetTransform(GetMatrix());
}
