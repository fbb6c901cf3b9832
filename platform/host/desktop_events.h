#pragma once
// SDL's events turned into window messages: the keys and buttons held, Alt and F10 lighting the
// menu bar, the window's own events (size, exposure, closing), the activation the game is told
// of as the focus comes and goes, and the waits of the game loop.
#include <SDL.h>

#include <cstdint>

#include "platform/host/host.h"

class DesktopAboutBox;
class DesktopKeyboard;
class DesktopQueue;
class DesktopWindow;
class MenuBar;

class DesktopEvents {
  public:
    // The loop an event is taken in: the game's, the menu's or the About box's.
    enum class Context { Normal, Menu, Dialog };

    DesktopEvents(DesktopQueue& queue, DesktopKeyboard& keyboard, DesktopWindow& window, const MenuBar& menu,
                  DesktopAboutBox& aboutBox, bool debug);
    DesktopEvents(const DesktopEvents&) = delete;
    DesktopEvents& operator=(const DesktopEvents&) = delete;

    // Takes the oldest queued message whose number lies in first .. last (0, 0: any), after
    // the events SDL holds became messages.
    bool Peek(Message& out, uint32_t first, uint32_t last);
    // Sleeps until a message is queued or the clock reaches dueTime.
    void WaitUntil(uint32_t dueTime);
    // Sleeps until a message is queued.
    void WaitMessage();

    // What every loop does with an event: the key table, the buttons, the window's own events.
    // Returns true when the event is taken care of here.
    bool Track(const SDL_Event& e, Context context);
    // Posts WM_ACTIVATEAPP when the focus moved between us and the rest of the desktop.
    void ReportActivation();
    // Inside a modal loop: hands the queued messages to the window procedure as the system's
    // modal loops do (the music's end notice, activation, painting). WM_QUIT stays queued and
    // ends the modal loop. Returns false when it did.
    bool DispatchQueued();

    // The menu's loop has taken its system command: the events wait no longer.
    void MenuCommandTaken() { menuPending = false; }
    // Alt's release no longer opens the menu.
    void ForgetAltAlone() { altAlone = false; }

  private:
    // Where an SDL pump stops: after it posted the menu's system command, the events that follow
    // belong to the menu's own loop.
    enum class Pumped { Continue, Stop };

    void ReleaseAllKeys();
    void PostKey(const SDL_KeyboardEvent& key, bool down);
    Pumped Translate(const SDL_Event& e);
    void Pump();
    void TranslateAndPump(const SDL_Event& e);

    DesktopQueue& queue;
    DesktopKeyboard& keyboard;
    DesktopWindow& window;
    const MenuBar& menu;
    DesktopAboutBox& aboutBox;
    const bool debug;

    bool altAlone = false;  // Alt went down and nothing else since: its release opens the menu
    uint32_t lastPump = 0;  // the millisecond SDL's events were last all taken
    // The menu's system command is queued: the events after it wait in SDL's queue for the
    // menu's own loop, until the command is taken from our queue.
    bool menuPending = false;

    // Activation: our windows hold the focus or not, as last reported by WM_ACTIVATEAPP.
    bool focusWanted = true;
    bool focusReported = true;
};
