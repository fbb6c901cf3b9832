/*
 * Turns SDL events into window messages and decides when SDL is asked for more. Peek and the two
 * waits pump first and then turn to the queue. Track updates keys, buttons, window and focus, and
 * Translate posts messages for the input Track leaves over; the About box loop calls Track alone
 * and handles the remainder itself. An event that starts the menu sets menuPending, which keeps
 * later events inside SDL until the WM_SYSCOMMAND is taken from the queue. Focus changes are noted
 * as they arrive and reported after the batch.
 */
#include "platform/host/desktop_events.h"

#include <cstdio>

#include "platform/host/desktop_about_box.h"
#include "platform/host/desktop_keyboard.h"
#include "platform/host/desktop_queue.h"
#include "platform/host/desktop_window.h"
#include "platform/host/menu_bar.h"

DesktopEvents::DesktopEvents(DesktopQueue& queue, DesktopKeyboard& keyboard, DesktopWindow& window,
                             const MenuBar& menu, DesktopAboutBox& aboutBox, bool debug)
    : queue(queue), keyboard(keyboard), window(window), menu(menu), aboutBox(aboutBox), debug(debug) {}

bool DesktopEvents::Peek(Message& out, uint32_t first, uint32_t last) {
    Pump();
    if (!queue.Take(out, first, last)) return false;
    // The menu command has reached its reader, so Pump may take events again.
    if (out.message == WM_SYSCOMMAND) menuPending = false;
    return true;
}

void DesktopEvents::WaitUntil(uint32_t dueTime) {
    Pump();
    // An event need not produce a message, so the wait resumes with whatever time is left until
    // the queue holds something.
    while (queue.Empty()) {
        // Subtracting unsigned and reading the result as signed survives the tick counter's wrap:
        // due 5 at tick 0xFFFFFFFB leaves 10.
        const int32_t left = static_cast<int32_t>(dueTime - SDL_GetTicks());
        if (left <= 0) return;
        // Without video there are no events to wait for, so the remaining time is simply slept
        // away.
        if (!window.VideoReady()) {
            SDL_Delay(static_cast<uint32_t>(left));
            return;
        }
        if (queue.WaitsDirectly()) {
            if (queue.DirectWait(left)) {
                // One tick back, or Pump's once-per-millisecond test could skip the very events
                // that ended the wait.
                lastPump = SDL_GetTicks() - 1;
                Pump();
            } else {
                lastPump = SDL_GetTicks();
            }
            continue;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, left) != 0) {
            lastPump = SDL_GetTicks() - 1;  // take the rest at once
            TranslateAndPump(e);
        } else {
            // The wait looked at the events as it began and nothing came while it slept.
            lastPump = SDL_GetTicks();
        }
    }
}

void DesktopEvents::WaitMessage() {
    Pump();
    while (queue.Empty() && window.VideoReady()) {
        SDL_Event e;
        const int got = queue.WaitEvent(e, -1);
        // A failed wait returns with the queue still empty, so the caller cannot count on finding
        // a message.
        if (got < 0) return;
        if (got == 0) continue;
        lastPump = SDL_GetTicks() - 1;
        TranslateAndPump(e);
    }
}

void DesktopEvents::ReleaseAllKeys() {
    keyboard.ReleaseAll();
    // Otherwise an Alt pressed before the focus was lost could still light the menu bar on a later
    // release.
    altAlone = false;
}

void DesktopEvents::ReportActivation() {
    // Compares the latest state with the last one posted, so a loss and a gain within one batch
    // cancel out and post nothing.
    if (focusWanted == focusReported) return;
    focusReported = focusWanted;
    // Key releases go to whichever window has the focus, so keys held at this moment would stay
    // down for good.
    if (!focusWanted) ReleaseAllKeys();
    if (debug) std::fprintf(stderr, "mofu window: %s\n", focusWanted ? "active" : "inactive");
    queue.Post(Message{WM_ACTIVATEAPP, focusWanted ? 1u : 0u, 0});
}

void DesktopEvents::PostKey(const SDL_KeyboardEvent& key, bool down) {
    const int vk = VirtualKey(key.keysym.scancode);
    if (vk == 0) return;
    // Track has already recorded this key, so on Alt's own release AltHeld can be false; the test
    // for VK_MENU still makes it a system key.
    const bool system = keyboard.AltHeld() || vk == VK_MENU || vk == VK_F10;
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1; bit 29 Alt held, bit 30 the key was down before, bit 31 released.
    int64_t lParam = 1;
    if (keyboard.AltHeld()) lParam |= int64_t{1} << 29;
    if (!down || key.repeat != 0) lParam |= int64_t{1} << 30;
    // Shifted as 64 bits, so the value stays positive: releasing a letter with Alt held gives
    // 0xE0000001.
    if (!down) lParam |= int64_t{1} << 31;
    queue.Post(Message{message, static_cast<uint64_t>(vk), lParam});
}

// True means the event is finished with; false leaves it to the caller, even if its state was
// recorded here. In the Dialog context no WM_CLOSE is posted, since the box's loop answers closing
// and quitting itself.
bool DesktopEvents::Track(const SDL_Event& e, Context context) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            keyboard.SetKey(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
            return false;
        case SDL_MOUSEBUTTONUP:
            // Done for any window, so a button pressed in the client area and let go over the box
            // does not stay held.
            keyboard.ReleaseButton(e.button.button);
            return false;
        case SDL_WINDOWEVENT: {
            const bool main = e.window.windowID == window.Id();
            const bool ours = aboutBox.Owns(e.window.windowID);
            if (!main && !ours) return true;  // a window already gone
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    if (main) window.Resized(e.window.data1, e.window.data2);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    if (main) {
                        window.Redraw();
                        queue.PostPaint();
                    } else {
                        aboutBox.Draw();
                    }
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focusWanted = true;
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // The focus passing from the main window to our own About box keeps us active.
                    if (!(main && aboutBox.Open())) focusWanted = false;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    if (main && context != Context::Dialog) queue.Post(Message{WM_CLOSE, 0, 0});
                    // Left to the box's loop, which turns it into IDCANCEL.
                    if (ours) return false;
                    break;
                default:
                    break;
            }
            return true;
        }
        case SDL_QUIT:
            if (context != Context::Dialog) queue.Post(Message{WM_CLOSE, 0, 0});
            return context != Context::Dialog;
        default:
            return queue.IsWakeEvent(e.type);
    }
}

// The normal pump: events become window messages.
DesktopEvents::Pumped DesktopEvents::Translate(const SDL_Event& e) {
    if (Track(e, Context::Normal)) return Pumped::Continue;
    switch (e.type) {
        case SDL_KEYDOWN: {
            const int vk = VirtualKey(e.key.keysym.scancode);
            // Any other key pressed while Alt is down clears this; Alt's own repeats leave it as
            // it is.
            if (e.key.repeat == 0) altAlone = vk == VK_MENU;
            PostKey(e.key, true);
            // Alt with a title's letter opens that popup.
            if (keyboard.AltHeld() && vk != VK_MENU && e.key.repeat == 0 && menu.PopupForMnemonic(vk) >= 0) {
                // Posted after the key's own message, so the procedure sees the WM_SYSKEYDOWN
                // first. The letter travels in lParam, which is 0 when the bar is only lit.
                queue.Post(Message{WM_SYSCOMMAND, SC_KEYMENU, vk});
                menuPending = true;
                return Pumped::Stop;
            }
            return Pumped::Continue;
        }
        case SDL_KEYUP: {
            const int vk = VirtualKey(e.key.keysym.scancode);
            PostKey(e.key, false);
            // Alt pressed and released alone, or F10, lights the menu bar.
            if ((vk == VK_MENU && altAlone) || vk == VK_F10) {
                altAlone = false;
                queue.Post(Message{WM_SYSCOMMAND, SC_KEYMENU, 0});
                menuPending = true;
                return Pumped::Stop;
            }
            altAlone = false;
            return Pumped::Continue;
        }
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.windowID != window.Id()) return Pumped::Continue;
            altAlone = false;
            const int x = e.button.x, y = e.button.y;
            if (y < MenuBar::BarHeight) {
                if (e.button.button == SDL_BUTTON_LEFT && menu.TitleAt(x, y) >= 0) {
                    // Window coordinates, bar included, with y in the upper half: x = 20, y = 5
                    // gives 0x50014. Client clicks below subtract the bar's height instead.
                    queue.Post(Message{WM_SYSCOMMAND, SC_MOUSEMENU,
                                       static_cast<int64_t>(x) | static_cast<int64_t>(y) << 16});
                    menuPending = true;
                    return Pumped::Stop;
                }
                // A click on the bar beside the titles sends nothing, and is not counted as a key
                // either.
                return Pumped::Continue;
            }
            // A click in the client area counts as a key.
            const int64_t point = static_cast<int64_t>(x) | static_cast<int64_t>(y - MenuBar::BarHeight)
                                                                << 16;
            if (e.button.button == SDL_BUTTON_LEFT) {
                keyboard.PressButton(0);
                // wParam names only the button just pressed, not others held with it.
                queue.Post(Message{WM_LBUTTONDOWN, 1, point});
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                keyboard.PressButton(1);
                queue.Post(Message{WM_RBUTTONDOWN, 2, point});
            } else if (e.button.button == SDL_BUTTON_MIDDLE) {
                keyboard.PressButton(2);
                queue.Post(Message{WM_MBUTTONDOWN, 0x10, point});
            }
            return Pumped::Continue;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.windowID != window.Id()) return Pumped::Continue;
            const int64_t point = static_cast<int64_t>(e.button.x) |
                                  static_cast<int64_t>(e.button.y - MenuBar::BarHeight) << 16;
            if (e.button.button == SDL_BUTTON_LEFT) queue.Post(Message{WM_LBUTTONUP, 0, point});
            if (e.button.button == SDL_BUTTON_RIGHT) queue.Post(Message{WM_RBUTTONUP, 0, point});
            if (e.button.button == SDL_BUTTON_MIDDLE) queue.Post(Message{WM_MBUTTONUP, 0, point});
            return Pumped::Continue;
        }
        default:
            return Pumped::Continue;
    }
}

// Takes every event SDL holds now, unless one starts the menu. Within one millisecond
// of the last look there is nothing new worth the system calls: the loop passes often.
void DesktopEvents::Pump() {
    // While a menu command is waiting, events stay in SDL, so input meant for the menu does not
    // turn into game messages.
    if (!window.VideoReady() || menuPending) return;
    const uint32_t now = SDL_GetTicks();
    if (now == lastPump) return;
    lastPump = now;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The events behind this one remain in SDL for the menu.
        if (Translate(e) == Pumped::Stop) break;
    }
    // Once per batch, after the last focus event has been seen.
    ReportActivation();
}

// One event from a wait, then the rest SDL holds, unless that event started the menu.
void DesktopEvents::TranslateAndPump(const SDL_Event& e) {
    // Pump reports the activation itself, so only the other branch has to. The caller must have
    // set lastPump back, or Pump may return at once.
    if (Translate(e) == Pumped::Continue) {
        Pump();
    } else {
        ReportActivation();
    }
}

// Lets the main window keep handling its messages during a modal loop. True once the queue is
// empty; false when a quit message is at the front, which is not passed to the procedure, or when
// the window is gone.
bool DesktopEvents::DispatchQueued() {
    for (;;) {
        Message m;
        const DesktopQueue::Front front = queue.TakeFrontUnlessQuit(m);
        if (front == DesktopQueue::Front::Empty) return true;
        if (front == DesktopQueue::Front::Quit) return false;
        // As in Peek: a menu command taken here must release the pump too, or no further input
        // would be read.
        if (m.message == WM_SYSCOMMAND) menuPending = false;
        if (window.Exists() && window.Proc() != nullptr) window.Proc()(m.message, m.wParam, m.lParam);
        // The procedure may have destroyed the window, and the messages left have nowhere to go.
        if (!window.Exists()) return false;
    }
}
