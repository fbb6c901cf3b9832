/*
 * Keeps one SDL window whose surface holds the menu bar's rows and, below them, the client area
 * into which the presenter stretches its kept frame. StartVideo comes before Open, as it sets the
 * hints and the wake event; Open draws once and then starts the queue's direct wait, which Destroy
 * ends before the window goes. Redraw paints bar, frame and popup in that order, so that the popup
 * lies on top. Painting reads the size that Open and Resized store.
 */
#include "platform/host/desktop_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/host/desktop_presenter.h"
#include "platform/host/desktop_queue.h"
#include "platform/host/menu_bar.h"

SDL_Surface* MakeCanvas(int width, int height) {
    // Sizes below 1 are raised to 1, so an empty area still gives a canvas to draw on. The caller
    // tests for null and frees the surface.
    return SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32,
                                          SDL_PIXELFORMAT_ARGB8888);
}

uint32_t* CanvasPixels(SDL_Surface* canvas) {
    return static_cast<uint32_t*>(canvas->pixels);
}
int CanvasPitch(SDL_Surface* canvas) {
    // SDL counts the pitch in bytes, the drawing code in pixels of 4 bytes: 2560 becomes 640.
    return canvas->pitch / 4;
}

DesktopWindow::DesktopWindow(DesktopQueue& queue, const MenuBar& menu, DesktopPresenter& presenter,
                             bool debug)
    : queue(queue), menu(menu), presenter(presenter), debug(debug) {}

int DesktopWindow::ClientHeight() const {
    // A window lower than the menu bar has a client height of 0, not a negative one.
    return std::max(0, windowHeight - MenuBar::BarHeight);
}

bool DesktopWindow::StartVideo() {
    // The window surface through X11 shared memory, not software OpenGL: far less CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Set only after a full success, so a failed start can be tried again, and the wake event is
    // registered once.
    if (!videoReady) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "mofu: no window system: %s\n", SDL_GetError());
            return false;
        }
        // Without a display SDL falls back to drawing nowhere: a game nobody could see or
        // close. Those drivers only when asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool invisible =
            driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
            std::fprintf(stderr, "mofu: no display to open the window on (is DISPLAY set?)\n");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        videoReady = true;
        const uint32_t wake = SDL_RegisterEvents(1);
        // SDL answers -1 when it has no event numbers left. That is kept as 0, which Post takes as
        // nothing to push.
        queue.SetWakeEvent(wake == static_cast<uint32_t>(-1) ? 0 : wake);
    }
    return true;
}

bool DesktopWindow::Open(const char* title, int clientWidth, int clientHeight, WindowProc windowProc,
                         const IconImage& iconImage) {
    const int width = clientWidth;
    const int height = MenuBar::BarHeight + clientHeight;
    window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::fprintf(stderr, "mofu: the window could not be made: %s\n", SDL_GetError());
        return false;
    }
    windowId = SDL_GetWindowID(window);
    proc = windowProc;
    windowWidth = width;
    windowHeight = height;
    SDL_SetWindowMinimumSize(window, 64, MenuBar::BarHeight + 32);
    // SDL gives a window one icon: the large one, 107.
    if (!iconImage.argb.empty()) {
        // SDL only reads the pixels while it copies them into the window's icon.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(iconImage.argb.data()),
                                                               iconImage.width, iconImage.height, 32,
                                                               iconImage.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    // The game reads keys, not text: no input method may swallow a key press.
    SDL_StopTextInput();
    SDL_ShowWindow(window);
    // The window manager may have given another size than the one asked for, and the first drawing
    // must fit the real one.
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    if (debug) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        std::fprintf(stderr, "mofu window: \"%s\" client %dx%d, menu bar %d, window %dx%d at %d,%d\n", title,
                     windowWidth, ClientHeight(), MenuBar::BarHeight, windowWidth, windowHeight, x, y);
    }
    Redraw();
    queue.OpenDirectWait(window);
    return true;
}

void DesktopWindow::SetTitle(const char* title) {
    if (window != nullptr) SDL_SetWindowTitle(window, title != nullptr ? title : "");
}

void DesktopWindow::Destroy() {
    if (window == nullptr) return;
    SDL_HideWindow(window);
    if (proc != nullptr) proc(WM_DESTROY, 0, 0);
    // Tested again because the procedure has just run and may have come back into Destroy; the
    // window must not be destroyed twice.
    if (window != nullptr) {
        queue.CloseDirectWait();
        SDL_DestroyWindow(window);
        window = nullptr;
        windowId = 0;
    }
}

void DesktopWindow::Release() {
    if (window != nullptr) SDL_DestroyWindow(window);
}

void DesktopWindow::DrawMenuBar(SDL_Surface* surface) {
    SDL_Surface* canvas = MakeCanvas(windowWidth, MenuBar::BarHeight);
    if (canvas == nullptr) return;
    menu.DrawBar(CanvasPixels(canvas), canvas->w, CanvasPitch(canvas));
    SDL_Rect at{0, 0, canvas->w, canvas->h};
    SDL_BlitSurface(canvas, nullptr, surface, &at);
    SDL_FreeSurface(canvas);
}

void DesktopWindow::DrawPopup(SDL_Surface* surface) {
    if (!menu.PopupOpen()) return;
    const MenuRect r = menu.PopupRect(windowWidth);
    SDL_Surface* canvas = MakeCanvas(r.width, r.height);
    if (canvas == nullptr) return;
    menu.DrawPopup(CanvasPixels(canvas), canvas->w, canvas->h, CanvasPitch(canvas));
    SDL_Rect at{r.x, r.y, r.width, r.height};
    SDL_BlitSurface(canvas, nullptr, surface, &at);
    SDL_FreeSurface(canvas);
}

void DesktopWindow::Redraw() {
    if (window == nullptr) return;
    // Fetched for each drawing and not kept: SDL makes the old surface invalid when the window
    // changes size.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    DrawMenuBar(surface);
    presenter.DrawClient(surface, MenuBar::BarHeight, windowWidth, ClientHeight());
    DrawPopup(surface);
    SDL_UpdateWindowSurface(window);
}

// Leaves the bar's rows as they are and sends just the client rectangle to the screen. It draws no
// popup, so while one is open Redraw is the call that keeps it visible.
void DesktopWindow::ShowFrame() {
    if (window == nullptr) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    presenter.DrawClient(surface, MenuBar::BarHeight, windowWidth, ClientHeight());
    SDL_Rect client{0, MenuBar::BarHeight, windowWidth, ClientHeight()};
    // A client area with no width or height has nothing to send.
    if (client.w > 0 && client.h > 0) SDL_UpdateWindowSurfaceRects(window, &client, 1);
}

void DesktopWindow::Resized(int width, int height) {
    windowWidth = width;
    windowHeight = height;
    if (debug)
        std::fprintf(stderr, "mofu window: client %dx%d, menu bar %d\n", windowWidth, ClientHeight(),
                     MenuBar::BarHeight);
    Redraw();
    // Width in the low 16 bits, client height above them: 640 x 480 gives 480 * 65536 + 640 =
    // 31457920. It is queued, so the game hears of the size when its loop takes the message, after
    // the redraw.
    queue.Post(
        Message{WM_SIZE, 0, static_cast<int64_t>(windowWidth) | static_cast<int64_t>(ClientHeight()) << 16});
}
