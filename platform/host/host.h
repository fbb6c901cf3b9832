#pragma once
// The host: our stand-in for the windowing system, its message queue, the keyboard state
// table and the millisecond clock. Two implementations: the desktop host (SDL2, a real
// window) and the headless host (no window, a virtual clock, keys from a script).
// Game code talks to the host only through this interface and never includes SDL.
#include <cstdint>

// Window message numbers, as the windowing system numbers them.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_KEYFIRST = 0x0100;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_KEYLAST = 0x0109;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
// WM_SYSCOMMAND's wParam: the menu entered from the keyboard (lParam the mnemonic letter, or 0)
// or with the mouse (lParam the point, x | y << 16, in window coordinates), or the frame's close.
constexpr uint64_t SC_CLOSE = 0xF060;
constexpr uint64_t SC_MOUSEMENU = 0xF090;
constexpr uint64_t SC_KEYMENU = 0xF100;
constexpr uint32_t MM_MCINOTIFY = 0x03B9;  // 953: the sequencer's end-of-command notification
constexpr uint32_t MCI_NOTIFY_SUCCESSFUL = 0x0001;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// Virtual-key codes the game and the host share.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_NUMPAD0 = 0x60;  // VK_NUMPAD0 + n for keypad digit n
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_F1 = 0x70;  // VK_F1 + n - 1 for Fn
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_LSHIFT = 0xA0;  // then VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU
// Letters and digits are their ASCII upper-case codes: 'Z' is 0x5A, '0' is 0x30.

struct Message {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// The window procedure and the dialog procedure, as the game provides them.
using WindowProc = int64_t (*)(uint32_t message, uint64_t wParam, int64_t lParam);
using DialogProc = int64_t (*)(uint32_t message, uint64_t wParam, int64_t lParam);

class Host {
  public:
    virtual ~Host() = default;

    // The main window with a client area of the given size, the title, icons 107/108 and
    // menu 109 (File: Exit 105; Help: About 104), centred on the screen. False on failure.
    virtual bool CreateMainWindow(const char* title, int clientWidth, int clientHeight, WindowProc proc) = 0;
    // Changes the title of the main window (nothing when there is none).
    virtual void SetWindowTitle(const char* title) = 0;
    // Destroys the window; its procedure receives WM_DESTROY before this returns.
    virtual void DestroyWindow() = 0;

    // Takes the oldest queued message whose number lies in first .. last (0, 0: any).
    virtual bool PeekMessage(Message& out, uint32_t first, uint32_t last) = 0;
    virtual void PostMessage(const Message& message) = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
    // Hands the message to the window procedure and returns its result.
    virtual int64_t DispatchMessage(const Message& message) = 0;
    // The default handling of a message the window procedure does not take
    // (closing the window by its frame destroys it).
    virtual int64_t DefWindowProc(uint32_t message, uint64_t wParam, int64_t lParam) = 0;

    // The keyboard state table: 256 bytes indexed by virtual-key code, 0x80 while held.
    virtual void GetKeyboardState(uint8_t state[256]) = 0;

    // Milliseconds since some fixed moment; wraps like a 32-bit count.
    virtual uint32_t timeGetTime() = 0;
    // Sleeps until a message is queued or timeGetTime() reaches dueTime (compared as a
    // signed difference, so wrapping is harmless). Returns at once if either holds already.
    virtual void WaitUntil(uint32_t dueTime) = 0;
    // Sleeps until a message is queued (used while the window is inactive).
    virtual void WaitMessage() = 0;

    // Shows a frame of 16-bit 5-5-5 pixels (pitch in pixels), stretched to the client area.
    virtual void Present(const uint16_t* pixels, int width, int height, int pitch) = 0;

    // The modal About box (dialog 103): runs its own message loop, handing WM_INITDIALOG and
    // WM_COMMAND (IDOK on Enter, IDCANCEL on Escape) to proc, until EndDialog is called.
    virtual int64_t DialogBox(int dialogId, DialogProc proc) = 0;
    virtual void EndDialog(int64_t result) = 0;
};

// The process's host, set once by the program's entry point before start-up.
Host& TheHost();
void SetHost(Host* host);
