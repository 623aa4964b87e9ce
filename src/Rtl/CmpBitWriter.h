// The bit writer of the Cmp compressor: fields are written most significant
// bit first into 32-bit words stored little-endian, the counterpart of
// CmpBitReader. Finish() pads the last word with zero bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class CmpBitWriter {
public:
    // Appends the low n bits of value (n = 0 to 32), most significant first.
    void Write(uint32_t value, int n)
    {
        if (n == 0)
            return;
        m_pending = (m_pending << n) | (uint64_t(value) & ((uint64_t(1) << n) - 1));
        m_count += n;
        if (m_count >= 32) {
            m_count -= 32;
            PutWord(uint32_t(m_pending >> m_count));
        }
    }
    // Bytes the stream would take if it ended now.
    size_t Size() const { return m_bytes.size() + (m_count ? 4 : 0); }
    std::vector<uint8_t> Finish()
    {
        if (m_count)
            Write(0, 32 - m_count);
        return std::move(m_bytes);
    }

private:
    void PutWord(uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(word >> (8 * i)));
    }

    std::vector<uint8_t> m_bytes;
    uint64_t m_pending = 0;  // the last m_count bits written, not yet in a word
    int m_count = 0;
};
