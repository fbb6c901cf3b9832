/*
 * Remembers held keys by their place on the keyboard and turns them into virtual-key codes only
 * when the table is asked for, through a constant map built once. Keys that share a code therefore
 * stay apart: with both Shifts held, letting go of one leaves VK_SHIFT down, and Return and keypad
 * Enter work the same way.
 */
#include "platform/host/desktop_keyboard.h"

#include <cstring>

#include "platform/host/host.h"

namespace {

// The virtual-key codes of SDL's scan codes: where a key sits on the keyboard, whatever the
// layout or the NumLock state (keypad 8 is VK_NUMPAD8 either way). Up to two codes a key:
// the generic one and the left/right one for the modifiers.
struct KeyCodes {
    uint8_t vk = 0;
    uint8_t sided = 0;
};

// Scan codes not set below keep 0 in both fields, which the lookups take as no code.
std::array<KeyCodes, SDL_NUM_SCANCODES> BuildKeyMap() {
    std::array<KeyCodes, SDL_NUM_SCANCODES> map{};
    auto set = [&](SDL_Scancode code, int vk, int sided = 0) {
        map[code] = KeyCodes{static_cast<uint8_t>(vk), static_cast<uint8_t>(sided)};
    };
    for (int i = 0; i < 26; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 'A' + i);
    // SDL's digits run from 1 to 9 with 0 last, while the character codes put '0' first, so zero
    // is set by itself, here and on the keypad.
    for (int i = 0; i < 9; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), '1' + i);
    set(SDL_SCANCODE_0, '0');
    for (int i = 0; i < 12; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), VK_F1 + i);
    // SDL numbers F13 to F24 apart from F1 to F12, but the virtual-key codes run on: F13 is VK_F1
    // + 12.
    for (int i = 0; i < 12; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i), VK_F1 + 12 + i);
    for (int i = 0; i < 9; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i), VK_NUMPAD0 + 1 + i);
    set(SDL_SCANCODE_KP_0, VK_NUMPAD0);
    set(SDL_SCANCODE_KP_MULTIPLY, 0x6A);
    set(SDL_SCANCODE_KP_PLUS, 0x6B);
    set(SDL_SCANCODE_KP_MINUS, 0x6D);
    set(SDL_SCANCODE_KP_PERIOD, 0x6E);
    set(SDL_SCANCODE_KP_DIVIDE, 0x6F);
    set(SDL_SCANCODE_KP_ENTER, VK_RETURN);
    set(SDL_SCANCODE_RETURN, VK_RETURN);
    set(SDL_SCANCODE_ESCAPE, VK_ESCAPE);
    set(SDL_SCANCODE_BACKSPACE, VK_BACK);
    set(SDL_SCANCODE_TAB, VK_TAB);
    set(SDL_SCANCODE_SPACE, VK_SPACE);
    set(SDL_SCANCODE_PAUSE, VK_PAUSE);
    set(SDL_SCANCODE_CAPSLOCK, VK_CAPITAL);
    set(SDL_SCANCODE_PAGEUP, 0x21);
    set(SDL_SCANCODE_PAGEDOWN, 0x22);
    set(SDL_SCANCODE_END, 0x23);
    set(SDL_SCANCODE_HOME, 0x24);
    set(SDL_SCANCODE_LEFT, VK_LEFT);
    set(SDL_SCANCODE_UP, VK_UP);
    set(SDL_SCANCODE_RIGHT, VK_RIGHT);
    set(SDL_SCANCODE_DOWN, VK_DOWN);
    set(SDL_SCANCODE_PRINTSCREEN, 0x2C);
    set(SDL_SCANCODE_INSERT, 0x2D);
    set(SDL_SCANCODE_DELETE, 0x2E);
    set(SDL_SCANCODE_LGUI, 0x5B);
    set(SDL_SCANCODE_RGUI, 0x5C);
    set(SDL_SCANCODE_APPLICATION, 0x5D);
    set(SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK);
    set(SDL_SCANCODE_SCROLLLOCK, 0x91);
    set(SDL_SCANCODE_LSHIFT, VK_SHIFT, VK_LSHIFT);
    set(SDL_SCANCODE_RSHIFT, VK_SHIFT, VK_LSHIFT + 1);
    set(SDL_SCANCODE_LCTRL, VK_CONTROL, VK_LSHIFT + 2);
    set(SDL_SCANCODE_RCTRL, VK_CONTROL, VK_LSHIFT + 3);
    set(SDL_SCANCODE_LALT, VK_MENU, VK_LSHIFT + 4);
    set(SDL_SCANCODE_RALT, VK_MENU, VK_LSHIFT + 5);
    set(SDL_SCANCODE_SEMICOLON, 0xBA);
    set(SDL_SCANCODE_EQUALS, 0xBB);
    set(SDL_SCANCODE_COMMA, 0xBC);
    set(SDL_SCANCODE_MINUS, 0xBD);
    set(SDL_SCANCODE_PERIOD, 0xBE);
    set(SDL_SCANCODE_SLASH, 0xBF);
    set(SDL_SCANCODE_GRAVE, 0xC0);
    set(SDL_SCANCODE_LEFTBRACKET, 0xDB);
    set(SDL_SCANCODE_BACKSLASH, 0xDC);
    set(SDL_SCANCODE_NONUSHASH, 0xDC);
    set(SDL_SCANCODE_RIGHTBRACKET, 0xDD);
    set(SDL_SCANCODE_APOSTROPHE, 0xDE);
    set(SDL_SCANCODE_NONUSBACKSLASH, 0xE2);
    return map;
}

// Filled during static initialisation; a static object in another source file that looked a key up
// earlier could find only zeros.
const std::array<KeyCodes, SDL_NUM_SCANCODES> KeyMap = BuildKeyMap();

}  // namespace

// Gives the generic code alone: left Shift is VK_SHIFT here, and its sided code appears only in
// Fill's table.
int VirtualKey(SDL_Scancode code) {
    return code >= 0 && code < SDL_NUM_SCANCODES ? KeyMap[code].vk : 0;
}

// The state is set, not counted, so repeated downs from a held key change nothing and a single up
// clears it.
void DesktopKeyboard::SetKey(SDL_Scancode code, bool down) {
    if (code >= 0 && code < SDL_NUM_SCANCODES) scanDown[code] = down;
}

void DesktopKeyboard::ReleaseButton(uint8_t sdlButton) {
    // SDL counts left, middle, right from 1, while buttonDown holds left, right, middle, so the
    // numbers are matched one by one.
    const int index = sdlButton == SDL_BUTTON_LEFT     ? 0
                      : sdlButton == SDL_BUTTON_RIGHT  ? 1
                      : sdlButton == SDL_BUTTON_MIDDLE ? 2
                                                       : -1;
    if (index >= 0) buttonDown[index] = false;
}

// A key still physically down counts as up until SetKey is next called for it with true.
void DesktopKeyboard::ReleaseAll() {
    scanDown.fill(false);
    for (bool& b : buttonDown) b = false;
}

// Entries are 0 or 0x80; the low bit, which Windows uses for toggles such as Caps Lock, stays
// clear.
void DesktopKeyboard::Fill(uint8_t table[256]) const {
    std::memset(table, 0, 256);
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        if (!scanDown[static_cast<size_t>(code)]) continue;
        const KeyCodes& k = KeyMap[static_cast<size_t>(code)];
        if (k.vk != 0) table[k.vk] = 0x80;
        // A modifier marks two entries: right Alt sets both VK_MENU and VK_LSHIFT + 5.
        if (k.sided != 0) table[k.sided] = 0x80;
    }
    if (buttonDown[0]) table[VK_LBUTTON] = 0x80;
    if (buttonDown[1]) table[VK_RBUTTON] = 0x80;
    if (buttonDown[2]) table[VK_MBUTTON] = 0x80;
}
