#include "platform/host/desktop_host.h"

struct DesktopHostState {};

DesktopHost::DesktopHost() : state(std::make_unique<DesktopHostState>()) {}
DesktopHost::~DesktopHost() = default;
bool DesktopHost::CreateMainWindow(const char*, int, int, WindowProc) { return false; }
void DesktopHost::DestroyWindow() {}
bool DesktopHost::PeekMessage(Message&, uint32_t, uint32_t) { return false; }
void DesktopHost::PostMessage(const Message&) {}
void DesktopHost::PostQuitMessage(int) {}
int64_t DesktopHost::DispatchMessage(const Message&) { return 0; }
int64_t DesktopHost::DefWindowProc(uint32_t, uint64_t, int64_t) { return 0; }
void DesktopHost::GetKeyboardState(uint8_t state[256]) {
    for (int i = 0; i < 256; ++i) state[i] = 0;
}
uint32_t DesktopHost::timeGetTime() { return 0; }
void DesktopHost::WaitUntil(uint32_t) {}
void DesktopHost::WaitMessage() {}
void DesktopHost::Present(const uint16_t*, int, int, int) {}
int64_t DesktopHost::DialogBox(int, DialogProc) { return 0; }
void DesktopHost::EndDialog(int64_t) {}
int DesktopHost::MenuBarHeight() const { return 0; }
