// Every post technique read back and compared with its formula computed on
// the CPU; surfaces, target binding, the centred back-buffer viewport and the
// refusal of bad surface numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include "PostFixture.h"
#include "PostFormulas.h"
#include "Dx9/Dx9Material.h"
#include "Render/Post.h"
#include "Render/PostOps.h"
#include "support/LogRecorder.h"

namespace {

using namespace PostTest;

// Runs each post operation on the GPU and compares the read-back surface with its CPU formula,
// within a few 8-bit steps, then checks how the post module handles its state. Before each PostOps
// test, screen surface A holds a source pattern and B a destination pattern; operations read A and
// write B or a quarter surface. The PostState tests cover surface sizing and swapping, rebinding
// the bound target, refusal of bad surface numbers with logged messages, the grid and camera, and
// the pass states of the ten techniques. Quarter surfaces are 8 x 6 for the 32 x 24 screen.
constexpr int kQuarterW = kScreenW / 4, kQuarterH = kScreenH / 4;

class PostOps : public testing::Test {
protected:
    void SetUp() override
    {
        // Device() comes first so the surfaces exist before Fill. The two seeds differ, so a copy
        // into B is visible.
        Device();
        source = Pattern(kScreenW, kScreenH, 7);
        dest = Pattern(kScreenW, kScreenH, 99);
        Fill(POST_SURFACE_RT_SCREEN_A, source);
        Fill(POST_SURFACE_RT_SCREEN_B, dest);
    }
    SImage source, dest;
};

TEST_F(PostOps, CopySameSizeIsExact)
{
    PostCopy(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_SCREEN_B);
    // A same-size copy samples texel centres, so every byte must come back identical.
    EXPECT_EQ(MaxStepDifference(Read(POST_SURFACE_RT_SCREEN_B), source), 0);
}

TEST_F(PostOps, CopyToQuarterTakesEveryFourthTexel)
{
    PostCopy(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_QUARTER_A);
    const SImage expected = Compute(kQuarterW, kQuarterH, [&](float x, float y, int, int, float* out) {
        StandardSample(source, x, y, out);
    });
    EXPECT_LE(MaxStepDifference(Read(POST_SURFACE_RT_QUARTER_A), expected), 1);
}

TEST_F(PostOps, DownsampleAveragesEachBlock)
{
    PostDownSample(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_QUARTER_A);
    const SImage expected = Compute(kQuarterW, kQuarterH, [&](float, float, int i, int j, float* out) {
        BlockAverage(source, i, j, out);
    });
    // A 16-texel average rarely falls on a whole byte, so 2 steps are allowed.
    EXPECT_LE(MaxStepDifference(Read(POST_SURFACE_RT_QUARTER_A), expected), 2);
}

TEST_F(PostOps, IntensityDownsampleWeighsLuminanceByAlpha)
{
    PostDownSampleIntensity(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_QUARTER_B);
    const SImage expected = Compute(kQuarterW, kQuarterH, [&](float, float, int i, int j, float* out) {
        float a[4];
        BlockAverage(source, i, j, a);
        const float l = a[0] * kLuminance[0] + a[1] * kLuminance[1] + a[2] * kLuminance[2];
        // Luminance times alpha goes into all four channels, alpha included.
        std::fill(out, out + 4, a[3] * l);
    });
    EXPECT_LE(MaxStepDifference(Read(POST_SURFACE_RT_QUARTER_B), expected), 2);
}

TEST_F(PostOps, BlursFollowTheirTaps)
{
    struct Case {
        bool horizontal;
        float radius;
        int tolerance;
    } cases[] = {{true, 0.0f, 1}, {false, 0.0f, 1}, {true, 1.5f, 2}, {false, 2.25f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.horizontal ? "horizontal " : "vertical ") + std::to_string(c.radius));
        if (c.horizontal)
            PostBlurHorizontal(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_SCREEN_B, c.radius);
        else
            PostBlurVertical(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_SCREEN_B, c.radius);
        const SImage expected = Compute(kScreenW, kScreenH, [&](float x, float y, int, int, float* out) {
            BlurTaps(source, x, y, c.radius, c.horizontal, out);
        });
        const SImage result = Read(POST_SURFACE_RT_SCREEN_B);
        EXPECT_LE(MaxStepDifference(result, expected), c.tolerance);
        if (c.radius == 0.0f) {
            EXPECT_LE(MaxStepDifference(result, source), 1);
        }
    }
}

TEST_F(PostOps, BlendingOperations)
{
    struct Case {
        EBlendOp op;
        float amount;
        const char* name;
    } cases[] = {{EBlendOp::Add, 0.0f, "add 0"},         {EBlendOp::Add, 0.6f, "add"},
                 {EBlendOp::AddSmooth, 0.0f, "smooth 0"}, {EBlendOp::AddSmooth, 0.8f, "smooth"},
                 {EBlendOp::Mod2x, 0.0f, "mod2x 0"},     {EBlendOp::Mod2x, 0.7f, "mod2x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Blending writes into the destination it reads, so B is refilled; otherwise each case
        // would start from the previous result.
        Fill(POST_SURFACE_RT_SCREEN_B, dest);
        switch (c.op) {
        case EBlendOp::Add: PostAdd(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_SCREEN_B, c.amount); break;
        case EBlendOp::AddSmooth: PostAddSmooth(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_SCREEN_B, c.amount); break;
        case EBlendOp::Mod2x: PostMod2x(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_SCREEN_B, c.amount); break;
        }
        const SImage result = Read(POST_SURFACE_RT_SCREEN_B);
        EXPECT_LE(MaxStepDifference(result, Blended(source, dest, c.op, c.amount)), 2);
        if (c.amount == 0.0f) {
            EXPECT_LE(MaxStepDifference(result, dest), 1);  // the destination stays as it was
        }
    }
}

TEST_F(PostOps, DistortKeepsTheBorder)
{
    // With 0 as the first value, the output must be the source within 1 step.
    PostDistort(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_SCREEN_B, 0.0f, 10.0f, 0.5f);
    EXPECT_LE(MaxStepDifference(Read(POST_SURFACE_RT_SCREEN_B), source), 1);

    PostDistort(POST_SURFACE_RT_SCREEN_A, POST_SURFACE_RT_SCREEN_B, 0.2f, 10.0f, 0.5f);
    const SImage result = Read(POST_SURFACE_RT_SCREEN_B);
    int interiorChanged = 0;
    for (int j = 0; j < kScreenH; ++j)
        for (int i = 0; i < kScreenW; ++i) {
            // Only the top row and the left column count as border here.
            const bool border = i == 0 || j == 0;
            const float* got = result.At(i, j);
            const float* was = source.At(i, j);
            const int diff = static_cast<int>(std::lround(
                255.0f * std::max({std::fabs(got[0] - was[0]), std::fabs(got[1] - was[1]), std::fabs(got[2] - was[2])})));
            if (border) {
                EXPECT_LE(diff, 1) << i << "," << j;
            } else if (diff > 8) {
                ++interiorChanged;
            }
        }
    // More than a quarter of the 768 pixels (over 192) must move by more than 8 steps.
    EXPECT_GT(interiorChanged, kScreenW * kScreenH / 4);
}

struct STintCase {
    float colour[3], amount, saturation, contrast;
    const char* name;
};
// "identity" leaves the colour as it is, "grey" makes each channel the luminance, and "toned"
// exercises every term of Tint.
const STintCase kTintCases[] = {{{0.3f, 0.6f, 0.9f}, 0.0f, 1.0f, 1.0f, "identity"},
                                {{1.0f, 1.0f, 1.0f}, 0.0f, 0.0f, 1.0f, "grey"},
                                {{0.9f, 0.5f, 0.2f}, 0.6f, 0.7f, 1.3f, "toned"}};

SImage Tinted(const SImage& source, const STintCase& c)
{
    return Compute(source.width, source.height, [&](float, float, int i, int j, float* out) {
        Tint(source.At(i, j), c.colour, c.amount, c.saturation, c.contrast, out);
    });
}

// The tint technique with the parameters the final tint sets, into a surface.
TEST_F(PostOps, TintFormula)
{
    for (const STintCase& c : kTintCases) {
        SCOPED_TRACE(c.name);
        // blurparms carries one texel's size (1/32, 1/24), tintparms the colour with amount in w,
        // and amount holds contrast in x and saturation in w.
        PostSetParameter("blurparms", 1.0f / kScreenW, 1.0f / kScreenH, 0, 0);
        PostSetParameter("tintparms", c.colour[0], c.colour[1], c.colour[2], c.amount);
        PostSetParameter("amount", c.contrast, 0, 0, c.saturation);
        PostRunTechnique(POST_SURFACE_RT_SCREEN_B, "tint", POST_SURFACE_RT_SCREEN_A);
        const SImage result = Read(POST_SURFACE_RT_SCREEN_B);
        EXPECT_LE(MaxStepDifference(result, Tinted(source, c)), 2);
        if (c.amount == 0.0f && c.saturation == 1.0f) {
            EXPECT_LE(MaxStepDifference(result, source), 1);
        }
        if (c.saturation == 0.0f) {
            // Grey means red, green and blue agree within 1.5 steps at an interior pixel.
            const float* p = result.At(5, 5);
            EXPECT_NEAR(p[0], p[1], 1.5f / 255.0f);
            EXPECT_NEAR(p[1], p[2], 1.5f / 255.0f);
        }
    }
}

// The final tint lands centred and unscaled in the 64 x 64 back buffer.
TEST_F(PostOps, FinalTintIntoTheCentredBackBuffer)
{
    const STintCase& c = kTintCases[2];
    // left = (64 - 32) / 2 = 16 and top = (64 - 24) / 2 = 20, so the image covers x 16..47 and y
    // 20..43.
    const int left = (kBackSide - kScreenW) / 2, top = (kBackSide - kScreenH) / 2;
    const uint32_t black = 0xFF000000;
    PostSetTarget(POST_SURFACE_BACK_BUFFER);
    Device().ClearTarget(Gr::GR_CLEAR_COLOR, &black);
    PostApplyFinalTint(c.colour, c.amount, c.saturation, c.contrast);
    const SImage back = ReadBackBuffer();
    const SImage expected = Tinted(source, c);
    // Starting from expected gives inside expected's alpha, so only the copied RGB is actually
    // compared.
    SImage inside = expected;
    for (int j = 0; j < kScreenH; ++j)
        for (int i = 0; i < kScreenW; ++i)
            std::copy_n(back.At(left + i, top + j), 3, inside.At(i, j));  // the back buffer keeps no alpha
    EXPECT_LE(MaxStepDifference(inside, expected), 2);
    // The pixels just outside each edge must stay black from the clear, showing the image was not
    // scaled past 32 x 24.
    for (const auto& [x, y] : {std::pair{left - 1, top}, {left, top - 1}, {left + kScreenW, top}, {left, top + kScreenH}})
        EXPECT_EQ(back.At(x, y)[0] + back.At(x, y)[1] + back.At(x, y)[2], 0.0f) << x << "," << y;
    EXPECT_EQ(Device().GetViewportArea().x0, 0.0f);  // the full viewport again
}

TEST(PostState, SurfacesFollowTheSize)
{
    Device();
    Gr::ITexture* screen = PostSurface(POST_SURFACE_RT_SCREEN_A);
    EXPECT_TRUE(PostPrepareSurfaces(kScreenW, kScreenH));
    // Preparing the same size again keeps the existing texture pointer.
    EXPECT_EQ(PostSurface(POST_SURFACE_RT_SCREEN_A), screen);  // same size: kept
    EXPECT_EQ(PostWantedSurfaces(), uint32_t(POST_WANT_ALL));

    // A zero width is refused and leaves every surface null.
    EXPECT_FALSE(PostPrepareSurfaces(0, 10));
    for (int s = 0; s < kPostSurfaceCount; ++s)
        EXPECT_EQ(PostSurface(s), nullptr);

    EXPECT_TRUE(PostPrepareSurfaces(40, 20));
    // 40 x 20 makes quarter surfaces 10 x 5. Index 0 has no texture and is skipped.
    const int expected[kPostSurfaceCount][2] = {{0, 0}, {10, 5}, {10, 5}, {40, 20}, {40, 20}};
    for (int s = 1; s < kPostSurfaceCount; ++s) {
        int w = 0, h = 0;
        ASSERT_TRUE(PostSurface(s));
        PostSurface(s)->GetSize(&w, &h);
        EXPECT_EQ(w, expected[s][0]);
        EXPECT_EQ(h, expected[s][1]);
    }
    Gr::ITexture* a = PostSurface(POST_SURFACE_RT_SCREEN_A);
    // Swapping exchanges the screen surfaces, so A's texture is now B. The last line restores 32 x
    // 24 for later tests.
    PostSwapScreens();
    EXPECT_EQ(PostSurface(POST_SURFACE_RT_SCREEN_B), a);
    EXPECT_TRUE(PostPrepareSurfaces(kScreenW, kScreenH));
}

// Binding the bound surface again does nothing: a target bound behind the
// post module's back keeps receiving the drawing.
TEST(PostState, SettingTheBoundTargetAgainDoesNothing)
{
    Dx9::CDxDevice& device = Device();
    Fill(POST_SURFACE_RT_SCREEN_A, Pattern(kScreenW, kScreenH, 1));
    // B is bound through the post module, then A directly on the device. Since the module still
    // records B, the second PostSetTarget(B) does nothing and the green clear lands in A.
    PostSetTarget(POST_SURFACE_RT_SCREEN_B);
    Gr::ITexture* other = PostSurface(POST_SURFACE_RT_SCREEN_A);
    device.SetRenderTargets(1, &other, nullptr);
    PostSetTarget(POST_SURFACE_RT_SCREEN_B);
    const uint32_t green = 0xFF00FF00;
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &green);
    EXPECT_EQ(Read(POST_SURFACE_RT_SCREEN_A).At(3, 3)[1], 1.0f);
    PostSetTarget(POST_SURFACE_BACK_BUFFER);
    // Binding the back buffer leaves no colour targets on the device.
    EXPECT_EQ(device.GetColorTargetCount(), 0u);
}

TEST(PostState, BadSurfacesAreRefused)
{
    Device();
    const SImage before = Pattern(kScreenW, kScreenH, 5);
    Fill(POST_SURFACE_RT_SCREEN_B, before);
    TestSupport::CLogRecorder log;
    // Each call names an out-of-range number or uses the back buffer as a source. Each must log
    // its message and leave B exactly as filled.
    PostSetTarget(7);
    PostSetTarget(-1);
    PostCopy(POST_SURFACE_RT_SCREEN_A, 5);
    PostCopy(POST_SURFACE_BACK_BUFFER, POST_SURFACE_RT_SCREEN_B);
    PostDistort(POST_SURFACE_BACK_BUFFER, POST_SURFACE_RT_SCREEN_B, 0.1f, 1.0f, 0.0f);
    PostRunTechnique(POST_SURFACE_RT_SCREEN_B, "copy", 9);
    EXPECT_TRUE(log.Contains("Invalid post surface 7"));
    EXPECT_TRUE(log.Contains("Invalid post surface -1"));
    EXPECT_TRUE(log.Contains("Invalid post surface 5"));
    EXPECT_TRUE(log.Contains("Invalid post surface 9"));
    EXPECT_TRUE(log.Contains("The back buffer cannot be a post source"));
    EXPECT_EQ(MaxStepDifference(Read(POST_SURFACE_RT_SCREEN_B), before), 0);
}

TEST(PostState, GridAndCamera)
{
    Device();
    ASSERT_TRUE(PostGrid());
    ASSERT_TRUE(PostCamera());
    ASSERT_TRUE(PostMaterial());
    // The camera holds the only reference to its area.
    EXPECT_EQ(PostCamera()->GetArea()->GetRefCount(), 1u);
    float ray[3];
    PostCamera()->GetRayDirection(0.5f, 0.5f, ray);
    // The centre ray of the post camera points straight along z.
    EXPECT_FLOAT_EQ(ray[2], 1.0f);  // looking down +z at the unit square
}

// Each technique: one pass "P0" with culling, depth test and depth writes off;
// only the three blending techniques set blend states (four more).
TEST(PostState, TechniqueStates)
{
    Device();
    const Gpu::CEffect& effect = *static_cast<Dx9::CDxMaterial*>(PostMaterial())->GetEffect();
    const char* const blending[] = {"add", "addsmooth", "modx"};
    const char* const plain[] = {"copy", "downsample", "idownsample", "blurhorz", "blurvert", "distort", "tint"};
    // Ten techniques: the three blending ones and the seven plain ones listed.
    ASSERT_EQ(effect.TechniqueCount(), 10u);
    // Blending techniques have seven states (the plain three plus four blend states), and plain
    // ones have three.
    for (const auto& [names, count, states] : {std::tuple{blending, 3, 7u}, std::tuple{plain, 7, 3u}})
        for (int i = 0; i < count; ++i) {
            const GpuFx::FxTechnique* technique = effect.GetTechniqueDesc(effect.GetTechniqueByName(names[i]));
            ASSERT_TRUE(technique) << names[i];
            ASSERT_EQ(technique->passes.size(), 1u);
            EXPECT_EQ(technique->passes[0].name, "P0");
            EXPECT_EQ(technique->passes[0].states.size(), states) << names[i];
        }
}

} // namespace
