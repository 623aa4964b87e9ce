// The bit reader of the Cmp format: the source is a run of 32-bit little-endian
// words read most significant bit first; a trailing 1 to 3 bytes that do not
// make a whole word are ignored, and past the end the reader supplies zero
// bits. A 64-bit window always holds at least the next 33 bits, so up to 32
// bits can be peeked at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class CmpBitReader {
public:
    CmpBitReader(const uint8_t* data, size_t size) : m_next(data), m_end(data + (size & ~size_t(3))) { Refill(); }

    // The next 32 bits, the first of them in bit 31.
    uint32_t Peek32() const { return uint32_t(m_window >> 32); }
    // Drops n bits, 0 to 32.
    void Skip(int n)
    {
        Drop(n);
        Refill();
    }
    // Drops n bits without topping the window up: for a second short code
    // read from the same window. Refill() must follow before the next Peek32.
    void Drop(int n)
    {
        m_window <<= n;
        m_count -= n;
    }
    // How many bits the window holds (more than 32 after every Skip or Read).
    int Count() const { return m_count; }
    // Reads an n-bit number (0 to 32 bits), most significant bit first.
    uint32_t Read(int n)
    {
        const uint32_t value = Take(n);
        Refill();
        return value;
    }
    // Reads an n-bit number without topping the window up: the window must
    // hold n bits (Count()); Refill() must follow before the next Peek32.
    uint32_t Take(int n)
    {
        const uint32_t value = uint32_t((m_window >> 1) >> (63 - n));  // no shift by 64 when n is 0
        Drop(n);
        return value;
    }

    void Refill()
    {
        if (m_count > 32)
            return;
        uint32_t word = 0;
        if (m_next != m_end) {
            std::memcpy(&word, m_next, 4);
            m_next += 4;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
            word = __builtin_bswap32(word);
#endif
        }
        m_window |= uint64_t(word) << (32 - m_count);
        m_count += 32;
    }

private:
    const uint8_t* m_next;
    const uint8_t* m_end;
    uint64_t m_window = 0;  // the next m_count bits, left-aligned
    int m_count = 0;
};
