#pragma once
// The About box on the desktop: its own small window over the main window's client area, and
// its modal loop, which hands Enter and Escape to the dialog procedure as IDOK and IDCANCEL.
#include <SDL.h>

#include <cstdint>

#include "platform/host/about_box.h"
#include "platform/host/bitmap_font.h"
#include "platform/host/host.h"

class DesktopEvents;
class DesktopQueue;
class DesktopWindow;

class DesktopAboutBox {
  public:
    DesktopAboutBox(DesktopQueue& queue, DesktopWindow& window, const BitmapFont& font, const IconImage& icon,
                    bool debug);
    DesktopAboutBox(const DesktopAboutBox&) = delete;
    DesktopAboutBox& operator=(const DesktopAboutBox&) = delete;

    // Shows the box and runs its loop until End is called, the box is closed or the program
    // is ended from outside. -1 when no box could be shown.
    int64_t Run(DialogProc proc, DesktopEvents& events);
    void End(int64_t result);

    bool Open() const { return dialogOpen; }
    // True for the box's own window.
    bool Owns(uint32_t windowId) const { return dialog != nullptr && windowId == dialogId; }
    void Draw();
    // Lets go of the box's window: the host itself is going.
    void Release();

  private:
    DesktopQueue& queue;
    DesktopWindow& window;
    const BitmapFont& font;
    const IconImage& icon;
    const bool debug;

    SDL_Window* dialog = nullptr;
    uint32_t dialogId = 0;
    bool dialogOpen = false;
    int64_t dialogResult = 0;
};
