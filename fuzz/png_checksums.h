// Rewrites the CRC of every PNG chunk of a buffer, for the PNG fuzz target's
// mutator and the test that checks it.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zlib.h>

#include "Img/ImgReaders.h"

// Walks the chunks after the 8-byte signature and stores the CRC-32 of each
// chunk's type and data in its last four bytes (big-endian); stops at the
// first chunk that runs past the end of the buffer.
inline void FixPngChunkCrcs(uint8_t* data, size_t size)
{
    const CImgBytes in(data, size);
    for (size_t at = 8; in.Has(at, 12);) {
        const size_t length = in.U32BE(at);
        if (!in.Has(at + 12, length))
            return;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, data + at + 4, static_cast<uInt>(4 + length)));
        uint8_t* field = data + at + 8 + length;
        for (int i = 0; i < 4; ++i)
            field[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}
