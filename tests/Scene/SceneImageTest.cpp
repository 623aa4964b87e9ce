// The scene image: what the writer puts in reads back field by field, the
// signature and version messages, lookups by name and the index width rule.
#include <gtest/gtest.h>

#include <cstring>

#include "Scene/SceneImage.h"
#include "SceneFixtures.h"
#include "support/LogRecorder.h"

using namespace NScene;
using TestSupport::CLogRecorder;

namespace {

// Takes the bytes by value and moves them into Install. With expectOk false, the caller gets the
// image in its refused state.
CSceneImage Installed(std::vector<uint8_t> bytes, bool expectOk = true)
{
    CSceneImage image;
    EXPECT_EQ(image.Install(std::move(bytes), "test.ds2"), expectOk);
    return image;
}

void ExpectTrack(const SceneTrack& track, const std::vector<float>& times, const std::vector<float>& values)
{
    // ASSERT failures return from this helper only; the calling test goes on.
    ASSERT_TRUE(track);
    ASSERT_EQ(track.KeyCount(), times.size());
    // Components per key are the value count over the key count. Position keys 0,0,0 and 2,4,6 at
    // two times give 3; the single rotation key gives 4.
    const unsigned components = unsigned(values.size() / times.size());
    // Value(k, components, c) reads component c of key k, so values are laid out key by key.
    for (uint32_t k = 0; k < times.size(); ++k) {
        EXPECT_EQ(track.Time(k), times[k]);
        for (unsigned c = 0; c < components; ++c)
            EXPECT_EQ(track.Value(k, components, c), values[k * components + c]);
    }
}

void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

} // namespace

TEST(SceneImage, EmptyImageReadsAsSceneWithoutRecords)
{
    // A default image holds a header-only image of kSceneHeaderSize bytes, so every lookup answers
    // empty without a separate null state.
    const CSceneImage image;
    EXPECT_EQ(image.Bytes().size(), kSceneHeaderSize);
    EXPECT_FALSE(image.Root());
    EXPECT_EQ(image.TextureCount(), 0u);
    EXPECT_EQ(image.MaterialCount(), 0u);
    EXPECT_EQ(image.MeshCount(), 0u);
    EXPECT_FALSE(image.FindNode("anything"));
    EXPECT_FALSE(image.FindMaterial("anything"));
    EXPECT_FALSE(image.Mesh(0));
}

TEST(SceneImage, TablesRoundTrip)
{
    const SceneData data = SceneTest::SampleScene();
    const CSceneImage image = Installed(SceneTest::SampleImage());
    // The sample carries version 11, the current one according to the version message tested
    // below.
    EXPECT_EQ(image.Version(), 11u);
    ASSERT_EQ(image.TextureCount(), 2u);
    EXPECT_STREQ(image.Texture(0).FileName(), "wood.png");
    EXPECT_FALSE(image.Texture(0).IsCube());
    EXPECT_STREQ(image.Texture(1).FileName(), "sky.dds");
    EXPECT_TRUE(image.Texture(1).IsCube());
    // An index past the texture table yields a view that tests false instead of failing.
    EXPECT_FALSE(image.Texture(2));

    ASSERT_EQ(image.MaterialCount(), 2u);
    const SceneMaterial sky = image.Material(1);
    EXPECT_STREQ(sky.Name(), "Sky");
    EXPECT_STREQ(sky.EffectFile(), "sky.fx");
    ASSERT_EQ(sky.TextureCount(), 2u);
    // Sky's texture slots name the two textures in reverse order.
    EXPECT_EQ(sky.TextureIndex(0), 1u);
    EXPECT_EQ(sky.TextureIndex(1), 0u);

    ASSERT_EQ(image.MeshCount(), 2u);
    for (uint32_t m = 0; m < 2; ++m) {
        const SceneMesh mesh = image.Mesh(m);
        const SceneMeshData& expected = data.meshes[m];
        EXPECT_EQ(mesh.VertexFlags(), expected.vertexFlags);
        EXPECT_EQ(mesh.Stride(), 32u);
        EXPECT_EQ(mesh.MaterialIndex(), expected.material);
        ASSERT_EQ(mesh.VertexCount(), expected.VertexCount());
        EXPECT_EQ(std::memcmp(mesh.VertexData(), expected.vertices.data(), expected.vertices.size()), 0);
        ASSERT_EQ(mesh.IndexCount(), expected.indices.size());
        // Both meshes have far fewer than 65535 vertices, so their indices are 16-bit.
        EXPECT_FALSE(mesh.Has32BitIndices());
        for (uint32_t i = 0; i < mesh.IndexCount(); ++i)
            EXPECT_EQ(mesh.Index(i), expected.indices[i]);
    }
}

TEST(SceneImage, NodesRoundTrip)
{
    const CSceneImage image = Installed(SceneTest::SampleImage());
    const SceneNode root = image.Root();
    ASSERT_TRUE(root);
    // The six nodes are root, camera, box, lid, paths and the empty transform node.
    EXPECT_EQ(image.NodeCount(), 6u);
    EXPECT_STREQ(root.Name(), "Root");
    EXPECT_EQ(root.Type(), SCENE_NODE_TRANSFORM);
    ASSERT_EQ(root.ChildCount(), 4u);
    // Child(4) is past the four children, so it yields an empty view.
    EXPECT_FALSE(root.Child(4));

    const SceneNode camera = root.Child(0);
    EXPECT_EQ(camera.Type(), SCENE_NODE_CAMERA);
    EXPECT_STREQ(SceneNodeTypeName(camera.Type()), "Camera");
    EXPECT_EQ(camera.NearClip(), 0.5f);
    EXPECT_EQ(camera.FarClip(), 500.0f);
    ExpectTrack(camera.FovTrack(), {0, 2}, {0.8f, 1.2f});
    ExpectTrack(camera.RotationTrack(), {0}, {0, 0, 0.70710678f, 0.70710678f});
    EXPECT_FALSE(camera.PositionTrack());
    EXPECT_EQ(camera.MeshCount(), 0u);  // not a model

    const SceneNode box = root.Child(1);
    EXPECT_STREQ(SceneNodeTypeName(box.Type()), "Model");
    ASSERT_EQ(box.MeshCount(), 1u);
    EXPECT_EQ(box.MeshIndex(0), 0u);
    ExpectTrack(box.PositionTrack(), {1, 2}, {0, 0, 0, 2, 4, 6});
    ExpectTrack(box.ScaleTrack(), {0}, {2});
    const SceneTransfer transfer = box.Transfer();
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer.Order(), 2u);
    EXPECT_EQ(transfer.BasisCount(), 1u);
    ASSERT_EQ(transfer.FloatCount(), 24u);
    // 24 floats is (1 + 1 basis) × 3 × order 2 squared = 2 × 3 × 4. All of them are in use, and
    // the hostile test refuses 23.
    EXPECT_EQ(transfer.UsedFloatCount(), 24u);
    EXPECT_EQ(transfer.Float(23), 23 * 0.125f);
    EXPECT_EQ(box.NearClip(), 0.0f);  // not a camera
    const SceneNode lid = box.Child(0);
    EXPECT_STREQ(lid.Name(), "Lid");
    ASSERT_EQ(lid.MeshCount(), 2u);
    EXPECT_EQ(lid.MeshIndex(0), 1u);
    EXPECT_FALSE(lid.Transfer());

    const SceneNode paths = root.Child(2);
    EXPECT_STREQ(SceneNodeTypeName(paths.Type()), "Splines");
    ASSERT_EQ(paths.SplineCount(), 2u);
    EXPECT_TRUE(paths.Spline(0).IsClosed());
    EXPECT_FALSE(paths.Spline(1).IsClosed());
    ASSERT_EQ(paths.Spline(0).KnotCount(), 3u);
    // Knot(k, c) reads component c of knot k.
    EXPECT_EQ(paths.Spline(0).Knot(2, 1), 1.0f);
    EXPECT_EQ(paths.Spline(1).Knot(1, 2), 6.0f);
    EXPECT_FALSE(paths.Spline(2));

    EXPECT_STREQ(SceneNodeTypeName(root.Child(3).Type()), "Transform");
    // Type 16 has no name; the hostile test uses the same value as an unknown type.
    EXPECT_EQ(SceneNodeTypeName(16), nullptr);
}

TEST(SceneImage, RecordsArePackedWithoutPadding)
{
    const std::vector<uint8_t> bytes = SceneTest::SampleImage();
    const CSceneImage image = Installed(bytes);
    // The first texture record follows its two-slot table right behind the header.
    EXPECT_EQ(image.Texture(0).Record() - image.Bytes().data(), ptrdiff_t(kSceneHeaderSize + 8));
    // A node record: the type byte, then the name offset at byte 1.
    const SceneNode root = image.Root();
    int32_t nameOffset = 0;
    // The offset is copied out with memcpy because it sits at an odd address. Like every offset in
    // the image, it counts from its own field, here byte 1.
    std::memcpy(&nameOffset, root.Record() + 1, 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(root.Record() + 1 + nameOffset), "Root");
}

TEST(SceneImage, WrongSignatureIsReported)
{
    std::vector<uint8_t> bytes = SceneTest::SampleImage();
    // Byte 0 belongs to the signature.
    bytes[0] = 'X';
    CLogRecorder log;
    const CSceneImage image = Installed(bytes, false);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Scene file test.ds2 has incorrect file signature!");
    EXPECT_FALSE(image.Root());
    // After the refusal, the image falls back to the same header-only state as a default image.
    EXPECT_EQ(image.Bytes().size(), kSceneHeaderSize);
}

TEST(SceneImage, Version10IsReportedAndLeavesNoRoot)
{
    std::vector<uint8_t> bytes = SceneTest::SampleImage();
    // 10 is one below the current version; InstallAgainReplacesTheImage uses 12 to show a newer
    // version is refused too.
    SetU32(bytes, Header::kVersion, 10);
    CLogRecorder log;
    const CSceneImage image = Installed(bytes, false);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0], "Scene file test.ds2 has incorrect version 10!  The current version is 11.");
    EXPECT_FALSE(image.Root());
    EXPECT_EQ(image.MaterialCount(), 0u);
}

TEST(SceneImage, InstallAgainReplacesTheImage)
{
    CSceneImage image = Installed(SceneTest::SampleImage());
    ASSERT_TRUE(image.Root());
    std::vector<uint8_t> bad = SceneTest::SampleImage();
    SetU32(bad, Header::kVersion, 12);
    // The refused install discards the sample installed before it instead of keeping it.
    EXPECT_FALSE(image.Install(bad, "again.ds2"));
    EXPECT_FALSE(image.Root());
    EXPECT_EQ(image.MeshCount(), 0u);
}

TEST(SceneImage, NamesMatchIgnoringAsciiCaseOnly)
{
    const CSceneImage image = Installed(SceneTest::SampleImage());
    EXPECT_STREQ(image.FindNode("camera01").Name(), "Camera01");
    EXPECT_STREQ(image.FindNode("LID").Name(), "Lid");
    EXPECT_STREQ(image.FindMaterial("sky").Name(), "Sky");
    EXPECT_FALSE(image.FindMaterial("Sky2"));
    EXPECT_FALSE(image.FindNode("Cam"));
    // Only ASCII letters are folded; other bytes must match exactly.
    EXPECT_TRUE(SceneNamesMatch("Caf\xC3\xA9", "CAF\xC3\xA9"));
    EXPECT_FALSE(SceneNamesMatch("caf\xC3\xA9", "caf\xC3\x89"));  // é and É differ outside ASCII
}

// The search is depth-first. "Twin", under the first child, is found before the second child
// "twin", and the root itself is never a candidate.
TEST(SceneImage, FindNodeSearchesEachSubtreeBeforeTheNextChildAndSkipsTheRoot)
{
    SceneData data;
    SceneNodeData deep, first, second, root;
    deep.name = "Twin";
    deep.type = SCENE_NODE_LIGHT;
    first.name = "A";
    first.children = {deep};
    second.name = "twin";
    second.type = SCENE_NODE_PLUGIN;
    root.name = "Top";
    root.children = {first, second};
    data.root = root;
    std::vector<uint8_t> bytes;
    // A null error pointer means the writer reports failure only through its return value.
    ASSERT_TRUE(SceneWrite(data, bytes, nullptr));
    const CSceneImage image = Installed(bytes);
    EXPECT_EQ(image.FindNode("TWIN").Type(), SCENE_NODE_LIGHT);  // inside the first child's subtree
    EXPECT_FALSE(image.FindNode("Top"));

    // A descendant bearing the root's name is found.
    data.root->children[1].name = "top";
    ASSERT_TRUE(SceneWrite(data, bytes, nullptr));
    EXPECT_EQ(Installed(bytes).FindNode("Top").Type(), SCENE_NODE_PLUGIN);
}

TEST(SceneImage, IndexWidthFollowsThe65535VertexRule)
{
    struct Case {
        uint32_t vertices;
        bool wide;
    };
    // 65534 vertices keep 16-bit indices, while 65535 switch to 32-bit, so the limit sits right at
    // 65535.
    for (const Case& c : {Case{65534, false}, Case{65535, true}}) {
        SceneData data;
        data.materials = {{"m", "m.fx", {}}};
        data.meshes = {SceneTest::FanMesh(c.vertices, 0)};
        // This appends a triangle that uses the highest vertex, so the widest index value must
        // round-trip: 65533 in 16 bits, 65534 in 32.
        data.meshes[0].indices.insert(data.meshes[0].indices.end(), {c.vertices - 1, c.vertices - 2, 0});
        SceneNodeData model;
        model.type = SCENE_NODE_MODEL;
        model.meshes = {0};
        data.root = SceneNodeData{};
        data.root->children = {model};
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(SceneWrite(data, bytes, nullptr));
        const size_t indexBytes = data.meshes[0].indices.size() * (c.wide ? 4 : 2);
        const CSceneImage image = Installed(bytes);
        const SceneMesh mesh = image.Mesh(0);
        EXPECT_EQ(mesh.Has32BitIndices(), c.wide) << c.vertices;
        // The index data ends where the vertex data begins. The gap is the index count times 2
        // bytes, or times 4 when wide.
        EXPECT_EQ(mesh.VertexData() - mesh.IndexData(), ptrdiff_t(indexBytes)) << c.vertices;
        // The appended triangle is the last three indices, read back here.
        EXPECT_EQ(mesh.Index(mesh.IndexCount() - 3), c.vertices - 1);
        EXPECT_EQ(mesh.Index(mesh.IndexCount() - 1), 0u);
    }
}

TEST(SceneFormat, VertexLayoutOfTheFlags)
{
    struct Case {
        uint32_t flags;
        unsigned stride;
        unsigned sets;
        std::vector<int32_t> description;
    };
    // Each description ends in 8, which is the only element when the flags are 0. Position alone
    // has stride 12, and eight sets reach 76, so each texture-coordinate set adds 8 bytes (76 - 12
    // = 64).
    const Case cases[] = {
        {0, 0, 0, {8}},
        {SCENE_VF_POSITION, 12, 0, {5, 0, 8}},
        {SCENE_VF_POSITION | 2 | 0xC0, 12, 0, {5, 0, 8}},  // bits 1, 6, 7 add nothing
        {SCENE_VF_POSITION | SCENE_VF_NORMAL | SCENE_VF_COLOR | SCENE_VF_TANGENT | SCENE_VF_BINORMAL | (1u << 9), 68, 2,
         {5, 0, 5, 4, 2, 3, 5, 5, 5, 6, 4, 7, 4, 7, 8}},
        {SCENE_VF_POSITION | (1u << 8) | (1u << 15), 76, 8, {5, 0, 4, 7, 4, 7, 4, 7, 4, 7, 4, 7, 4, 7, 4, 7, 4, 7, 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SceneVertexStride(c.flags), c.stride) << c.flags;
        EXPECT_EQ(SceneTexCoordSets(c.flags), c.sets) << c.flags;
        int32_t out[kMaxSceneVertexDescription];
        const size_t n = SceneVertexDescription(c.flags, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.description) << c.flags;
    }
    // SceneTexCoordFlag(n) is 1u << (n + 7) for n from 1 to 8, so 1u << 9 declares two sets and 1u
    // << 15 declares eight. Zero sets give no flag.
    EXPECT_EQ(SceneTexCoordFlag(1), 1u << 8);
    EXPECT_EQ(SceneTexCoordFlag(8), 1u << 15);
    EXPECT_EQ(SceneTexCoordFlag(0), 0u);
}
