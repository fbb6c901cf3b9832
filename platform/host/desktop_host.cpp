/*
 * Closes the circle that messages travel: PeekMessage takes them out, DispatchMessage gives them
 * to the window procedure, and what the procedure passes on to DefWindowProc may run the menu or
 * post WM_CLOSE, which goes round once more before the window is destroyed. Frames go another way,
 * kept by the presenter and then shown by the window. CreateMainWindow starts SDL's video and
 * fills the font and icon.
 */
#include "platform/host/desktop_host.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/about_box.h"
#include "platform/host/bitmap_font.h"
#include "platform/host/desktop_about_box.h"
#include "platform/host/desktop_events.h"
#include "platform/host/desktop_keyboard.h"
#include "platform/host/desktop_menu.h"
#include "platform/host/desktop_presenter.h"
#include "platform/host/desktop_queue.h"
#include "platform/host/desktop_window.h"
#include "platform/host/menu_bar.h"

// What the desktop host is made of, each piece knowing the ones it works with.
struct DesktopHostState {
    explicit DesktopHostState(bool debug)
        : menu(&font),
          presenter(debug),
          window(queue, menu, presenter, debug),
          aboutBox(queue, window, font, icon, debug),
          events(queue, keyboard, window, menu, aboutBox, debug),
          menuLoop(menu, queue, window, events, aboutBox) {}

    // Members are built from top to bottom and destroyed in reverse, so each stands below the ones
    // its constructor takes by reference.
    BitmapFont font;
    IconImage icon;
    MenuBar menu;
    DesktopQueue queue;
    DesktopKeyboard keyboard;
    DesktopPresenter presenter;
    DesktopWindow window;
    DesktopAboutBox aboutBox;
    DesktopEvents events;
    DesktopMenuLoop menuLoop;
};

namespace {

bool DebugWindow() {
    const char* debug = std::getenv("MOFU_DEBUG_WINDOW");
    return debug != nullptr && debug[0] != '\0' && debug[0] != '0';
}

}  // namespace

DesktopHost::DesktopHost() : state(std::make_unique<DesktopHostState>(DebugWindow())) {}

// The pieces are destroyed after this body, thus after SDL_Quit, so the About box and the window
// let go here while SDL is still up.
DesktopHost::~DesktopHost() {
    state->queue.CloseDirectWait();
    state->aboutBox.Release();
    state->window.Release();
    // The game's teardown has closed sound and music by now; SDL_Quit also lets go of the
    // desktop bus connection the video subsystem opened.
    if (state->window.VideoReady()) SDL_Quit();
}

int DesktopHost::MenuBarHeight() const {
    return MenuBar::BarHeight;
}

bool DesktopHost::CreateMainWindow(const char* title, int clientWidth, int clientHeight, WindowProc proc) {
    DesktopHostState& s = *state;
    if (s.window.Exists() || proc == nullptr || clientWidth <= 0 || clientHeight <= 0) return false;
    if (!s.window.StartVideo()) return false;
    if (!s.font.LoadResource()) {
        std::fprintf(stderr, "mofu: the menu font is missing; the menu shows no text\n");
    }
    _loadicon(107, s.icon);
    return s.window.Open(title, clientWidth, clientHeight, proc, s.icon);
}

void DesktopHost::SetWindowTitle(const char* title) {
    state->window.SetTitle(title);
}

void DesktopHost::DestroyWindow() {
    state->window.Destroy();
}

bool DesktopHost::PeekMessage(Message& out, uint32_t first, uint32_t last) {
    return state->events.Peek(out, first, last);
}

void DesktopHost::PostMessage(const Message& message) {
    state->queue.Post(message);
}

void DesktopHost::PostQuitMessage(int exitCode) {
    // Widened through int64_t to keep the sign: -1 travels as all 64 bits set and is -1 again when
    // cast back to int.
    state->queue.Post(Message{WM_QUIT, static_cast<uint64_t>(static_cast<int64_t>(exitCode)), 0});
}

int64_t DesktopHost::DispatchMessage(const Message& message) {
    // Messages still queued for a window already destroyed go nowhere.
    const WindowProc proc = state->window.Proc();
    if (message.message == WM_QUIT || !state->window.Exists() || proc == nullptr) return 0;
    return proc(message.message, message.wParam, message.lParam);
}

// Alt+F4 and SC_CLOSE only post WM_CLOSE, so the window procedure sees it first and may keep the
// window; a WM_CLOSE that gets here destroys it.
int64_t DesktopHost::DefWindowProc(uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 closes the window, as the frame's close does.
            if (wParam == static_cast<uint64_t>(VK_F1 + 3) /* F4 */ && (lParam & (int64_t{1} << 29)) != 0) {
                state->queue.Post(Message{WM_CLOSE, 0, 0});
            }
            return 0;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of a system command itself, hence the mask. Run
            // returns once the menu has ended and dispatches queued messages meanwhile, so the
            // window procedure can be entered again from inside this call.
            if ((wParam & 0xFFF0) == SC_KEYMENU) state->menuLoop.Run(false, lParam);
            if ((wParam & 0xFFF0) == SC_MOUSEMENU) state->menuLoop.Run(true, lParam);
            if ((wParam & 0xFFF0) == SC_CLOSE) state->queue.Post(Message{WM_CLOSE, 0, 0});
            return 0;
        default:
            return 0;
    }
}

void DesktopHost::GetKeyboardState(uint8_t table[256]) {
    state->keyboard.Fill(table);
}

uint32_t DesktopHost::timeGetTime() {
    return SDL_GetTicks();
}

void DesktopHost::WaitUntil(uint32_t dueTime) {
    state->events.WaitUntil(dueTime);
}

void DesktopHost::WaitMessage() {
    state->events.WaitMessage();
}

void DesktopHost::Present(const uint16_t* pixels, int width, int height, int pitch) {
    // pitch counts pixels, not bytes. Keep copies the frame, so the caller may reuse its buffer on
    // return; a refused frame (null, empty or pitch below width) changes nothing on screen.
    if (!state->presenter.Keep(pixels, width, height, pitch)) return;
    state->window.ShowFrame();
}

// The id is ignored: the About box is the one dialog. It gets the events here because they are
// built after it.
int64_t DesktopHost::DialogBox(int, DialogProc proc) {
    return state->aboutBox.Run(proc, state->events);
}

void DesktopHost::EndDialog(int64_t result) {
    state->aboutBox.End(result);
}
