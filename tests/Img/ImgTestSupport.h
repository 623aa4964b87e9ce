// Helpers of the image library's tests: the fixtures written by Pillow and
// ImageMagick (once per test run), decoding, ARGB views and pixel comparison.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Img/GrImage.h"

namespace ImgTest {

// Folder of the generated fixtures (see make_fixtures.py).
const std::filesystem::path& Fixtures();
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

// Decodes with the library's readers; an empty image when they refuse.
CImgMem Decode(const std::vector<uint8_t>& bytes);
CImgMem DecodeFixture(const std::string& name);
// Pixels of a fixture PNG decoded by libpng, as ARGB words.
std::vector<uint32_t> ReferencePixels(const std::string& pngName);

// Level `level` of face `face` as ARGB words, row by row.
std::vector<uint32_t> Argb(const CImgMem& image, uint32_t level = 0, uint32_t face = 0);
// An ARGB 8888 image holding the given pixels.
CImgMem MakeArgb(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels);

// Largest per-channel difference of two equally long pixel lists; true when
// it is at most `tolerance` (the first bad pixel is reported).
::testing::AssertionResult PixelsNear(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                                      uint32_t tolerance, uint32_t ignoreMask = 0);

// Mean absolute difference per channel (channels in ignoreMask left out).
double MeanChannelError(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                        uint32_t ignoreMask = 0);

// Little-endian byte building for hand-made files.
struct Bytes {
    std::vector<uint8_t> data;
    Bytes& U8(uint32_t v);
    Bytes& U16(uint32_t v);
    Bytes& U32(uint32_t v);
    Bytes& Text(const std::string& text);
    Bytes& Append(const std::vector<uint8_t>& more);
    Bytes& Zeros(size_t count);
};

} // namespace ImgTest
