// Frame PNGs through libpng's full interface (the simplified one has no
// compression level and encodes twice to learn the size).
#include "Img/ImgPngFrame.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

namespace {

void AppendBytes(png_structp png, png_bytep data, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void NoFlush(png_structp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void Quiet(png_structp, png_const_charp) {}

bool Encode(png_structp png, png_infop info, const uint8_t* bgrx, size_t pitch, uint32_t width, uint32_t height,
            int level)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    if (level <= 3) {
        // One filter, no trial of the others: the sub filter (difference to the
        // pixel on the left) keeps most of what the adaptive choice gains on
        // rendered pictures at a fraction of its time, and run-length matching
        // is what zlib finds in filtered rows anyway.
        png_set_filter(png, PNG_FILTER_TYPE_BASE, level == 0 ? PNG_FILTER_NONE : PNG_FILTER_SUB);
        png_set_compression_strategy(png, level == 0 ? Z_DEFAULT_STRATEGY : Z_RLE);
    }
    png_write_info(png, info);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // on writing: drop the fourth byte
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, bgrx + static_cast<size_t>(y) * pitch);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool ImgEncodePngBgrx(const uint8_t* bgrx, size_t pitch, uint32_t width, uint32_t height, int level,
                      std::vector<uint8_t>& out)
{
    out.clear();
    if (level < kPngFastestLevel || level > kPngSmallestLevel || width == 0 || height == 0 || pitch < size_t(width) * 4)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    out.reserve(static_cast<size_t>(width) * height);
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    const bool encoded = Encode(png, info, bgrx, pitch, width, height, level);
    png_destroy_write_struct(&png, &info);
    if (!encoded)
        out.clear();
    return encoded;
}
