// The panel toolkit's colour schemes: four process-wide tables of eleven
// colours and the current scheme (initially 2). Controls ask for a colour by
// its role; the frame's scheme button advances the current scheme.
#pragma once

#include <cstdint>

namespace Pn {

enum ESchemeRole : int {
    ROLE_FACE = 0,         // buttons, unchecked check boxes, drop lists, lists, scroll bars
    ROLE_TEXT = 2,         // text of drop lists and lists
    ROLE_ACCENT = 4,       // checked check boxes, arrow glyphs
    ROLE_LABEL_TEXT = 5,
    ROLE_LABEL_BACK = 6,
    ROLE_FRAME = 7,        // window borders, pressed title-bar buttons
    ROLE_BACKGROUND = 8,   // panel background, corners of button faces
    ROLE_TITLE_TEXT = 9,
    ROLE_TITLE_BAR = 10,
};

constexpr int kSchemeCount = 4;
constexpr int kSchemeRoles = 11;

// Colour of a role in the current scheme (0xAARRGGBB).
uint32_t SchemeColour(int role);
int CurrentScheme();
// Makes scheme index (taken modulo 4) the current one.
void SelectScheme(int index);

} // namespace Pn
