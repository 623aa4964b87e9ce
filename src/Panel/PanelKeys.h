// Keyboard input of toolkit windows: SDL keys to the system's virtual-key
// codes, those to the toolkit's key codes, characters to the toolkit's
// character codes, and the modifier bits.
#pragma once

#include <cstdint>

namespace Pn {

// The virtual-key code of an SDL key (scancode for layout-independent keys,
// keycode for characters); 0 for keys without one.
int VirtualKeyFromSdl(int scancode, int keycode);
// Virtual-key code to the toolkit's key code (most pass unchanged).
int TranslateKey(int virtualKey);
// A character to the toolkit's character code; -1 for dropped control characters.
int TranslateChar(uint32_t character);
// Key modifiers (Shift 4, Control 2) and mouse modifiers (Shift 2, Control 1) from SDL's.
int KeyModifiers(uint32_t sdlMod);
int MouseModifiers(uint32_t sdlMod);
// The control character a key-down produces (Backspace 8, Enter 13,
// Control+C 3, Control+V 22, Control+X 24), or 0.
uint32_t ControlCharacterOfKey(int virtualKey, uint32_t sdlMod);

} // namespace Pn
