// The final tint a script sets with demo.setFinalTint: the frame's last pass
// tints the screen surface into the back buffer (compared with the tint
// formula), and the identity tint takes the plain copy instead.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Demo/DemoTestSupport.h"
#include "Dx9/Dx9Dev.h"
#include "Dx9/Dx9Material.h"
#include "Dx9/GrToken.h"
#include "FX/FxScript.h"
#include "Render/Post.h"
#include "Render/PostFormulas.h"
#include "support/TestSupport.h"

using namespace DemoTest;

namespace {

// Clears the screen to COLOUR and asks for TINT = (saturation, contrast, amount, r, g, b).
const char kTintScript[] = R"(
import demo, render
COLOUR = (0.6, 0.4, 0.2, 1.0)
TINT = (1.0, 1.0, 0.0, 1.0, 1.0, 1.0)
class Tinted:
    def create(self): pass
    def render(self, time, step):
        render.clear(1, COLOUR)
        demo.setFinalTint(*TINT)
demo.registerEffect(Tinted, "tinted")
)";

TEST(ScriptTint, TheFinalTintFollowsItsFormulaAndTheIdentityCopies)
{
    TestSupport::TempDir temp;
    TestSupport::WriteFile(temp / "tint.py", kTintScript);
    DemoPtr demo(new CDemo());
    ASSERT_TRUE(demo->OpenDevice(64, 48, 4.0f / 3.0f));
    LoadText(*demo, "<script><config aspectRatio='4:3'/><resources><resource id='0' type='script' file='" +
                        (temp / "tint.py").string() + "'/></resources><timeline>"
                        "<effect id='0' type='tinted' start='0' length='10'/></timeline></script>");
    auto* device = Dx9::CDxDevice::Instance();
    auto* post = static_cast<Dx9::CDxMaterial*>(PostMaterial());
    const struct {
        float saturation, contrast, amount, colour[3];
        const char* technique;
    } cases[] = {{1.0f, 1.0f, 0.0f, {1.0f, 1.0f, 1.0f}, "copy"},
                 {0.7f, 1.3f, 0.6f, {0.9f, 0.5f, 0.2f}, "tint"},
                 {0.0f, 1.0f, 0.0f, {1.0f, 1.0f, 1.0f}, "tint"}};
    const float source[4] = {153.0f / 255.0f, 102.0f / 255.0f, 51.0f / 255.0f, 1.0f};  // floor(v x 255) of COLOUR
    for (const auto& c : cases) {
        SCOPED_TRACE(c.technique + std::string(" ") + std::to_string(c.saturation));
        const std::string tint = "TINT = (" + std::to_string(c.saturation) + ", " + std::to_string(c.contrast) + ", " +
                                 std::to_string(c.amount) + ", " + std::to_string(c.colour[0]) + ", " +
                                 std::to_string(c.colour[1]) + ", " + std::to_string(c.colour[2]) + ")";
        ASSERT_EQ(PyRun_SimpleString(tint.c_str()), 0);
        demo->SetPaused(true);
        demo->Seek(1.0f);
        demo->Update(1.0f / 30.0f);
        EXPECT_EQ(post->GetCurrentTechniqueToken(), Gr::NameToken(c.technique));
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(device->GetGpu()->ReadBackBuffer(pixels));
        ASSERT_EQ(pixels.size(), 64u * 48u * 4u);
        float expected[4];
        PostTest::Tint(source, c.colour, c.amount, c.saturation, c.contrast, expected);
        const uint8_t* centre = &pixels[(24 * 64 + 32) * 4];  // B, G, R, A
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(centre[2 - k], std::clamp(expected[k], 0.0f, 1.0f) * 255.0f, 1.5f) << "channel " << k;
    }
}

} // namespace
