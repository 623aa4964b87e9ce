// The writer refuses what the format cannot carry or the reader would refuse.
#include <gtest/gtest.h>

#include <functional>

#include "Scene/SceneImage.h"
#include "SceneFixtures.h"

using namespace NScene;

// Each case spoils one field of a fresh SampleScene. The error need only contain the expected
// text, because the match is a substring search.
TEST(SceneWriter, RefusesDataTheReaderWouldRefuse)
{
    struct Case {
        const char* name;
        std::function<void(SceneData&)> spoil;
        const char* error;
    };
    // Worked counts: the Box position track has two keys, so it needs 6 values, and one pop_back
    // leaves 5. Removing one vertex byte leaves a size that is no multiple of 32.
    const Case cases[] = {
        {"material names a missing texture", [](SceneData& s) { s.materials[0].textures = {2}; },
         "material 0 names texture 2 of 2"},
        {"mesh names a missing material", [](SceneData& s) { s.meshes[1].material = 5; }, "mesh 1 names material 5"},
        {"index past the vertices", [](SceneData& s) { s.meshes[0].indices[0] = 5; }, "mesh 0 has index 5"},
        {"vertex bytes not whole vertices", [](SceneData& s) { s.meshes[0].vertices.pop_back(); },
         "not a whole number of 32-byte vertices"},
        {"model names a missing mesh", [](SceneData& s) { s.root->children[1].meshes = {2}; },
         "model 'Box' names mesh 2"},
        {"camera without field of view", [](SceneData& s) { s.root->children[0].fov = {}; },
         "camera 'Camera01' needs a field-of-view track"},
        {"track values do not match keys", [](SceneData& s) { s.root->children[1].position->values.pop_back(); },
         "node 'Box': a track has 2 keys but 5 values"},
        {"transfer of the wrong shape", [](SceneData& s) { s.root->children[1].transfer->floats.pop_back(); },
         "transfer record of the wrong shape"},
        {"spline with a partial knot", [](SceneData& s) { s.root->children[2].splines[0].knots.pop_back(); },
         "spline of 8 floats"},
        {"unknown node type", [](SceneData& s) { s.root->children[3].type = 16; }, "unknown type 16"},
    };
    for (const Case& c : cases) {
        // A new scene is made for every case, so exactly one spoil is in effect at a time.
        SceneData scene = SceneTest::SampleScene();
        c.spoil(scene);
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(SceneWrite(scene, image, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(SceneWriter, DepthCapMatchesTheReader)
{
    SceneData scene;
    SceneNodeData chain;
    // The chain starts as one node, and each pass wraps it in a new parent. kMaxNodeDepth - 1
    // passes give kMaxNodeDepth levels.
    for (unsigned level = 1; level < kMaxNodeDepth; ++level) {
        SceneNodeData parent;
        parent.children = {std::move(chain)};
        chain = std::move(parent);
    }
    scene.root = chain;  // kMaxNodeDepth levels
    std::vector<uint8_t> image;
    ASSERT_TRUE(SceneWrite(scene, image, nullptr));
    CSceneImage installed;
    // A scene exactly at the cap must also install, so writer and reader agree on the limit.
    EXPECT_TRUE(installed.Install(image, "deep.ds2"));
    SceneNodeData deeper;
    // One more level than the cap, which the writer must refuse.
    deeper.children = {chain};
    scene.root = deeper;
    std::string error;
    EXPECT_FALSE(SceneWrite(scene, image, &error));
    EXPECT_NE(error.find("deeper than 256"), std::string::npos) << error;
}

TEST(SceneWriter, EmptySceneIsAHeaderWithNothingBehindIt)
{
    std::vector<uint8_t> image;
    // A null error pointer is accepted.
    ASSERT_TRUE(SceneWrite(SceneData{}, image, nullptr));
    // No root and no records: the image is only the header.
    EXPECT_EQ(image.size(), kSceneHeaderSize);
    CSceneImage installed;
    ASSERT_TRUE(installed.Install(image, "empty.ds2"));
    // The image of an empty scene has no root, and Root() converts to false.
    EXPECT_FALSE(installed.Root());
}
