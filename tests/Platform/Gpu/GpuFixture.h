// One hidden window and GPU device shared by every test of the program (GL
// contexts are slow to make under the sanitizers), plus small drawing helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Gpu/Device.h"

namespace GpuTest {

// The shared device, reset to a 64 x 64 back buffer, default state and the
// back buffer bound. Fails the calling test when there is none.
Gpu::CDevice& Device();

// A program drawing textured geometry: POSITION0 through the matrix "World",
// TEXCOORD0 + "TexelOffset" into sampler "Tex", times "Color".
std::unique_ptr<Gpu::CProgram> TexturedProgram();
// A program drawing POSITION0 through "World" in the colour "Color".
std::unique_ptr<Gpu::CProgram> SolidProgram();

// Draws a quad over the whole target with texture coordinates 0..1 (top left
// = 0, 0) using whatever program and textures are set.
void DrawFullQuad(Gpu::CDevice& device);

// Pixel (x, y) of a read-back A8R8G8B8 image as 0xAARRGGBB.
uint32_t Pixel(const std::vector<uint8_t>& bgra, int width, int x, int y);

} // namespace GpuTest
