#pragma once
// The menu bar's modal loop on the desktop: entered from the keyboard or with the mouse, it
// feeds keys and the mouse to the menu bar until the menu closes; no game tick runs meanwhile.
#include <cstdint>

class DesktopAboutBox;
class DesktopEvents;
class DesktopQueue;
class DesktopWindow;
class MenuBar;
struct MenuOutcome;

class DesktopMenuLoop {
  public:
    DesktopMenuLoop(MenuBar& menu, DesktopQueue& queue, DesktopWindow& window, DesktopEvents& events,
                    const DesktopAboutBox& aboutBox);
    DesktopMenuLoop(const DesktopMenuLoop&) = delete;
    DesktopMenuLoop& operator=(const DesktopMenuLoop&) = delete;

    // The menu's system command: by mouse, lParam is the point (x | y << 16) on a title; from
    // the keyboard, the mnemonic letter of the popup to open, or 0 for the bar alone.
    void Run(bool byMouse, int64_t lParam);

  private:
    void Apply(const MenuOutcome& outcome);

    MenuBar& menu;
    DesktopQueue& queue;
    DesktopWindow& window;
    DesktopEvents& events;
    const DesktopAboutBox& aboutBox;
};
