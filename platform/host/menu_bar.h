#pragma once
// The main window's menu bar, drawn by us above the client area: its popups and items, the
// state of a menu being worked with the mouse or the keyboard, and its drawing into 32-bit
// pixels. Knows nothing of SDL: the desktop host feeds it virtual-key codes and positions.
#include <cstdint>

#include "platform/host/bitmap_font.h"

struct MenuItemDef {
    const char* label;  // '&' marks the mnemonic letter
    int command;
};

struct MenuPopupDef {
    const char* label;
    const MenuItemDef* items;
    int itemCount;
};

// Menu 109: File with Exit (105), Help with About (104).
extern const MenuPopupDef MainMenu[2];
constexpr int MainMenuPopups = 2;

struct MenuRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// What a menu input led to.
struct MenuOutcome {
    bool redraw = false;  // the bar or the popup changed
    bool closed = false;  // menu mode ended
    int command = 0;      // a chosen item's command, or 0
};

// A label without its '&' marks, and the byte offset of the underlined character (-1: none).
struct MenuLabel {
    char text[96] = {};
    int underline = -1;
    char mnemonic = 0;  // the marked letter in upper case, or 0
};
MenuLabel _parsemenulabel(const char* label);

class MenuBar {
  public:
    static constexpr int BarHeight = 20;

    explicit MenuBar(const BitmapFont* font);

    int Height() const { return BarHeight; }
    bool Active() const { return mode != Mode::Closed; }
    bool PopupOpen() const { return mode == Mode::Open; }
    int CurrentPopup() const { return popup; }
    int CurrentItem() const { return item; }

    // Enters menu mode with that popup's title lit; open: its popup shown too, with the first
    // item lit when the keyboard opened it.
    void Start(int popupIndex, bool open, bool byMouse);
    void Close();

    // The popup whose title carries that mnemonic letter (a virtual-key code 'A' .. 'Z'), or -1.
    int PopupForMnemonic(int vk) const;
    // The popup whose title lies under the point (window coordinates), or -1.
    int TitleAt(int x, int y) const;
    MenuRect TitleRect(int index) const;
    // Where the open popup lies, in window coordinates, for a window of that width.
    MenuRect PopupRect(int windowWidth) const;

    MenuOutcome Key(int vk);
    MenuOutcome MouseDown(int x, int y, int windowWidth);
    MenuOutcome MouseUp(int x, int y, int windowWidth);
    MenuOutcome MouseMove(int x, int y, int windowWidth);

    // The bar, width x BarHeight, into 32-bit 0xAARRGGBB pixels.
    void DrawBar(uint32_t* pixels, int width, int pitchPixels) const;
    // The open popup, PopupRect's size, into 32-bit pixels.
    void DrawPopup(uint32_t* pixels, int width, int height, int pitchPixels) const;

  private:
    enum class Mode { Closed, Bar, Open };
    int PopupWidth(int index) const;
    int ItemAt(int x, int y, int windowWidth) const;
    MenuOutcome Choose();

    const BitmapFont* font;
    Mode mode = Mode::Closed;
    int popup = 0;
    int item = -1;
    bool byMouse = false;
};
