// Full-screen display modes: what SDL reports for a display, and the list the
// launch window offers (one entry per width, height and colour depth, sorted).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Gpu {

struct SDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 32;     // 32 for 24- and 32-bit formats, else 16
    uint32_t refresh = 0;   // Hz, 0 when unknown

    bool operator==(const SDisplayMode&) const = default;
};

// Every mode SDL reports for a display (SDL's video system must be started).
std::vector<SDisplayMode> QueryDisplayModes(int display = 0);
// One entry per (width, height, bits), the first of each triple kept, sorted
// by width, then height, then bits.
std::vector<SDisplayMode> GroupDisplayModes(const std::vector<SDisplayMode>& modes);
// "%ux%ux%u" of width, height and bits.
std::string DisplayModeLabel(const SDisplayMode& mode);
// Reads "WxHxBITS[@HZ]" entries separated by commas; false on any malformed entry.
bool ParseDisplayModes(const std::string& text, std::vector<SDisplayMode>& modes);

} // namespace Gpu
