/*
 * Shows a modal dialog in its own SDL window and feeds the dialog procedure commands until the box
 * ends. Run opens the window, sends WM_INITDIALOG, then alternates between dispatching queued
 * messages and waiting for one SDL event. End only stores the result and clears the flag the loop
 * tests; the window itself is destroyed when Run leaves the loop. Meanwhile DesktopEvents::Track
 * looks after focus and repainting, and calls back into Draw.
 */
#include "platform/host/desktop_about_box.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/desktop_events.h"
#include "platform/host/desktop_keyboard.h"
#include "platform/host/desktop_queue.h"
#include "platform/host/desktop_window.h"
#include "platform/host/menu_bar.h"

DesktopAboutBox::DesktopAboutBox(DesktopQueue& queue, DesktopWindow& window, const BitmapFont& font,
                                 const IconImage& icon, bool debug)
    : queue(queue), window(window), font(font), icon(icon), debug(debug) {}

void DesktopAboutBox::Draw() {
    if (dialog == nullptr) return;
    // Fetched anew for each drawing, because SDL invalidates a window's surface when the window is
    // resized.
    SDL_Surface* surface = SDL_GetWindowSurface(dialog);
    if (surface == nullptr) return;
    SDL_Surface* canvas = MakeCanvas(AboutWidth, AboutHeight);
    if (canvas == nullptr) return;
    _drawaboutbox(font, icon, CanvasPixels(canvas), canvas->w, canvas->h, CanvasPitch(canvas));
    SDL_BlitSurface(canvas, nullptr, surface, nullptr);
    SDL_FreeSurface(canvas);
    SDL_UpdateWindowSurface(dialog);
}

int64_t DesktopAboutBox::Run(DialogProc proc, DesktopEvents& events) {
    // An open box refuses a second one, so a Run from inside the procedure gets -1.
    if (proc == nullptr || !window.Exists() || dialogOpen) return -1;
    // Placed over the main window's client area, as the dialog's position asks.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window.Handle(), &x, &y);
    // A main window narrower than the box would give a negative offset; 0 keeps the left edges
    // level.
    x += std::max(0, (window.Width() - AboutWidth) / 2);
    y += MenuBar::BarHeight + 34;
    // Set before the procedure first runs, so an End during WM_INITDIALOG takes effect and the
    // loop is skipped. Track also reads it to tell that focus went to the box.
    dialogOpen = true;
    // Stays the result when the loop ends without a call to End.
    dialogResult = 0;
    dialog = SDL_CreateWindow("ﾊﾞｰｼﾞｮﾝ情報", x, y, AboutWidth, AboutHeight,
                              SDL_WINDOW_BORDERLESS | SDL_WINDOW_UTILITY | SDL_WINDOW_HIDDEN);
    if (dialog == nullptr) {
        dialogOpen = false;
        return -1;
    }
    dialogId = SDL_GetWindowID(dialog);
    SDL_ShowWindow(dialog);
    SDL_RaiseWindow(dialog);
    SDL_SetWindowInputFocus(dialog);
    Draw();
    if (debug) std::fprintf(stderr, "mofu window: About box open\n");

    proc(WM_INITDIALOG, 0, 0);
    bool quitting = false;
    while (dialogOpen && !quitting) {
        if (!events.DispatchQueued()) break;
        // A message just dispatched may have ended the box; without this test the loop would first
        // wait for another event.
        if (!dialogOpen) break;
        SDL_Event e;
        const int got = queue.WaitEvent(e, -1);
        if (got < 0) break;
        if (got == 0) continue;
        if (e.type == SDL_QUIT) {
            // Ending the program from outside closes the box and then the window.
            proc(WM_COMMAND, static_cast<uint64_t>(IDCANCEL), 0);
            // The loop stops before it can dispatch this WM_CLOSE, so the message is still queued
            // when the box is gone.
            queue.Post(Message{WM_CLOSE, 0, 0});
            quitting = true;
            continue;
        }
        if (events.Track(e, DesktopEvents::Context::Dialog)) {
            // Another program taking the focus from the box makes the game inactive.
            events.ReportActivation();
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            proc(WM_COMMAND, static_cast<uint64_t>(IDCANCEL), 0);
        } else if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
            // Track has already recorded the key's state; only its meaning for the dialog is left.
            // Repeats are skipped, so a held key sends one command.
            const int vk = VirtualKey(e.key.keysym.scancode);
            if (vk == VK_RETURN) proc(WM_COMMAND, static_cast<uint64_t>(IDOK), 0);
            if (vk == VK_ESCAPE) proc(WM_COMMAND, static_cast<uint64_t>(IDCANCEL), 0);
        }
    }
    // The breaks above leave the flag set; it must be cleared for a later Run to be accepted.
    dialogOpen = false;
    SDL_DestroyWindow(dialog);
    dialog = nullptr;
    dialogId = 0;
    // A dispatched message may have destroyed the main window while the box was up.
    if (window.Exists()) {
        SDL_RaiseWindow(window.Handle());
        SDL_SetWindowInputFocus(window.Handle());
        window.Redraw();
    }
    events.ReportActivation();
    if (debug) std::fprintf(stderr, "mofu window: About box closed\n");
    return dialogResult;
}

void DesktopAboutBox::End(int64_t result) {
    if (!dialogOpen) return;
    dialogResult = result;
    dialogOpen = false;
}

void DesktopAboutBox::Release() {
    if (dialog != nullptr) SDL_DestroyWindow(dialog);
}
