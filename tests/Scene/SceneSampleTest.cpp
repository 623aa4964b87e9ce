// Track sampling and node transforms read from scene records.
#include <gtest/gtest.h>

#include "Scene/SceneImage.h"
#include "Scene/SceneSample.h"
#include "SceneFixtures.h"

using namespace NScene;
using SceneTest::Track;

namespace {

// An image whose root has one child per node given; returns the installed image.
CSceneImage WithNodes(std::vector<SceneNodeData> nodes)
{
    SceneData data;
    data.root = SceneNodeData{};
    data.root->children = std::move(nodes);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SceneWrite(data, bytes, &error)) << error;
    CSceneImage image;
    EXPECT_TRUE(image.Install(bytes, "tracks.ds2"));
    return image;
}

SceneNodeData WithScale(std::optional<SceneTrackData> scale)
{
    SceneNodeData node;
    node.scale = std::move(scale);
    return node;
}

} // namespace

TEST(SceneSample, ScalarTrackCases)
{
    const CSceneImage image = WithNodes({WithScale(Track({5}, {3})), WithScale(Track({1, 2}, {10, 20})),
                                         WithScale(Track({1, 1, 2}, {4, 8, 16})), WithScale(std::nullopt),
                                         WithScale(Track({}, {}))});
    const SceneNode root = image.Root();
    struct Case {
        uint32_t child;
        float time, expected;
    };
    const Case cases[] = {
        {0, -10, 3}, {0, 5, 3}, {0, 99, 3},         // one key: that key at every time
        {1, 0, 10}, {1, 1.5f, 15}, {1, 3, 20},      // before, between, after
        {1, 1, 10}, {1, 2, 20},                     // on the keys
        {2, 1, 4},                                  // two keys at one time: the first
        {2, 1.5f, 12},                              // after them: from the second
        {3, 7, 1}, {4, 7, 1},                       // no track, no keys: the default
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SampleScalar(root.Child(c.child).ScaleTrack(), c.time, 1.0f), c.expected)
            << c.child << " at " << c.time;
}

TEST(SceneSample, RotationInterpolatesComponentwiseAndNormalisesInTheMatrix)
{
    SceneNodeData spin;
    spin.rotation = Track({0, 1}, {0, 0, 0, 1, 0, 0, 1, 0});
    const CSceneImage image = WithNodes({spin});
    const SceneNode node = image.Root().Child(0);
    float q[4];
    SampleRotation(node.RotationTrack(), 0.5f, q);
    EXPECT_FLOAT_EQ(q[2], 0.5f);
    EXPECT_FLOAT_EQ(q[3], 0.5f);
    float m[12];
    SceneNodeTransform(node, 0.5f, m);  // 90 degrees about z: x goes to y
    EXPECT_NEAR(m[0], 0, 1e-6);
    EXPECT_NEAR(m[4], 1, 1e-6);
    EXPECT_NEAR(m[1], -1, 1e-6);
    EXPECT_NEAR(m[10], 1, 1e-6);
}

TEST(SceneSample, UniformScaleScalesTheTranslationToo)
{
    SceneNodeData node;
    node.position = Track({0}, {1, 0, 0});
    node.scale = Track({0}, {2});
    const CSceneImage image = WithNodes({node, SceneNodeData{}});
    float m[12];
    SceneNodeTransform(image.Root().Child(0), 0, m);
    EXPECT_FLOAT_EQ(m[3], 2);
    EXPECT_FLOAT_EQ(m[0], 2);
    SceneNodeTransform(image.Root().Child(1), 0, m);  // no tracks: the identity
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (int e = 0; e < 12; ++e)
        EXPECT_EQ(m[e], identity[e]) << e;
}
