// Fuzz target: CmpDecompress on arbitrary streams, and CmpCompress round trips.
// The first two bytes choose the destination size (small, to reach the end of
// the output often) and whether the rest is also compressed and restored,
// which must give the same bytes back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Rtl/Cmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t dstSize = (size_t(data[0]) << 8 | data[1]) & 0x7FFF;
    const bool roundTrip = data[0] & 0x80;
    data += 2;
    size -= 2;

    // Exactly dstSize bytes, so that a write past the end is caught.
    std::vector<uint8_t> out(dstSize);
    (void)CmpDecompress(data, size, out.data(), dstSize);

    if (roundTrip) {
        const std::vector<uint8_t> packed = CmpCompress(data, size, CmpEffort::Fast);
        if (packed.size() > size || (size && packed.size() == size && std::memcmp(packed.data(), data, size) != 0))
            __builtin_trap();
        std::vector<uint8_t> back(size);
        if (!CmpDecompress(packed.data(), packed.size(), back.data(), size) ||
            (size && std::memcmp(back.data(), data, size) != 0))
            __builtin_trap();
    }
    return 0;
}
