// A check of an Ogg file's page structure, made before libvorbisfile sees the
// file: libogg trusts the stream structure while seeking, and a file whose
// pages break it (pages of a stream that was never announced, repeated or
// missing pages) makes it move memory by a negative size.
//
// The walk finds pages the way libogg does (capture pattern and checksum;
// bytes between pages are skipped), but looks inside pages as well: a seek
// makes libvorbisfile start reading anywhere, and what it finds there must
// be what the walk checked.
#pragma once

#include "Platform/Audio/ByteSource.h"

namespace Audio {

// Reads the source from its start and returns true when it holds at least
// one Ogg page and its streams are sound:
// - a stream starts with its beginning-of-stream page, and those pages come
//   before any other page of their link;
// - no page belongs to a stream that was not announced so, or that ended;
// - page sequence numbers of a stream follow each other without gaps, but
//   for a gap (forwards) where damaged bytes were skipped: a damaged file
//   still plays, with a hole;
// - granule positions of a stream never decrease (-1, "no packet ends here",
//   aside), and a Vorbis stream's three header packets end on pages of
//   granule position 0;
// - a Vorbis stream's setup header has usable codebooks (see VorbisSetup.h);
// - a chained file starts a new link only after every stream of the
//   previous link has ended (the last link may be cut short);
// - no page lies inside another, and every page is of version 0 (libogg
//   frames pages of other versions, then drops them);
// - no more than 1024 capture patterns start no page (each costs a checksum).
// A page cut short by the end of the data is passed over.
// The read position is left anywhere.
bool OggPagesSound(CByteSource& source);

// The size of the page whose header starts at `page`, from its segment
// table; 0 when the header and the table are not all within `available`.
size_t OggPageSize(const uint8_t* page, size_t available);

// The checksum a page of `size` bytes must carry: Ogg's CRC-32 over the page
// with its own checksum field (bytes 22 to 25) counted as zero.
uint32_t OggPageChecksum(const uint8_t* page, size_t size);

} // namespace Audio
