#pragma once
// The desktop host's main window: SDL's video, the window with our menu bar above the client
// area, the game's window procedure, and the drawing of the whole window from the menu bar and
// the kept frame.
#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "platform/host/about_box.h"
#include "platform/host/host.h"

class DesktopPresenter;
class DesktopQueue;
class MenuBar;

// A 32-bit 0xAARRGGBB canvas for our own drawing (the menu bar, its popup, the About box),
// blitted into a window's surface.
SDL_Surface* MakeCanvas(int width, int height);
uint32_t* CanvasPixels(SDL_Surface* canvas);
int CanvasPitch(SDL_Surface* canvas);

class DesktopWindow {
  public:
    DesktopWindow(DesktopQueue& queue, const MenuBar& menu, DesktopPresenter& presenter, bool debug);
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Starts SDL's video the first time. False, with one line on standard error, when there is
    // no window system or no display.
    bool StartVideo();
    bool VideoReady() const { return videoReady; }
    // Makes and shows the window with a client area of that size, centred. False on failure.
    bool Open(const char* title, int clientWidth, int clientHeight, WindowProc proc, const IconImage& icon);
    void SetTitle(const char* title);
    // Destroys the window; its procedure receives WM_DESTROY first.
    void Destroy();
    // Lets go of the window without a word to the game: the host itself is going.
    void Release();

    bool Exists() const { return window != nullptr; }
    SDL_Window* Handle() const { return window; }
    uint32_t Id() const { return windowId; }
    WindowProc Proc() const { return proc; }
    int Width() const { return windowWidth; }
    int ClientHeight() const;

    // The whole window: menu bar, frame, and the open popup over the frame.
    void Redraw();
    // The kept frame into the client area alone.
    void ShowFrame();
    // The window took that size: redrawn, and the game told of its client area.
    void Resized(int width, int height);

  private:
    void DrawMenuBar(SDL_Surface* surface);
    void DrawPopup(SDL_Surface* surface);

    DesktopQueue& queue;
    const MenuBar& menu;
    DesktopPresenter& presenter;
    const bool debug;

    std::atomic<bool> videoReady{false};
    SDL_Window* window = nullptr;
    uint32_t windowId = 0;
    WindowProc proc = nullptr;
    int windowWidth = 0;
    int windowHeight = 0;
};
