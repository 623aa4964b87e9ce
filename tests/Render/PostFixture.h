// The device and post-processing state shared by the post tests (made once:
// GL contexts and the post effect are slow to make under the sanitizers),
// surface filling and read-back, and bilinear sampling on the CPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Dx9/Dx9Dev.h"

namespace PostTest {

// Screen surfaces are kScreenW x kScreenH; the back buffer is 64 x 64.
constexpr int kScreenW = 32, kScreenH = 24, kBackSide = 64;

// The device with post-processing initialised and the surfaces made.
Dx9::CDxDevice& Device();
// Post-processing on that device again after a demo's destruction shut it
// down (the surfaces are made by the next Device()).
void RestorePost();

// An image of RGBA floats 0..1 (8-bit values / 255), top row first.
struct SImage {
    int width = 0, height = 0;
    std::vector<float> rgba;
    const float* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    float* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// A deterministic pattern of 8-bit values (alpha included).
SImage Pattern(int width, int height, uint32_t seed);
// Writes the image into a post surface (sizes must match) / reads it back.
void Fill(int surface, const SImage& image);
SImage Read(int surface);
// The back buffer.
SImage ReadBackBuffer();

// Bilinear sample with clamped addressing, Direct3D texel centres at (i + 0.5) / size.
void Sample(const SImage& image, float u, float v, float* out);
// Largest difference, in 8-bit steps, over the pixels where both images are defined.
int MaxStepDifference(const SImage& a, const SImage& b);

} // namespace PostTest
