// The scene-effect tests' device, reset to the back buffer and default state.
#include "FX/SceneFxDevice.h"

#include "Platform/Gpu/Device.h"
#include "Render/PostFixture.h"

Dx9::CDxDevice& SceneFxDevice()
{
    Dx9::CDxDevice& device = PostTest::Device();
    if (device.GetStateFlags() & Gr::GR_STATE_IN_SCENE)
        device.EndFrame();
    device.SetRenderTargets(0, nullptr, nullptr);
    device.SetViewportArea({});
    device.SetScissorArea({});
    device.GetGpu()->SetRenderState(Gpu::SRenderState());
    return device;
}
