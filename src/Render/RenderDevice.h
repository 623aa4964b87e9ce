// The device the rendering layer and the code above it draw with when they are
// not handed one: the device post-processing was started on (the demo's), else
// the process's device; null without either.
#pragma once

namespace Gr {
class IDevice;
}

Gr::IDevice* RenderDevice();
