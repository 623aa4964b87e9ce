// The Gr functions only the backend can answer: the device factory, the
// process's device and its bound targets. Code above this layer reaches the
// backend's device class through these alone.
#include "Dx9/Dx9Dev.h"
#include "Dx9/GrDevice.h"

namespace Gr {

IDevice* CreateDevice()
{
    auto* device = new Dx9::CDxDevice();
    if (!device->Init()) {
        device->Release();
        return nullptr;
    }
    return device;
}

IDevice* CurrentDevice()
{
    return Dx9::CDxDevice::Instance();
}

uint32_t ColorTargetCount(const IDevice& device)
{
    const auto* backend = dynamic_cast<const Dx9::CDxDevice*>(&device);
    return backend ? backend->GetColorTargetCount() : 0;
}

size_t PrepareMaterials(IDevice& device, const std::function<void(size_t done, size_t total)>& progress)
{
    auto* backend = dynamic_cast<Dx9::CDxDevice*>(&device);
    return backend ? backend->PrepareMaterials(progress) : 0;
}

} // namespace Gr
