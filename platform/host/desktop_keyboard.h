#pragma once
// The keyboard and mouse buttons as the desktop host holds them: SDL's scan codes turned into
// virtual-key codes, and the table of what is held now, as the game reads it.
#include <SDL.h>

#include <array>
#include <cstdint>

// The virtual-key code of the key at that place on the keyboard (0: none).
int VirtualKey(SDL_Scancode code);

class DesktopKeyboard {
  public:
    // A key went down or up (scan codes outside SDL's range are not kept).
    void SetKey(SDL_Scancode code, bool down);
    // The left, right or middle button (0, 1, 2).
    void PressButton(int index) { buttonDown[index] = true; }
    // SDL's button numbers; other buttons are not kept.
    void ReleaseButton(uint8_t sdlButton);
    void ReleaseAll();
    bool AltHeld() const { return scanDown[SDL_SCANCODE_LALT] || scanDown[SDL_SCANCODE_RALT]; }
    // The keyboard state table: 256 bytes indexed by virtual-key code, 0x80 while held.
    void Fill(uint8_t table[256]) const;

  private:
    // The keyboard and mouse buttons as held now.
    std::array<bool, SDL_NUM_SCANCODES> scanDown{};
    bool buttonDown[3] = {false, false, false};  // left, right, middle
};
