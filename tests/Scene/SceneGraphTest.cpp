// The scene graph: order of child operations, adding and attaching, clone,
// visibility, matrices, animation from bound records (each track kind between
// and beyond its keys) and cameras (projection, animation, reflection).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Dx9/Dx9Fixture.h"
#include "Dx9/GrScene.h"
#include "Scene/Scene.h"
#include "Scene/SceneBuild.h"
#include "Scene/SceneCamera.h"
#include "Scene/SceneImage.h"
#include "Scene/SceneWriter.h"
#include "SceneFixtures.h"

namespace {

using namespace NScene;
using SceneTest::Track;

// ---------------------------------------------------------------- helpers

// A node that records the operations it receives into a shared journal.
class CRecordingNode : public CGeometryNode {
public:
    // Keeps a reference to the journal, which must outlive the node.
    CRecordingNode(std::string_view name, std::vector<std::string>& journal) : CGeometryNode(name), m_journal(journal) {}
    // Logs before delegating to the base, so a parent's entry comes before its children's.
    void Advance(float time, float elapsed) override
    {
        m_journal.push_back("advance " + m_name);
        CGeometryNode::Advance(time, elapsed);
    }
    void PrepareForCamera(Gr::ICamera** camera) override
    {
        m_journal.push_back("prepare " + m_name);
        CGeometryNode::PrepareForCamera(camera);
    }
    // Does not call the base; it records which node heard of the addition.
    void OnChildAdded(CNode* parent, CNode* node) override
    {
        m_journal.push_back("added " + node->GetName() + " below " + parent->GetName() + " seen by " + m_name);
    }
    void OnMatrixChanged() override { m_journal.push_back("matrix " + m_name); }
    // Only journals, so test nodes put nothing into the area.
    void Attach(Gr::IArea*) override { m_journal.push_back("attach " + m_name); }

private:
    std::vector<std::string>& m_journal;
};

// Adopt takes the construction reference, so the returned holder is the sole owner until a scene
// adds one.
TRef<CRecordingNode> Recording(const char* name, std::vector<std::string>& journal)
{
    return TRef<CRecordingNode>::Adopt(new CRecordingNode(name, journal));
}

// Every scene uses the shared fixture device.
TRef<CScene> NewScene()
{
    return TRef<CScene>::Adopt(new CScene(Dx9Test::Device()));
}

// An image whose root has one child "N" of `type` with the given tracks.
struct SRecordImage {
    CSceneImage image;
    SceneNode node;
    // Renames the data to "N" so the lookup below always finds it; nested children keep their own
    // names.
    explicit SRecordImage(SceneNodeData data)
    {
        data.name = "N";
        SceneData scene;
        scene.root = SceneNodeData{};
        scene.root->name = "Root";
        scene.root->children.push_back(std::move(data));
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(SceneWrite(scene, bytes, &error)) << error;
        EXPECT_TRUE(image.Install(std::move(bytes), "test.ds2"));
        node = image.FindNode("N");
    }
};

// Nodes hold a 3x4 row-major matrix: rotation in the first three elements of each row, translation
// in elements 3, 7 and 11.
void ExpectMatrix(const float* actual, const std::vector<float>& expected, float tolerance = 1e-5f)
{
    for (int e = 0; e < 12; ++e)
        EXPECT_NEAR(actual[e], expected[e], tolerance) << "element " << e;
}

// ---------------------------------------------------------------- structure

TEST(SceneGraph, ChildOperationsRunInListOrder)
{
    std::vector<std::string> journal;
    auto scene = NewScene();
    auto a = Recording("a", journal), b = Recording("b", journal), a1 = Recording("a1", journal);
    ASSERT_TRUE(scene->AddNode(scene->GetRoot(), a.Get()));
    ASSERT_TRUE(scene->AddNode(scene->GetRoot(), b.Get()));
    // Cleared so that only the addition of a1 under a is recorded.
    journal.clear();
    ASSERT_TRUE(scene->AddNode(a.Get(), a1.Get()));
    // The parent hears first, then each ancestor; the root attaches the new node.
    EXPECT_EQ(journal, (std::vector<std::string>{"added a1 below a seen by a", "attach a1"}));

    journal.clear();
    // Advance runs depth-first in insertion order: a, a's child a1, then b.
    scene->Advance(1.0f, 0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"advance a", "advance a1", "advance b"}));
    journal.clear();
    // PrepareForCamera takes the camera by address; none is set here.
    Gr::ICamera* camera = nullptr;
    scene->GetRoot()->PrepareForCamera(&camera);
    EXPECT_EQ(journal, (std::vector<std::string>{"prepare a", "prepare a1", "prepare b"}));
}

TEST(SceneGraph, AddingTakesAReferenceAndRefusesLoops)
{
    std::vector<std::string> journal;
    auto scene = NewScene();
    auto a = Recording("a", journal), b = Recording("b", journal);
    ASSERT_TRUE(scene->AddNode(scene->GetRoot(), a.Get()));
    // The scene adds its own reference to the holder's: 1 + 1 = 2.
    EXPECT_EQ(a->GetRefCount(), 2u);
    EXPECT_EQ(a->GetParent(), scene->GetRoot());
    EXPECT_FALSE(scene->AddNode(b.Get(), b.Get()));                 // itself
    EXPECT_FALSE(scene->AddNode(b.Get(), a.Get()));                 // already has a parent
    // The only add of b that succeeds; from here b is below a.
    ASSERT_TRUE(scene->AddNode(a.Get(), b.Get()));
    EXPECT_FALSE(scene->AddNode(b.Get(), scene->GetRoot()));        // the root
    EXPECT_FALSE(scene->AddNode(nullptr, b.Get()));
    // A node that outlives its scene loses its parent, not its data.
    scene.Reset();
    EXPECT_EQ(a->GetRefCount(), 1u);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), a.Get());
    // Advancing the detached node must work without a scene.
    a->Advance(0.0f, 0.0f);
}

TEST(SceneGraph, CloneCopiesMatrixAndVisibilityOnly)
{
    std::vector<std::string> journal;
    auto node = Recording("original", journal), child = Recording("child", journal);
    // The child, matrix, visibility and binding are all set so the checks below can show which of
    // them Clone keeps.
    node->AddChild(child.Get());
    const float m[12] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
    node->SetMatrix(m);
    node->SetVisible(false);
    SRecordImage record(SceneNodeData{});
    node->Bind(record.node);
    // Clone returns a new object with one reference, taken over by the holder, and its kind is
    // plain even though the source is a recording node.
    auto copy = TRef<CNode>::Adopt(node->Clone("copy"));
    EXPECT_EQ(copy->GetName(), "copy");
    EXPECT_EQ(copy->GetKind(), uint32_t(NODE_KIND_PLAIN));
    EXPECT_FALSE(copy->IsVisible());
    EXPECT_EQ(copy->GetChildCount(), 0u);
    EXPECT_FALSE(copy->GetRecord());
    ExpectMatrix(copy->GetMatrix(), {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3}, 0.0f);
}

TEST(SceneGraph, InvisibleSubtreeIsAdvancedButNotPrepared)
{
    std::vector<std::string> journal;
    auto scene = NewScene();
    auto a = Recording("a", journal), a1 = Recording("a1", journal), b = Recording("b", journal);
    scene->AddNode(scene->GetRoot(), a.Get());
    scene->AddNode(a.Get(), a1.Get());
    scene->AddNode(scene->GetRoot(), b.Get());
    // Hiding a removes the whole subtree, a1 included, from preparation but not from Advance.
    a->SetVisible(false);
    journal.clear();
    Gr::ICamera* camera = nullptr;
    scene->GetRoot()->PrepareForCamera(&camera);
    EXPECT_EQ(journal, (std::vector<std::string>{"prepare b"}));
    journal.clear();
    scene->Advance(0.0f, 0.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"advance a", "advance a1", "advance b"}));
}

// ---------------------------------------------------------------- matrices

TEST(SceneGraph, PointMapsToRotationTimesPointPlusTranslation)
{
    CNode node("n");
    // Rows (0, -1, 0) and (1, 0, 0) send (x, y) to (-y, x): (1, 2, 3) becomes (-2, 1, 3), plus
    // (10, 20, 30) gives (8, 21, 33).
    const float m[12] = {0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30};  // 90 degrees about z
    node.SetMatrix(m);
    const float p[3] = {1, 2, 3};
    float out[3];
    SceneMatrixTransformPoint(node.GetMatrix(), p, out);
    EXPECT_FLOAT_EQ(out[0], 10 - 2);
    EXPECT_FLOAT_EQ(out[1], 20 + 1);
    EXPECT_FLOAT_EQ(out[2], 30 + 3);
    // SetPosition replaces only the translation elements and keeps the rotation.
    node.SetPosition(-1, -2, -3);
    ExpectMatrix(node.GetMatrix(), {0, -1, 0, -1, 1, 0, 0, -2, 0, 0, 1, -3}, 0.0f);
}

TEST(SceneGraph, SetMatrixAndSetPositionTellTheNode)
{
    std::vector<std::string> journal;
    auto node = Recording("n", journal);
    node->SetPosition(1, 2, 3);
    node->SetMatrix(kIdentityMatrix);
    node->SetVisible(false);
    // SetPosition and SetMatrix each report one matrix change; SetVisible reports none.
    EXPECT_EQ(journal, (std::vector<std::string>{"matrix n", "matrix n"}));
}

// A child's record transform is relative to its parent: the parent's matrix
// applies after the child's own.
TEST(SceneGraph, ChildAnimatesBelowItsParent)
{
    SceneNodeData parentData, childData;
    parentData.position = Track({0}, {10, 0, 0});
    parentData.rotation = Track({0}, {0, 0, 0.70710678f, 0.70710678f});  // 90 degrees about z
    childData.name = "C";
    childData.position = Track({0}, {1, 0, 0});
    // Pushes a copy, so childData must be filled before this line.
    parentData.children.push_back(childData);
    // The parent data is renamed "N" by SRecordImage, while the child stays "C".
    SRecordImage record(parentData);
    auto scene = NewScene();
    auto parent = TRef<CNode>::Adopt(new CNode("p")), child = TRef<CNode>::Adopt(new CNode("c"));
    parent->Bind(record.node);
    child->Bind(record.image.FindNode("C"));
    scene->AddNode(scene->GetRoot(), parent.Get());
    scene->AddNode(parent.Get(), child.Get());
    // One Advance from the root updates the parent before the child, so the child sees the
    // parent's new matrix.
    scene->Advance(0.0f, 0.0f);
    // The child's origin: the parent's rotation turns (1, 0, 0) into (0, 1, 0).
    EXPECT_NEAR(child->GetMatrix()[3], 10.0f, 1e-5f);
    EXPECT_NEAR(child->GetMatrix()[7], 1.0f, 1e-5f);
    EXPECT_NEAR(child->GetMatrix()[11], 0.0f, 1e-5f);
}

// ---------------------------------------------------------------- animation

struct STrackCase {
    const char* name;
    float time;
    std::vector<float> matrix;
};

TEST(SceneGraph, PositionTrackBetweenAndBeyondKeys)
{
    SceneNodeData data;
    // Two keys: (0, 0, 0) at time 1 and (2, 4, 6) at time 2; before the first key the first value
    // holds, after the last the last one does.
    data.position = Track({1, 2}, {0, 0, 0, 2, 4, 6});
    SRecordImage record(data);
    CNode node("n");
    node.Bind(record.node);
    const STrackCase cases[] = {
        {"before", 0.0f, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"middle", 1.5f, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}},
        {"after", 3.0f, {1, 0, 0, 2, 0, 1, 0, 4, 0, 0, 1, 6}},
    };
    for (const STrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        node.Advance(c.time, 0.0f);
        ExpectMatrix(node.GetMatrix(), c.matrix);
    }
}

TEST(SceneGraph, RotationTrackInterpolatesComponentwise)
{
    SceneNodeData data;
    // Keys (0, 0, 0, 1), the identity, at time 0 and (0, 0, 1, 0) at time 1; before time 0 the
    // identity holds.
    data.rotation = Track({0, 1}, {0, 0, 0, 1, 0, 0, 1, 0});
    SRecordImage record(data);
    CNode node("n");
    node.Bind(record.node);
    const STrackCase cases[] = {
        {"before", -1.0f, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        // (0, 0, 0.5, 0.5) normalised: 90 degrees about z.
        {"middle", 0.5f, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
        // (0, 0, 1, 0): 180 degrees about z.
        {"after", 2.0f, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0}},
    };
    for (const STrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        node.Advance(c.time, 0.0f);
        ExpectMatrix(node.GetMatrix(), c.matrix);
    }
}

TEST(SceneGraph, ScaleTrackScalesTheTranslationToo)
{
    SceneNodeData data;
    data.position = Track({0}, {1, 0, 0});
    // Scale keys 1 at time 0 and 3 at time 2: time 1 gives 2, and the translation (1, 0, 0) is
    // scaled to (2, 0, 0).
    data.scale = Track({0, 2}, {1, 3});
    SRecordImage record(data);
    CNode node("n");
    node.Bind(record.node);
    const STrackCase cases[] = {
        {"first", -5.0f, {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"middle", 1.0f, {2, 0, 0, 2, 0, 2, 0, 0, 0, 0, 2, 0}},
        {"after", 9.0f, {3, 0, 0, 3, 0, 3, 0, 0, 0, 0, 3, 0}},
    };
    for (const STrackCase& c : cases) {
        SCOPED_TRACE(c.name);
        node.Advance(c.time, 0.0f);
        ExpectMatrix(node.GetMatrix(), c.matrix);
    }
}

TEST(SceneGraph, CameraFieldOfViewTrackAndClipDistances)
{
    SceneNodeData data;
    data.type = SCENE_NODE_CAMERA;
    // Fov keys 0.5 at time 1 and 1.5 at time 2, so time 1.25 gives 0.5 + 0.25 * 1.0 = 0.75.
    data.fov = Track({1, 2}, {0.5f, 1.5f});
    data.nearClip = 2.0f;
    data.farClip = 300.0f;
    SRecordImage record(data);
    auto camera = TRef<CCamera>::Adopt(new CCamera(Dx9Test::Device(), "cam"));
    // A new camera is not dirty; each Advance with a bound record marks it dirty.
    EXPECT_FALSE(camera->IsDirty());
    camera->Bind(record.node);
    const struct {
        float time, fov;
    } cases[] = {{0.0f, 0.5f}, {1.25f, 0.75f}, {4.0f, 1.5f}};
    for (const auto& c : cases) {
        camera->Advance(c.time, 0.0f);
        EXPECT_FLOAT_EQ(camera->GetFieldOfView(), c.fov) << c.time;
        EXPECT_TRUE(camera->IsDirty());
    }
    EXPECT_EQ(camera->GetNear(), 2.0f);
    EXPECT_EQ(camera->GetFar(), 300.0f);
    // The target: one unit along the negative third axis.
    EXPECT_NEAR(camera->GetTarget()[2], -1.0f, 1e-6f);
}

// The record has only a position and no camera fields, so the default lens of 75 degrees, 0.1 and
// 10000 stays.
TEST(SceneGraph, CameraBoundToAnotherRecordKeepsItsLens)
{
    SceneNodeData data;
    data.position = Track({0}, {0, 0, 5});
    SRecordImage record(data);
    auto camera = TRef<CCamera>::Adopt(new CCamera(Dx9Test::Device(), "cam"));
    camera->Bind(record.node);
    camera->Advance(0.0f, 0.0f);
    EXPECT_EQ(camera->GetMatrix()[11], 5.0f);
    EXPECT_NEAR(camera->GetFieldOfView(), 75.0 * M_PI / 180.0, 1e-6);
    EXPECT_EQ(camera->GetNear(), 0.1f);
    EXPECT_EQ(camera->GetFar(), 10000.0f);
}

// Normalised device x and y of a camera-space point for a perspective camera.
void CpuProject(const float p[3], float fov, float aspect, float* x, float* y);

// The aspect ratio the cameras below read (as the demo's would be).
float g_testAspect = 4.0f / 3.0f;
// Passed to CCamera as a function, so the camera reads g_testAspect when it needs it and the loop
// below can change the value.
float TestAspect()
{
    return g_testAspect;
}

TEST(SceneGraph, CameraWithoutARecordSeesAnUprightSeventyFiveDegreeView)
{
    auto camera = TRef<CCamera>::Adopt(new CCamera(Dx9Test::Device(), "cam"));
    camera->SetPosition(0, 0, 5);
    camera->UpdateViewIfDirty();
    // The camera sits at (0, 0, 5) unrotated, so the point relative to the eye is (3, 2, -10).
    const float point[3] = {3.0f, 2.0f, -5.0f}, relative[3] = {3.0f, 2.0f, -10.0f};
    float xy[2], x, y;
    camera->GetCamera()->Project(point, xy);
    CpuProject(relative, static_cast<float>(75.0 * M_PI / 180.0), 4.0f / 3.0f, &x, &y);
    EXPECT_NEAR(xy[0], x, 1e-5f);
    EXPECT_NEAR(xy[1], y, 1e-5f);
    EXPECT_GT(xy[0], 0.2f);  // right of centre and above it, inside the frame
    EXPECT_GT(xy[1], 0.2f);
}

// ---------------------------------------------------------------- cameras

// Normalised device x and y of a camera-space point for a perspective camera.
void CpuProject(const float p[3], float fov, float aspect, float* x, float* y)
{
    // f is the cotangent of half the field of view; dividing by -z fits a camera that looks down
    // -z. For fov 1, aspect 4/3 and (0.5, 0.5, -10), f is about 1.8305, x about 0.0686 and y about
    // 0.0915.
    const float f = 1.0f / std::tan(fov / 2);
    *x = f / aspect * p[0] / -p[2];
    *y = f * p[1] / -p[2];
}

TEST(SceneGraph, CameraProjectionFollowsTheAspectRatioItIsGiven)
{
    for (float aspect : {4.0f / 3.0f, 16.0f / 9.0f}) {
        SCOPED_TRACE(aspect);
        g_testAspect = aspect;
        auto camera = TRef<CCamera>::Adopt(new CCamera(Dx9Test::Device(), "cam", TestAspect));
        camera->SetFieldOfView(1.0f);
        camera->SetPosition(1, 2, 3);  // looking down -z, y up
        camera->UpdateViewIfDirty();
        EXPECT_FALSE(camera->IsDirty());
        // The point minus the eye (1, 2, 3) gives (0.5, 0.5, -10).
        const float point[3] = {1.5f, 2.5f, -7.0f}, relative[3] = {0.5f, 0.5f, -10.0f};
        float xy[2], x, y;
        camera->GetCamera()->Project(point, xy);
        CpuProject(relative, 1.0f, aspect, &x, &y);
        EXPECT_NEAR(xy[0], x, 1e-5f);
        EXPECT_NEAR(xy[1], y, 1e-5f);
    }
}

TEST(SceneGraph, CameraViewChangesOnlyWhenMarkedDirty)
{
    auto camera = TRef<CCamera>::Adopt(new CCamera(Dx9Test::Device(), "cam"));
    const float eye0[3] = {0, 0, 0};
    // A rotation through SetMatrix alone does not move the view.
    const float turned[12] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0};
    // SetMatrix does not mark the camera dirty, so the update below keeps the view looking
    // straight down -z from the origin.
    camera->SetMatrix(turned);
    EXPECT_FALSE(camera->IsDirty());
    camera->UpdateViewIfDirty();
    float ray[3];
    camera->GetCamera()->GetRayDirection(0.5f, 0.5f, ray);
    EXPECT_NEAR(ray[2], -1.0f, 1e-5f);
    EXPECT_EQ(camera->GetCamera()->GetPosition()[0], eye0[0]);
    // SetPosition marks the camera dirty, so the next update takes the turned matrix.
    camera->SetPosition(0, 0, 0);
    camera->UpdateViewIfDirty();
    camera->GetCamera()->GetRayDirection(0.5f, 0.5f, ray);
    // Now it looks along the negated third column (0, -1, 0).
    EXPECT_NEAR(ray[1], 1.0f, 1e-5f);
}

TEST(SceneGraph, ReflectZMirrorsEyeAndAxes)
{
    auto camera = TRef<CCamera>::Adopt(new CCamera(Dx9Test::Device(), "cam"));
    // Eye at (1, 2, 5), looking down and along +y: back axis (0, -0.6, 0.8), up (0, 0.8, 0.6).
    const float m[12] = {1, 0, 0, 1, 0, 0.8f, -0.6f, 2, 0, 0.6f, 0.8f, 5};
    camera->SetMatrix(m);
    // Mirrors across z = 1: the z components of the axes change sign and the eye z goes from 5 to
    // 2 * 1 - 5 = -3.
    camera->ReflectZ(1.0f);
    EXPECT_TRUE(camera->IsDirty());
    ExpectMatrix(camera->GetMatrix(), {1, 0, 0, 1, 0, 0.8f, -0.6f, 2, 0, -0.6f, -0.8f, -3});
    // A zero axis stays zero rather than turning into NaN.
    const float flat[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    camera->SetMatrix(flat);
    camera->ReflectZ(0.0f);
    ExpectMatrix(camera->GetMatrix(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -4});
}

TEST(SceneGraph, SetFromRecordWritesTheRecordTransformDirectly)
{
    SceneNodeData data;
    data.type = SCENE_NODE_CAMERA;
    data.fov = Track({0}, {0.9f});
    data.position = Track({0}, {3, 4, 5});
    data.nearClip = 1.0f;
    data.farClip = 50.0f;
    SRecordImage record(data);
    std::vector<std::string> journal;
    auto camera = TRef<CCamera>::Adopt(new CCamera(Dx9Test::Device(), "cam"));
    // Reads the record at time 0 without binding: fov, transform and clip distances are written at
    // once and the camera is marked dirty.
    camera->SetFromRecord(record.node, 0.0f);
    EXPECT_TRUE(camera->IsDirty());
    EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 0.9f);
    ExpectMatrix(camera->GetMatrix(), {1, 0, 0, 3, 0, 1, 0, 4, 0, 0, 1, 5}, 0.0f);
    EXPECT_EQ(camera->GetFar(), 50.0f);
}

TEST(SceneGraph, RenderGivesTheCameraTheSceneDrawList)
{
    auto scene = NewScene();
    auto camera = TRef<CCamera>::Adopt(new CCamera(scene->GetDevice(), "cam"));
    scene->AddNode(scene->GetRoot(), camera.Get());
    // Before rendering, the camera draws into its own area and not the scene's.
    EXPECT_NE(camera->GetCamera()->GetArea(), scene->GetArea());
    RenderScene(*camera, *scene);
    EXPECT_EQ(camera->GetCamera()->GetArea(), scene->GetArea());
    // The device is shared by the tests, so the frame the render used is ended here.
    Dx9Test::Device().EndFrame();
}

} // namespace

namespace {

TEST(SceneGraph, RecordNodesGoDirectlyBelowTheParent)
{
    CSceneImage image;
    ASSERT_TRUE(image.Install(SceneTest::SampleImage(), "sample.ds2"));
    CNode root("root");
    std::vector<std::string> seen;
    // Called for each record in pre-order; a null result skips that record, but its children are
    // still visited and attached directly to root.
    SceneAddRecordNodes(root, image.Root(), [&](SceneNode record) -> CNode* {
        seen.push_back(record.Name());
        if (record.IsCamera())
            return new CCamera(Dx9Test::Device(), record.Name());
        return record.IsModel() ? new CNode(record.Name()) : nullptr;
    });
    // Root, Paths and Empty give null, so Lid comes under root as the third child although its
    // record is below Box.
    EXPECT_EQ(seen, (std::vector<std::string>{"Root", "Camera01", "Box", "Lid", "Paths", "Empty"}));
    ASSERT_EQ(root.GetChildCount(), 3u);
    EXPECT_EQ(root.GetChild(0)->GetKind(), uint32_t(NODE_KIND_CAMERA));
    CNode* box = root.GetChild(1);
    EXPECT_EQ(box->GetName(), "Box");
    // Each created node is bound to the record it was made from.
    EXPECT_EQ(box->GetRecord(), image.FindNode("Box"));
    EXPECT_EQ(root.GetChild(2)->GetName(), "Lid");
    // Box: position (2, 4, 6) after its last key under scale 2.
    root.Advance(5.0f, 0.0f);
    EXPECT_FLOAT_EQ(box->GetMatrix()[3], 4.0f);
    EXPECT_FLOAT_EQ(box->GetMatrix()[0], 2.0f);
}

} // namespace
