// Reading back buffers out without waiting for them: two pixel-pack buffers
// take turns, so frame n is copied out while frame n+1 is drawn.
//
// Use: Start after a frame is drawn; once two reads are waiting (or at the
// end), Take the oldest. Reads come out in the order they were started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Gpu {

class CDevice;

class CBackBufferReader {
public:
    explicit CBackBufferReader(CDevice& device);
    ~CBackBufferReader();
    CBackBufferReader(const CBackBufferReader&) = delete;
    CBackBufferReader& operator=(const CBackBufferReader&) = delete;

    static constexpr size_t kSlots = 2;

    // Starts reading the back buffer as it is now; false when both slots are
    // waiting to be taken or the device cannot read (a dry run).
    bool Start();
    // Reads started and not yet taken.
    size_t Pending() const { return m_pending; }
    // The oldest started read as B, G, R, A bytes, top row first; false when
    // none is pending or it cannot be mapped.
    bool Take(std::vector<uint8_t>& pixels);

private:
    struct SSlot {
        unsigned buffer = 0;
        size_t capacity = 0;
        size_t bytes = 0;
    };

    CDevice& m_device;
    SSlot m_slots[kSlots];
    size_t m_next = 0;     // slot the next Start fills
    size_t m_pending = 0;
};

} // namespace Gpu
