// The Ogg page walk: page framing with checksums, then the stream rules.
//
// Sections: page framing | stream rules | the walk.
#include "Platform/Audio/OggPages.h"

#include "Platform/Audio/VorbisSetup.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Audio {

namespace {

// ---- Page framing -------------------------------------------------------------

constexpr size_t kPageHeaderBytes = 27;
constexpr size_t kMaxPageBytes = kPageHeaderBytes + 255 + 255 * 255;
constexpr uint8_t kFlagContinued = 1;
constexpr uint8_t kFlagFirst = 2;
constexpr uint8_t kFlagLast = 4;
// Capture patterns with a wrong checksum that a damaged file may hold.
constexpr size_t kMaxFalseStarts = 1024;

// Ogg's CRC-32: polynomial 0x04C11DB7, not reflected, initial value 0.
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        table[i] = r;
    }
    return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct OggPage {
    uint8_t flags = 0;
    int64_t granule = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    uint32_t packetsEnded = 0;  // lacing values below 255
    const uint8_t* lacing = nullptr;  // the segment table
    uint8_t segments = 0;
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    bool afterDamage = false;   // bytes that were no page came just before it
};

// Hands out the pages of a source in order, skipping what is not a page.
//
// libvorbisfile starts reading wherever a seek lands, so the walk must see
// every page that a reader starting anywhere could find: bytes inside a page
// are searched too, and the data is refused when a page lies inside another
// (the pages found would depend on where reading began). For the same reason
// a capture pattern that claims more bytes than are left does not end the
// walk: a reader that starts after it still finds the pages beyond.
class CPageReader {
public:
    explicit CPageReader(CByteSource& source) : m_source(source), m_buffer(2 * kMaxPageBytes) {}

    // The next page with a right checksum; false at the end of the data, or
    // when the data is refused (see Refused).
    bool Next(OggPage& page)
    {
        for (;;) {
            if (!m_end && m_size - m_pos < kMaxPageBytes)
                Refill();
            const size_t at = Find();
            if (at == m_size) {
                m_pos = std::max(m_pos, m_size >= 3 ? m_size - 3 : 0);  // "OggS" may straddle the refill
                if (m_end)
                    return false;
                Refill();
                continue;
            }
            const size_t size = OggPageSize(&m_buffer[at], m_size - at);
            if (size == 0 || at + size > m_size) {
                m_pos = m_end ? at + 1 : at;  // at the end: more than is left, so no page here
                if (!m_end)
                    Refill();
                continue;
            }
            const uint8_t* p = &m_buffer[at];
            if (OggPageChecksum(p, size) != Le32(p + 22)) {
                m_pos = at + 1;  // not a page after all: look again one byte on
                // Each false start costs a checksum over up to 64 KiB: a file
                // made of them would take minutes to walk.
                if (++m_falseStarts > kMaxFalseStarts)
                    return Refuse();
                continue;
            }
            const uint64_t start = m_base + at;
            // libogg frames a page of another version but its streams drop
            // it, so such a page, too, reads differently from different starts.
            if (start < m_pageEnd || p[4] != 0)
                return Refuse();
            Describe(p, size, page);
            page.afterDamage = start != m_pageEnd;
            m_pageEnd = start + size;
            m_pos = at + 4;  // pages hidden inside this one are looked for too
            return true;
        }
    }

    // True when the data holds too many capture patterns that start no page,
    // a page inside another, or a page of a version other than 0.
    bool Refused() const { return m_refused; }

private:
    bool Refuse()
    {
        m_refused = true;
        return false;
    }

    // Moves the unread bytes to the front and reads as much as fits.
    void Refill()
    {
        m_base += m_pos;
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_size - m_pos);
        m_size -= m_pos;
        m_pos = 0;
        while (!m_end && m_size < m_buffer.size()) {
            const size_t got = m_source.Read(m_buffer.data() + m_size, m_buffer.size() - m_size);
            m_end = got == 0;
            m_size += got;
        }
    }

    // Offset of the next capture pattern "OggS", or m_size.
    size_t Find() const
    {
        static const uint8_t kCapture[4] = {'O', 'g', 'g', 'S'};
        const uint8_t* begin = m_buffer.data() + m_pos;
        const uint8_t* end = m_buffer.data() + m_size;
        return static_cast<size_t>(std::search(begin, end, kCapture, kCapture + 4) - m_buffer.data());
    }

    static void Describe(const uint8_t* p, size_t size, OggPage& page)
    {
        page.flags = p[5];
        page.granule = static_cast<int64_t>(uint64_t(Le32(p + 6)) | uint64_t(Le32(p + 10)) << 32);
        page.serial = Le32(p + 14);
        page.sequence = Le32(p + 18);
        page.segments = p[26];
        page.lacing = p + kPageHeaderBytes;
        page.packetsEnded = 0;
        for (size_t i = 0; i < page.segments; ++i)
            page.packetsEnded += page.lacing[i] < 255 ? 1 : 0;
        page.body = p + kPageHeaderBytes + page.segments;
        page.bodySize = size - kPageHeaderBytes - page.segments;
    }

    CByteSource& m_source;
    std::vector<uint8_t> m_buffer;
    size_t m_pos = 0;   // first unread byte
    size_t m_size = 0;  // bytes held
    bool m_end = false; // the source has no more
    uint64_t m_base = 0;     // offset in the source of the buffer's first byte
    uint64_t m_pageEnd = 0;  // offset in the source just after the last page
    size_t m_falseStarts = 0;
    bool m_refused = false;
};

// ---- Stream rules ---------------------------------------------------------------

// More logical streams in one link than any real file multiplexes.
constexpr size_t kMaxStreamsPerLink = 32;
// A Vorbis stream's identification, comment and setup packets.
constexpr uint32_t kVorbisHeaderPackets = 3;

struct LogicalStream {
    uint32_t serial = 0;
    uint32_t nextSequence = 0;
    int64_t granule = 0;        // the highest granule position so far
    uint32_t headersLeft = 0;   // header packets still to end (Vorbis)
    bool ended = false;
    // The Vorbis header packets as libogg joins them, up to the setup header.
    bool vorbis = false;
    uint32_t headerPacketsJoined = 0;
    std::vector<uint8_t> packet;  // the header packet being joined
    bool packetOpen = false;      // its last segment was a full one (255)
};

// Joins the header packets of a Vorbis stream from its pages the way libogg
// does and checks the setup header's codebooks once it is whole; false when
// they are unusable. (Pages lost inside the headers break the rule that
// header packets end on pages of granule position 0.)
bool JoinHeaderPackets(LogicalStream& stream, const OggPage& page)
{
    if (!stream.vorbis || stream.headerPacketsJoined >= kVorbisHeaderPackets)
        return true;
    size_t segment = 0;
    const uint8_t* body = page.body;
    if ((page.flags & kFlagContinued) && !stream.packetOpen) {
        // The rest of a packet whose start was never seen: libogg drops it.
        while (segment < page.segments) {
            const uint8_t size = page.lacing[segment++];
            body += size;
            if (size < 255)
                break;
        }
    }
    for (; segment < page.segments && stream.headerPacketsJoined < kVorbisHeaderPackets; ++segment) {
        const uint8_t size = page.lacing[segment];
        stream.packet.insert(stream.packet.end(), body, body + size);
        body += size;
        stream.packetOpen = size == 255;
        if (stream.packetOpen)
            continue;
        if (stream.headerPacketsJoined == kVorbisHeaderPackets - 1 &&
            !VorbisSetupCodebooksSound(stream.packet.data(), stream.packet.size()))
            return false;
        ++stream.headerPacketsJoined;
        stream.packet.clear();
    }
    if (stream.headerPacketsJoined >= kVorbisHeaderPackets)
        stream.packet = std::vector<uint8_t>();  // nothing more to join: let the memory go
    return true;
}

// The streams of the current link of a (possibly chained) file.
class CLinkRules {
public:
    // False when the page breaks a rule.
    bool Accept(const OggPage& page)
    {
        LogicalStream* stream = (page.flags & kFlagFirst) ? Announce(page) : Continue(page);
        if (!stream || !JoinHeaderPackets(*stream, page))
            return false;
        if (page.granule != -1) {
            if (page.granule < stream->granule)
                return false;
            if (stream->headersLeft > 0 && page.granule != 0)
                return false;
            stream->granule = page.granule;
        }
        stream->headersLeft -= std::min(stream->headersLeft, page.packetsEnded);
        stream->ended = (page.flags & kFlagLast) != 0;
        return true;
    }

private:
    LogicalStream* Find(uint32_t serial)
    {
        for (LogicalStream& stream : m_streams)
            if (stream.serial == serial)
                return &stream;
        return nullptr;
    }

    // A beginning-of-stream page: one more stream of this link, or the first
    // of the next link once every stream of this one has ended.
    LogicalStream* Announce(const OggPage& page)
    {
        if (m_linkHasData) {
            if (!std::all_of(m_streams.begin(), m_streams.end(), [](const LogicalStream& s) { return s.ended; }))
                return nullptr;
            m_streams.clear();
            m_linkHasData = false;
        }
        if ((page.flags & kFlagContinued) || Find(page.serial) || m_streams.size() >= kMaxStreamsPerLink)
            return nullptr;
        LogicalStream stream;
        stream.serial = page.serial;
        stream.nextSequence = page.sequence + 1;
        static const uint8_t kVorbisId[7] = {1, 'v', 'o', 'r', 'b', 'i', 's'};
        stream.vorbis = page.bodySize >= 7 && std::memcmp(page.body, kVorbisId, 7) == 0;
        if (stream.vorbis)
            stream.headersLeft = kVorbisHeaderPackets;
        m_streams.push_back(stream);
        return &m_streams.back();
    }

    LogicalStream* Continue(const OggPage& page)
    {
        LogicalStream* stream = Find(page.serial);
        if (!stream || stream->ended)
            return nullptr;
        // Pages follow each other, except where damaged bytes were skipped:
        // libogg marks the lost pages as a hole, as it is made to.
        const uint32_t gap = page.sequence - stream->nextSequence;
        if (gap != 0 && !(page.afterDamage && gap < 0x80000000u))
            return nullptr;
        stream->nextSequence = page.sequence + 1;
        m_linkHasData = true;
        return stream;
    }

    std::vector<LogicalStream> m_streams;
    bool m_linkHasData = false;  // a page other than a beginning-of-stream page was seen
};

} // namespace

// ---- Page framing, as the header declares it -------------------------------------

size_t OggPageSize(const uint8_t* page, size_t available)
{
    if (available < kPageHeaderBytes || available - kPageHeaderBytes < page[26])
        return 0;
    size_t size = kPageHeaderBytes + page[26];
    for (size_t i = 0; i < page[26]; ++i)
        size += page[kPageHeaderBytes + i];
    return size;
}

uint32_t OggPageChecksum(const uint8_t* page, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ kCrcTable[(crc >> 24) ^ byte];
    }
    return crc;
}

// ---- The walk -------------------------------------------------------------------

bool OggPagesSound(CByteSource& source)
{
    if (source.Seek(0, SEEK_SET) != 0)
        return false;
    CPageReader reader(source);
    CLinkRules rules;
    OggPage page;
    bool any = false;
    while (reader.Next(page)) {
        if (!rules.Accept(page))
            return false;
        any = true;
    }
    return any && !reader.Refused();
}

} // namespace Audio
