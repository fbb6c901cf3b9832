#pragma once
// The host without a window: a virtual millisecond clock that moves only when the loop waits,
// a keyboard set by the runner, and the last presented frame kept so that it can be saved as
// a PNG. A run of many ticks takes little wall time and is exactly reproducible.
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/host/host.h"

// The virtual clock's reading when the host is made.
constexpr uint32_t HeadlessClockStart = 100000;

class HeadlessHost : public Host {
  public:
    HeadlessHost();

    bool CreateMainWindow(const char* title, int clientWidth, int clientHeight, WindowProc proc) override;
    void SetWindowTitle(const char* title) override;
    void DestroyWindow() override;
    bool PeekMessage(Message& out, uint32_t first, uint32_t last) override;
    void PostMessage(const Message& message) override;
    void PostQuitMessage(int exitCode) override;
    int64_t DispatchMessage(const Message& message) override;
    int64_t DefWindowProc(uint32_t message, uint64_t wParam, int64_t lParam) override;
    void GetKeyboardState(uint8_t state[256]) override;
    uint32_t timeGetTime() override;
    // Jumps the clock to dueTime when no message is queued and dueTime lies ahead.
    void WaitUntil(uint32_t dueTime) override;
    // Advances the clock by 1 ms when no message is queued.
    void WaitMessage() override;
    void Present(const uint16_t* pixels, int width, int height, int pitch) override;
    // Hands WM_INITDIALOG, then WM_COMMAND IDOK, to proc at once; returns EndDialog's value.
    int64_t DialogBox(int dialogId, DialogProc proc) override;
    void EndDialog(int64_t result) override;

    // The runner's side.
    void SetKey(int vk, bool down);
    void SetTime(uint32_t now);
    bool WindowExists() const { return windowExists; }
    const char* WindowTitle() const { return title; }
    int ClientWidth() const { return clientWidth; }
    int ClientHeight() const { return clientHeight; }
    // Frames presented so far, and the last one (width x height, tightly packed, 5-5-5).
    uint64_t PresentCount() const { return presentCount; }
    int FrameWidth() const { return frameWidth; }
    int FrameHeight() const { return frameHeight; }
    const uint16_t* FramePixels() const { return frame.empty() ? nullptr : frame.data(); }
    // Writes the last presented frame as an 8-bit RGB PNG, scaled (nearest neighbour) to
    // width x height, or at its own size when these are 0. False if nothing was presented or
    // the file cannot be written.
    bool SavePng(const char* path, int width = 0, int height = 0) const;
    // Dialogs opened so far and the id of the last one.
    int DialogCount() const { return dialogCount; }
    int LastDialogId() const { return lastDialogId; }

  private:
    bool QueueEmpty();

    std::mutex queueLock;
    std::deque<Message> queue;
    uint8_t keys[256] = {};
    uint32_t clock = HeadlessClockStart;
    WindowProc windowProc = nullptr;
    bool windowExists = false;
    char title[100] = {};
    int clientWidth = 0;
    int clientHeight = 0;
    std::vector<uint16_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    uint64_t presentCount = 0;
    bool dialogOpen = false;
    int64_t dialogResult = 0;
    int dialogCount = 0;
    int lastDialogId = 0;
};
