// The shared device of the device tests.
#include "Dx9/Dx9Fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Dx9/Dx9Texture.h"

namespace Dx9Test {

namespace {

// gtest global environment holding the one shared device; TearDown releases it once after all
// tests, and tried makes sure creation is attempted only once, even when Init fails.
class CDeviceEnvironment : public testing::Environment {
public:
    void TearDown() override
    {
        if (device)
            device->Release();
        device = nullptr;
    }
    Dx9::CDxDevice* device = nullptr;
    bool tried = false;
};

// Registered during static initialisation; gtest takes ownership of the environment, and the
// pointer is kept only to reach the device.
CDeviceEnvironment* g_environment =
    static_cast<CDeviceEnvironment*>(testing::AddGlobalTestEnvironment(new CDeviceEnvironment));

} // namespace

// A failed Init releases the half-made device and leaves it null, so every call afterwards aborts
// the binary instead of running tests without a device. The steps after that undo what earlier
// tests changed: the context is made current before any GL call, and the fault hook is cleared
// before ApplySettings so the apply can succeed.
Dx9::CDxDevice& Device()
{
    if (!g_environment->tried) {
        g_environment->tried = true;
        auto* device = new Dx9::CDxDevice();
        if (device->Init()) {
            g_environment->device = device;
        } else {
            device->Release();
        }
    }
    Dx9::CDxDevice* device = g_environment->device;
    if (!device) {
        ADD_FAILURE() << "no graphics device";
        std::abort();
    }
    if (device->GetGpu())
        device->GetGpu()->MakeCurrent();  // test_fx also has the post tests' device
    device->SetApplyFault(nullptr);
    if (device->GetMode() != Gr::GR_MODE_WINDOWED)
        device->SetMode(Gr::GR_MODE_WINDOWED);
    device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_WIDTH, 64);
    device->SetModeSetting(Gr::GR_MODE_WINDOWED, Gr::GR_SET_HEIGHT, 64);
    device->ShowStatistics(false);
    // Only applied when something is pending, for example a window resized by an earlier test.
    if (device->GetPending())
        device->ApplySettings();
    // Ends a frame that an earlier test left open, so each test starts outside a scene.
    if (device->GetStateFlags() & Gr::GR_STATE_IN_SCENE)
        device->EndFrame();
    device->SetRenderTargets(0, nullptr, nullptr);
    device->SetViewportArea({});
    device->SetScissorArea({});
    device->GetGpu()->SetRenderState(Gpu::SRenderState());
    return *device;
}

std::unique_ptr<Gpu::CProgram> SolidProgram(Gpu::CDevice& gpu, uint32_t argb)
{
    const char* vertex = "#version 330\nlayout(location = 0) in vec3 pos;\nvoid main() { gl_Position = vec4(pos, 1.0); }\n";
    const char* fragment = "#version 330\nlayout(std140) uniform _Global { vec4 Color; };\n"
                           "layout(location = 0) out vec4 c;\nvoid main() { c = Color; }\n";
    std::string errors;
    auto program = Gpu::CProgram::Create(gpu, {vertex, fragment, {}, "_Global"}, &errors);
    EXPECT_TRUE(program) << errors;
    // Unpacks the 0xAARRGGBB word into RGBA floats in 0..1: 0xFFFF0000 gives (1, 0, 0, 1).
    const float color[4] = {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                            ((argb >> 24) & 0xFF) / 255.0f};
    program->SetFloats(*program->FindConstant("Color"), 0, color, 1);
    return program;
}

std::vector<uint32_t> ReadTarget(Dx9::CDxDevice& device, Gr::ITexture* target)
{
    std::vector<uint8_t> bytes;
    if (target)
        EXPECT_TRUE(Dx9::GpuTextureOf(target) && Dx9::GpuTextureOf(target)->ReadBack(bytes));
    else
        EXPECT_TRUE(device.GetGpu()->ReadBackBuffer(bytes));
    // Bytes are packed into 32-bit words by a plain memcpy; trailing bytes beyond a multiple of 4
    // are dropped.
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

} // namespace Dx9Test
