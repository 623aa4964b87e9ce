// The shared device of the post tests and the CPU side of the comparisons.
#include "PostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Dx9/Dx9Texture.h"
#include "Platform/Gpu/Texture.h"
#include "Render/Post.h"

namespace PostTest {

namespace {

// Keeps one graphics device for the whole test program in a gtest global environment. The device
// is made on the first Device() call and released after PostShutdown when the environment tears
// down. Device() also makes the GPU context current and prepares the post surfaces at kScreenW x
// kScreenH whenever screen surface A is missing, so each test can simply call it first.
// RestorePost initialises post processing again on the same device and drops the surfaces for the
// next Device() to remake. Fill and Read convert between SImage floats and BGRA bytes, and Sample
// and MaxStepDifference are the CPU side of the comparisons.
class CPostEnvironment : public testing::Environment {
public:
    void TearDown() override
    {
        // Post state is shut down before the device it was initialised on is released.
        PostShutdown();
        if (device)
            device->Release();
        device = nullptr;
    }
    // Null until made, and still null if making it failed.
    Dx9::CDxDevice* device = nullptr;
    // Makes a failed attempt final: later Device() calls abort at once instead of trying again.
    bool tried = false;
};

// Registered during static initialisation; gtest takes ownership and calls TearDown after all
// tests. The pointer is kept to reach device and tried.
CPostEnvironment* g_environment =
    static_cast<CPostEnvironment*>(testing::AddGlobalTestEnvironment(new CPostEnvironment));

Dx9::CDxDevice* MakeDevice()
{
    auto* device = new Dx9::CDxDevice();
    // On a failed Init the device is released and nullptr is returned, which Device() turns into a
    // failure and an abort.
    if (!device->Init()) {
        device->Release();
        return nullptr;
    }
    device->SetMode(Gr::GR_MODE_WINDOWED);
    // The windowed back buffer is kBackSide square (64 x 64), the size ReadBackBuffer and the
    // back-buffer tests expect.
    device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_WIDTH, kBackSide);
    device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_HEIGHT, kBackSide);
    device->ShowStatistics(false);
    device->ApplySettings();
    PostInit(*device);
    return device;
}

} // namespace

Dx9::CDxDevice& Device()
{
    if (!g_environment->tried) {
        g_environment->tried = true;
        g_environment->device = MakeDevice();
    }
    Dx9::CDxDevice* device = g_environment->device;
    if (!device) {
        ADD_FAILURE() << "no graphics device";
        // Device() returns a reference, so it cannot hand back nothing; the run stops instead.
        std::abort();
    }
    if (device->GetGpu())
        device->GetGpu()->MakeCurrent();  // test_fx also has the device tests' device
    // Surface A serves as the marker. After RestorePost or a refused PostPrepareSurfaces it is
    // null, and the screen surfaces are made again at 32 x 24.
    if (!PostSurface(POST_SURFACE_RT_SCREEN_A))
        PostPrepareSurfaces(kScreenW, kScreenH);
    return *device;
}

void RestorePost()
{
    Dx9::CDxDevice& device = Device();
    PostInit(device);
    PostPrepareSurfaces(0, 0);
}

// Each float takes one linear congruential step and keeps bits 16..23 divided by 255. Every value
// is therefore an exact multiple of 1/255 and survives Fill's rounding unchanged, and the same
// seed always gives the same image.
SImage Pattern(int width, int height, uint32_t seed)
{
    SImage image{width, height, std::vector<float>(static_cast<size_t>(width) * height * 4)};
    uint32_t state = seed;
    for (float& value : image.rgba) {
        state = state * 214013u + 2531011u;
        value = float((state >> 16) & 0xFF) / 255.0f;
    }
    return image;
}

void Fill(int surface, const SImage& image)
{
    Gpu::CTexture* texture = Dx9::GpuTextureOf(PostSurface(surface));
    ASSERT_TRUE(texture);
    std::vector<uint8_t> bytes(image.rgba.size());
    // Output byte k takes channel order[k], and lround(value * 255) turns a Pattern value back
    // into its original byte exactly.
    for (size_t p = 0; p < bytes.size() / 4; ++p) {
        const float* c = &image.rgba[p * 4];
        const int order[4] = {2, 1, 0, 3};  // B, G, R, A
        for (int k = 0; k < 4; ++k)
            bytes[p * 4 + k] = static_cast<uint8_t>(std::lround(c[order[k]] * 255.0f));
    }
    // The row pitch passed is width * 4, matching the tightly packed byte vector.
    ASSERT_TRUE(texture->Upload(0, 0, bytes.data(), static_cast<size_t>(image.width) * 4));
}

namespace {

// The inverse of Fill's conversion; bytes must hold at least width * height * 4 values.
SImage FromBgra(const std::vector<uint8_t>& bytes, int width, int height)
{
    SImage image{width, height, std::vector<float>(static_cast<size_t>(width) * height * 4)};
    for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) {
        const int order[4] = {2, 1, 0, 3};
        for (int k = 0; k < 4; ++k)
            image.rgba[p * 4 + k] = float(bytes[p * 4 + order[k]]) / 255.0f;
    }
    return image;
}

} // namespace

SImage Read(int surface)
{
    const Gpu::CTexture* texture = Dx9::GpuTextureOf(PostSurface(surface));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(texture && texture->ReadBack(bytes));
    // A failed read is recorded as a non-fatal failure and returns a 0 x 0 image.
    // MaxStepDifference then reports 256 against any image with a size, so the comparison fails
    // too.
    if (!texture || bytes.empty())
        return {};
    return FromBgra(bytes, texture->Width(), texture->Height());
}

SImage ReadBackBuffer()
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Device().GetGpu()->ReadBackBuffer(bytes));
    return FromBgra(bytes, Device().GetGpu()->BackBufferWidth(), Device().GetGpu()->BackBufferHeight());
}

void Sample(const SImage& image, float u, float v, float* out)
{
    // Maps to texel space with centres at i + 0.5. For example, with width 32, u = 0.5 / 32 gives
    // x = 0: texel 0 exactly, with fx = 0.
    const float x = u * float(image.width) - 0.5f, y = v * float(image.height) - 0.5f;
    const float fx0 = std::floor(x), fy0 = std::floor(y);
    const float fx = x - fx0, fy = y - fy0;
    auto clampX = [&](float i) { return std::clamp(static_cast<int>(i), 0, image.width - 1); };
    auto clampY = [&](float i) { return std::clamp(static_cast<int>(i), 0, image.height - 1); };
    // Neighbours outside the image clamp to the edge. For example, u = 0 gives x = -0.5, so fx0 =
    // -1 and fx = 0.5, and both x0 and x1 become 0.
    const int x0 = clampX(fx0), x1 = clampX(fx0 + 1), y0 = clampY(fy0), y1 = clampY(fy0 + 1);
    for (int k = 0; k < 4; ++k) {
        const float top = image.At(x0, y0)[k] * (1 - fx) + image.At(x1, y0)[k] * fx;
        const float bottom = image.At(x0, y1)[k] * (1 - fx) + image.At(x1, y1)[k] * fx;
        out[k] = top * (1 - fy) + bottom * fy;
    }
}

int MaxStepDifference(const SImage& a, const SImage& b)
{
    // 256 is one more than any 8-bit difference, so any tolerance check fails on a size mismatch.
    if (a.width != b.width || a.height != b.height)
        return 256;
    float worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        worst = std::max(worst, std::fabs(std::clamp(a.rgba[i], 0.0f, 1.0f) - std::clamp(b.rgba[i], 0.0f, 1.0f)));
    // For example, a worst difference of 2/255 rounds to 2 steps.
    return static_cast<int>(std::lround(worst * 255.0f));
}

} // namespace PostTest
