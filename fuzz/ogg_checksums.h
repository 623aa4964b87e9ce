// Rewrites the checksum of every Ogg page of a buffer, for the audio fuzz
// target's mutator and the test that checks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/Audio/OggPages.h"

// Finds pages as the readers do (capture pattern "OggS", then the header's
// segment table gives the size) and stores each whole page's checksum in its
// header (little-endian). A capture pattern whose page would run past the end
// is passed over, as a reader passes over it.
inline void FixOggPageCrcs(uint8_t* data, size_t size)
{
    for (size_t at = 0; size - at >= 4;) {
        uint8_t* page = data + at;
        const size_t pageSize = std::memcmp(page, "OggS", 4) == 0 ? Audio::OggPageSize(page, size - at) : 0;
        if (pageSize == 0 || pageSize > size - at) {
            ++at;
            continue;
        }
        const uint32_t crc = Audio::OggPageChecksum(page, pageSize);
        for (int i = 0; i < 4; ++i)
            page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += pageSize;
    }
}
