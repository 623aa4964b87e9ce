// Scene resources of a demo: plain and compressed files load the same image,
// refused files leave an empty resource with their message, names are found
// by the lookup rules, geometry takes 32-bit indices from 65535 vertices on
// and is shared per mesh record, a material binds only as many textures as
// its effect has, and a reload leaves what still points into the old image
// readable.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Demo/Demo.h"
#include "Dx9/Dx9Fixture.h"
#include "Dx9/Dx9Geometry.h"
#include "Dx9/Dx9Model.h"
#include "Dx9/GrMaterial.h"
#include "FX/FxSceneResource.h"
#include "Render/PostFixture.h"
#include "Render/RenderDevice.h"
#include "Scene/Scene.h"
#include "Scene/SceneFile.h"
#include "Scene/SceneModelNode.h"
#include "Scene/SceneWriter.h"
#include "support/LogRecorder.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace NScene;

// One texture parameter.
const char kOneTextureEffect[] = R"(shared float4x4 WorldViewProjection;
texture base;
sampler baseSampler = sampler_state { Texture = <base>; };
float4 VS(float3 p : POSITION) : POSITION { return mul(float4(p, 1), WorldViewProjection); }
float4 PS() : COLOR0 { return tex2D(baseSampler, float2(0.5, 0.5)); }
technique t { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// When the unique_ptr lets go, the demo is ended through Destroy rather than delete.
struct DemoDeleter {
    void operator()(CDemo* demo) const { demo->Destroy(); }
};

SceneMeshData Mesh(uint32_t vertexCount)
{
    // Vertex v is (v % 3, (v % 5) * 0.5, 0), except vertex 1, which is raised to z = 2. The bytes
    // are the three floats in order.
    SceneMeshData mesh;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const float p[3] = {float(v % 3), float(v % 5) * 0.5f, v == 1 ? 2.0f : 0.0f};
        const auto* bytes = reinterpret_cast<const uint8_t*>(p);
        mesh.vertices.insert(mesh.vertices.end(), bytes, bytes + sizeof p);
    }
    // One triangle reaches the last vertex, so the index buffer must hold vertexCount - 1, for
    // example 65534 for Mesh(65535).
    mesh.indices = {0, 1, vertexCount - 1};
    return mesh;
}

SceneNodeData Node(uint8_t type, std::string name, std::vector<SceneNodeData> children = {})
{
    SceneNodeData node;
    node.type = type;
    node.name = std::move(name);
    node.children = std::move(children);
    // Only camera nodes get a field of view.
    if (type == SCENE_NODE_CAMERA)
        node.fov = {{0}, {0.8f}};
    return node;
}

SceneNodeData Model(std::string name, uint32_t mesh)
{
    SceneNodeData node = Node(SCENE_NODE_MODEL, std::move(name));
    node.meshes = {mesh};
    return node;
}

// Root "Root": camera "CamOne"; model "BoxA" (mesh 0); transform "Dup" with
// the model "Twin" (mesh 0) below it; a transform "Twin"; "Caf\xc3\x89" and
// models on 65534 and 65535 vertices.
SceneData Sample()
{
    SceneData scene;
    // Neither texture file exists. The material lists both textures although its effect has only
    // one texture parameter.
    scene.textures = {{"missing_first.png", false}, {"missing_second.png", false}};
    scene.materials = {{"Shiny", "one.fx", {0, 1}}};
    // Mesh 1 has 65534 vertices and mesh 2 has 65535, one on each side of the point where 32-bit
    // indices begin.
    scene.meshes = {Mesh(8), Mesh(65534), Mesh(65535)};
    scene.root = Node(SCENE_NODE_TRANSFORM, "Root",
                      {Node(SCENE_NODE_CAMERA, "CamOne"), Model("BoxA", 0),
                       Node(SCENE_NODE_TRANSFORM, "Dup", {Model("Twin", 0)}), Node(SCENE_NODE_TRANSFORM, "Twin"),
                       Node(SCENE_NODE_TRANSFORM, "Caf\xc3\x89"), Model("Below", 1), Model("AtLimit", 2)});
    return scene;
}

std::vector<uint8_t> Written(const SceneData& scene)
{
    std::vector<uint8_t> image;
    std::string error;
    // A failed write is reported, and the test goes on with whatever bytes were produced.
    EXPECT_TRUE(SceneWrite(scene, image, &error)) << error;
    return image;
}

class SceneResource : public testing::Test {
protected:
    void SetUp() override
    {
        // The post tests' device is set up before the demo is created.
        PostTest::Device();
        m_image = Written(Sample());
        // The effect named by the sample's material is written next to the scene files.
        TestSupport::WriteFile(m_dir / "one.fx", kOneTextureEffect);
        m_demo.reset(new CDemo());
    }
    void TearDown() override
    {
        // The demo is destroyed first, and only then is the post state restored.
        m_demo.reset();
        PostTest::RestorePost();
    }

    // Writes the bytes as a file in the temp directory and returns its path.
    fs::path Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        TestSupport::WriteFile(m_dir / name, std::string(bytes.begin(), bytes.end()));
        return m_dir / name;
    }

    CSceneResource* Add(const fs::path& path)
    {
        // The demo creates the resource by the type "scene" and takes it in. The dynamic_cast
        // gives null if the result is not a scene resource.
        IResource* resource = m_demo->CreateResource("scene", path.string());
        m_demo->AddResource(resource);
        EXPECT_EQ(resource->GetType(), "scene");
        return dynamic_cast<CSceneResource*>(resource);
    }

    TestSupport::TempDir m_dir;
    std::vector<uint8_t> m_image;
    std::unique_ptr<CDemo, DemoDeleter> m_demo;
};

TEST_F(SceneResource, PlainAndCompressedFilesLoadTheSameImage)
{
    // The compressed encoding must be recognised as compressed and must be smaller, so that the
    // two files really take different load paths.
    const std::vector<uint8_t> compressed = SceneEncodeFile(m_image, true);
    ASSERT_TRUE(SceneFileIsCompressed(compressed));
    ASSERT_LT(compressed.size(), m_image.size());
    CSceneResource* plain = Add(Write("plain.ds2", m_image));
    CSceneResource* packed = Add(Write("packed.ds2", compressed));
    ASSERT_TRUE(plain && packed);
    EXPECT_EQ(plain->GetImage().Bytes(), m_image);
    EXPECT_EQ(packed->GetImage().Bytes(), m_image);
    EXPECT_TRUE(packed->Root());
}

TEST_F(SceneResource, RefusedFilesLeaveAnEmptyResourceWithTheirMessage)
{
    // The first copy has byte 4 set to 10, which the message reports as version 10. The second
    // copy has a different first byte, which breaks the signature.
    std::vector<uint8_t> version10 = m_image, unsigned10 = m_image, damaged = SceneEncodeFile(m_image, true);
    version10[4] = 10;
    unsigned10[0] = 'X';
    damaged.resize(damaged.size() / 2);  // the decompression fails: read as a wrong signature
    const struct {
        const char* name;
        const std::vector<uint8_t>* bytes;
        std::string message;
    } cases[] = {
        {"ten.ds2", &version10, "Scene file %s has incorrect version 10!  The current version is 11."},
        {"sig.ds2", &unsigned10, "Scene file %s has incorrect file signature!"},
        {"cut.ds2", &damaged, "Scene file %s has incorrect file signature!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::CLogRecorder log;
        const fs::path path = Write(c.name, *c.bytes);
        CSceneResource* resource = Add(path);
        ASSERT_NE(resource, nullptr);
        std::string expected = c.message;
        // Replaces %s with the file's path to get the exact message that should be logged.
        expected.replace(expected.find("%s"), 2, path.string());
        EXPECT_TRUE(log.Contains(expected)) << expected;
        EXPECT_FALSE(resource->Root());
        EXPECT_FALSE(resource->FindNode("BoxA"));
        EXPECT_FALSE(resource->FindMaterial("Shiny"));
        // Every refused file is expected to leave an image of 43 zero bytes rather than the file's
        // bytes.
        EXPECT_EQ(resource->GetImage().Bytes(), std::vector<uint8_t>(43, 0));
    }
    // A file that cannot be read: empty, and the error names it.
    TestSupport::CLogRecorder log;
    CSceneResource* missing = Add(m_dir / "none.ds2");
    EXPECT_FALSE(missing->Root());
    ASSERT_EQ(log.Messages().size(), 1u);
    // rfind starting at position 0 only tests whether the message begins with the prefix.
    EXPECT_EQ(log.Messages()[0].rfind("Cannot read the scene file '", 0), 0u) << log.Messages()[0];
    EXPECT_TRUE(log.Contains("none.ds2'")) << log.Messages()[0];
}

TEST_F(SceneResource, NamesAreFoundByTheLookupRules)
{
    CSceneResource* resource = Add(Write("names.ds2", m_image));
    const struct {
        const char* query;
        const char* found;  // null: none
        bool model;
    } cases[] = {
        {"boxa", "BoxA", true},               // A-Z without regard to case
        {"BOXA", "BoxA", true},
        {"cAF\xc3\x89", "Caf\xc3\x89", false},  // other bytes exactly
        {"caf\xc3\xa9", nullptr, false},
        {"twin", "Twin", true},               // the first child's whole subtree first
        {"Root", nullptr, false},             // the root is never compared
        {"nothing", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const SceneNode node = resource->FindNode(c.query);
        ASSERT_EQ(bool(node), c.found != nullptr);
        if (c.found) {
            EXPECT_STREQ(node.Name(), c.found);
            EXPECT_EQ(node.IsModel(), c.model);
        }
    }
    // Material names are also matched without regard to case.
    EXPECT_STREQ(resource->FindMaterial("SHINY").Name(), "Shiny");
    EXPECT_FALSE(resource->FindMaterial("dull"));
}

TEST_F(SceneResource, IndicesAre32BitFrom65535Vertices)
{
    CSceneResource* resource = Add(Write("big.ds2", m_image));
    const struct {
        const char* node;
        bool wide;
        float radius;  // the longest vertex: (1, 0.5, 2) among 8, (2, 2, 0) among more
    } cases[] = {{"Below", false, std::sqrt(8.0f)}, {"AtLimit", true, std::sqrt(8.0f)}, {"BoxA", false, std::sqrt(5.25f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        // Takes the mesh named by the node's first mesh index.
        const SceneMesh mesh = resource->GetImage().Mesh(resource->FindNode(c.node).MeshIndex(0));
        // Starts at -1, so a radius that was never written fails the comparison.
        float radius = -1.0f;
        // MakeGeometry reports the bounding radius through its second argument.
        Gr::IGeometry* geometry = resource->MakeGeometry(mesh, &radius);
        ASSERT_NE(geometry, nullptr);
        // The geometry made from 65535 vertices must carry the 32-bit index flag, and the one from
        // 65534 must not.
        EXPECT_EQ((static_cast<Dx9::CDxGeometry*>(geometry)->GetFlags() & Gr::GR_GEOM_INDEX32) != 0, c.wide);
        EXPECT_NEAR(radius, c.radius, 1e-5f);
        geometry->Release();
    }
}

TEST_F(SceneResource, ModelsOnOneMeshShareOneGeometry)
{
    CSceneResource* resource = Add(Write("shared.ds2", m_image));
    auto first = TRef<CModelNode>::Adopt(new CModelNode("a"));
    auto second = TRef<CModelNode>::Adopt(new CModelNode("b"));
    // BoxA and Twin both use mesh 0, so both builds get the same geometry.
    first->Build(*resource, resource->FindNode("BoxA"));
    second->Build(*resource, resource->FindNode("Twin"));
    Gr::IGeometry* a = static_cast<Dx9::CDxModel*>(first->GetModel())->GetPart(0).geometry;
    Gr::IGeometry* b = static_cast<Dx9::CDxModel*>(second->GetModel())->GetPart(0).geometry;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 3u);  // the cache and each model
    // Dropping one model removes exactly one reference.
    second.Reset();
    EXPECT_EQ(a->GetRefCount(), 2u);
}

TEST_F(SceneResource, MaterialBindsOnlyAsManyTexturesAsItsEffectHas)
{
    CSceneResource* resource = Add(Write("material.ds2", m_image));
    TestSupport::CLogRecorder log;
    // The scene directory is entered first, so one.fx is found next to the scene file.
    resource->EnterSceneDirectory();
    Gr::IMaterial* material = resource->MakeMaterial(resource->FindMaterial("Shiny"));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTextureCount(), 1u);
    EXPECT_FALSE(log.Contains("Error loading material one.fx"));
    // Goes through every message: the first texture must have produced a loading error, and the
    // second texture must never be named.
    bool first = false, second = false;
    for (const std::string& message : log.Messages()) {
        first |= message.find("Error loading texture") != std::string::npos &&
                 message.find("missing_first.png") != std::string::npos;
        second |= message.find("missing_second.png") != std::string::npos;
    }
    EXPECT_TRUE(first) << "the one texture the effect has was looked for";
    EXPECT_FALSE(second) << "the record's second texture was bound too";
    material->Release();
}

// What still points into the old image keeps reading it; the resource then
// answers from the new one, and the new cache never hands out old geometry.
TEST_F(SceneResource, ReloadKeepsTheOldImageForItsHolders)
{
    const fs::path path = Write("reload.ds2", m_image);
    CSceneResource* resource = Add(path);
    // Takes a shared hold on the current content before the reload.
    std::shared_ptr<CSceneContent> kept = resource->GetContent();
    const SceneNode box = resource->FindNode("BoxA");
    // box and oldMesh both refer into the old image.
    const SceneMesh oldMesh = resource->GetImage().Mesh(box.MeshIndex(0));
    Gr::IGeometry* oldGeometry = resource->MakeGeometry(oldMesh, nullptr);
    auto scene = TRef<CScene>::Adopt(new CScene(*RenderDevice()));
    scene->KeepAlive(kept);
    kept.reset();  // the scene alone keeps the old content now

    SceneData changed = Sample();
    // children[1] is BoxA. Renaming it is what tells the two images apart.
    changed.root->children[1].name = "Fresh";
    Write("reload.ds2", Written(changed));
    m_demo->ReloadResources();

    EXPECT_TRUE(resource->FindNode("Fresh"));
    EXPECT_FALSE(resource->FindNode("BoxA"));
    EXPECT_STREQ(box.Name(), "BoxA");  // read from the old image, still alive
    EXPECT_EQ(resource->MakeGeometry(oldMesh, nullptr), nullptr) << "an old record is not made by the new image";
    const SceneMesh newMesh = resource->GetImage().Mesh(resource->FindNode("Fresh").MeshIndex(0));
    // A record from the new image produces a new geometry, distinct from the one made before the
    // reload.
    Gr::IGeometry* newGeometry = resource->MakeGeometry(newMesh, nullptr);
    EXPECT_NE(newGeometry, oldGeometry);
    newGeometry->Release();
    // Both geometries were made here by MakeGeometry, and each is released once.
    oldGeometry->Release();
}

} // namespace
