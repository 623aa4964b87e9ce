// The post operations' formulas computed on the CPU, pixel by pixel, for the
// tests that compare read-back surfaces with them (the post tests and the
// render module's post functions run through scripts).
#pragma once

#include <functional>

#include "PostFixture.h"

namespace PostTest {

extern const float kLuminance[3];

// Computes an image of the destination's size pixel by pixel: pixel (i, j)
// sits at position (i / width, j / height) of the unit quad (Direct3D 9 centres).
using PixelFormula = std::function<void(float x, float y, int i, int j, float* out)>;
SImage Compute(int width, int height, const PixelFormula& formula);
// S at the standard texture coordinate of a screen-size source.
void StandardSample(const SImage& source, float x, float y, float* out);
// The average of the 4 x 4 block of source texels under quarter-size pixel (i, j).
void BlockAverage(const SImage& source, int i, int j, float* out);
// Four taps along one axis at the blur's offsets (times radius texels) and weights.
void BlurTaps(const SImage& source, float x, float y, float radius, bool horizontal, float* out);

enum class EBlendOp { Add, AddSmooth, Mod2x };
// The blended result of source over the destination pattern (the destination's size).
SImage Blended(const SImage& source, const SImage& dest, EBlendOp op, float amount);
// The final tint of one pixel's colour.
void Tint(const float* c, const float* colour, float amount, float saturation, float contrast, float* out);

} // namespace PostTest
