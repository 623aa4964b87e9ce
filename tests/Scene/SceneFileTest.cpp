// Stored scene files: plain and compressed forms load to one image, and a
// compressed file that does not decompress is reported as a wrong signature.
#include <gtest/gtest.h>

#include <cstring>

#include "Scene/SceneFile.h"
#include "SceneFixtures.h"
#include "support/LogRecorder.h"

using namespace NScene;

TEST(SceneFile, PlainAndCompressedLoadToIdenticalImages)
{
    const std::vector<uint8_t> image = SceneTest::SampleImage();
    // The plain form is the image itself; the compressed form starts with a 4-byte plain size.
    const std::vector<uint8_t> plain = SceneEncodeFile(image, false);
    const std::vector<uint8_t> packed = SceneEncodeFile(image, true);
    EXPECT_EQ(plain, image);
    EXPECT_FALSE(SceneFileIsCompressed(plain));
    ASSERT_TRUE(SceneFileIsCompressed(packed));
    uint32_t size = 0;
    // The first four bytes of the compressed form carry the size of the plain image.
    std::memcpy(&size, packed.data(), 4);
    EXPECT_EQ(size, image.size());
    CSceneImage a, b;
    ASSERT_TRUE(SceneLoadFile(a, plain, "plain.ds2"));
    ASSERT_TRUE(SceneLoadFile(b, packed, "packed.ds2"));
    // Both forms load to byte-identical images, and looking up "lid" finds the node named "Lid".
    EXPECT_EQ(a.Bytes(), b.Bytes());
    EXPECT_STREQ(b.FindNode("lid").Name(), "Lid");
}

TEST(SceneFile, FailedDecompressionReadsAsAWrongSignature)
{
    const std::vector<uint8_t> image = SceneTest::SampleImage();
    std::vector<uint8_t> packed = SceneEncodeFile(image, true);
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
    };
    // Corrupt copies: announced size off by 7, announced size one past kMaxScenePlainSize, only 3
    // bytes (too short for the size), and empty.
    std::vector<uint8_t> wrongSize = packed, huge = packed, cut(packed.begin(), packed.begin() + 3);
    const uint32_t off = uint32_t(image.size() + 7), tooBig = kMaxScenePlainSize + 1;
    std::memcpy(wrongSize.data(), &off, 4);
    std::memcpy(huge.data(), &tooBig, 4);
    const Case cases[] = {{"announced size differs", wrongSize}, {"announced size too large", huge},
                          {"shorter than a size", cut}, {"empty", {}}};
    for (const Case& c : cases) {
        // A fresh recorder for each case, so back() is the last message from this load.
        TestSupport::CLogRecorder log;
        CSceneImage scene;
        EXPECT_FALSE(SceneLoadFile(scene, c.stored, "bad.ds2")) << c.name;
        ASSERT_FALSE(log.Messages().empty()) << c.name;
        EXPECT_EQ(log.Messages().back(), "Scene file bad.ds2 has incorrect file signature!") << c.name;
        // A failed load leaves the scene without a root.
        EXPECT_FALSE(scene.Root());
    }
}
