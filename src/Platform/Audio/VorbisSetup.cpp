// Reads the codebooks of a Vorbis setup header bit for bit as libvorbis's
// codebook unpacking does, refusing where it would and where the codeword
// lengths leave the code tree over- or under-full.
#include "Platform/Audio/VorbisSetup.h"

#include <cmath>
#include <cstring>

namespace Audio {

namespace {

// Vorbis packs fields least significant bit first.
class CBitReader {
public:
    CBitReader(const uint8_t* data, size_t size) : m_data(data), m_bits(uint64_t(size) * 8) {}

    // `count` (at most 32) bits; false when the packet has fewer left.
    bool Read(unsigned count, uint32_t& value)
    {
        if (count > Left())
            return false;
        value = 0;
        for (unsigned i = 0; i < count; ++i, ++m_at)
            value |= uint32_t((m_data[m_at >> 3] >> (m_at & 7)) & 1) << i;
        return true;
    }

    bool Skip(uint64_t count)
    {
        if (count > Left())
            return false;
        m_at += count;
        return true;
    }

private:
    uint64_t Left() const { return m_bits - m_at; }

    const uint8_t* m_data;
    uint64_t m_bits;
    uint64_t m_at = 0;
};

// Bits needed to write `v` (0 for 0), Vorbis's ilog.
unsigned ILog(uint32_t v)
{
    unsigned bits = 0;
    for (; v != 0; v >>= 1)
        ++bits;
    return bits;
}

// The greatest r with r^dimensions <= entries (0 without entries or
// dimensions, as libvorbis has it): the number of values a lookup of type 1
// stores.
uint64_t Lookup1Values(uint32_t entries, uint32_t dimensions)
{
    if (entries == 0 || dimensions == 0)
        return 0;
    const auto fits = [&](uint64_t r) {
        uint64_t product = 1;
        for (uint32_t i = 0; i < dimensions; ++i) {
            product *= r;
            if (product > entries)
                return false;
        }
        return true;
    };
    uint64_t r = static_cast<uint64_t>(std::floor(std::pow(double(entries), 1.0 / dimensions)));
    r = r < 1 ? 1 : r;
    while (r > 1 && !fits(r))
        --r;
    while (fits(r + 1))
        ++r;
    return r;
}

// The share of the code tree that codewords take, in units of 2^-32.
class CCodeSpace {
public:
    void Add(uint32_t length, uint64_t codewords)
    {
        m_used += codewords;
        m_taken += codewords << (32 - length);  // at most 2^24 entries of 2^31: no overflow
    }
    // libvorbis builds no tree for a single used entry (or none).
    bool Exact() const { return m_used <= 1 || m_taken == uint64_t(1) << 32; }

private:
    uint64_t m_used = 0;
    uint64_t m_taken = 0;
};

bool ReadCodewordLengths(CBitReader& bits, uint32_t entries, CCodeSpace& space)
{
    uint32_t ordered = 0, flag = 0, field = 0;
    if (!bits.Read(1, ordered))
        return false;
    if (!ordered) {
        uint32_t sparse = 0;
        if (!bits.Read(1, sparse))
            return false;
        for (uint32_t i = 0; i < entries; ++i) {
            if (sparse && !bits.Read(1, flag))
                return false;
            if (!sparse || flag) {
                if (!bits.Read(5, field))
                    return false;
                space.Add(field + 1, 1);
            }
        }
        return true;
    }
    if (!bits.Read(5, field))
        return false;
    // Runs of entries of one length, each run one bit longer than the last.
    for (uint32_t length = field + 1, i = 0; i < entries; ++length) {
        uint32_t run = 0;
        if (!bits.Read(ILog(entries - i), run))
            return false;
        if (length > 32 || run > entries - i || (run > 0 && ((run - 1) >> (length - 1)) > 1))
            return false;
        space.Add(length, run);
        i += run;
    }
    return true;
}

bool SkipLookup(CBitReader& bits, uint32_t entries, uint32_t dimensions)
{
    uint32_t type = 0, valueBits = 0;
    if (!bits.Read(4, type))
        return false;
    if (type == 0)
        return true;
    if (type > 2 || !bits.Skip(64) || !bits.Read(4, valueBits) || !bits.Skip(1))
        return false;
    const uint64_t values = type == 1 ? Lookup1Values(entries, dimensions) : uint64_t(entries) * dimensions;
    return bits.Skip(values * (valueBits + 1));
}

bool ReadCodebook(CBitReader& bits)
{
    uint32_t sync = 0, dimensions = 0, entries = 0;
    if (!bits.Read(24, sync) || sync != 0x564342 || !bits.Read(16, dimensions) || !bits.Read(24, entries))
        return false;
    if (ILog(dimensions) + ILog(entries) > 24)
        return false;
    CCodeSpace space;
    return ReadCodewordLengths(bits, entries, space) && space.Exact() && SkipLookup(bits, entries, dimensions);
}

} // namespace

bool VorbisSetupCodebooksSound(const uint8_t* packet, size_t size)
{
    static const uint8_t kSetupId[7] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    if (size < sizeof kSetupId || std::memcmp(packet, kSetupId, sizeof kSetupId) != 0)
        return false;
    CBitReader bits(packet + sizeof kSetupId, size - sizeof kSetupId);
    uint32_t countLessOne = 0;
    if (!bits.Read(8, countLessOne))
        return false;
    for (uint32_t book = 0; book <= countLessOne; ++book)
        if (!ReadCodebook(bits))
            return false;
    return true;
}

} // namespace Audio
