// Hash-chain LZ77 match finder with lazy evaluation for the Cmp compressor.
#include "Rtl/CmpMatcher.h"

#include <algorithm>
#include <cstring>

#include "Rtl/CmpFormat.h"

namespace {

constexpr int kMaxHashBits = 16;
constexpr size_t kMaxRingSize = CmpFormat::kMaxDistance;
constexpr size_t kNone = ~size_t(0);
// A shortest match this far back costs more than its literals.
constexpr size_t kShortMatchReach = 4096;
// A pending match this long makes the lazy search look less hard.
constexpr int kGoodLength = 32;

struct Match {
    int length = 0;
    size_t distance = 0;
};

class HashChains {
public:
    // Small inputs get small tables: clearing them costs more than the search.
    HashChains(const uint8_t* data, size_t size) : m_data(data), m_size(size)
    {
        while (m_hashBits < kMaxHashBits && (size_t(1) << m_hashBits) < size)
            ++m_hashBits;
        while (m_ringSize < kMaxRingSize && m_ringSize < size)
            m_ringSize *= 2;
        // One less than the ring holds, so that the ring never holds the
        // position being searched from.
        m_window = m_ringSize - 1;
        m_head.assign(size_t(1) << m_hashBits, kNone);
        m_prev.assign(m_ringSize, kNone);
    }

    // Links position pos into its chain (positions with fewer than three
    // bytes left are never looked up, so they are not linked).
    void Insert(size_t pos)
    {
        if (pos + 3 > m_size)
            return;
        const uint32_t hash = Hash(pos);
        m_prev[pos & (m_ringSize - 1)] = m_head[hash];
        m_head[hash] = pos;
    }

    // Links pos and returns the longest earlier match starting at pos.
    Match InsertAndFind(size_t pos, int minMatch, int maxMatch, int maxChain)
    {
        Match best;
        if (pos + 3 > m_size)
            return best;
        const uint32_t hash = Hash(pos);
        size_t candidate = m_head[hash];
        m_prev[pos & (m_ringSize - 1)] = candidate;
        m_head[hash] = pos;
        const int limit = int(std::min<size_t>(size_t(maxMatch), m_size - pos));
        if (limit < minMatch)
            return best;
        for (int chain = maxChain; candidate != kNone && pos - candidate <= m_window && chain > 0; --chain) {
            const int length = best.length < limit && m_data[candidate + best.length] == m_data[pos + best.length]
                                   ? CommonLength(candidate, pos, limit)
                                   : 0;
            if (length > best.length) {
                best = Match{length, pos - candidate};
                if (length == limit)
                    break;
            }
            const size_t next = m_prev[candidate & (m_ringSize - 1)];
            if (next == kNone || next >= candidate)
                break;
            candidate = next;
        }
        if (best.length < minMatch || (best.length == minMatch && minMatch <= 3 && best.distance > kShortMatchReach))
            return Match{};
        return best;
    }

private:
    uint32_t Hash(size_t pos) const
    {
        const uint32_t bytes = uint32_t(m_data[pos]) << 16 | uint32_t(m_data[pos + 1]) << 8 | m_data[pos + 2];
        return (bytes * 2654435761u) >> (32 - m_hashBits);
    }

    int CommonLength(size_t a, size_t b, int limit) const
    {
        int length = 0;
        while (length + 8 <= limit) {
            uint64_t x, y;
            std::memcpy(&x, m_data + a + length, 8);
            std::memcpy(&y, m_data + b + length, 8);
            if (x != y)
                return length + __builtin_ctzll(x ^ y) / 8;  // little-endian: the first byte is the lowest
            length += 8;
        }
        while (length < limit && m_data[a + length] == m_data[b + length])
            ++length;
        return length;
    }

    const uint8_t* m_data;
    size_t m_size;
    int m_hashBits = 8;
    size_t m_ringSize = 256;  // a power of two
    size_t m_window = 0;      // how far back matches may reach
    std::vector<size_t> m_head;
    std::vector<size_t> m_prev;
};

} // namespace

std::vector<CmpToken> CmpFindMatches(const uint8_t* data, size_t size, int minMatch, int maxMatch, int maxChain)
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "CommonLength reads words little-endian");
    std::vector<CmpToken> tokens;
    tokens.reserve(size / 2 + 16);
    HashChains chains(data, size);
    auto literal = [&](size_t pos) { tokens.push_back(CmpToken{0, data[pos]}); };
    // Emits the match found at start and links the positions it covers that
    // are not linked yet (start and start + 1 already are).
    auto emitMatch = [&](size_t start, const Match& match) {
        tokens.push_back(CmpToken{uint16_t(match.length), uint16_t(match.distance - 1)});
        for (size_t p = start + 2; p < start + size_t(match.length); ++p)
            chains.Insert(p);
        return start + match.length;
    };

    Match pending;  // a match at pos - 1 waiting to see whether pos does better
    size_t pos = 0;
    while (pos < size) {
        const int chain = pending.length >= kGoodLength ? std::max(1, maxChain / 4) : maxChain;
        const Match here = chains.InsertAndFind(pos, minMatch, maxMatch, chain);
        if (pending.length) {
            if (here.length > pending.length) {
                literal(pos - 1);
                pending = here;
                ++pos;
            } else {
                pos = emitMatch(pos - 1, pending);
                pending = Match{};
            }
        } else if (here.length >= maxMatch) {
            chains.Insert(pos + 1);
            pos = emitMatch(pos, here);
        } else if (here.length) {
            pending = here;
            ++pos;
        } else {
            literal(pos++);
        }
    }
    if (pending.length)
        emitMatch(pos - 1, pending);
    return tokens;
}
