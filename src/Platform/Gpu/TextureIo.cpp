// Loading textures from image files in memory and writing them to files,
// through the image library's readers, converters and writers.
#include "Platform/Gpu/TextureIo.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "Img/GrImage.h"
#include "Img/ImgWrite.h"
#include "Platform/Gpu/Device.h"

namespace Gpu {

namespace {

// Pairs an image-library format code with the layer's format. The table below is searched in both
// directions.
struct SFormatPair {
    int image;
    EFormat gpu;
};
// The image library's formats the layer stores; the others load as A8R8G8B8.
const SFormatPair kFormatPairs[] = {
    {GR_FMT_ARGB8888, EFormat::A8R8G8B8}, {GR_FMT_XRGB8888, EFormat::X8R8G8B8},
    {GR_FMT_ARGB4444, EFormat::A4R4G4B4}, {GR_FMT_ARGB1555, EFormat::A1R5G5B5},
    {GR_FMT_ARGB1010102, EFormat::A2R10G10B10}, {GR_FMT_RGB888, EFormat::R8G8B8},
    {GR_FMT_RGB565, EFormat::R5G6B5},     {GR_FMT_RGB555, EFormat::X1R5G5B5},
    {GR_FMT_R32F, EFormat::R32F},         {GR_FMT_AL88, EFormat::A8L8},
    {GR_FMT_AL44, EFormat::A4L4},         {GR_FMT_L8, EFormat::L8},
    {GR_FMT_A8, EFormat::A8},             {GR_FMT_VU88, EFormat::V8U8},
    {GR_FMT_DXT1, EFormat::DXT1},         {GR_FMT_DXT3, EFormat::DXT3},
    {GR_FMT_DXT5, EFormat::DXT5},
};

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// The decoded image in a format the device stores, with a full mip chain.
bool PrepareForUpload(CDevice& device, CImgMem& image, EFormat* format)
{
    *format = FormatFromImage(image.Format());
    // Formats the layer cannot store, and DXT when the driver lacks S3TC, are converted to
    // A8R8G8B8 and then uploaded uncompressed.
    if (*format == EFormat::Unknown || (IsCompressed(*format) && !device.Caps().s3tc)) {
        CImgMem argb;
        if (!GrImageConvertTo(argb, image, GR_FMT_ARGB8888))
            return false;
        image = std::move(argb);
        *format = EFormat::A8R8G8B8;
    }
    // A file with fewer levels than the full chain is rebuilt into a new image of `full` levels
    // through GrImageBlt and GrImageBuildMips. Any failure there returns false.
    const uint32_t full = GrFullMipCount(image.Width(), image.Height());
    if (image.Levels() >= full)
        return true;
    CImgMem chain;
    if (!chain.Create(image.Format(), image.Width(), image.Height(), full, false, image.Faces()) ||
        !GrImageBlt(chain, image) || !GrImageBuildMips(chain))
        return false;
    image = std::move(chain);
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Truncates any existing file. The stream state after the write reports a failure to open as
    // well as a failure to write.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// One pixel as Radiance's shared-exponent bytes.
void ToRgbe(float r, float g, float b, uint8_t* out)
{
    const float largest = std::fmax(r, std::fmax(g, b));
    // Written as a negation so that NaN, which fails every comparison, also yields the all-zero
    // pixel.
    if (!(largest > 1e-32f)) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    int exponent = 0;
    // frexp gives a mantissa in [0.5, 1), so the largest channel maps into 128..255. For largest
    // 1.0 the mantissa is 0.5 and the exponent 1, the scale is 128, and the bytes are 128 and 129.
    const float scale = std::frexp(largest, &exponent) * 256.0f / largest;
    out[0] = static_cast<uint8_t>(r * scale);
    out[1] = static_cast<uint8_t>(g * scale);
    out[2] = static_cast<uint8_t>(b * scale);
    out[3] = static_cast<uint8_t>(exponent + 128);
}

// Linear RGB of the top level: R 32F as it is, everything else through A8R8G8B8.
bool TopLevelRgb(const CImgMem& image, std::vector<float>& rgb)
{
    const size_t count = static_cast<size_t>(image.Width()) * image.Height();
    rgb.resize(count * 3);
    if (image.Format() == GR_FMT_R32F) {
        for (size_t i = 0; i < count; ++i) {
            // Copies the one float of each R32F pixel into the red slot.
            std::memcpy(&rgb[i * 3], image.Pixels() + i * 4, 4);
            rgb[i * 3 + 1] = rgb[i * 3 + 2] = 1.0f;
        }
        return true;
    }
    CImgMem argb;
    if (!argb.Create(GR_FMT_ARGB8888, image.Width(), image.Height()) || !GrImageBlt(argb, image))
        return false;
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = argb.Pixels()[i * 4 + (2 - c)] / 255.0f;
    return true;
}

} // namespace

EFormat FormatFromImage(int imageFormat)
{
    // Linear search of the table; a format with no pair falls through to the DXTL/DXTN check and
    // then Unknown.
    for (const SFormatPair& pair : kFormatPairs)
        if (pair.image == imageFormat)
            return pair.gpu;
    // DXTL and DXTN are DXT5 blocks.
    if (imageFormat == GR_FMT_DXTL || imageFormat == GR_FMT_DXTN)
        return EFormat::DXT5;
    return EFormat::Unknown;
}

int ImageFormatOf(EFormat format)
{
    // The first pair with this layer format wins, so DXT5 maps back to GR_FMT_DXT5 and never to
    // DXTL or DXTN.
    for (const SFormatPair& pair : kFormatPairs)
        if (pair.gpu == format)
            return pair.image;
    return GR_FMT_NONE;
}

std::unique_ptr<CTexture> CreateTextureFromFileInMemory(CDevice& device, const void* data, size_t size, bool cube,
                                                        SImageInfo* info, std::string* error)
{
    CImgMem image;
    // Null data is refused before the decoder sees it.
    if (!data || !GrImageDecodeAny(data, size, image)) {
        Fail(error, "the data is no image the loader reads");
        return nullptr;
    }
    // Reports the file's own size, level count and format, before any conversion or mip building.
    if (info)
        *info = {static_cast<int>(image.Width()), static_cast<int>(image.Height()), static_cast<int>(image.Levels()),
                 image.Format()};
    // The requested kind must match the file, so a cube file never loads as a 2D texture, nor the
    // reverse.
    if (cube != image.IsCube()) {
        Fail(error, cube ? "the image is no cube map" : "the image is a cube map");
        return nullptr;
    }
    EFormat format = EFormat::Unknown;
    if (!PrepareForUpload(device, image, &format)) {
        Fail(error, std::string("the image cannot be converted from ") + GrFormatName(image.Format()));
        return nullptr;
    }
    const int width = static_cast<int>(image.Width()), height = static_cast<int>(image.Height());
    const int levels = static_cast<int>(image.Levels());
    // A cube takes its edge length from the width.
    auto texture = cube ? CTexture::CreateCube(device, format, width, levels, error)
                        : CTexture::Create2D(device, format, width, height, levels, 0, error);
    if (!texture)
        return nullptr;
    // Every face and level is uploaded with the image's own pitch for that level. The first
    // refusal returns null, and the texture is destroyed with it.
    for (uint32_t face = 0; face < image.Faces(); ++face)
        for (uint32_t level = 0; level < image.Levels(); ++level)
            if (!texture->Upload(static_cast<int>(level), static_cast<int>(face), image.Pixels(level, face),
                                 image.Pitch(level))) {
                Fail(error, "the driver refused the image");
                return nullptr;
            }
    return texture;
}

bool ReadTextureImage(const CTexture& texture, CImgMem& image)
{
    const int format = ImageFormatOf(texture.Format());
    const uint32_t faces = texture.Kind() == ETextureKind::Cube ? 6 : 1;
    if (texture.Kind() == ETextureKind::Depth ||
        !image.Create(format, static_cast<uint32_t>(texture.Width()), static_cast<uint32_t>(texture.Height()),
                      static_cast<uint32_t>(texture.Levels()), false, faces))
        return false;
    std::vector<uint8_t> pixels;
    for (uint32_t face = 0; face < faces; ++face)
        for (uint32_t level = 0; level < image.Levels(); ++level) {
            // The size check keeps the memcpy inside the image's level when the texture's layout
            // and the image's layout disagree.
            if (!texture.ReadBack(pixels, static_cast<int>(level), static_cast<int>(face)) ||
                pixels.size() != image.LevelBytes(level))
                return false;
            std::memcpy(image.Pixels(level, face), pixels.data(), pixels.size());
        }
    return true;
}

bool EncodeRadianceHdr(const CImgMem& image, std::vector<uint8_t>& out)
{
    std::vector<float> rgb;
    if (image.IsEmpty() || !TopLevelRgb(image, rgb))
        return false;
    const uint32_t width = image.Width(), height = image.Height();
    // "-Y H +X W" declares rows stored top to bottom, matching the top-row-first order of
    // ReadBack.
    const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(height) + " +X " +
                               std::to_string(width) + "\n";
    out.assign(header.begin(), header.end());
    // Run-length scanlines are written only for widths 8..0x7FFF, the range that format allows for
    // them. Other widths are written as flat RGBE pixels.
    const bool runLength = width >= 8 && width <= 0x7FFF;
    std::vector<uint8_t> line(static_cast<size_t>(width) * 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const float* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            ToRgbe(p[0], p[1], p[2], &line[static_cast<size_t>(x) * 4]);
        }
        if (!runLength) {
            out.insert(out.end(), line.begin(), line.end());
            continue;
        }
        // New-style scanline: each channel in literal packets of up to 128 bytes.
        out.insert(out.end(), {2, 2, static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width & 0xFF)});
        for (int channel = 0; channel < 4; ++channel)
            for (uint32_t x = 0; x < width;) {
                // Each channel is split into literal packets of at most 128 bytes, each led by its
                // count. Width 300 gives packets of 128, 128 and 44.
                const uint32_t count = width - x < 128 ? width - x : 128;
                out.push_back(static_cast<uint8_t>(count));
                for (uint32_t i = 0; i < count; ++i)
                    out.push_back(line[static_cast<size_t>(x + i) * 4 + static_cast<size_t>(channel)]);
                x += count;
            }
    }
    return true;
}

bool SaveTextureToFile(const CTexture& texture, const std::string& path, EImageFileFormat format, std::string* error)
{
    CImgMem image;
    if (!ReadTextureImage(texture, image))
        return Fail(error, "the texture cannot be read back");
    std::vector<uint8_t> bytes;
    bool encoded = false;
    switch (format) {
    // Each encoder gets the whole image, all levels and faces. Only the HDR path reads just the
    // top level.
    case EImageFileFormat::Bmp: encoded = GrImageWriteBmp(image, bytes); break;
    case EImageFileFormat::Jpg: encoded = GrImageWriteJpeg(image, bytes); break;
    case EImageFileFormat::Tga: encoded = GrImageWriteTga(image, bytes); break;
    case EImageFileFormat::Png: encoded = GrImageWritePng(image, bytes); break;
    case EImageFileFormat::Dds: encoded = GrImageWriteDds(image, bytes); break;
    case EImageFileFormat::Hdr: encoded = EncodeRadianceHdr(image, bytes); break;
    }
    if (!encoded)
        return Fail(error, "the image cannot be encoded");
    // Only a successful write leaves *error untouched.
    return WriteBytes(path, bytes) || Fail(error, "cannot write " + path);
}

} // namespace Gpu
