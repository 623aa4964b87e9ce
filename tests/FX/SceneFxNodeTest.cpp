// The scene-effect nodes in a scene graph: the water's time rules, setters and
// chunk grid, the particle field's regeneration, the flow's emission and
// upload, path deform's uploads and messages, spline grow's sweeps and
// messages, built from scene files written in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Dx9/Dx9Camera.h"
#include "Dx9/Dx9Fixture.h"
#include "FX/SceneFxDevice.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/GrGeometry.h"
#include "Dx9/GrScene.h"
#include "FX/FxNodeParticleField.h"
#include "FX/FxNodeParticleFlow.h"
#include "FX/FxNodePathDeform.h"
#include "FX/FxNodeSplineGrow.h"
#include "FX/FxNodeWater.h"
#include "Platform/Gpu/Effect/Effect.h"
#include "Rtl/Random.h"
#include "Rtl/RefObject.h"
#include "Scene/Scene.h"
#include "Scene/SceneAssets.h"
#include "Scene/SceneImage.h"
#include "Scene/SceneFixtures.h"
#include "Scene/SceneWriter.h"
#include "support/LogRecorder.h"
#include "support/TestSupport.h"

namespace {

using namespace NScene;

// Builds a one-pass material from an effect held in memory. VS reads spline, right and pathdeform
// so that the compiled effect keeps those parameters instead of dropping them as unused.
TRef<Gr::IMaterial> PlainMaterial()
{
    static const char kText[] = R"(shared float4x4 WorldViewProjection;
float4 spline[80];
float4 right[80];
float4 pathdeform;
float4 VS(float4 p : POSITION) : POSITION { return mul(p + spline[0] * right[0] + pathdeform, WorldViewProjection); }
float4 PS() : COLOR0 { return float4(1, 1, 1, 1); }
technique t { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";
    // sizeof kText counts the terminating null, so the length passed covers the whole text plus
    // that byte.
    return TRef<Gr::IMaterial>::Adopt(Dx9::CDxMaterial::Create(SceneFxDevice(), sizeof kText, kText));
}

TEST(SceneFxNodes, WaterRecomputesOncePerTimeAndOnSetters)
{
    CScene scene(SceneFxDevice());
    TRef<Gr::IMaterial> material = PlainMaterial();
    auto* water = new CFxNodeWater("sea", scene.GetDevice(), material.Get());
    ASSERT_TRUE(scene.AddNode(scene.GetRoot(), water));
    water->Release();  // the root holds it
    // With the default settings the chunk grid is expected to be 3 chunks on a side.
    EXPECT_EQ(water->GetSide(), 3);
    // Both advances are at time 2.0 and differ only in their second argument, yet the surface is
    // recomputed only once: a repeated time does not trigger another update.
    scene.Advance(2.0f, 0.1f);
    scene.Advance(2.0f, 0.0f);
    EXPECT_EQ(water->GetUpdateCount(), 1u);
    EXPECT_EQ(water->GetGeometry()->GetVertexCount(), 4225u);
    EXPECT_EQ(water->GetGeometry()->GetIndexCount(), 24576u);
    water->SetAmplitude(1.0f);  // already 0.0008: nothing changes
    scene.Advance(2.0f, 0.0f);
    EXPECT_EQ(water->GetUpdateCount(), 1u);
    // A setter that really changes a value forces a recompute, even though the time stays at 2.0.
    water->SetChoppiness(0.5f);
    scene.Advance(2.0f, 0.0f);
    EXPECT_EQ(water->GetUpdateCount(), 2u);
    // Radius 3 gives a side of 7 (2 * 3 + 1), and index 48 holds a chunk. Radius 5 gives 9 rather
    // than 11, so the side has an upper bound. A negative radius falls back to a single chunk.
    water->SetChunkRadius(3.0f);
    EXPECT_EQ(water->GetSide(), 7);
    EXPECT_NE(water->GetChunk(48), nullptr);
    water->SetChunkRadius(5.0f);
    EXPECT_EQ(water->GetSide(), 9);
    water->SetChunkRadius(-1.0f);
    EXPECT_EQ(water->GetSide(), 1);
    // Both a NaN scale and a negative scale are ignored, so the chunk size stays 4096. A huge
    // finite scale is clamped to kWaterMaxChunkSize instead.
    water->SetScale(NAN);
    water->SetScale(-5.0f);
    EXPECT_EQ(water->GetChunkSize(), 4096.0f);
    water->SetScale(3e38f);
    EXPECT_EQ(water->GetChunkSize(), kWaterMaxChunkSize);
    // Puts the scale back so that the later advances run at the normal chunk size.
    water->SetScale(4096.0f);
    // A NaN time counts as no new time, so the update count stays at 2.
    scene.Advance(NAN, 0.0f);
    EXPECT_EQ(water->GetUpdateCount(), 2u);
    {
        TestSupport::CLogRecorder log;
        // An extreme choppiness drives the surface out of float range. The two advances, at times
        // 3 and 4, still log only one message, and that message names time 3.
        water->SetChoppiness(3e38f);
        scene.Advance(3.0f, 0.0f);
        scene.Advance(4.0f, 0.0f);
        EXPECT_EQ(log.Messages().size(), 1u);  // once per node
        EXPECT_TRUE(log.Contains("Water node 'sea': the surface left float range at time 3 and is drawn flat."));
        water->SetChoppiness(0.5f);
    }
    // Hiding the node also hides part 0 of chunk 0.
    water->SetVisible(false);
    EXPECT_FALSE(water->GetChunk(0)->IsPartVisible(0));
    // Placing the chunks around a camera shows the one in front of it.
    water->SetVisible(true);
    Dx9::CDxCamera camera(scene.GetArea());
    const float eye[3] = {-100, 0, 300}, target[3] = {500, 0, 0}, up[3] = {0, 0, 1};
    camera.SetPerspective(eye, target, up, 1.0f, 1.0f, 1.0f, 10000.0f);
    // PrepareForCamera is handed the address of a single camera pointer.
    Gr::ICamera* cameras = &camera;
    water->PrepareForCamera(&cameras);
    // After SetVisible(true), placing the chunks around this camera makes part 0 of chunk 0
    // visible again.
    EXPECT_TRUE(water->GetChunk(0)->IsPartVisible(0));
}

TEST(SceneFxNodes, ParticleFieldRegeneratesOnADensityChange)
{
    CScene scene(SceneFxDevice());
    TRef<Gr::IMaterial> material = PlainMaterial();
    auto* field = new CFxNodeParticleField("dust", scene.GetDevice(), material.Get());
    scene.AddNode(scene.GetRoot(), field);
    field->Release();
    // The default density is 25000 particles, at 4 vertices each.
    EXPECT_EQ(field->GetGeometry()->GetVertexCount(), 4u * 25000);
    // A density of 1000 regenerates the geometry with 6 indices per particle, 6000 in all.
    field->SetDensity(1000);
    EXPECT_EQ(field->GetGeometry()->GetIndexCount(), 6u * 1000);
    // A density of zero is accepted as it is.
    field->SetDensity(0);
    EXPECT_EQ(field->GetDensity(), 0u);
    // An absurd count is clamped, with a log line, before anything is allocated.
    TestSupport::CLogRecorder log;
    // The requested count of 4000000000 is logged and clamped to kParticleFieldMaxDensity. The
    // regenerated geometry then has 4 vertices per clamped particle.
    field->SetDensity(4000000000u);
    EXPECT_EQ(field->GetDensity(), kParticleFieldMaxDensity);
    EXPECT_EQ(field->GetGeometry()->GetVertexCount(), 4u * kParticleFieldMaxDensity);
    EXPECT_TRUE(log.Contains("Particle field 'dust': density 4000000000 clamped to 262144."));
}

// A scene file: model "Tube" (one mesh) with a splines child of `splines`.
struct SSplineScene {
    CSceneImage image;
    // Writes a scene with one material naming a file that does not exist and one triangle mesh.
    // The root holds model "Tube" as child 0 and the splines node as child 1. When splines are
    // given, a copy of the splines node also becomes the model's child.
    explicit SSplineScene(std::vector<SceneSplineData> splines)
    {
        SceneData scene;
        scene.materials = {{"M", "missing.fx", {}}};
        scene.meshes = {SceneTest::TriangleMesh(1.0f)};
        SceneNodeData model, paths;
        model.type = SCENE_NODE_MODEL;
        model.name = "Tube";
        model.meshes = {0};
        paths.type = SCENE_NODE_SPLINES;
        paths.name = "Paths";
        paths.splines = std::move(splines);
        // Leaving the model without children when no splines are given is what lets a spline grow
        // node find no child splines.
        if (!paths.splines.empty())
            model.children = {paths};
        // The root has to be set before its children can be assigned through it.
        scene.root = SceneNodeData{};
        scene.root->children = {model, paths};
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(SceneWrite(scene, bytes, &error)) << error;
        EXPECT_TRUE(image.Install(std::move(bytes), "tube.ds2"));
    }
    // Model reads root child 0 and Splines reads root child 1, the order set in the constructor.
    SceneNode Model() const { return image.Root().Child(0); }
    SceneNode Splines() const { return image.Root().Child(1); }
};

// Knots run along x at a spacing of 10, with y cycling through 0, 1, 2 and z at 0. For example,
// three knots give (0,0,0), (10,1,0) and (20,2,0).
SceneSplineData Line(uint32_t knots, bool closed = false)
{
    SceneSplineData s;
    s.closed = closed;
    for (uint32_t i = 0; i < knots; ++i)
        s.knots.insert(s.knots.end(), {float(i) * 10.0f, float(i % 3), 0.0f});
    return s;
}

TEST(SceneFxNodes, ParticleFlowEmitsUploadsAndHidesWhenEmpty)
{
    SSplineScene file({Line(2), Line(1), Line(3, true)});
    CScene scene(SceneFxDevice());
    TRef<Gr::IMaterial> material = PlainMaterial();
    auto* flow = new CParticleFlowNode("sparks", scene.GetDevice(), material.Get());
    scene.AddNode(scene.GetRoot(), flow);
    flow->Release();
    TestSupport::CLogRecorder log;
    // AddFlow returns the new flow's index, or -1 for a refused spline. The refused spline takes
    // no index, so the closed spline gets index 1.
    EXPECT_EQ(flow->AddFlow(file.Splines().Spline(0)), 0);
    EXPECT_EQ(flow->AddFlow(file.Splines().Spline(1)), -1);  // one knot: refused with a log line
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(flow->AddFlow(file.Splines().Spline(2)), 1);
    // The closed three-knot spline is stored with four knots.
    EXPECT_EQ(flow->Sim().Flows()[1].knots.size(), 4u);
    // The period is set before advancing. Advancing to 0.35 s is then expected to leave six
    // particles across both flows.
    flow->Sim().SetPeriod(0.1f);
    scene.Advance(0.35f, 0.35f);
    EXPECT_EQ(flow->Sim().Particles().size(), 6u);
    EXPECT_TRUE(flow->GetModel()->IsPartVisible(0));
    Dx9::CDxCamera camera(scene.GetArea());
    const float eye[3] = {0, -100, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    camera.SetPerspective(eye, target, up, 1.0f, 1.0f, 1.0f, 1000.0f);
    Gr::ICamera* cameras = &camera;
    // Sorting is switched on before PrepareForCamera fills the geometry. The expected 24 vertices
    // and 36 indices for six particles come to 4 vertices and 6 indices each.
    flow->Sim().SetSort(true);
    flow->PrepareForCamera(&cameras);
    EXPECT_EQ(flow->GetGeometry()->GetVertexCount(), 24u);
    EXPECT_EQ(flow->GetGeometry()->GetIndexCount(), 36u);
    // After Clear, a short advance leaves no particles, and the model's part is hidden.
    flow->Sim().Clear();
    scene.Advance(0.36f, 0.01f);
    EXPECT_FALSE(flow->GetModel()->IsPartVisible(0));
}

TEST(SceneFxNodes, PathDeformUploadsItsCurveAndLogsLimits)
{
    // The first spline has 100 knots and two more splines follow. The node is expected to use only
    // one spline and to cut it down to 80 knots.
    SSplineScene file({Line(100), Line(2), Line(3)});
    TestSupport::CLogRecorder log;
    CSceneAssets assets(SceneFxDevice(), file.image, "");
    // The first draw after seed 5, divided by 32767, is the phase the node is expected to take.
    // Seeding again resets the generator, so the node's constructor sees that same first draw.
    RandSeed(5);
    const float phase = static_cast<float>(RandNext()) / 32767.0f;
    RandSeed(5);
    auto node = TRef<CFxNodePathDeform>::Adopt(new CFxNodePathDeform("bend", assets, file.Model(), file.Splines()));
    EXPECT_EQ(node->GetKnotCount(), 80u);
    EXPECT_EQ(node->GetPhase(), phase);
    EXPECT_TRUE(log.Contains("Path deform node created with 3 splines.  Only one will be used."));
    EXPECT_TRUE(log.Contains("Path deform node spline is limited to at most 80 knots, 100 were given."));
    // The curve position is clamped to [0, 1]: 7 becomes 1 and NaN becomes 0.
    node->SetCurvePosition(7.0f);
    EXPECT_EQ(node->GetCurvePosition(), 1.0f);
    node->SetCurvePosition(NAN);
    EXPECT_EQ(node->GetCurvePosition(), 0.0f);
    node->Advance(2.0f, 0.0f);
    ASSERT_NE(node->GetMaterial(), nullptr);
    node->SetVisible(false);
    EXPECT_FALSE(node->GetModel()->IsPartVisible(0));
}

TEST(SceneFxNodes, SplineGrowBuildsOneSweepPerSpline)
{
    // The one-knot spline is skipped, so the five-knot and seven-knot splines give the two sweeps.
    SSplineScene file({Line(5), Line(1), Line(7)});
    TestSupport::CLogRecorder log;
    CSceneAssets assets(SceneFxDevice(), file.image, "");
    auto node = TRef<CFxNodeSplineGrow>::Adopt(new CFxNodeSplineGrow("grow", assets, file.Model()));
    EXPECT_EQ(node->GetSweepCount(), 2u);  // the one-knot spline is left out, with a log line
    // SetTessellation reports whether it accepted the values. 300 by 300 is refused, and U keeps
    // the 6 set before.
    EXPECT_TRUE(node->SetTessellation(6, 20));
    EXPECT_FALSE(node->SetTessellation(300, 300));
    EXPECT_EQ(node->GetU(), 6u);
    node->SetVisible(false);
    // Hiding the node also hides part 1, which belongs to the second sweep.
    EXPECT_FALSE(node->GetModel()->IsPartVisible(1));

    // With no splines the model has no children. The node then falls back to one sweep whose path
    // has its second point at x = 1000, and it logs a message.
    SSplineScene bare({});
    TestSupport::CLogRecorder bareLog;
    CSceneAssets bareAssets(SceneFxDevice(), bare.image, "");
    auto lone = TRef<CFxNodeSplineGrow>::Adopt(new CFxNodeSplineGrow("lone", bareAssets, bare.Model()));
    EXPECT_EQ(lone->GetSweepCount(), 1u);
    EXPECT_EQ(lone->GetPath(0)[1].x, 1000.0f);
    EXPECT_TRUE(bareLog.Contains("Spline grow node created with no child splines."));
}

// Water and path deform enter the scene's directory before they make their
// materials: a scene file named by a relative path still finds its effects.
TEST(SceneFxNodes, AssetsFindTheirFilesAfterEnteringARelativeDirectory)
{
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir / "scenes");
    // The effect lives under scenes/, while the scene's material names it by its file name alone.
    TestSupport::WriteFile(dir / "scenes" / "flat.fx", R"(float4 VS(float4 p : POSITION) : POSITION { return p; }
float4 PS() : COLOR0 { return float4(1, 1, 1, 1); }
technique t { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
    SceneData data;
    data.materials = {{"Flat", "flat.fx", {}}};
    data.root = SceneNodeData{};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SceneWrite(data, bytes, &error)) << error;
    CSceneImage image;
    ASSERT_TRUE(image.Install(std::move(bytes), "flat.ds2"));
    const std::filesystem::path before = std::filesystem::current_path();
    // Moving into the temp directory makes "scenes" a relative directory. The previous working
    // directory is restored after the block.
    std::filesystem::current_path(dir.Path());
    TestSupport::CLogRecorder log;
    {
        CSceneAssets assets(SceneFxDevice(), image, "scenes");
        assets.EnterSceneDirectory();
        TRef<Gr::IMaterial> material = TRef<Gr::IMaterial>::Adopt(assets.MakeMaterial(image.Material(0)));
        EXPECT_NE(material.Get(), nullptr);
    }
    std::filesystem::current_path(before);
    EXPECT_FALSE(log.Contains("Error loading material flat.fx")) << "the effect was looked for in scenes/scenes";
}

} // namespace
