/*
 * Runs the menu as a loop nested in the handling of its system command, reading SDL events
 * directly and giving keys and mouse to the menu bar. Chosen commands go back through the message
 * queue as WM_COMMAND. Once the loop is entered, each way out of it closes the menu, redraws and
 * reports activation.
 */
#include "platform/host/desktop_menu.h"

#include <SDL.h>

#include "platform/host/desktop_about_box.h"
#include "platform/host/desktop_events.h"
#include "platform/host/desktop_keyboard.h"
#include "platform/host/desktop_queue.h"
#include "platform/host/desktop_window.h"
#include "platform/host/menu_bar.h"

DesktopMenuLoop::DesktopMenuLoop(MenuBar& menu, DesktopQueue& queue, DesktopWindow& window,
                                 DesktopEvents& events, const DesktopAboutBox& aboutBox)
    : menu(menu), queue(queue), window(window), events(events), aboutBox(aboutBox) {}

void DesktopMenuLoop::Apply(const MenuOutcome& outcome) {
    if (outcome.command != 0) queue.Post(Message{WM_COMMAND, static_cast<uint64_t>(outcome.command), 0});
    if (outcome.redraw || outcome.closed) window.Redraw();
}

// The menu's modal loop: no game tick runs until it ends.
void DesktopMenuLoop::Run(bool byMouse, int64_t lParam) {
    // Comes before the early returns: otherwise a command that opens no menu would leave the later
    // events waiting in SDL's queue.
    events.MenuCommandTaken();
    if (!window.Exists() || aboutBox.Open()) return;
    events.ForgetAltAlone();
    if (byMouse) {
        // For example, 0x000A0032 is x = 50, y = 10.
        const int x = static_cast<int>(lParam & 0xFFFF), y = static_cast<int>(lParam >> 16 & 0xFFFF);
        const int title = menu.TitleAt(x, y);
        if (title < 0) return;
        menu.Start(title, true, true);
    } else if (lParam != 0) {
        const int title = menu.PopupForMnemonic(static_cast<int>(lParam));
        if (title < 0) return;
        menu.Start(title, true, false);
    } else {
        menu.Start(0, false, false);
    }
    window.Redraw();
    while (menu.Active() && window.Exists()) {
        // Queued messages go first on each turn, so one posted by Apply is not left lying while
        // the loop sleeps. A queued WM_QUIT ends the menu.
        if (!events.DispatchQueued()) break;
        SDL_Event e;
        const int got = queue.WaitEvent(e, -1);
        if (got < 0) break;
        // Woken without an event: go round again to dispatch what was queued.
        if (got == 0) continue;
        // Track sees the event first, so the key table stays right during the menu. Quitting,
        // closing or losing the focus ends the loop even though Track has handled it.
        if (events.Track(e, DesktopEvents::Context::Menu)) {
            if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
                break;
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) break;
            continue;
        }
        if (e.type == SDL_KEYDOWN) {
            const int vk = VirtualKey(e.key.keysym.scancode);
            if (vk != 0) Apply(menu.Key(vk));
        } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == window.Id()) {
            Apply(menu.MouseDown(e.button.x, e.button.y, window.Width()));
        } else if (e.type == SDL_MOUSEBUTTONUP && e.button.windowID == window.Id()) {
            Apply(menu.MouseUp(e.button.x, e.button.y, window.Width()));
        } else if (e.type == SDL_MOUSEMOTION && e.motion.windowID == window.Id()) {
            Apply(menu.MouseMove(e.motion.x, e.motion.y, window.Width()));
        }
    }
    menu.Close();
    window.Redraw();
    // Last, so that a focus change which ended the loop is reported with the menu already closed.
    events.ReportActivation();
}
