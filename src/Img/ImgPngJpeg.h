// PNG and JPEG through libpng and libjpeg, kept apart from the library's own
// readers: the graphics device loads textures from these formats as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Img/ImgMem.h"

// Signatures: PNG's eight bytes; JPEG's start-of-image marker FF D8 FF.
bool ImgIsPng(const void* data, size_t size);
bool ImgIsJpeg(const void* data, size_t size);

// Decoders: PNG gives "ARGB 8888" (any alpha or transparency key) or
// "RGB 888", samples as stored whatever gamma chunks say, 16-bit samples v
// as round(v / 257); JPEG gives "RGB 888" (grey and CMYK files are converted).
// False with `out` empty on damaged data or sizes beyond maxPixels.
bool ImgReadPng(const void* data, size_t size, CImgMem& out, uint64_t maxPixels);
bool ImgReadJpeg(const void* data, size_t size, CImgMem& out, uint64_t maxPixels);

// Encoders of 8-bit samples, rows top-down with the given pitch:
// channels 1 (grey), 3 (R, G, B) or 4 (R, G, B, A).
bool ImgEncodePng(const uint8_t* samples, size_t pitch, uint32_t width, uint32_t height,
                  int channels, std::vector<uint8_t>& out);
// channels 1 (grey) or 3 (R, G, B).
bool ImgEncodeJpeg(const uint8_t* samples, size_t pitch, uint32_t width, uint32_t height,
                   int channels, int quality, std::vector<uint8_t>& out);
