// A check of a Vorbis setup header's codebooks, made before libvorbis sees
// them. libvorbis 1.3.7 reads a codebook whose codeword lengths do not fill
// the code tree exactly, then fails to build its decoder when decoding
// starts, leaving that book and the books after it zeroed; the next attempt
// (after a seek) decodes with the zeroed books and divides by their zero
// dimensions: a crafted music file ends the player with a floating-point
// exception. Encoders write only complete code trees.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Audio {

// True when `packet` is a Vorbis setup header whose codebooks read back as
// libvorbis reads them and whose codeword lengths each fill the code tree
// exactly (a book of one used entry, or none, needs no tree). Only the
// codebooks are read: what follows them is left to libvorbis.
bool VorbisSetupCodebooksSound(const uint8_t* packet, size_t size);

} // namespace Audio
