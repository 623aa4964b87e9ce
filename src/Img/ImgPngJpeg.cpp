// PNG through libpng's simplified interface and JPEG through libjpeg(-turbo),
// both in memory. libjpeg's errors jump back to the caller (setjmp); its
// warnings are dropped.
#include "Img/ImgPngJpeg.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

// --- PNG --------------------------------------------------------------------

bool ImgIsPng(const void* data, size_t size)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return data && size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool ImgReadPng(const void* data, size_t size, CImgMem& out, uint64_t maxPixels)
{
    out.Clear();
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!ImgIsPng(data, size) || !png_image_begin_read_from_memory(&image, data, size))
        return false;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    const uint64_t pixels = uint64_t(image.width) * image.height;
    if (pixels > maxPixels || !out.Create(alpha ? GR_FMT_ARGB8888 : GR_FMT_RGB888, image.width, image.height)) {
        png_image_free(&image);
        out.Clear();
        return false;
    }
    if (!png_image_finish_read(&image, nullptr, out.Pixels(), png_int_32(out.Pitch(0)), nullptr)) {
        png_image_free(&image);
        out.Clear();
        return false;
    }
    return true;
}

bool ImgEncodePng(const uint8_t* samples, size_t pitch, uint32_t width, uint32_t height, int channels,
                  std::vector<uint8_t>& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    png_alloc_size_t bytes = 0;
    if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, samples, png_int_32(pitch), nullptr))
        return false;
    out.resize(bytes);
    return png_image_write_to_memory(&image, out.data(), &bytes, 0, samples, png_int_32(pitch), nullptr) != 0;
}

// --- JPEG -------------------------------------------------------------------

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

void InstallErrors(JpegErrors& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFail;
    errors.manager.output_message = JpegQuiet;
}

// Adobe CMYK (stored inverted) to B, G, R bytes.
void CmykRowToBgr(const uint8_t* cmyk, uint8_t* bgr, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const uint32_t k = cmyk[3];
        bgr[0] = uint8_t((cmyk[2] * k + 127) / 255);
        bgr[1] = uint8_t((cmyk[1] * k + 127) / 255);
        bgr[2] = uint8_t((cmyk[0] * k + 127) / 255);
    }
}

bool DecodeJpeg(jpeg_decompress_struct& info, JpegErrors& errors, CImgMem& out, uint64_t maxPixels,
                std::vector<uint8_t>& cmykRow)
{
    // Objects that must survive a longjmp live outside this frame's locals.
    if (setjmp(errors.jump))
        return false;
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (uint64_t(info.image_width) * info.image_height > maxPixels ||
        !out.Create(GR_FMT_RGB888, info.image_width, info.image_height))
        return false;
    jpeg_start_decompress(&info);
    cmykRow.resize(size_t(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
        uint8_t* row = out.Pixels() + size_t(info.output_scanline) * out.Pitch(0);
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk)
            CmykRowToBgr(cmykRow.data(), row, info.output_width);
    }
    jpeg_finish_decompress(&info);
    return true;
}

bool EncodeJpeg(jpeg_compress_struct& info, JpegErrors& errors, const uint8_t* samples, size_t pitch,
                uint32_t width, uint32_t height, int channels, int quality)
{
    if (setjmp(errors.jump))
        return false;
    info.image_width = width;
    info.image_height = height;
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(samples + size_t(info.next_scanline) * pitch);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

} // namespace

bool ImgIsJpeg(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return data && size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool ImgReadJpeg(const void* data, size_t size, CImgMem& out, uint64_t maxPixels)
{
    out.Clear();
    if (!ImgIsJpeg(data, size))
        return false;
    jpeg_decompress_struct info;
    JpegErrors errors;
    InstallErrors(errors);
    info.err = &errors.manager;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    std::vector<uint8_t> cmykRow;
    const bool decoded = DecodeJpeg(info, errors, out, maxPixels, cmykRow);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        out.Clear();
    return decoded;
}

bool ImgEncodeJpeg(const uint8_t* samples, size_t pitch, uint32_t width, uint32_t height, int channels, int quality,
                   std::vector<uint8_t>& out)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    InstallErrors(errors);
    info.err = &errors.manager;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long bytes = 0;
    jpeg_mem_dest(&info, &buffer, &bytes);
    const bool encoded = EncodeJpeg(info, errors, samples, pitch, width, height, channels, quality);
    jpeg_destroy_compress(&info);
    if (encoded)
        out.assign(buffer, buffer + bytes);
    std::free(buffer);
    return encoded;
}
