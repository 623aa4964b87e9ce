// Key and character translation tables.
#include "Panel/PanelKeys.h"

#include <SDL.h>

#include "Panel/PanelControl.h"

namespace Pn {

namespace {

// Pairs an SDL scancode with the virtual-key code it maps to.
struct SScanMap {
    int scancode;
    int virtualKey;
};

// Keys whose virtual-key code does not depend on the keyboard layout.
const SScanMap kScanKeys[] = {
    {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_TAB, 0x09},      {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},  {SDL_SCANCODE_ESCAPE, 0x1B},   {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_PAGEUP, 0x21},    {SDL_SCANCODE_PAGEDOWN, 0x22}, {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},      {SDL_SCANCODE_LEFT, 0x25},     {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_RIGHT, 0x27},     {SDL_SCANCODE_DOWN, 0x28},     {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},    {SDL_SCANCODE_KP_PLUS, 0x6B},  {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_LANG1, 0x15},     {SDL_SCANCODE_LSHIFT, 0x10},   {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LCTRL, 0x11},     {SDL_SCANCODE_RCTRL, 0x11},    {SDL_SCANCODE_LALT, 0x12},
    {SDL_SCANCODE_RALT, 0x12},
};

} // namespace

int VirtualKeyFromSdl(int scancode, int keycode)
{
    // The table is searched first, so keys listed there ignore the layout and win over the keycode
    // checks below. Both Enter keys, both Shift keys, both Control keys and both Alt keys each
    // collapse to one code.
    for (const SScanMap& entry : kScanKeys)
        if (entry.scancode == scancode)
            return entry.virtualKey;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return 0x70 + (scancode - SDL_SCANCODE_F1);
    if (keycode >= 'a' && keycode <= 'z')
        return keycode - 'a' + 'A';
    if (keycode >= '0' && keycode <= '9')
        return keycode;
    // '=' and '+' share one code, which TranslateKey turns into KEY_PLUS, just as the keypad plus
    // does.
    if (keycode == '=' || keycode == '+')
        return 0xBB;  // the "=" key
    if (keycode == '-')
        return 0xBD;
    return 0;
}

int TranslateKey(int virtualKey)
{
    switch (virtualKey) {
    case 0x08: return KEY_BACKSPACE;
    case 0x09: return KEY_TAB;
    case 0x0D: return KEY_ENTER;
    case 0x1B: return KEY_ESCAPE;
    case 0x20: return KEY_SPACE;
    case 0x21: return KEY_PAGE_UP;
    case 0x22: return KEY_PAGE_DOWN;
    case 0x23: return KEY_END;
    case 0x24: return KEY_HOME;
    case 0x25: return KEY_LEFT;
    case 0x26: return KEY_UP;
    case 0x27: return KEY_RIGHT;
    case 0x28: return KEY_DOWN;
    case 0x2E: return KEY_DELETE;
    case 0x6B:
    case 0xBB: return KEY_PLUS;
    case 0x6D:
    case 0xBD: return KEY_MINUS;
    // Codes not listed pass through unchanged, so letters and digits reach controls as their
    // upper-case ASCII values, and 0 stays 0.
    default: return virtualKey;
    }
}

int TranslateChar(uint32_t character)
{
    switch (character) {
    case 8: return KEY_BACKSPACE;
    case 13: return KEY_ENTER;
    case 3: return KEY_COPY;
    case 22: return KEY_PASTE;
    case 24: return KEY_CUT;
    default: break;
    }
    // Any other code from 2 to 29 is dropped with -1, while 0, 1 and 30 upward pass unchanged. For
    // example, 9 gives -1 and 97 gives 97.
    if (character < 2 || character >= 30)
        return static_cast<int>(character);
    return -1;
}

int KeyModifiers(uint32_t sdlMod)
{
    // Key and mouse modifiers use different bit values for the same SDL bits, and Alt is not
    // reported in either.
    return ((sdlMod & KMOD_SHIFT) ? KEY_MOD_SHIFT : 0) | ((sdlMod & KMOD_CTRL) ? KEY_MOD_CONTROL : 0);
}

int MouseModifiers(uint32_t sdlMod)
{
    return ((sdlMod & KMOD_SHIFT) ? MOUSE_MOD_SHIFT : 0) | ((sdlMod & KMOD_CTRL) ? MOUSE_MOD_CONTROL : 0);
}

uint32_t ControlCharacterOfKey(int virtualKey, uint32_t sdlMod)
{
    if (virtualKey == 0x08)
        return 8;
    if (virtualKey == 0x0D)
        return 13;
    // The Control shortcuts match upper-case codes only, which VirtualKeyFromSdl produces from
    // letters. TranslateChar then maps 3, 22 and 24 to copy, paste and cut.
    if (sdlMod & KMOD_CTRL) {
        if (virtualKey == 'C')
            return 3;
        if (virtualKey == 'V')
            return 22;
        if (virtualKey == 'X')
            return 24;
    }
    return 0;
}

} // namespace Pn
