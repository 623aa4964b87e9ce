// The scene-effect node types through the embedded host: a demo loads
// harness.py, a scene file written here (a model "Tube" with a splines child,
// a top-level splines node "Paths", the material "Flat") and
// scene_scripts/scene_effects.py, whose effect builds every node type, checks
// what scripts see and draws one frame. Then the nodes behind the objects the
// script kept are read here: each call must have reached its node.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ScriptFixture.h"
#include "Demo/Demo.h"
#include "Demo/EffectRegistry.h"
#include "Dx9/Dx9Fixture.h"
#include "FX/FxNodeParticleField.h"
#include "FX/FxNodeParticleFlow.h"
#include "FX/FxNodePathDeform.h"
#include "FX/FxNodeSplineGrow.h"
#include "FX/FxNodeWater.h"
#include "FX/FxScript.h"
#include "FX/FxScriptScene.h"
#include "Render/Post.h"
#include "Render/PostFixture.h"
#include "Scene/Scene.h"
#include "Scene/SceneFixtures.h"
#include "Scene/SceneWriter.h"
#include "support/LogRecorder.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace NScene;

namespace {

// Written into the temporary directory as flat.fx, the file the scene's material "Flat" names; its
// single technique "regular" transforms positions by WorldViewProjection and draws every pixel in
// one colour.
const char kFlatEffect[] = R"(shared float4x4 WorldViewProjection;
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1.0), WorldViewProjection); }
float4 PS() : COLOR0 { return float4(1, 1, 1, 1); }
technique regular { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// Knots are a flat list of x, y, z triples, so Spline({0, 0, 0, 100, 0, 0, 200, 50, 0}) is an open
// spline of three knots.
SceneSplineData Spline(std::initializer_list<float> knots, bool closed = false)
{
    SceneSplineData spline;
    spline.closed = closed;
    spline.knots = knots;
    return spline;
}

// fx.ds2: root -> Tube (model of one triangle, child "Curves" with one
// spline), Paths (splines: four knots open, three closed, one knot).
void WriteSceneFile(const fs::path& path)
{
    SceneData scene;
    // The material names its effect by the bare file name flat.fx, which the test writes next to
    // fx.ds2 in the same temporary directory.
    scene.materials = {{"Flat", "flat.fx", {}}};
    scene.meshes = {SceneTest::TriangleMesh(100.0f)};
    SceneNodeData tube, curves, paths;
    curves.type = paths.type = SCENE_NODE_SPLINES;
    curves.name = "Curves";
    curves.splines = {Spline({0, 0, 0, 100, 0, 0, 200, 50, 0})};
    tube.type = SCENE_NODE_MODEL;
    tube.name = "Tube";
    // Index 0 is the single triangle mesh added just above.
    tube.meshes = {0};
    // The vector copies curves, so curves must be complete before this line; later changes to it
    // would not reach the scene.
    tube.children = {curves};
    paths.name = "Paths";
    paths.splines = {Spline({0, 0, 0, 300, 0, 0, 600, 200, 0, 900, 0, 100}),
                     Spline({0, 0, 0, 300, 0, 0, 0, 300, 0}, true), Spline({5, 5, 5})};
    // Root must exist before its children are set through it; Tube and Paths are its only two
    // children in the file.
    scene.root = SceneNodeData{};
    scene.root->children = {tube, paths};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SceneWrite(scene, bytes, &error)) << error;
    // The serialized bytes are copied into a string, because that is what the file writer takes.
    TestSupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

using ScriptTest::Evaluate;

class ScriptSceneFx : public testing::Test {
protected:
    void SetUp() override
    {
        // The device comes first, then the post surfaces sized to the test screen, and only then
        // the demo that renders with them.
        PostTest::Device();
        PostPrepareSurfaces(PostTest::kScreenW, PostTest::kScreenH);
        m_demo.reset(new CDemo());
    }

    void TearDown() override
    {
        // Py_XDECREF accepts nullptr, so a test that stopped before NODES was evaluated still
        // tears down.
        Py_XDECREF(m_nodes);
        m_demo.reset();
        // Post state is restored only after the demo that used it is gone.
        PostTest::RestorePost();
    }

    void Add(const char* type, const fs::path& path)
    {
        // Each resource is created from a type name and a path, then registered. Calls run in the
        // order the test makes them, so the harness script comes before the scene and the effect
        // script.
        m_demo->AddResource(m_demo->CreateResource(type, path.string()));
    }

    // Makes the script's effect and draws one frame.
    void RunEffect()
    {
        IEffect* effect = m_demo->CreateEffect("effects");
        ASSERT_NE(effect, nullptr);
        m_demo->AddEffect(effect);
        FrameInfo frame;
        frame.localTime = 1.5f;
        frame.step = 0.04f;
        frame.time = 2.0f;
        // One Render call is the single frame. The water node's update count of at least one
        // depends on this frame.
        effect->Render(frame);
    }

    // The node behind NODES[name], as its class.
    template <class TNode>
    TNode* Node(const char* name)
    {
        // PyDict_GetItemString returns a borrowed reference, so nothing is released here. A
        // missing name gives nullptr.
        PyObject* object = m_nodes ? PyDict_GetItemString(m_nodes, name) : nullptr;
        // dynamic_cast yields nullptr when the node is of another class. The EXPECT then reports
        // the name.
        auto* node = dynamic_cast<TNode*>(ScriptSceneNodeOf(object));
        EXPECT_NE(node, nullptr) << name;
        return node;
    }

    ScriptTest::DemoPtr m_demo;
    // Owned reference from Evaluate("NODES"), released in TearDown.
    PyObject* m_nodes = nullptr;
};

TEST_F(ScriptSceneFx, ScriptChecksPassAndCallsReachTheNodes)
{
    TestSupport::TempDir dir;
    WriteSceneFile(dir / "fx.ds2");
    TestSupport::WriteFile(dir / "flat.fx", kFlatEffect);
    const fs::path scripts = TestSupport::SourceDir() / "tests" / "FX";
    Add("script", scripts / "scripts" / "harness.py");
    // The harness must have started the embedded host before the scene and effect script are
    // added.
    ASSERT_TRUE(ScriptHostRunning());
    Add("scene", dir / "fx.ds2");
    // Recording starts before the effect script is added, so messages from its node constructors
    // and from the frame can all be checked.
    TestSupport::CLogRecorder log;
    Add("script", scripts / "scene_scripts" / "scene_effects.py");
    RunEffect();

    PyObject* failures = Evaluate("FAILURES");
    ASSERT_TRUE(failures && PyList_Check(failures));
    for (Py_ssize_t i = 0; i < PyList_Size(failures); ++i)
        ADD_FAILURE() << PyUnicode_AsUTF8(PyList_GetItem(failures, i));
    Py_DECREF(failures);
    PyObject* checks = Evaluate("CHECKS");
    ASSERT_NE(checks, nullptr);
    // The count must exceed 100, so a script that stopped early fails here even with an empty
    // FAILURES.
    EXPECT_GT(PyLong_AsLong(checks), 100);
    Py_DECREF(checks);
    m_nodes = Evaluate("NODES");
    ASSERT_TRUE(m_nodes && PyDict_Check(m_nodes));

    // Only the constructors that succeeded left nodes: 11 below the root.
    PyObject* scenes = Evaluate("SCENES[0]");
    ASSERT_NE(ScriptSceneOf(scenes), nullptr);
    EXPECT_EQ(ScriptSceneOf(scenes)->GetRoot()->GetChildCount(), 11u);
    Py_XDECREF(scenes);

    EXPECT_EQ(Node<CFxNodeParticleField>("dust")->GetDensity(), 1000u);
    EXPECT_EQ(Node<CFxNodeParticleField>("none")->GetDensity(), 0u);
    // The script asked for density -5; the node clamped it to 0 and logged it.
    EXPECT_TRUE(log.Contains("Particle field 'none': density -5 clamped to 0."));

    const CParticleFlowSim& sparks = Node<CParticleFlowNode>("sparks")->Sim();
    ASSERT_EQ(sparks.Flows().size(), 2u);
    EXPECT_EQ(sparks.Flows()[1].knots.size(), 4u);  // closed: the first knot again
    EXPECT_EQ(sparks.Flows()[0].period, 0.1f);
    EXPECT_EQ(sparks.Particles().size(), 6u);       // 0.35 / 0.1 per flow
    EXPECT_TRUE(sparks.Sorting());
    // Refused settings keep the last accepted ones: life stays 0.5 to 2.0 after (5, 1) was
    // refused, and the period stays 0.1 after 0 was refused.
    EXPECT_EQ(sparks.LifeMin(), 0.5f);
    EXPECT_EQ(sparks.LifeMax(), 2.0f);
    // The colour and scale tables both have 121 entries.
    ASSERT_EQ(sparks.ColourTable().size(), 121u);
    EXPECT_EQ(sparks.ColourTable()[0], 0xFFFF0000u);
    EXPECT_EQ(sparks.ColourTable()[30], 0xFF7F007Fu);
    EXPECT_EQ(sparks.ColourTable()[60], 0xFF0000FFu);
    ASSERT_EQ(sparks.ScaleTable().size(), 121u);
    EXPECT_EQ(sparks.ScaleTable()[60], 20.0f);     // the NaN ramp after it was refused
    EXPECT_TRUE(log.Contains("Particle flow 'sparks': ramp refused, its times and scales must be finite."));
    EXPECT_TRUE(log.Contains("Particle flow 'sparks': life time range (5, 1) refused, it must be 0 <= min <= max."));
    EXPECT_TRUE(log.Contains("Particle flow 'sparks': period 0 refused, it must be at least 0.0001."));
    EXPECT_TRUE(Node<CParticleFlowNode>("emptied")->Sim().Particles().empty());
    EXPECT_EQ(Node<CParticleFlowNode>("reset")->Sim().ColourTable(), std::vector<uint32_t>{kParticleDefaultColour});

    // The three calls read the ends 1 and 0 and the middle value 0.25.
    EXPECT_EQ(Node<CFxNodePathDeform>("high")->GetCurvePosition(), 1.0f);
    EXPECT_EQ(Node<CFxNodePathDeform>("low")->GetCurvePosition(), 0.0f);
    EXPECT_EQ(Node<CFxNodePathDeform>("middle")->GetCurvePosition(), 0.25f);
    // Paths holds three splines, as the log line says. Only the first is used, so the knot count
    // is that spline's 4.
    EXPECT_EQ(Node<CFxNodePathDeform>("middle")->GetKnotCount(), 4u);
    EXPECT_TRUE(log.Contains("Path deform node created with 3 splines.  Only one will be used."));

    CFxNodeSplineGrow* grow = Node<CFxNodeSplineGrow>("grow");
    EXPECT_EQ(grow->GetSweepCount(), 1u);
    // The refused -1 x 5 leaves the earlier 6 x 20 in place. The log states the limits: u from 1
    // to 256, v at least 1, u x v at most 65536.
    EXPECT_EQ(grow->GetU(), 6u);
    EXPECT_EQ(grow->GetV(), 20u);
    EXPECT_TRUE(log.Contains("Spline grow 'grow': tessellation -1 x 5 refused (u 1 to 256, v at least 1, u x v at most 65536)."));

    CFxNodeWater* water = Node<CFxNodeWater>("sea");
    EXPECT_EQ(water->GetSide(), 7);
    EXPECT_EQ(water->GetChunkSize(), 1000.0f);
    EXPECT_EQ(water->GetField().Choppiness(), 0.5f);
    // The script doubled the default amplitude.
    EXPECT_EQ(water->GetField().Amplitude(), 2.0f * kWaterDefaultAmplitude);
    EXPECT_EQ(water->GetField().WindX(), 10.0f);
    EXPECT_EQ(water->GetField().WindY(), 5.0f);
    EXPECT_GE(water->GetUpdateCount(), 1u);  // the frame's scene advance
}

} // namespace
