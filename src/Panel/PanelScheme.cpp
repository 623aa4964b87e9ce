// Colour tables of the four schemes.
#include "Panel/PanelScheme.h"

namespace Pn {

namespace {

// Row s is scheme s and column r is role r; SchemeColour reads the current row.
const uint32_t kSchemes[kSchemeCount][kSchemeRoles] = {
    {0xFF1E1E1E, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFFFF0B34, 0xFFFFFFFF, 0xFF1E1E1E, 0xFF282828, 0xFF000000,
     0xFFFF0D36, 0xFF000000},
    {0xFF51493F, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF141414, 0xFFFF9F40, 0xFF000000, 0xFFC8BAA8, 0xFF7C7061, 0xFFBAA992,
     0xFFFFFFFF, 0xFFBAA992},
    {0xFF335478, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF141414, 0xFF26E3F8, 0xFF000000, 0xFFAEBCA9, 0xFF485743, 0xFF789070,
     0xFFFFFFFF, 0xFF789070},
    {0xFF4C4C4C, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF141414, 0xFF7393A4, 0xFF000000, 0xFFDAD3B8, 0xFF7C7458, 0xFFBAAF85,
     0xFFFFFFFF, 0xFFBAAF85},
};

int g_scheme = 2;
// Must point at row g_scheme; SelectScheme updates both together.
const uint32_t* g_schemeTable = kSchemes[2];

} // namespace

uint32_t SchemeColour(int role)
{
    // Out-of-range roles get 0xFF000000 instead of reading past the row.
    return role >= 0 && role < kSchemeRoles ? g_schemeTable[role] : 0xFF000000;
}

int CurrentScheme()
{
    return g_scheme;
}

void SelectScheme(int index)
{
    // Wraps any index into 0..3: -1 % 4 is -1 in C++, adding 4 gives 3 and % 4 keeps 3; 5 gives 1.
    g_scheme = ((index % kSchemeCount) + kSchemeCount) % kSchemeCount;
    g_schemeTable = kSchemes[g_scheme];
}

} // namespace Pn
