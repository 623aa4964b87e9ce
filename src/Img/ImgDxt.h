// Internal to the image library: DXT block coding. Decoders follow the usual
// rules (565 endpoints widened by bit replication; DXT1 blocks with
// colour0 <= colour1 have three colours and transparent black; colour blocks
// of DXT3/DXT5 always have four colours).
//
// Encoder method: colour blocks take the principal axis of the block's
// colours (power iteration on their covariance), use the extreme projections
// as endpoints, then refine the endpoints twice by least squares for the
// chosen indices, keeping the best-scoring candidate; DXT1 blocks with pixels
// of alpha below 128 use the three-colour mode with transparent black for
// them. DXT5 alpha blocks try both the eight-value mode (between the extremes)
// and the six-value mode (between the extremes other than 0 and 255, plus 0
// and 255) and keep the one with the smaller squared error; DXT3 alpha is
// rounded to 4 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ImgDxt {

// 16 pixels of a 4x4 block, row by row, as ARGB 8888 words.
void DecodeColourBlock(const uint8_t* block, uint32_t out[16], bool dxt1);
// DXT5 alpha block: 16 alpha values.
void DecodeAlphaBlock(const uint8_t* block, uint8_t out[16]);
// DXT3 explicit alpha: 16 alpha values.
void DecodeExplicitAlpha(const uint8_t* block, uint8_t out[16]);

// The eight values of a DXT5 alpha block with end points a0 and a1.
void AlphaTable(uint32_t a0, uint32_t a1, uint8_t table[8]);

void EncodeColourBlock(const uint32_t pixels[16], uint8_t* block, bool dxt1);
void EncodeAlphaBlock(const uint8_t alpha[16], uint8_t* block);
void EncodeExplicitAlpha(const uint8_t alpha[16], uint8_t* block);

// Whole levels between a DXT format (16..21) and ARGB 8888; pitches in bytes
// (block rows for the DXT side). Partial edge blocks are clipped on decoding
// and padded by repeating edge pixels on encoding.
void DecodeLevel(int format, const uint8_t* src, size_t srcPitch, uint32_t width, uint32_t height,
                 uint8_t* argb, size_t argbPitch);
void EncodeLevel(int format, const uint8_t* argb, size_t argbPitch, uint32_t width, uint32_t height,
                 uint8_t* dst, size_t dstPitch);

} // namespace ImgDxt
