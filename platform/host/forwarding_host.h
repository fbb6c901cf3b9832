#pragma once
// A host that hands every call on to another host: the base of hosts that watch or stand in
// for one part of another (the replay's recorder and player take the keyboard and pass the
// rest on).
#include "platform/host/host.h"

class ForwardingHost : public Host {
  public:
    void SetInner(Host& host) { inner = &host; }
    Host& Inner() { return *inner; }

    bool CreateMainWindow(const char* title, int clientWidth, int clientHeight, WindowProc proc) override {
        return inner->CreateMainWindow(title, clientWidth, clientHeight, proc);
    }
    void SetWindowTitle(const char* title) override { inner->SetWindowTitle(title); }
    void DestroyWindow() override { inner->DestroyWindow(); }
    bool PeekMessage(Message& out, uint32_t first, uint32_t last) override {
        return inner->PeekMessage(out, first, last);
    }
    void PostMessage(const Message& message) override { inner->PostMessage(message); }
    void PostQuitMessage(int exitCode) override { inner->PostQuitMessage(exitCode); }
    int64_t DispatchMessage(const Message& message) override { return inner->DispatchMessage(message); }
    int64_t DefWindowProc(uint32_t message, uint64_t wParam, int64_t lParam) override {
        return inner->DefWindowProc(message, wParam, lParam);
    }
    void GetKeyboardState(uint8_t state[256]) override { inner->GetKeyboardState(state); }
    uint32_t timeGetTime() override { return inner->timeGetTime(); }
    void WaitUntil(uint32_t dueTime) override { inner->WaitUntil(dueTime); }
    void WaitMessage() override { inner->WaitMessage(); }
    void Present(const uint16_t* pixels, int width, int height, int pitch) override {
        inner->Present(pixels, width, height, pitch);
    }
    int64_t DialogBox(int dialogId, DialogProc proc) override { return inner->DialogBox(dialogId, proc); }
    void EndDialog(int64_t result) override { inner->EndDialog(result); }

  private:
    Host* inner = nullptr;
};
