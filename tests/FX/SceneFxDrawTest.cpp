// The sample demo's scene-effect files drawing what the effects upload, read
// back from the 64 x 64 test target: each compiles, draws inside the frame at
// the expected place, and the water seen from above changes with time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dx9/Dx9Camera.h"
#include "Dx9/Dx9Fixture.h"
#include "FX/SceneFxDevice.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/Dx9Model.h"
#include "Dx9/Dx9SceneDraw.h"
#include "Dx9/GrScene.h"
#include "Dx9/GrToken.h"
#include "FX/FxNodeWaterField.h"
#include "FX/FxParticleField.h"
#include "FX/FxParticleFlowSim.h"
#include "FX/FxSceneUploads.h"
#include "FX/FxSplineGrowMesh.h"
#include "Rtl/RefObject.h"
#include "support/LogRecorder.h"
#include "support/TestSupport.h"

namespace {


using Dx9Test::ReadTarget;

constexpr uint32_t kBlack = 0xFF000000;
constexpr float kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

TRef<Dx9::CDxMaterial> EffectFile(const std::string& name)
{
    const std::string text = TestSupport::ReadFile(TestSupport::SourceDir() / "demos/sample/fx" / name);
    return TRef<Dx9::CDxMaterial>::Adopt(
        Dx9::CDxMaterial::Create(SceneFxDevice(), static_cast<uint32_t>(text.size()), text.data()));
}

// One model of one geometry in a fresh draw list, seen by a camera.
struct SView {
    Dx9::CDxDevice& device = SceneFxDevice();
    TRef<Gr::CArea> area = TRef<Gr::CArea>::Adopt(new Gr::CArea);
    TRef<Dx9::CDxCamera> camera = TRef<Dx9::CDxCamera>::Adopt(new Dx9::CDxCamera(area.Get()));
    TRef<Dx9::CDxModel> model;

    void Show(Gr::IGeometry* geometry, Gr::IMaterial* material)
    {
        model = TRef<Dx9::CDxModel>::Adopt(new Dx9::CDxModel(1, &geometry, &material, nullptr, 0));
        model->SetBoundingRadius(1e6f);
        area->Add(model.Get());
    }
    // Looking down -z at the square [-half, half]^2 of the plane z = 0.
    void FromAbove(float half)
    {
        const float eye[3] = {0, 0, 5000}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0}, rect[4] = {-half, -half, half, half};
        camera->SetOrthographic(eye, target, up, rect, 1.0f, 10000.0f);
    }
    std::vector<uint32_t> Draw()
    {
        device.ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &kBlack);
        Dx9::DrawSceneWith(device, camera.Get());
        return ReadTarget(device);
    }
};

// Lit pixels (not the clear colour) and their bounding box, rows from the top.
struct SCoverage {
    int count = 0, left = 64, right = -1, top = 64, bottom = -1;
};
SCoverage Coverage(const std::vector<uint32_t>& pixels)
{
    SCoverage c;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if ((pixels[static_cast<size_t>(y * 64 + x)] & 0xFFFFFF) == 0)
                continue;
            ++c.count;
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x);
            c.top = std::min(c.top, y);
            c.bottom = std::max(c.bottom, y);
        }
    }
    return c;
}

TEST(SceneFxDraw, EffectFilesCompile)
{
    for (const char* name : {"water.fx", "particlefield.fx", "particleflow.fx", "pathdeform.fx", "splinegrow.fx"}) {
        TestSupport::CLogRecorder log;
        TRef<Dx9::CDxMaterial> material = EffectFile(name);
        for (const std::string& message : log.Messages())
            ADD_FAILURE() << name << ": " << message;
        ASSERT_TRUE(material) << name;
        EXPECT_NE(material->GetEffect(), nullptr) << name;
    }
}

TEST(SceneFxDraw, WaterFromAboveFillsTheFrameAndMovesWithTime)
{
    SView view;
    TRef<Dx9::CDxMaterial> material = EffectFile("water.fx");
    auto geometry = TRef<Gr::IGeometry>::Adopt(view.device.CreateGeometry(kWaterVertexElements, 0, Gr::GR_GEOM_DYNAMIC));
    auto normals = TRef<Gr::ITexture>::Adopt(view.device.CreateTexture(64, 64, 3, 0));
    material->SetTexture(Gr::NameToken("base"), normals.Get());
    view.Show(geometry.Get(), material.Get());
    // One 4096 chunk centred under the camera.
    const float centred[12] = {1, 0, 0, -2048, 0, 1, 0, -2048, 0, 0, 1, 0};
    view.model->SetTransform(centred);
    view.FromAbove(1500.0f);
    CWaterField field;
    UploadWaterIndices(geometry.Get());
    UploadWaterSurface(field, geometry.Get(), normals.Get(), 4096.0f, 1.0f);
    const std::vector<uint32_t> first = view.Draw();
    EXPECT_EQ(Coverage(first).count, 64 * 64);
    UploadWaterSurface(field, geometry.Get(), normals.Get(), 4096.0f, 6.0f);
    const std::vector<uint32_t> later = view.Draw();
    int changed = 0;
    for (size_t i = 0; i < first.size(); ++i)
        changed += first[i] != later[i];
    EXPECT_GT(changed, 64 * 64 / 4) << std::hex << first[0] << " " << first[100] << " " << first[2000] << " / "
                                    << later[0] << " " << later[100] << " " << later[2000];
}

TEST(SceneFxDraw, ParticleFlowDrawsAlongItsSpline)
{
    SView view;
    TRef<Dx9::CDxMaterial> material = EffectFile("particleflow.fx");
    auto geometry =
        TRef<Gr::IGeometry>::Adopt(view.device.CreateGeometry(kParticleFlowVertexElements, 0, Gr::GR_GEOM_DYNAMIC));
    view.Show(geometry.Get(), material.Get());
    view.FromAbove(1600.0f);
    CParticleFlowSim sim;
    const FxVec3 knots[] = {{-1000, 0, 0}, {1000, 0, 0}};
    sim.AddFlow(knots, 2, false);
    sim.SetPeriod(0.05f);
    sim.Advance(2.0f);  // the particles have run the first half of the flow: x in [-1000, 0]
    UploadParticleFlow(sim, kIdentity, geometry.Get());
    const SCoverage c = Coverage(view.Draw());
    EXPECT_GT(c.count, 20);
    EXPECT_GE(c.left, 8);     // nothing left of x = -1000 - offsets
    EXPECT_LE(c.right, 36);   // nothing right of x = 0 + offsets
    EXPECT_GE(c.top, 24);     // a band around y = 0 (offsets up to 141)
    EXPECT_LE(c.bottom, 40);
}

TEST(SceneFxDraw, SplineGrowDrawsATubeUpToItsGrowth)
{
    SView view;
    TRef<Dx9::CDxMaterial> material = EffectFile("splinegrow.fx");
    const SplineGrowSweep sweep = BuildSplineGrowSweep({{-100, 0, 0}, {0, 10, 0}, {100, 0, 0}}, 8, 48);
    auto geometry = TRef<Gr::IGeometry>::Adopt(CreateSweepGeometry(view.device, sweep));
    view.Show(geometry.Get(), material.Get());
    view.FromAbove(150.0f);
    const SCoverage whole = Coverage(view.Draw());
    EXPECT_GT(whole.count, 100);
    EXPECT_GE(whole.left, 9);    // x = -100 at pixel ~10.7
    EXPECT_LE(whole.right, 54);  // x = 100 at pixel ~53.3
    EXPECT_GE(whole.top, 22);    // a tube of radius 12 around y = 0..10
    EXPECT_LE(whole.bottom, 38);
    const float half[4] = {0.5f, 0, 0, 0};
    material->SetConstant(Gr::NameToken("grow"), half);
    const SCoverage grown = Coverage(view.Draw());
    EXPECT_GT(grown.count, 20);
    EXPECT_LE(grown.right, 34);  // only the first half of the path
}

TEST(SceneFxDraw, ParticleFieldDrawsAroundTheEye)
{
    SView view;
    TRef<Dx9::CDxMaterial> material = EffectFile("particlefield.fx");
    auto geometry =
        TRef<Gr::IGeometry>::Adopt(view.device.CreateGeometry(kParticleFieldVertexElements, 0, Gr::GR_GEOM_INDEX32));
    UploadParticleField(4000, {}, geometry.Get());
    view.Show(geometry.Get(), material.Get());
    const float eye[3] = {0, 0, 0}, target[3] = {0, 1, 0}, up[3] = {0, 0, 1};
    view.camera->SetPerspective(eye, target, up, 1.5707963f, 1.0f, 1.0f, 2000.0f);
    const SCoverage c = Coverage(view.Draw());
    EXPECT_GT(c.count, 30);
    EXPECT_LT(c.count, 64 * 64);
}

} // namespace
