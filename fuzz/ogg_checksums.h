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
    constexpr size_t kHeader = 27;
    for (size_t at = 0; size - at >= kHeader;) {
        uint8_t* page = data + at;
        const size_t segments = page[26];
        if (std::memcmp(page, "OggS", 4) != 0 || size - at < kHeader + segments) {
            ++at;
            continue;
        }
        size_t pageSize = kHeader + segments;
        for (size_t i = 0; i < segments; ++i)
            pageSize += page[kHeader + i];
        if (pageSize > size - at) {
            ++at;
            continue;
        }
        const uint32_t crc = Audio::OggPageChecksum(page, pageSize);
        for (int i = 0; i < 4; ++i)
            page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += pageSize;
    }
}
