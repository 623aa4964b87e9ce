// Clears, viewport and scissor areas from normalised coordinates, render
// targets and copies of the back buffer, checked by reading pixels back.
#include <gtest/gtest.h>

#include <cstring>

#include "Dx9/Dx9Fixture.h"
#include "Rtl/RefObject.h"

namespace {

using Dx9Test::Device;
using Dx9Test::ReadTarget;

// Words in 0xAARRGGBB order, the same order ReadTarget returns.
constexpr uint32_t kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// Adopt takes over the reference CreateRenderTarget returns.
TRef<Gr::ITexture> Target(Dx9::CDxDevice& device, int width, int height)
{
    return TRef<Gr::ITexture>::Adopt(device.CreateRenderTarget(width, height, 0, 0));
}

// A colour given without GR_CLEAR_COLOR leaves the colour buffer alone; with it, every pixel up to
// the last, (63, 63), takes the colour.
TEST(Dx9Target, ClearColourNeedsItsFlag)
{
    Dx9::CDxDevice& device = Device();
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &kBlue);
    device.ClearTarget(Gr::GR_CLEAR_DEPTH | Gr::GR_CLEAR_STENCIL, &kGreen);
    EXPECT_EQ(ReadTarget(device)[0], kBlue);
    device.ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &kGreen);
    EXPECT_EQ(ReadTarget(device)[64 * 64 - 1], kGreen);
}

// The depth flag clears to 1: a quad at depth 0.5 hidden behind one at 0.2
// shows again after clearing depth alone.
TEST(Dx9Target, ClearDepthToOne)
{
    Dx9::CDxDevice& device = Device();
    Gpu::CDevice& gpu = *device.GetGpu();
    // Depth is cleared here too, so the first quad starts against a depth of 1.
    device.ClearTarget(Gr::GR_CLEAR_COLOR | Gr::GR_CLEAR_DEPTH, &kBlue);
    Gpu::SRenderState state;
    // Less lets a fragment through only when it is nearer than what is stored.
    state.zFunc = Gpu::ECompare::Less;
    gpu.SetRenderState(state);
    Gpu::CVertexLayout layout({{0, 0, Gpu::EDeclType::Float3, Gpu::EUsage::Position, 0}});
    auto near = Dx9Test::SolidProgram(gpu, 0xFFFF0000);
    auto far = Dx9Test::SolidProgram(gpu, kGreen);
    auto drawAt = [&](Gpu::CProgram& program, float z) {
        // Four corners drawn as a two-triangle strip cover the whole target at depth z.
        const float v[] = {-1, 1, z, 1, 1, z, -1, -1, z, 1, -1, z};
        auto buffer = Gpu::CBuffer::Create(gpu, Gpu::EBufferKind::Vertex, sizeof v, false);
        std::memcpy(buffer->Lock(), v, sizeof v);
        buffer->Unlock();
        gpu.SetProgram(&program);
        gpu.SetVertexLayout(&layout);
        gpu.SetVertexBuffer(0, buffer.get(), 0, 12);
        gpu.Draw(Gpu::EPrimitive::TriangleStrip, 0, 2);
        // The layout is unbound before the buffer goes out of scope at the end of the lambda.
        gpu.SetVertexLayout(nullptr);
    };
    drawAt(*near, 0.2f);
    drawAt(*far, 0.5f);
    // The far quad at 0.5 loses against the stored 0.2, so the centre stays red.
    EXPECT_EQ(ReadTarget(device)[32 * 64 + 32], 0xFFFF0000u);
    // A depth-only clear takes no colour, hence the null pointer.
    device.ClearTarget(Gr::GR_CLEAR_DEPTH, nullptr);
    drawAt(*far, 0.5f);
    // After depth goes back to 1, 0.5 passes Less and the far quad shows.
    EXPECT_EQ(ReadTarget(device)[32 * 64 + 32], kGreen);
}

struct SAreaCase {
    const char* name;
    Gr::SRectF area;
    int width, height;             // target size
    int left, top, right, bottom;  // expected pixels, top-left origin
};

// Left = W x0, right = W x1, top = H (1 - y1), bottom = H (1 - y0), rounded.
const SAreaCase kAreaCases[] = {
    {"top_half", {0.0f, 0.5f, 1.0f, 1.0f}, 64, 64, 0, 0, 64, 32},
    {"inner", {0.25f, 0.25f, 0.5f, 0.75f}, 64, 64, 16, 16, 32, 48},
    {"rounded", {0.26f, 0.14f, 0.74f, 0.86f}, 10, 10, 3, 1, 7, 9},
};

class Dx9Area : public testing::TestWithParam<SAreaCase> {};

// Every pixel in the half-open box [left, right) x [top, bottom) must be green and all others
// blue; an ASSERT here returns from this helper at the first wrong pixel.
void ExpectFilled(const std::vector<uint32_t>& pixels, const SAreaCase& c)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
            ASSERT_EQ(pixels[static_cast<size_t>(y * c.width + x)], inside ? kGreen : kBlue) << x << "," << y;
        }
}

// Clears a fresh target of the case's size in blue, sets the area with `set`
// and clears it in green; the pixels read back.
template <class Set>
std::vector<uint32_t> ClearArea(Dx9::CDxDevice& device, const SAreaCase& c, Set set)
{
    // Each case gets a fresh target of its own size, so nothing from earlier cases is left in it.
    TRef<Gr::ITexture> target = Target(device, c.width, c.height);
    Gr::ITexture* targets[] = {target.Get()};
    device.SetRenderTargets(1, targets, nullptr);
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &kBlue);
    set();
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &kGreen);
    std::vector<uint32_t> pixels = ReadTarget(device, target.Get());
    // The back buffer is bound again so the next test starts from it.
    device.SetRenderTargets(0, nullptr, nullptr);
    return pixels;
}

TEST_P(Dx9Area, ViewportLimitsClears)
{
    const SAreaCase& c = GetParam();
    Dx9::CDxDevice& device = Device();
    ExpectFilled(ClearArea(device, c, [&] { device.SetViewportArea(c.area); }), c);
}

TEST_P(Dx9Area, ScissorLimitsClears)
{
    const SAreaCase& c = GetParam();
    Dx9::CDxDevice& device = Device();
    ExpectFilled(ClearArea(device, c, [&] {
        device.SetScissorArea(c.area);
        // An area smaller than the target turns scissoring on.
        EXPECT_TRUE(device.GetGpu()->ScissorEnabled());
    }), c);
    // The full area {0, 0, 1, 1} must turn scissoring off again.
    device.SetScissorArea({0, 0, 1, 1});
    EXPECT_FALSE(device.GetGpu()->ScissorEnabled());
}

INSTANTIATE_TEST_SUITE_P(Areas, Dx9Area, testing::ValuesIn(kAreaCases),
                         [](const testing::TestParamInfo<SAreaCase>& info) { return std::string(info.param.name); });

// Binding two 32 x 16 targets makes that the target size, and one colour clear reaches both; a
// count of 0 restores the 64 x 64 back buffer and leaves the targets' contents alone.
TEST(Dx9Target, CountZeroRestoresTheBackBuffer)
{
    Dx9::CDxDevice& device = Device();
    TRef<Gr::ITexture> first = Target(device, 32, 16);
    TRef<Gr::ITexture> second = Target(device, 32, 16);
    Gr::ITexture* targets[] = {first.Get(), second.Get()};
    device.SetRenderTargets(2, targets, nullptr);
    EXPECT_EQ(device.GetTargetWidth(), 32);
    EXPECT_EQ(device.GetTargetHeight(), 16);
    EXPECT_EQ(device.GetColorTargetCount(), 2u);
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &kGreen);
    EXPECT_EQ(ReadTarget(device, second.Get())[5], kGreen);
    device.SetRenderTargets(0, nullptr, nullptr);
    EXPECT_EQ(device.GetTargetWidth(), 64);
    EXPECT_EQ(device.GetTargetHeight(), 64);
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &kBlue);
    EXPECT_EQ(ReadTarget(device)[0], kBlue);
    EXPECT_EQ(ReadTarget(device, first.Get())[0], kGreen);
}

// The back buffer is green and both targets blue; CopyColorBuffer fills only the 64 x 64 target,
// which matches the back buffer's size, and leaves the 32 x 32 one blue.
TEST(Dx9Target, CopyColorBufferOnlyAtEqualSize)
{
    Dx9::CDxDevice& device = Device();
    device.ClearTarget(Gr::GR_CLEAR_COLOR, &kGreen);
    TRef<Gr::ITexture> same = Target(device, 64, 64);
    TRef<Gr::ITexture> other = Target(device, 32, 32);
    for (Gr::ITexture* texture : {same.Get(), other.Get()}) {
        Gr::ITexture* targets[] = {texture};
        device.SetRenderTargets(1, targets, nullptr);
        device.ClearTarget(Gr::GR_CLEAR_COLOR, &kBlue);
    }
    // The back buffer is bound again before copying, so it is the buffer being copied.
    device.SetRenderTargets(0, nullptr, nullptr);
    device.CopyColorBuffer(same.Get());
    device.CopyColorBuffer(other.Get());
    EXPECT_EQ(ReadTarget(device, same.Get())[100], kGreen);
    EXPECT_EQ(ReadTarget(device, other.Get())[100], kBlue);
}

} // namespace
