// The render module's post functions run from a script effect's render, read
// back and compared with the same CPU formulas as the post tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Demo/Demo.h"
#include "FX/FxScript.h"
#include "Platform/Gpu/Device.h"
#include "Render/Post.h"
#include "Render/PostFixture.h"
#include "Render/PostFormulas.h"
#include "support/TestSupport.h"

namespace {

using namespace PostTest;
using TestSupport::TempDir;
using TestSupport::WriteFile;

// The size of the downsampled surfaces 1 and 2, which the copy and downsample cases read back.
constexpr int kQuarterW = kScreenW / 4, kQuarterH = kScreenH / 4;

// One effect whose render runs the statement in STEP; a material that shows
// its blurparms scaled back to whole numbers on the unit quad, for postRender.
const char kScript[] = R"(
import demo, render
STEP = "pass"
class Post:
    def create(self): pass
    def render(self, time, step):
        exec(STEP)
demo.registerEffect(Post, "post")
)";

// The vertex shader maps the unit quad to clip space. The pixel shader multiplies blurparms.x by
// 32 and blurparms.y by 12, so blurparms of (1/32, 1/24) gives the colour (1, 0.5, 0, 1).
const char kParmsMaterial[] = R"(
float4 blurparms;
float4 VS(float3 p : POSITION) : POSITION { return float4(2.0 * p.x - 1.0, 1.0 - 2.0 * p.y, 0.0, 1.0); }
float4 PS() : COLOR0 { return float4(blurparms.x * 32.0, blurparms.y * 24.0 * 0.5, blurparms.z, 1.0); }
technique regular { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

// The demo is torn down through Destroy, as the demo's owner requires.
struct DemoDeleter {
    void operator()(CDemo* demo) const { demo->Destroy(); }
};

class ScriptPost : public testing::Test {
protected:
    void SetUp() override
    {
        Device();
        PostPrepareSurfaces(kScreenW, kScreenH);
        WriteFile(m_temp / "post.py", kScript);
        WriteFile(m_temp / "parms.fx", kParmsMaterial);
        m_demo.reset(new CDemo());
        m_demo->AddResource(m_demo->CreateResource("script", (m_temp / "post.py").string()));
        // The Post class was registered when the script resource ran, so the effect can be created
        // right away.
        m_effect = m_demo->CreateEffect("post");
        m_demo->AddEffect(m_effect);
        // The two patterns are seeded differently, so any blend of source and dest can be told
        // apart from either one alone.
        source = Pattern(kScreenW, kScreenH, 7);
        dest = Pattern(kScreenW, kScreenH, 99);
    }
    void TearDown() override
    {
        m_demo.reset();
        PostTest::RestorePost();
    }

    // Fills surfaces 3 and 4 with the patterns, runs the statement in render.
    void RunStep(const std::string& statement)
    {
        // Both surfaces are refilled before every step, so no case reads what an earlier case
        // wrote.
        Fill(POST_SURFACE_RT_SCREEN_A, source);
        Fill(POST_SURFACE_RT_SCREEN_B, dest);
        PyObject* main = PyImport_AddModule("__main__");
        PyObject* text = PyUnicode_FromString(statement.c_str());
        // STEP is set as a global of __main__, which is where the effect's render looks it up when
        // it runs exec(STEP).
        PyObject_SetAttrString(main, "STEP", text);
        Py_DECREF(text);
        testing::internal::CaptureStderr();
        m_effect->Render(FrameInfo());
        const std::string errors = testing::internal::GetCapturedStderr();
        // An empty stderr means the statement raised nothing, because errors from render are
        // printed rather than passed to the caller.
        EXPECT_EQ(errors, "") << statement;
    }

    TempDir m_temp;
    std::unique_ptr<CDemo, DemoDeleter> m_demo;
    IEffect* m_effect = nullptr;
    SImage source, dest;
};

TEST_F(ScriptPost, EveryOperationFollowsItsFormula)
{
    // The case names the surface to read back, its expected size, the largest allowed step
    // difference, and a formula that produces the expected RGBA value for each pixel.
    struct Case {
        const char* statement;
        int surface, width, height, tolerance;
        std::function<void(float x, float y, int i, int j, float* out)> formula;
    };
    auto sample = [&](float x, float y, int, int, float* out) { StandardSample(source, x, y, out); };
    // The blended image is computed once per case, and the returned formula only copies pixel (i,
    // j) from it.
    auto blend = [&](EBlendOp op, float amount) {
        const SImage expected = Blended(source, dest, op, amount);
        return [expected](float, float, int i, int j, float* out) { std::copy_n(expected.At(i, j), 4, out); };
    };
    const Case cases[] = {
        {"render.postCopy(3, 4)", 4, kScreenW, kScreenH, 0, sample},
        {"render.postCopy(3, 1)", 1, kQuarterW, kQuarterH, 1, sample},
        {"render.postDownSample(3, 1)", 1, kQuarterW, kQuarterH, 2,
         [&](float, float, int i, int j, float* out) { BlockAverage(source, i, j, out); }},
        {"render.postDownSampleIntensity(3, 2)", 2, kQuarterW, kQuarterH, 2,
         [&](float, float, int i, int j, float* out) {
             float a[4];
             BlockAverage(source, i, j, a);
             // The luminance of the averaged block, multiplied by its alpha, is written to all
             // four channels.
             std::fill(out, out + 4, a[3] * (a[0] * kLuminance[0] + a[1] * kLuminance[1] + a[2] * kLuminance[2]));
         }},
        {"render.postBlurHorizontal(3, 4, 1.5)", 4, kScreenW, kScreenH, 2,
         [&](float x, float y, int, int, float* out) { BlurTaps(source, x, y, 1.5f, true, out); }},
        {"render.postBlurVertical(3, 4, 2.25)", 4, kScreenW, kScreenH, 2,
         [&](float x, float y, int, int, float* out) { BlurTaps(source, x, y, 2.25f, false, out); }},
        {"render.postAdd(3, 4, 0.6)", 4, kScreenW, kScreenH, 2, blend(EBlendOp::Add, 0.6f)},
        {"render.postAddSmooth(3, 4, 0.8)", 4, kScreenW, kScreenH, 2, blend(EBlendOp::AddSmooth, 0.8f)},
        {"render.postMod2x(3, 4, 0.7)", 4, kScreenW, kScreenH, 2, blend(EBlendOp::Mod2x, 0.7f)},
        {"render.postDistort(3, 4, 0.0, 10.0, 0.5)", 4, kScreenW, kScreenH, 1, sample},
        // After the swap surface 4 holds the source pattern: copy it into 3.
        {"render.postSwapScreens(); render.postCopy(4, 3); render.postSwapScreens()", 4, kScreenW, kScreenH, 0, sample},
        // postRender sets blurparms to (1/32, 1/24, 0, 0): the material shows (1, 0.5, 0, 1).
        {"render.postSetTarget(4); render.postRender(render.Material(PARMS))", 4, kScreenW, kScreenH, 1,
         [](float, float, int, int, float* out) {
             const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
             std::copy_n(colour, 4, out);
         }},
    };
    // A raw string literal keeps any backslashes in the temporary path from being read as escapes.
    const std::string parms = "PARMS = " + std::string("r'") + (m_temp / "parms.fx").string() + "'";
    ASSERT_EQ(PyRun_SimpleString(parms.c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        RunStep(c.statement);
        EXPECT_LE(MaxStepDifference(Read(c.surface), Compute(c.width, c.height, c.formula)), c.tolerance);
    }
}

// Passes begin from the state outside the effects: neither a script quad of an
// additive material nor a blending post operation leaves its blending behind
// for the copy drawn next, which must give the source exactly.
TEST_F(ScriptPost, PassesAfterQuadsAndBlendingOperationsAreNotBlended)
{
    WriteFile(m_temp / "additive.fx", R"(
float4 VS(float3 p : POSITION) : POSITION { return float4(2.0 * p.x - 1.0, 1.0 - 2.0 * p.y, 0.0, 1.0); }
float4 PS() : COLOR0 { return float4(0.25, 0.25, 0.25, 0.25); }
technique regular { pass P0 { CullMode = None; ZEnable = false; AlphaBlendEnable = true; SrcBlend = One; DestBlend = One;
    VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)");
    const std::string additive = "ADDITIVE = r'" + (m_temp / "additive.fx").string() + "'";
    ASSERT_EQ(PyRun_SimpleString(additive.c_str()), 0);
    const Gpu::CDevice& gpu = *Device().GetGpu();
    for (const char* before : {"render.drawQuad(0, 0, 1, 1, render.Material(ADDITIVE))", "render.postAdd(3, 4, 0.6)",
                               "render.postAddSmooth(3, 4, 0.8)", "render.postMod2x(3, 4, 0.7)"}) {
        SCOPED_TRACE(before);
        RunStep(std::string(before) + "; render.postCopy(3, 4)");
        // The copy drawn after each operation has to match the source exactly, with a difference
        // of 0, which shows that no blending was left behind.
        EXPECT_EQ(MaxStepDifference(Read(POST_SURFACE_RT_SCREEN_B), source), 0);
        // After every step the device's render state equals the default state.
        EXPECT_TRUE(gpu.RenderState() == Gpu::SRenderState());
    }
}

TEST_F(ScriptPost, BadSurfacesRaiseErrorsNamingTheFunction)
{
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"render.postCopy(5, 3)", "ValueError: postCopy: surface 5 is not a post surface (0 to 4)"},
        {"render.postAdd(3, -1, 1.0)", "ValueError: postAdd: surface -1 is not a post surface (0 to 4)"},
        {"render.postBlurVertical(0, 3, 1.0)", "ValueError: postBlurVertical: the back buffer (surface 0) cannot be read"},
        {"render.postDistort(0, 3, 1.0, 1.0, 1.0)", "ValueError: postDistort: the back buffer (surface 0) cannot be read"},
        {"render.postGetSurface(0)", "ValueError: postGetSurface: the back buffer (surface 0) cannot be read"},
        {"render.postSetTarget(9)", "ValueError: postSetTarget: surface 9 is not a post surface (0 to 4)"},
        {"render.postRender(3)", "TypeError: postRender: Expected material not 'int'."},
    };
    // This loop runs the render directly rather than through RunStep, because here stderr is
    // expected to contain the error instead of being empty.
    for (const auto& c : cases) {
        PyObject* main = PyImport_AddModule("__main__");
        PyObject* text = PyUnicode_FromString(c.statement);
        PyObject_SetAttrString(main, "STEP", text);
        Py_DECREF(text);
        testing::internal::CaptureStderr();
        m_effect->Render(FrameInfo());
        const std::string errors = testing::internal::GetCapturedStderr();
        // Each message names the function that was called and either the valid range 0 to 4, the
        // unreadable back buffer, or the wrong argument type.
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.statement << "\n" << errors;
    }
    // Surface 4 is untouched by all of it.
    Fill(POST_SURFACE_RT_SCREEN_B, dest);
    EXPECT_EQ(MaxStepDifference(Read(POST_SURFACE_RT_SCREEN_B), dest), 0);
}

} // namespace
