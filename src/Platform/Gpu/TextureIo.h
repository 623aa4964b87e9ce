// Texture files: textures made from image files held in memory (every format
// the image library reads, PNG and JPEG included) and textures written to
// image files, with the defaults Direct3D's texture helpers use.
//
// Loading gives a full mip chain (levels the file lacks are built from its top
// level) in the file's own pixel format when the layer stores it, else in
// A8R8G8B8. Saving reads the texture back: BMP, JPG, TGA and PNG take the top
// level, DDS keeps the format, every level and the six faces of a cube map,
// HDR is Radiance RGBE of the top level.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Platform/Gpu/Texture.h"

class CImgMem;

namespace Gpu {

struct SImageInfo {
    int width = 0;
    int height = 0;
    int levels = 0;      // levels in the file
    int imageFormat = 22; // the image library's index of the file's format
};

// A texture from an image file in memory; a cube texture needs a cube-map DDS.
// Null with a reason in *error when the data is no image or cannot be stored.
std::unique_ptr<CTexture> CreateTextureFromFileInMemory(CDevice& device, const void* data, size_t size, bool cube,
                                                        SImageInfo* info = nullptr, std::string* error = nullptr);
// The texture as an image of the library (all levels and faces), for writing.
bool ReadTextureImage(const CTexture& texture, CImgMem& image);

enum class EImageFileFormat { Bmp, Jpg, Tga, Png, Dds, Hdr };
bool SaveTextureToFile(const CTexture& texture, const std::string& path, EImageFileFormat format,
                       std::string* error = nullptr);
// Radiance RGBE of the image's top level (run-length scanlines where the
// format allows them).
bool EncodeRadianceHdr(const CImgMem& image, std::vector<uint8_t>& out);

// Conversions between the image library's format indices and the layer's.
EFormat FormatFromImage(int imageFormat);
int ImageFormatOf(EFormat format);

} // namespace Gpu
