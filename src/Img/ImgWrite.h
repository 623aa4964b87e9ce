// Image writers: TGA, BMP and DDS by this library; PNG and JPEG through libpng
// and libjpeg. Each writer encodes into a byte vector; GrImageWriteFile picks
// the writer by the file's extension.
//
// Writing an image:
//
//     std::vector<uint8_t> bytes;
//     if (GrImageWriteTga(image, bytes)) { /* save bytes */ }
//     // or in one step, by extension (tga, bmp, dds, png, jpg/jpeg):
//     GrImageWriteFile("shot.png", image);
//
// TGA, BMP, PNG and JPEG hold one picture: they take level 0 of face 0 (a
// cube map gives its first face) and convert it to a format they store.
// DDS keeps the pixel format, every level and all six faces of a cube map.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Img/ImgMem.h"

// Uncompressed, top-down: "L 8"/"A 8" as 8-bit grey, "RGB 555"/"ARGB 1555"
// as 16 bits, "RGB 888" as 24 bits, anything else as 32-bit "ARGB 8888".
bool GrImageWriteTga(const CImgMem& image, std::vector<uint8_t>& out);
// 24 bits for formats without alpha, else 32 bits with an alpha mask (V4 header).
bool GrImageWriteBmp(const CImgMem& image, std::vector<uint8_t>& out);
// Every format but "P 8" as it is ("R 32F" with code 114, "DXT*" with their
// four-character codes); "P 8" is expanded first. Levels and cube faces kept.
bool GrImageWriteDds(const CImgMem& image, std::vector<uint8_t>& out);
// 8-bit RGBA, or RGB when the format has no alpha.
bool GrImageWritePng(const CImgMem& image, std::vector<uint8_t>& out);
// Baseline RGB at the given quality (1..100).
bool GrImageWriteJpeg(const CImgMem& image, std::vector<uint8_t>& out, int quality = 90);

// Writer chosen by the extension of path (ASCII case ignored): "tga", "bmp",
// "dds", "png", "jpg"/"jpeg". False for any other extension or a write error.
bool GrImageWriteFile(const std::string& path, const CImgMem& image);
// True when GrImageWriteFile knows the extension of path.
bool GrImageWriterKnown(const std::string& path);
