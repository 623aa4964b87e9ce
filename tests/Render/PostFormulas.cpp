// The post operations' formulas on the CPU.
#include "PostFormulas.h"

#include <algorithm>

namespace PostTest {

// Computes on the CPU, pixel by pixel, what each post technique is expected to write, building on
// the fixture's bilinear Sample. Compute runs a per-pixel formula over a destination size.
// StandardSample, BlockAverage and BlurTaps read the source the way the copy, downsample and blur
// tests expect, Blended combines a sampled source with the destination for the three blend
// operations, and Tint gives one pixel of the final tint. These luminance weights sum to 1, so a
// grey pixel keeps its value.
const float kLuminance[3] = {0.2125f, 0.7154f, 0.0721f};

SImage Compute(int width, int height, const PixelFormula& formula)
{
    SImage image{width, height, std::vector<float>(static_cast<size_t>(width) * height * 4)};
    // x = i / width carries no half-pixel offset; for example, pixel 1 of 8 sits at x = 0.125.
    // StandardSample adds the source's half texel.
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            formula(float(i) / float(width), float(j) / float(height), i, j, image.At(i, j));
    return image;
}

// S at the standard texture coordinate of a screen-size source.
void StandardSample(const SImage& source, float x, float y, float* out)
{
    // For a same-size source, pixel i lands on texel i's centre. For an 8-wide quarter
    // destination, x = i / 8 plus 1/64 maps to texel space 4i exactly, so the copy takes every
    // fourth texel.
    Sample(source, x + 0.5f / float(source.width), y + 0.5f / float(source.height), out);
}

// Quarter pixel (i, j) covers source texels 4i..4i+3 and 4j..4j+3. There is no clamping, so the
// source must be at least four times the destination size.
void BlockAverage(const SImage& source, int i, int j, float* out)
{
    for (int k = 0; k < 4; ++k) {
        float sum = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                sum += source.At(4 * i + x, 4 * j + y)[k];
        out[k] = sum / 16.0f;
    }
}

// Four taps along one axis at these offsets (times radius texels) and weights.
void BlurTaps(const SImage& source, float x, float y, float radius, bool horizontal, float* out)
{
    static const float kOffsets[4] = {-2.24766374f, -0.444671959f, 1.33924365f, 3.0f};
    static const float kWeights[4] = {0.147913605f, 0.487427473f, 0.328026086f, 0.036632847f};
    // Taps are placed around the texel centre. With radius 0 all four fall on the centre, and
    // because the weights sum to about 1 the result is the texel itself.
    const float u = x + 0.5f / float(source.width), v = y + 0.5f / float(source.height);
    std::fill(out, out + 4, 0.0f);
    for (int t = 0; t < 4; ++t) {
        float s[4];
        const float step = kOffsets[t] * radius;
        Sample(source, horizontal ? u + step / float(source.width) : u, horizontal ? v : v + step / float(source.height),
               s);
        for (int k = 0; k < 4; ++k)
            out[k] += kWeights[t] * s[k];
    }
}

// The blended result over the destination pattern.
SImage Blended(const SImage& source, const SImage& dest, EBlendOp op, float amount)
{
    return Compute(dest.width, dest.height, [&](float x, float y, int i, int j, float* out) {
        float s[4];
        StandardSample(source, x, y, s);
        for (int k = 0; k < 4; ++k) {
            const float d = dest.At(i, j)[k];
            // For Mod2x, amount 0 gives src 0.5, and 2 * 0.5 * d leaves d. The other two
            // operations use s squared times amount, so amount 0 adds nothing.
            float src = op == EBlendOp::Mod2x ? (s[k] - 0.5f) * amount + 0.5f : s[k] * s[k] * amount;
            src = std::clamp(src, 0.0f, 1.0f);
            // AddSmooth stays at or below 1 when both inputs are in range; for example, src 0.5
            // over d 0.5 gives 0.75. Add can exceed 1.
            out[k] = op == EBlendOp::Add ? src + d : op == EBlendOp::AddSmooth ? src + d * (1 - src) : 2 * src * d;
        }
    });
}

// The final tint of one pixel's colour.
void Tint(const float* c, const float* colour, float amount, float saturation, float contrast, float* out)
{
    // Saturation scales each channel's distance from luminance, and contrast scales the distance
    // from 0.5. The colour is then mixed between screen (l = 1) and multiply (l = 0), and amount
    // blends from the adjusted value toward that mix. Amount 0 with saturation 1 and contrast 1
    // returns c unchanged.
    const float l = c[0] * kLuminance[0] + c[1] * kLuminance[1] + c[2] * kLuminance[2];
    for (int k = 0; k < 3; ++k) {
        const float s = l + saturation * (c[k] - l);
        const float kk = contrast * (s - 0.5f) + 0.5f;
        const float screen = 1 - (1 - kk) * (1 - colour[k]);
        const float multiply = kk * colour[k];
        const float toned = screen + (1 - l) * (multiply - screen);
        out[k] = kk + amount * (toned - kk);
    }
    // Alpha passes through untouched.
    out[3] = c[3];
}

} // namespace PostTest
