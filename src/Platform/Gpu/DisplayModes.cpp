// Display modes from SDL, grouped and sorted as the launch window lists them.
#include "Platform/Gpu/DisplayModes.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace Gpu {

// Returns an empty list when SDL reports no modes or an error, since a negative count skips the
// loop. Modes SDL fails to describe are skipped, not added as blanks.
std::vector<SDisplayMode> QueryDisplayModes(int display)
{
    std::vector<SDisplayMode> modes;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode = {};
        if (SDL_GetDisplayMode(display, i, &mode) != 0)
            continue;
        // Depth is reduced to two classes: any format of 24 bits or more counts as 32, anything
        // lower as 16. So a 24-bit mode and a 32-bit mode of the same size group together later.
        const uint32_t bits = SDL_BITSPERPIXEL(mode.format) >= 24 ? 32 : 16;
        modes.push_back({static_cast<uint32_t>(mode.w), static_cast<uint32_t>(mode.h), bits,
                         static_cast<uint32_t>(mode.refresh_rate)});
    }
    return modes;
}

// Quadratic de-duplication: each mode is compared against every entry kept so far. For
// 1920x1080x32@60 followed by 1920x1080x32@144, only the @60 entry survives.
std::vector<SDisplayMode> GroupDisplayModes(const std::vector<SDisplayMode>& modes)
{
    std::vector<SDisplayMode> grouped;
    for (const SDisplayMode& mode : modes) {
        const bool known = std::any_of(grouped.begin(), grouped.end(), [&](const SDisplayMode& entry) {
            return entry.width == mode.width && entry.height == mode.height && entry.bits == mode.bits;
        });
        if (!known)
            grouped.push_back(mode);
    }
    // stable_sort keeps equal keys in input order, though after de-duplication no two entries
    // share all three keys.
    std::stable_sort(grouped.begin(), grouped.end(), [](const SDisplayMode& a, const SDisplayMode& b) {
        if (a.width != b.width)
            return a.width < b.width;
        if (a.height != b.height)
            return a.height < b.height;
        return a.bits < b.bits;
    });
    return grouped;
}

std::string DisplayModeLabel(const SDisplayMode& mode)
{
    char label[32];
    std::snprintf(label, sizeof label, "%ux%ux%u", mode.width, mode.height, mode.bits);
    return label;
}

// Entries parsed before a malformed one stay appended to modes even when false is returned. An
// empty text reads no entries and returns true.
bool ParseDisplayModes(const std::string& text, std::vector<SDisplayMode>& modes)
{
    std::istringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        SDisplayMode mode;
        char tail = 0;
        // A successful parse stops at 3 or 4 fields. A fifth means text follows the refresh rate,
        // so "800x600x32@60Hz" yields 5 and is rejected. refresh keeps its default 0 when no "@HZ"
        // part is given.
        const int fields = std::sscanf(entry.c_str(), "%ux%ux%u@%u%c", &mode.width, &mode.height, &mode.bits,
                                       &mode.refresh, &tail);
        if (fields < 3 || fields > 4 || mode.width == 0 || mode.height == 0 || (mode.bits != 16 && mode.bits != 32))
            return false;
        // Three fields with an '@' present means the rate after '@' did not parse, as in
        // "800x600x32@", and the entry is rejected.
        if (fields == 3 && entry.find('@') != std::string::npos)
            return false;
        modes.push_back(mode);
    }
    return true;
}

} // namespace Gpu
