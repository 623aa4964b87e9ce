// Path deform node: model, knot and up-vector upload, per-frame constant.
#include "FX/FxNodePathDeform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Dx9/GrDevice.h"
#include "Dx9/GrMaterial.h"
#include "Dx9/GrScene.h"
#include "FX/FxPathDeformMath.h"
#include "FX/FxRandomDraws.h"
#include "FX/FxSplineMath.h"
#include "Log/Log.h"
#include "Scene/SceneAssets.h"
#include "Scene/SceneMatrix.h"
#include "Scene/SceneSample.h"

using namespace NScene;

CFxNodePathDeform::CFxNodePathDeform(std::string_view name, ISceneAssets& assets, SceneNode model, SceneNode splines)
    : CFxModelNode(name)
{
    const CSceneImage& image = assets.GetImage();
    // One geometry is made per mesh, but only the first mesh's material is made, and it is shared
    // by every part.
    const uint32_t count = model.MeshCount();
    std::vector<Gr::IGeometry*> geometries;
    for (uint32_t i = 0; i < count; ++i) {
        const SceneMesh mesh = image.Mesh(model.MeshIndex(i));
        geometries.push_back(assets.MakeGeometry(mesh, nullptr));
        if (i == 0)
            m_material = assets.MakeMaterial(image.Material(mesh.MaterialIndex()));
    }
    std::vector<Gr::IMaterial*> materials(count, m_material);
    // With no meshes m_model stays null; SetVisible and OnMatrixChanged then do nothing.
    if (count > 0)
        m_model = assets.GetDevice().CreateModel(count, geometries.data(), materials.data(), nullptr, 0);
    // The node keeps no geometry of its own (m_geometry stays null), so each non-null creation
    // reference is released once the model has been made.
    for (Gr::IGeometry* geometry : geometries)
        if (geometry)
            geometry->Release();
    BuildCurve(splines);
    // A random phase shifts the time sent in the frame constant.
    m_phase = RandUnitFloat();
}

void CFxNodePathDeform::BuildCurve(SceneNode splines)
{
    float m[12];
    // The spline node's transform is sampled once at time 0, and the knots are baked through it
    // here and not updated later.
    SceneNodeTransform(splines, 0.0f, m);
    const uint32_t splineCount = splines.SplineCount();
    if (splineCount >= 2)
        LogPrint(2, "Path deform node created with %u splines.  Only one will be used.", splineCount);
    // Only the first spline is read, whatever the count.
    const SceneSpline spline = splines.Spline(0);
    const uint32_t knotCount = spline.KnotCount();
    if (knotCount > kPathDeformMaxKnots)
        LogPrint(2, "Path deform node spline is limited to at most %u knots, %u were given.", kPathDeformMaxKnots,
                 knotCount);
    // Knots past kPathDeformMaxKnots are dropped, so the first kPathDeformMaxKnots are kept in
    // order.
    std::vector<FxVec3> knots(std::min(knotCount, kPathDeformMaxKnots));
    for (uint32_t i = 0; i < knots.size(); ++i) {
        const float p[3] = {spline.Knot(i, 0), spline.Knot(i, 1), spline.Knot(i, 2)};
        float out[3];
        SceneMatrixTransformPoint(m, p, out);
        knots[i] = {out[0], out[1], out[2]};
    }
    // ClampKnots returns how many knots it changed; zero means no log line.
    if (const size_t clamped = ClampKnots(knots))
        LogPrint(2, "Path deform node '%s': %u knots with unusable coordinates were clamped.", GetName().c_str(),
                 static_cast<unsigned>(clamped));
    // A curve with fewer than two knots is logged, but the frame is still computed and uploaded.
    if (knots.size() < 2)
        LogPrint(2, "Path deform node '%s': its spline has %u knots; the curve needs two.", GetName().c_str(),
                 static_cast<unsigned>(knots.size()));
    const PathDeformFrame frame = ComputePathDeformFrame(knots.data(), knots.size());
    m_knotCount = frame.knotCount;
    m_totalLength = frame.totalLength;
    if (m_material) {
        // Full kPathDeformMaxKnots arrays are sent every time; the knot count in the frame
        // constant says how many entries are in use.
        m_material->SetConstantArray(kPathDeformKnotsToken, kPathDeformMaxKnots, &frame.positions[0][0]);
        m_material->SetConstantArray(kPathDeformUpToken, kPathDeformMaxKnots, &frame.up[0][0]);
    }
}

void CFxNodePathDeform::Advance(float time, float elapsed)
{
    CGeometryNode::Advance(time, elapsed);
    // The frame constant holds x the position along the curve (0..1), y the knot count, z the
    // inverse of the total length and w the time plus phase.
    const float frame[4] = {m_curvePosition, static_cast<float>(m_knotCount), PathDeformInverseLength(m_totalLength),
                            time + m_phase};
    if (m_material)
        m_material->SetConstant(kPathDeformFrameToken, frame);
}

void CFxNodePathDeform::SetCurvePosition(float position)
{
    // NaN becomes 0 and everything else is clamped; for example 1.4 gives 1 and -0.2 gives 0.
    m_curvePosition = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
}

void CFxNodePathDeform::SetVisible(bool visible)
{
    // The flag is stored even when there is no model, and only part 0 of the model is toggled.
    m_visible = visible;
    if (m_model)
        m_model->SetPartVisible(0, visible);
}

void CFxNodePathDeform::OnMatrixChanged()
{
    // The identity flag returned by SetTransform is not used; the model simply follows the node's
    // matrix.
    if (m_model)
        m_model->SetTransform(GetMatrix());
}
