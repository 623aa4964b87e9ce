// The image library's entry points: decode image files held in memory,
// convert between pixel formats, expand palettes, flip, shrink and unpack
// alpha. Writers are in Img/ImgWrite.h.
//
// Decoding a file in memory into "ARGB 8888":
//
//     CImgMem decoded;
//     if (!GrImageDecodeAny(bytes, size, decoded)) { /* not an image we read */ }
//     CImgMem argb;
//     argb.Create(GR_FMT_ARGB8888, decoded.Width(), decoded.Height(),
//                 decoded.Levels(), false, decoded.Faces());
//     GrImageBlt(argb, decoded);   // every level and face; false on failure
//     // argb.Pixels(level, face): rows of argb.Pitch(level) bytes, top row
//     // first, one 0xAARRGGBB word per pixel.
//
// GrImageDecode tries this library's readers in a fixed order (DDS, BMP, DCX,
// PCX, PSD, TGA); GrImageDecodeAny first recognises PNG and JPEG by their
// signatures (libpng, libjpeg) and otherwise calls GrImageDecode. A decoded
// image never has the format "P 8": such images are expanded at once (see
// GrDepalettize). DDS files may carry mip levels and six cube faces; every
// other reader gives one level and one face.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Img/ImgMem.h"

// --- Decoding -------------------------------------------------------------

// Reads an image file held in memory with the library's readers (first
// accepting reader wins). False, with `out` empty, when none accepts the data
// or the accepted data is damaged. Never reads outside [data, data + size).
bool GrImageDecode(const void* data, size_t size, CImgMem& out);
// As GrImageDecode, but PNG and JPEG data (recognised by signature) go to
// libpng and libjpeg first.
bool GrImageDecodeAny(const void* data, size_t size, CImgMem& out);

// --- Conversion -----------------------------------------------------------

// Converts every face and every level that both images have from src into
// dst, which must already exist with the same size and face count. A
// registered direct converter is used when there is one; otherwise the
// conversion goes through "ARGB 8888" (logged at information level, at most
// once per 10 seconds per format pair). Same formats without a
// palette copy. False when a step has no converter (nothing converts to
// "P 8") or the images do not match.
bool GrImageBlt(CImgMem& dst, const CImgMem& src);

// Blits that combine the source with the destination's pixels.
enum GrBltVariant : int {
    GR_BLT_BLEND = 1,       // source over destination by the source's alpha
    GR_BLT_BLEND_BOOL = 2,  // source pixels with alpha >= 128 replace the destination's
    GR_BLT_ALPHA_ONLY = 3,  // the source's alpha replaces the destination's; colour stays
};
// Applies a variant to every face and every level both images have. The destination must be
// "ARGB 8888", "XRGB 8888" (opaque: blending only), or DXT1/DXT3/DXT5;
// any source is first converted to "ARGB 8888". False otherwise.
bool GrImageBltVariant(CImgMem& dst, const CImgMem& src, GrBltVariant variant);

// Expands a "P 8" image through its palette: to "ARGB 8888" when any of the
// 256 entries has alpha below 255, else to "RGB 888". Other images are left
// as they are (true).
bool GrDepalettize(CImgMem& image);

// Creates dst in `format` with src's size, levels and faces and converts.
bool GrImageConvertTo(CImgMem& dst, const CImgMem& src, int format);

// --- Adjusting, flipping, shrinking, alpha ----------------------------------

// A colour adjustment: every channel becomes clamp(round(value * scale +
// offset), 0, 255), channels in the order alpha, red, green, blue (8-bit
// values; formats with fewer bits are widened and narrowed around it).
struct GrColourAdjust {
    float scale[4] = {1, 1, 1, 1};
    float offset[4] = {0, 0, 0, 0};
};
// Adjusts every level and face in place ("P 8": its palette). DXT1/3/5
// blocks are adjusted through their end points where that keeps the
// decoding mode, else re-encoded; DXT1 keeps its one-bit alpha.
bool GrImageAdjust(CImgMem& image, const GrColourAdjust& adjust);

enum GrFlipMode : int { GR_FLIP_VERT = 1, GR_FLIP_HORZ = 2, GR_FLIP_BOTH = 3 };
// Mirrors every level and face in place. Block formats are flipped block by
// block (exact) when a level's sides are multiples of 4, else decoded,
// flipped and encoded again.
bool GrImageFlip(CImgMem& image, GrFlipMode mode);

// Fills levels 1..Levels()-1 of every face from level 0 with a 2x2 box
// filter (mipmap generation). Block formats are decoded, filtered and
// encoded again.
bool GrImageBuildMips(CImgMem& image);

// Writes src's alpha channel as grey into dst (same size, faces and levels):
// every colour channel takes the alpha value, alpha becomes opaque.
bool GrImageUnpackAlpha(CImgMem& dst, const CImgMem& src);
