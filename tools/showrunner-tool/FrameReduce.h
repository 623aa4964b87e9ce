// Supersampled frames for the tools: a frame rendered N times larger each way
// is brought back to its output size by averaging each N x N block of pixels
// (a box filter), so that hard edges come out smooth.
#pragma once

#include <cstdint>
#include <vector>

// The largest supersampling factor the tools take.
constexpr uint32_t kMaxSupersample = 4;

// B, G, R, A pixels of width x height (top row first) reduced by factor each
// way into out ((width / factor) x (height / factor)); each channel of an
// output pixel is the rounded mean of its block. Factor 1 copies.
void ToolReduceFrame(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height, uint32_t factor,
                     std::vector<uint8_t>& out);
