// The one graphics device shared by the device tests (made once: GL contexts
// are slow under the sanitizers) and drawing helpers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Dx9/Dx9Dev.h"

namespace Dx9Test {

// The device in windowed mode with a 64 x 64 client area, the back buffer
// bound, the whole viewport, overlay off and no injected fault.
Dx9::CDxDevice& Device();

// A program drawing POSITION0 as given in the colour "Color".
std::unique_ptr<Gpu::CProgram> SolidProgram(Gpu::CDevice& gpu, uint32_t argb);

// The bound target read back as 0xAARRGGBB words.
std::vector<uint32_t> ReadTarget(Dx9::CDxDevice& device, Gr::ITexture* target = nullptr);

} // namespace Dx9Test
