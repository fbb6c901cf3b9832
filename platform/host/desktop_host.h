#pragma once
// The host on the desktop, over SDL2: one real window with our own menu bar above the client
// area, SDL events turned into window messages, the keyboard kept as a table indexed by
// virtual-key codes, and frames copied into the window's surface. It owns the pieces it is
// made of and hands each call to the one whose job it is: the message queue and its wait
// (desktop_queue.h), the window (desktop_window.h), the events and activation
// (desktop_events.h), the keyboard table (desktop_keyboard.h), the frame's conversion
// (desktop_presenter.h), the menu's loop (desktop_menu.h) and the About box
// (desktop_about_box.h).
#include <cstdint>
#include <memory>

#include "platform/host/host.h"

struct DesktopHostState;

class DesktopHost : public Host {
  public:
    DesktopHost();
    ~DesktopHost() override;

    bool CreateMainWindow(const char* title, int clientWidth, int clientHeight, WindowProc proc) override;
    void SetWindowTitle(const char* title) override;
    void DestroyWindow() override;
    bool PeekMessage(Message& out, uint32_t first, uint32_t last) override;
    // Safe to call from any thread (the music's end notice comes from the audio thread).
    void PostMessage(const Message& message) override;
    void PostQuitMessage(int exitCode) override;
    int64_t DispatchMessage(const Message& message) override;
    int64_t DefWindowProc(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void GetKeyboardState(uint8_t state[256]) override;
    uint32_t timeGetTime() override;
    void WaitUntil(uint32_t dueTime) override;
    void WaitMessage() override;
    void Present(const uint16_t* pixels, int width, int height, int pitch) override;
    int64_t DialogBox(int dialogId, DialogProc proc) override;
    void EndDialog(int64_t result) override;

    // The height of our menu bar above the client area, in window pixels.
    int MenuBarHeight() const;

  private:
    std::unique_ptr<DesktopHostState> state;
};
