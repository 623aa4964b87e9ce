// PNG encoding of rendered frames, built for speed: rows are taken as the
// GPU reads them (B, G, R and an unused fourth byte) without a converted
// copy, and the zlib level is the caller's (capture writes at 1 by default).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kPngFastestLevel = 0;
constexpr int kPngSmallestLevel = 9;

// Encodes width x height B, G, R, X pixels (rows top-down, pitch bytes
// apart) as an 8-bit RGB PNG at zlib level 0..9 into out. Low levels use a
// single cheap row filter, higher ones libpng's adaptive choice. False on a
// level out of range or an encoder failure.
bool ImgEncodePngBgrx(const uint8_t* bgrx, size_t pitch, uint32_t width, uint32_t height, int level,
                      std::vector<uint8_t>& out);
