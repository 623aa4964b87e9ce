// PNG through libpng (reading through its full interface, writing through the
// simplified one) and JPEG through libjpeg(-turbo), both in memory. Both
// libraries' errors jump back to the caller (setjmp); their warnings are dropped.
#include "Img/ImgPngJpeg.h"

#include "Img/ImgReaders.h"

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

namespace {

// The bytes libpng reads from: a block of memory and how far it got.
struct PngInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

void PngReadBytes(png_structp png, png_bytep out, size_t count)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (count > in->size - in->pos)
        png_error(png, "truncated");
    std::memcpy(out, in->data + in->pos, count);
    in->pos += count;
}

// libpng prints its messages unless the handlers stop it; an error must not return.
[[noreturn]] void PngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PngQuiet(png_structp, png_const_charp) {}

// Samples are taken as stored: no gamma chunk (gAMA, sRGB, iCCP) changes them,
// as texture loaders do. Everything becomes 8-bit B, G, R (, A): palettes and
// low-bit grey are expanded, a transparency key becomes alpha, and 16-bit
// samples v become round(v / 257), the nearest 8-bit value.
bool DecodePng(png_structp png, png_infop info, CImgMem& out, uint64_t maxPixels, std::vector<png_bytep>& rows)
{
    // Objects that must survive a longjmp live outside this frame's locals.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colour = png_get_color_type(png, info);
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (uint64_t(width) * height > maxPixels || !out.Create(alpha ? GR_FMT_ARGB8888 : GR_FMT_RGB888, width, height))
        return false;
    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * (alpha ? 4 : 3))
        return false;
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.Pixels() + size_t(y) * out.Pitch(0);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

// libpng reads every chunk up to IEND whole, and allocates a chunk's declared
// length before reading its data: a few hundred bytes claiming a 2 GB text
// chunk made it allocate 2 GB only to find the data missing. A file where a
// chunk runs past the end, or IEND never comes, cannot decode anyway, so it is
// refused before libpng sees it; what follows IEND is never read.
bool PngChunksFit(const CImgBytes& in)
{
    for (size_t pos = 8; in.Has(pos, 12);) {
        const size_t length = in.U32BE(pos);
        if (!in.Has(pos + 12, length))
            return false;
        if (in.Matches(pos + 4, "IEND", 4))
            return true;
        pos += 12 + length;
    }
    return false;
}

} // namespace

bool ImgReadPng(const void* data, size_t size, CImgMem& out, uint64_t maxPixels)
{
    out.Clear();
    if (!ImgIsPng(data, size) || !PngChunksFit(CImgBytes(data, size)))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngInput input{static_cast<const uint8_t*>(data), size, 0};
    png_set_read_fn(png, &input, PngReadBytes);
    std::vector<png_bytep> rows;
    const bool decoded = DecodePng(png, info, out, maxPixels, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded)
        out.Clear();
    return decoded;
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
