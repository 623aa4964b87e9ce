// Tracks that sampling could not use are refused with the image: key times
// out of order or not finite, values not finite. Equal neighbouring times are
// allowed (a time equal to both takes the first).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Scene/SceneImage.h"
#include "Scene/SceneSample.h"
#include "Scene/SceneWriter.h"
#include "SceneFixtures.h"

namespace {

using namespace NScene;
using SceneTest::Track;

// A quiet NaN and an infinity, placed in key times or values, reach the two not-finite checks.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Puts the node under an otherwise empty root, writes the scene and runs SceneCheckImage on the
// raw bytes without installing them. EXPECT_TRUE does not leave the helper, so the check still
// runs after a failed write.
SceneCheckResult CheckWithTracks(const SceneNodeData& node)
{
    SceneData scene;
    scene.root = SceneNodeData{};
    scene.root->children.push_back(node);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SceneWrite(scene, bytes, &error)) << error;
    return SceneCheckImage(bytes.data(), bytes.size());
}

TEST(SceneTrackCheck, UnusableKeysAreRefusedWithTheirReason)
{
    struct Case {
        const char* name;
        SceneNodeData node;
        const char* reason;  // empty: accepted
    };
    SceneNodeData unsorted, nanTime, infValue, cameraNan, equal;
    // Times 0, 2, 1 break the order at the third key, so the reason reads "key 2 comes before key
    // 1". Positions take three values per key, so three keys need 9 values.
    unsorted.position = Track({0, 2, 1}, {0, 0, 0, 1, 1, 1, 2, 2, 2});
    // Rotations take four values per key: 8 values for two keys, with the NaN in key 1's time.
    nanTime.rotation = Track({0, kNaN}, {0, 0, 0, 1, 0, 0, 1, 0});
    // Scales take one value per key, so key 1's value is the infinity.
    infValue.scale = Track({0, 1}, {1, kInf});
    cameraNan.type = SCENE_NODE_CAMERA;
    // A camera needs a field-of-view track. Its one key holds NaN, so the reason names key 0.
    cameraNan.fov = Track({0}, {kNaN});
    equal.position = Track({1, 1}, {0, 0, 0, 4, 4, 4});
    const Case cases[] = {
        {"unsorted", unsorted, "a position track has key times out of order (key 2 comes before key 1)"},
        {"nan time", nanTime, "a rotation track has a key time that is not a finite number (key 1)"},
        {"infinite value", infValue, "a scale track has a value that is not a finite number (key 1)"},
        {"camera fov", cameraNan, "a camera's field-of-view track has a value that is not a finite number (key 0)"},
        {"equal times", equal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneCheckResult result = CheckWithTracks(c.node);
        // An empty reason marks a case that must pass. If it is refused, the reason is printed.
        if (*c.reason) {
            EXPECT_EQ(result.status, ESceneCheck::Damaged);
            EXPECT_EQ(result.reason, c.reason);
        } else {
            EXPECT_EQ(result.status, ESceneCheck::Ok) << result.reason;
        }
    }
}

TEST(SceneTrackCheck, EqualTimesTakeTheFirstKey)
{
    SceneNodeData node;
    node.name = "N";
    // Both keys sit at time 1, with values (0,0,0) and (4,4,4).
    node.position = Track({1, 1}, {0, 0, 0, 4, 4, 4});
    SceneData scene;
    scene.root = SceneNodeData{};
    scene.root->children.push_back(node);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SceneWrite(scene, bytes, &error)) << error;
    CSceneImage image;
    ASSERT_TRUE(image.Install(std::move(bytes), "equal.ds2"));
    float p[3];
    // Time 1 matches both keys, and the first key wins, so x is 0.
    SamplePosition(image.FindNode("N").PositionTrack(), 1.0f, p);
    EXPECT_EQ(p[0], 0.0f);
    // Past both keys the second key's value holds, so x is 4.
    SamplePosition(image.FindNode("N").PositionTrack(), 1.5f, p);
    EXPECT_EQ(p[0], 4.0f);
}

} // namespace
