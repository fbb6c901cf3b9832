#include "platform/host/desktop_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/about_box.h"
#include "platform/host/bitmap_font.h"
#include "platform/host/menu_bar.h"

namespace {

// The virtual-key codes of SDL's scan codes: where a key sits on the keyboard, whatever the
// layout or the NumLock state (keypad 8 is VK_NUMPAD8 either way). Up to two codes a key:
// the generic one and the left/right one for the modifiers.
struct KeyCodes {
    uint8_t vk = 0;
    uint8_t sided = 0;
};

std::array<KeyCodes, SDL_NUM_SCANCODES> BuildKeyMap() {
    std::array<KeyCodes, SDL_NUM_SCANCODES> map{};
    auto set = [&](SDL_Scancode code, int vk, int sided = 0) {
        map[code] = KeyCodes{static_cast<uint8_t>(vk), static_cast<uint8_t>(sided)};
    };
    for (int i = 0; i < 26; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), 'A' + i);
    for (int i = 0; i < 9; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), '1' + i);
    set(SDL_SCANCODE_0, '0');
    for (int i = 0; i < 12; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), VK_F1 + i);
    for (int i = 0; i < 12; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i), VK_F1 + 12 + i);
    for (int i = 0; i < 9; ++i) set(static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i), VK_NUMPAD0 + 1 + i);
    set(SDL_SCANCODE_KP_0, VK_NUMPAD0);
    set(SDL_SCANCODE_KP_MULTIPLY, 0x6A);
    set(SDL_SCANCODE_KP_PLUS, 0x6B);
    set(SDL_SCANCODE_KP_MINUS, 0x6D);
    set(SDL_SCANCODE_KP_PERIOD, 0x6E);
    set(SDL_SCANCODE_KP_DIVIDE, 0x6F);
    set(SDL_SCANCODE_KP_ENTER, VK_RETURN);
    set(SDL_SCANCODE_RETURN, VK_RETURN);
    set(SDL_SCANCODE_ESCAPE, VK_ESCAPE);
    set(SDL_SCANCODE_BACKSPACE, VK_BACK);
    set(SDL_SCANCODE_TAB, VK_TAB);
    set(SDL_SCANCODE_SPACE, VK_SPACE);
    set(SDL_SCANCODE_PAUSE, VK_PAUSE);
    set(SDL_SCANCODE_CAPSLOCK, VK_CAPITAL);
    set(SDL_SCANCODE_PAGEUP, 0x21);
    set(SDL_SCANCODE_PAGEDOWN, 0x22);
    set(SDL_SCANCODE_END, 0x23);
    set(SDL_SCANCODE_HOME, 0x24);
    set(SDL_SCANCODE_LEFT, VK_LEFT);
    set(SDL_SCANCODE_UP, VK_UP);
    set(SDL_SCANCODE_RIGHT, VK_RIGHT);
    set(SDL_SCANCODE_DOWN, VK_DOWN);
    set(SDL_SCANCODE_PRINTSCREEN, 0x2C);
    set(SDL_SCANCODE_INSERT, 0x2D);
    set(SDL_SCANCODE_DELETE, 0x2E);
    set(SDL_SCANCODE_LGUI, 0x5B);
    set(SDL_SCANCODE_RGUI, 0x5C);
    set(SDL_SCANCODE_APPLICATION, 0x5D);
    set(SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK);
    set(SDL_SCANCODE_SCROLLLOCK, 0x91);
    set(SDL_SCANCODE_LSHIFT, VK_SHIFT, VK_LSHIFT);
    set(SDL_SCANCODE_RSHIFT, VK_SHIFT, VK_LSHIFT + 1);
    set(SDL_SCANCODE_LCTRL, VK_CONTROL, VK_LSHIFT + 2);
    set(SDL_SCANCODE_RCTRL, VK_CONTROL, VK_LSHIFT + 3);
    set(SDL_SCANCODE_LALT, VK_MENU, VK_LSHIFT + 4);
    set(SDL_SCANCODE_RALT, VK_MENU, VK_LSHIFT + 5);
    set(SDL_SCANCODE_SEMICOLON, 0xBA);
    set(SDL_SCANCODE_EQUALS, 0xBB);
    set(SDL_SCANCODE_COMMA, 0xBC);
    set(SDL_SCANCODE_MINUS, 0xBD);
    set(SDL_SCANCODE_PERIOD, 0xBE);
    set(SDL_SCANCODE_SLASH, 0xBF);
    set(SDL_SCANCODE_GRAVE, 0xC0);
    set(SDL_SCANCODE_LEFTBRACKET, 0xDB);
    set(SDL_SCANCODE_BACKSLASH, 0xDC);
    set(SDL_SCANCODE_NONUSHASH, 0xDC);
    set(SDL_SCANCODE_RIGHTBRACKET, 0xDD);
    set(SDL_SCANCODE_APOSTROPHE, 0xDE);
    set(SDL_SCANCODE_NONUSBACKSLASH, 0xE2);
    return map;
}

const std::array<KeyCodes, SDL_NUM_SCANCODES> KeyMap = BuildKeyMap();

int VirtualKey(SDL_Scancode code) { return code >= 0 && code < SDL_NUM_SCANCODES ? KeyMap[code].vk : 0; }

// Where an SDL pump stops: after it posted the menu's system command, the events that follow
// belong to the menu's own loop.
enum class Pumped { Continue, Stop };

enum class Context { Normal, Menu, Dialog };

SDL_Surface* MakeCanvas(int width, int height) {
    return SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888);
}

// A 5-5-5 pixel as eight bits a channel in the places of a window pixel with red in bits
// 16-23, green in 8-15 and blue in 0-7, each channel's top bits repeated below it as the
// colour table does (31 becomes 255). The sixteenth bit is not colour.
constexpr uint32_t ExpandColour(uint32_t v) {
    return ((v & 0x7C00u) << 9) | ((v & 0x7000u) << 4) | ((v & 0x03E0u) << 6) | ((v & 0x0380u) << 1) |
           ((v & 0x001Fu) << 3) | ((v & 0x001Cu) >> 2);
}

// One row of the frame at the window's own size; `fill` holds the other bits of every pixel
// (alpha). Eight pixels at a time in 16-bit lanes: a five-bit channel c times 33 is c << 5 | c,
// so shifted down by two it is the channel's eight bits. Blue and green are multiplied in
// place, red is taken from the high half of a product; the two 16-bit halves of each window
// pixel are then interleaved.
void ExpandRow(const uint16_t* source, uint32_t* out, int width, uint32_t fill) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i blueMask = _mm_set1_epi16(0x001F), greenMask = _mm_set1_epi16(0x03E0);
    const __m128i redMask = _mm_set1_epi16(0x7C00), highByte = _mm_set1_epi16(static_cast<short>(0xFF00));
    const __m128i times33 = _mm_set1_epi16(33), times66 = _mm_set1_epi16(66), redScale = _mm_set1_epi16(528);
    const __m128i fillLow = _mm_set1_epi16(static_cast<short>(fill & 0xFFFF));
    const __m128i fillHigh = _mm_set1_epi16(static_cast<short>(fill >> 16));
    for (; x + 8 <= width; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        // Blue: (b * 33) >> 2. Green: (g << 5) * 66 is (g * 33) << 6, whose high byte is
        // g * 33 >> 2. Red: (r << 10) * 528 >> 16 is r * 33 >> 2.
        const __m128i blue = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(v, blueMask), times33), 2);
        const __m128i green = _mm_and_si128(_mm_mullo_epi16(_mm_and_si128(v, greenMask), times66), highByte);
        const __m128i red = _mm_mulhi_epu16(_mm_and_si128(v, redMask), redScale);
        const __m128i low = _mm_or_si128(_mm_or_si128(blue, green), fillLow);
        const __m128i high = _mm_or_si128(red, fillHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), _mm_unpackhi_epi16(low, high));
    }
#endif
    for (; x < width; ++x) out[x] = fill | ExpandColour(source[x]);
}

// True when ExpandRow gives the table's value for every 5-5-5 pixel.
bool ExpandRowMatches(const std::vector<uint32_t>& table, uint32_t fill) {
    std::array<uint16_t, 256> source{};
    std::array<uint32_t, 256> out{};
    for (uint32_t start = 0; start < 32768; start += 256) {
        for (uint32_t i = 0; i < 256; ++i) source[i] = static_cast<uint16_t>(start + i);
        // Rows of 251 pixels: the eight-at-a-time part and the rest, both.
        ExpandRow(source.data(), out.data(), 251, fill);
        ExpandRow(source.data() + 251, out.data() + 251, 5, fill);
        for (uint32_t i = 0; i < 256; ++i) {
            if (out[i] != table[start + i]) return false;
        }
    }
    return true;
}

uint32_t* CanvasPixels(SDL_Surface* canvas) { return static_cast<uint32_t*>(canvas->pixels); }
int CanvasPitch(SDL_Surface* canvas) { return canvas->pitch / 4; }

}  // namespace

struct DesktopHostState {
    DesktopHostState() : menu(&font) {}

    // The message queue. PostMessage may come from the audio thread; everything else runs on
    // the game's thread.
    std::mutex queueLock;
    std::deque<Message> queue;
    std::atomic<uint32_t> wakeEvent{0};  // an SDL user event that only wakes a waiting pump
    std::atomic<bool> videoReady{false};
    const std::thread::id gameThread = std::this_thread::get_id();  // the host is made there
    // On X11 every wait of ours, the game loop's and the menu's and the About box's, sleeps
    // in poll() on the display connection and on a pipe that other threads write to: far
    // fewer system calls a wake than SDL's own wait, and other threads never call SDL. SDL's
    // wait would arm its own wake-up, a message sent on a second connection to the window
    // waited on; another thread's event could then send it to a window (the About box, or
    // the main window at exit) already destroyed, and the X error ends the program.
    // -1: SDL's wait, woken by an SDL event pushed from the other thread.
    int displayFd = -1;
    Display* display = nullptr;
    int wakePipe[2] = {-1, -1};  // the write end is used and closed under queueLock
    bool pushWake = false;       // under queueLock: no pipe, wake SDL's wait with an event

    SDL_Window* window = nullptr;
    uint32_t windowId = 0;
    WindowProc proc = nullptr;
    int windowWidth = 0;
    int windowHeight = 0;
    bool debug = false;

    BitmapFont font;
    MenuBar menu;
    IconImage icon;

    // The keyboard and mouse buttons as held now.
    std::array<bool, SDL_NUM_SCANCODES> scanDown{};
    bool buttonDown[3] = {false, false, false};  // left, right, middle
    bool altAlone = false;  // Alt went down and nothing else since: its release opens the menu
    uint32_t lastPump = 0;   // the millisecond SDL's events were last all taken
    // The menu's system command is queued: the events after it wait in SDL's queue for the
    // menu's own loop, until the command is taken from our queue.
    bool menuPending = false;

    // Activation: our windows hold the focus or not, as last reported by WM_ACTIVATEAPP.
    bool focusWanted = true;
    bool focusReported = true;

    // The last presented frame, kept so that exposing or resizing can redraw at once.
    std::vector<uint16_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    bool framePresented = false;

    // The 5-5-5 to window-pixel table, for the window surface's format.
    std::vector<uint32_t> colourTable;
    uint32_t colourTableFormat = SDL_PIXELFORMAT_UNKNOWN;
    // The table is ExpandColour with these alpha bits added (the usual 32-bit window
    // formats), and ExpandRow agrees with it: the pixels are worked out instead of looked
    // up, without the table's cache misses.
    bool colourComputed = false;
    uint32_t colourFill = 0;
    std::vector<int> columnMap;
    std::vector<int> rowMap;
    int mapSourceWidth = 0, mapSourceHeight = 0, mapWidth = 0, mapHeight = 0;

    // The About box.
    SDL_Window* dialog = nullptr;
    uint32_t dialogId = 0;
    bool dialogOpen = false;
    int64_t dialogResult = 0;

    int ClientHeight() const { return std::max(0, windowHeight - MenuBar::BarHeight); }

    void Post(const Message& message) {
        // The game's own thread is never asleep while it posts; another thread wakes it.
        const bool otherThread = std::this_thread::get_id() != gameThread;
        bool push = false;
        {
            std::lock_guard<std::mutex> hold(queueLock);
            queue.push_back(message);
            if (otherThread && wakePipe[1] >= 0) {
                const char byte = 1;
                [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
            } else if (otherThread) {
                push = pushWake;
            }
        }
        const uint32_t wake = wakeEvent.load();
        if (push && wake != 0) {
            SDL_Event event{};
            event.type = wake;
            SDL_PushEvent(&event);
        }
    }

    void OpenDirectWait() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        const bool x11 = SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
        std::lock_guard<std::mutex> hold(queueLock);
        if (!x11 || pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
            wakePipe[0] = wakePipe[1] = -1;
            pushWake = true;
            return;
        }
        pushWake = false;
        display = info.info.x11.display;
        displayFd = ConnectionNumber(display);
    }

    void CloseDirectWait() {
        displayFd = -1;
        display = nullptr;
        std::lock_guard<std::mutex> hold(queueLock);
        pushWake = false;
        for (int& fd : wakePipe) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
    }

    // Sleeps up to the given milliseconds until the display or another thread has something.
    // Returns false when the time ran out with nothing come.
    bool DirectWait(int32_t milliseconds) {
        // Events Xlib already read from the connection would not wake poll(): take them now.
        if (QLength(display) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
        pollfd fds[2] = {{displayFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, milliseconds);
        // A signal (SDL turns SIGTERM into its quit event) counts as something come.
        if (ready == 0) return false;
        char bytes[64];
        while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
        }
        return true;
    }
    // The next SDL event, waiting up to the given milliseconds for it (-1: as long as it
    // takes). 1: an event; 0: none came in time, or another thread posted a message (the
    // caller looks at the queue); -1: SDL's wait failed.
    int WaitEvent(SDL_Event& e, int32_t milliseconds) {
        if (displayFd < 0) {
            if (milliseconds < 0) return SDL_WaitEvent(&e) != 0 ? 1 : -1;
            return SDL_WaitEventTimeout(&e, milliseconds) != 0 ? 1 : 0;
        }
        if (SDL_PollEvent(&e)) return 1;
        if (!DirectWait(milliseconds)) return 0;
        return SDL_PollEvent(&e) ? 1 : 0;
    }

    bool QueueEmpty() {
        std::lock_guard<std::mutex> hold(queueLock);
        return queue.empty();
    }
    // WM_PAINT is made when the window needs it, not queued once per cause.
    void PostPaint() {
        {
            std::lock_guard<std::mutex> hold(queueLock);
            for (const Message& m : queue) {
                if (m.message == WM_PAINT) return;
            }
        }
        Post(Message{WM_PAINT, 0, 0});
    }

    bool BuildColourTable(const SDL_PixelFormat* format) {
        if (format->format == colourTableFormat && !colourTable.empty()) return true;
        colourTable.assign(32768, 0);
        for (uint32_t v = 0; v < 32768; ++v) {
            const uint32_t r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
            colourTable[v] = SDL_MapRGB(format, static_cast<Uint8>(r << 3 | r >> 2), static_cast<Uint8>(g << 3 | g >> 2),
                                        static_cast<Uint8>(b << 3 | b >> 2));
        }
        colourTableFormat = format->format;
        colourFill = colourTable[0];
        colourComputed = format->BytesPerPixel == 4;
        for (uint32_t v = 0; v < 32768 && colourComputed; ++v) colourComputed = colourTable[v] == (colourFill | ExpandColour(v));
        colourComputed = colourComputed && ExpandRowMatches(colourTable, colourFill);
        if (debug) {
            std::fprintf(stderr, "mofu window: frame pixels %s for the window format %s\n",
                         colourComputed ? "worked out" : "looked up", SDL_GetPixelFormatName(format->format));
        }
        return true;
    }

    void BuildMaps(int width, int height) {
        if (mapSourceWidth == frameWidth && mapSourceHeight == frameHeight && mapWidth == width && mapHeight == height)
            return;
        columnMap.resize(static_cast<size_t>(width));
        rowMap.resize(static_cast<size_t>(height));
        for (int x = 0; x < width; ++x) columnMap[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * frameWidth / width);
        for (int y = 0; y < height; ++y) rowMap[static_cast<size_t>(y)] = static_cast<int>(static_cast<int64_t>(y) * frameHeight / height);
        mapSourceWidth = frameWidth;
        mapSourceHeight = frameHeight;
        mapWidth = width;
        mapHeight = height;
    }

    // Copies the kept frame into the client part of the window surface, stretched to it.
    void DrawClient(SDL_Surface* surface) {
        const int width = std::min(windowWidth, surface->w);
        const int top = MenuBar::BarHeight;
        const int height = std::min(ClientHeight(), surface->h - top);
        if (width <= 0 || height <= 0) return;
        const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
        if (SDL_MUSTLOCK(surface) && !locked) return;
        auto* base = static_cast<uint8_t*>(surface->pixels);
        const int bytes = surface->format->BytesPerPixel;
        if (frame.empty()) {
            for (int y = 0; y < height; ++y) std::memset(base + static_cast<size_t>(top + y) * static_cast<size_t>(surface->pitch), 0, static_cast<size_t>(width * bytes));
        } else {
            BuildColourTable(surface->format);
            BuildMaps(width, height);
            const uint32_t* table = colourTable.data();
            for (int y = 0; y < height; ++y) {
                uint8_t* row = base + static_cast<size_t>(top + y) * static_cast<size_t>(surface->pitch);
                if (y > 0 && rowMap[static_cast<size_t>(y)] == rowMap[static_cast<size_t>(y - 1)]) {
                    std::memcpy(row, row - surface->pitch, static_cast<size_t>(width * bytes));
                    continue;
                }
                const uint16_t* source = frame.data() + static_cast<size_t>(rowMap[static_cast<size_t>(y)]) * static_cast<size_t>(frameWidth);
                if (colourComputed && width == frameWidth) {
                    // The window at its own size: no column map to look through.
                    ExpandRow(source, reinterpret_cast<uint32_t*>(row), width, colourFill);
                } else if (bytes == 4 && width == frameWidth) {
                    auto* out = reinterpret_cast<uint32_t*>(row);
                    for (int x = 0; x < width; ++x) out[x] = table[source[x] & 0x7FFF];
                } else if (colourComputed) {
                    auto* out = reinterpret_cast<uint32_t*>(row);
                    for (int x = 0; x < width; ++x) out[x] = colourFill | ExpandColour(source[columnMap[static_cast<size_t>(x)]]);
                } else if (bytes == 4) {
                    auto* out = reinterpret_cast<uint32_t*>(row);
                    for (int x = 0; x < width; ++x) out[x] = table[source[columnMap[static_cast<size_t>(x)]] & 0x7FFF];
                } else {
                    for (int x = 0; x < width; ++x) {
                        const uint32_t pixel = table[source[columnMap[static_cast<size_t>(x)]] & 0x7FFF];
                        std::memcpy(row + x * bytes, &pixel, static_cast<size_t>(bytes));
                    }
                }
            }
        }
        if (locked) SDL_UnlockSurface(surface);
    }

    void DrawMenuBar(SDL_Surface* surface) {
        SDL_Surface* canvas = MakeCanvas(windowWidth, MenuBar::BarHeight);
        if (canvas == nullptr) return;
        menu.DrawBar(CanvasPixels(canvas), canvas->w, CanvasPitch(canvas));
        SDL_Rect at{0, 0, canvas->w, canvas->h};
        SDL_BlitSurface(canvas, nullptr, surface, &at);
        SDL_FreeSurface(canvas);
    }

    void DrawPopup(SDL_Surface* surface) {
        if (!menu.PopupOpen()) return;
        const MenuRect r = menu.PopupRect(windowWidth);
        SDL_Surface* canvas = MakeCanvas(r.width, r.height);
        if (canvas == nullptr) return;
        menu.DrawPopup(CanvasPixels(canvas), canvas->w, canvas->h, CanvasPitch(canvas));
        SDL_Rect at{r.x, r.y, r.width, r.height};
        SDL_BlitSurface(canvas, nullptr, surface, &at);
        SDL_FreeSurface(canvas);
    }

    // The whole window: menu bar, frame, and the open popup over the frame.
    void RedrawWindow() {
        if (window == nullptr) return;
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface == nullptr) return;
        DrawMenuBar(surface);
        DrawClient(surface);
        DrawPopup(surface);
        SDL_UpdateWindowSurface(window);
    }

    void DrawDialog() {
        if (dialog == nullptr) return;
        SDL_Surface* surface = SDL_GetWindowSurface(dialog);
        if (surface == nullptr) return;
        SDL_Surface* canvas = MakeCanvas(AboutWidth, AboutHeight);
        if (canvas == nullptr) return;
        _drawaboutbox(font, icon, CanvasPixels(canvas), canvas->w, canvas->h, CanvasPitch(canvas));
        SDL_BlitSurface(canvas, nullptr, surface, nullptr);
        SDL_FreeSurface(canvas);
        SDL_UpdateWindowSurface(dialog);
    }

    void Resized(int width, int height) {
        windowWidth = width;
        windowHeight = height;
        if (debug) std::fprintf(stderr, "mofu window: client %dx%d, menu bar %d\n", windowWidth, ClientHeight(), MenuBar::BarHeight);
        RedrawWindow();
        Post(Message{WM_SIZE, 0, static_cast<int64_t>(windowWidth) | static_cast<int64_t>(ClientHeight()) << 16});
    }

    void ReleaseAllKeys() {
        scanDown.fill(false);
        for (bool& b : buttonDown) b = false;
        altAlone = false;
    }

    // Posts WM_ACTIVATEAPP when the focus moved between us and the rest of the desktop.
    void ReportActivation() {
        if (focusWanted == focusReported) return;
        focusReported = focusWanted;
        if (!focusWanted) ReleaseAllKeys();
        if (debug) std::fprintf(stderr, "mofu window: %s\n", focusWanted ? "active" : "inactive");
        Post(Message{WM_ACTIVATEAPP, focusWanted ? 1u : 0u, 0});
    }

    bool AltHeld() const { return scanDown[SDL_SCANCODE_LALT] || scanDown[SDL_SCANCODE_RALT]; }

    void PostKey(const SDL_KeyboardEvent& key, bool down) {
        const int vk = VirtualKey(key.keysym.scancode);
        if (vk == 0) return;
        const bool system = AltHeld() || vk == VK_MENU || vk == VK_F10;
        const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        // Repeat count 1; bit 29 Alt held, bit 30 the key was down before, bit 31 released.
        int64_t lParam = 1;
        if (AltHeld()) lParam |= int64_t{1} << 29;
        if (!down || key.repeat != 0) lParam |= int64_t{1} << 30;
        if (!down) lParam |= int64_t{1} << 31;
        Post(Message{message, static_cast<uint64_t>(vk), lParam});
    }

    // What every loop does with an event: the key table, the buttons, the window's own events.
    // Returns true when the event is taken care of here.
    bool Track(const SDL_Event& e, Context context) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
                scanDown[e.key.keysym.scancode] = e.type == SDL_KEYDOWN;
            return false;
        case SDL_MOUSEBUTTONUP: {
            const int index = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (index >= 0) buttonDown[index] = false;
            return false;
        }
        case SDL_WINDOWEVENT: {
            const bool main = e.window.windowID == windowId;
            const bool ours = dialog != nullptr && e.window.windowID == dialogId;
            if (!main && !ours) return true;  // a window already gone
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (main) Resized(e.window.data1, e.window.data2);
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                if (main) {
                    RedrawWindow();
                    PostPaint();
                } else {
                    DrawDialog();
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                focusWanted = true;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // The focus passing from the main window to our own About box keeps us active.
                if (!(main && dialogOpen)) focusWanted = false;
                break;
            case SDL_WINDOWEVENT_CLOSE:
                if (main && context != Context::Dialog) Post(Message{WM_CLOSE, 0, 0});
                if (ours) return false;
                break;
            default:
                break;
            }
            return true;
        }
        case SDL_QUIT:
            if (context != Context::Dialog) Post(Message{WM_CLOSE, 0, 0});
            return context != Context::Dialog;
        default:
            return e.type == wakeEvent.load();
        }
    }

    // The normal pump: events become window messages.
    Pumped Translate(const SDL_Event& e) {
        if (Track(e, Context::Normal)) return Pumped::Continue;
        switch (e.type) {
        case SDL_KEYDOWN: {
            const int vk = VirtualKey(e.key.keysym.scancode);
            if (e.key.repeat == 0) altAlone = vk == VK_MENU;
            PostKey(e.key, true);
            // Alt with a title's letter opens that popup.
            if (AltHeld() && vk != VK_MENU && e.key.repeat == 0 && menu.PopupForMnemonic(vk) >= 0) {
                Post(Message{WM_SYSCOMMAND, SC_KEYMENU, vk});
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
                Post(Message{WM_SYSCOMMAND, SC_KEYMENU, 0});
                menuPending = true;
                return Pumped::Stop;
            }
            altAlone = false;
            return Pumped::Continue;
        }
        case SDL_MOUSEBUTTONDOWN: {
            if (e.button.windowID != windowId) return Pumped::Continue;
            altAlone = false;
            const int x = e.button.x, y = e.button.y;
            if (y < MenuBar::BarHeight) {
                if (e.button.button == SDL_BUTTON_LEFT && menu.TitleAt(x, y) >= 0) {
                    Post(Message{WM_SYSCOMMAND, SC_MOUSEMENU, static_cast<int64_t>(x) | static_cast<int64_t>(y) << 16});
                    menuPending = true;
                    return Pumped::Stop;
                }
                return Pumped::Continue;
            }
            // A click in the client area counts as a key.
            const int64_t point = static_cast<int64_t>(x) | static_cast<int64_t>(y - MenuBar::BarHeight) << 16;
            if (e.button.button == SDL_BUTTON_LEFT) {
                buttonDown[0] = true;
                Post(Message{WM_LBUTTONDOWN, 1, point});
            } else if (e.button.button == SDL_BUTTON_RIGHT) {
                buttonDown[1] = true;
                Post(Message{WM_RBUTTONDOWN, 2, point});
            } else if (e.button.button == SDL_BUTTON_MIDDLE) {
                buttonDown[2] = true;
                Post(Message{WM_MBUTTONDOWN, 0x10, point});
            }
            return Pumped::Continue;
        }
        case SDL_MOUSEBUTTONUP: {
            if (e.button.windowID != windowId) return Pumped::Continue;
            const int64_t point = static_cast<int64_t>(e.button.x) | static_cast<int64_t>(e.button.y - MenuBar::BarHeight) << 16;
            if (e.button.button == SDL_BUTTON_LEFT) Post(Message{WM_LBUTTONUP, 0, point});
            if (e.button.button == SDL_BUTTON_RIGHT) Post(Message{WM_RBUTTONUP, 0, point});
            if (e.button.button == SDL_BUTTON_MIDDLE) Post(Message{WM_MBUTTONUP, 0, point});
            return Pumped::Continue;
        }
        default:
            return Pumped::Continue;
        }
    }

    // Takes every event SDL holds now, unless one starts the menu. Within one millisecond
    // of the last look there is nothing new worth the system calls: the loop passes often.
    void Pump() {
        if (!videoReady || menuPending) return;
        const uint32_t now = SDL_GetTicks();
        if (now == lastPump) return;
        lastPump = now;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (Translate(e) == Pumped::Stop) break;
        }
        ReportActivation();
    }

    // One event from a wait, then the rest SDL holds, unless that event started the menu.
    void TranslateAndPump(const SDL_Event& e) {
        if (Translate(e) == Pumped::Continue) {
            Pump();
        } else {
            ReportActivation();
        }
    }

    // Inside a modal loop: hands the queued messages to the window procedure as the system's
    // modal loops do (the music's end notice, activation, painting). WM_QUIT stays queued and
    // ends the modal loop. Returns false when it did.
    bool DispatchQueued() {
        for (;;) {
            Message m;
            {
                std::lock_guard<std::mutex> hold(queueLock);
                if (queue.empty()) return true;
                if (queue.front().message == WM_QUIT) return false;
                m = queue.front();
                queue.pop_front();
                if (m.message == WM_SYSCOMMAND) menuPending = false;
            }
            if (window != nullptr && proc != nullptr) proc(m.message, m.wParam, m.lParam);
            if (window == nullptr) return false;
        }
    }

    void ApplyMenu(const MenuOutcome& outcome) {
        if (outcome.command != 0) Post(Message{WM_COMMAND, static_cast<uint64_t>(outcome.command), 0});
        if (outcome.redraw || outcome.closed) RedrawWindow();
    }

    // The menu's modal loop: no game tick runs until it ends.
    void RunMenu(bool byMouse, int64_t lParam) {
        menuPending = false;
        if (window == nullptr || dialogOpen) return;
        altAlone = false;
        if (byMouse) {
            const int x = static_cast<int>(lParam & 0xFFFF), y = static_cast<int>(lParam >> 16 & 0xFFFF);
            const int title = menu.TitleAt(x, y);
            if (title < 0) return;
            menu.Start(title, true, true);
        } else if (lParam != 0) {
            const int title = menu.PopupForMnemonic(static_cast<int>(lParam));
            if (title < 0) return;
            menu.Start(title, true, false);
        } else {
            menu.Start(0, false, false);
        }
        RedrawWindow();
        while (menu.Active() && window != nullptr) {
            if (!DispatchQueued()) break;
            SDL_Event e;
            const int got = WaitEvent(e, -1);
            if (got < 0) break;
            if (got == 0) continue;
            if (Track(e, Context::Menu)) {
                if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) break;
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) break;
                continue;
            }
            if (e.type == SDL_KEYDOWN) {
                const int vk = VirtualKey(e.key.keysym.scancode);
                if (vk != 0) ApplyMenu(menu.Key(vk));
            } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == windowId) {
                ApplyMenu(menu.MouseDown(e.button.x, e.button.y, windowWidth));
            } else if (e.type == SDL_MOUSEBUTTONUP && e.button.windowID == windowId) {
                ApplyMenu(menu.MouseUp(e.button.x, e.button.y, windowWidth));
            } else if (e.type == SDL_MOUSEMOTION && e.motion.windowID == windowId) {
                ApplyMenu(menu.MouseMove(e.motion.x, e.motion.y, windowWidth));
            }
        }
        menu.Close();
        RedrawWindow();
        ReportActivation();
    }
};

DesktopHost::DesktopHost() : state(std::make_unique<DesktopHostState>()) {
    const char* debug = std::getenv("MOFU_DEBUG_WINDOW");
    state->debug = debug != nullptr && debug[0] != '\0' && debug[0] != '0';
}

DesktopHost::~DesktopHost() {
    state->CloseDirectWait();
    if (state->dialog != nullptr) SDL_DestroyWindow(state->dialog);
    if (state->window != nullptr) SDL_DestroyWindow(state->window);
    // The game's teardown has closed sound and music by now; SDL_Quit also lets go of the
    // desktop bus connection the video subsystem opened.
    if (state->videoReady) SDL_Quit();
}

int DesktopHost::MenuBarHeight() const { return MenuBar::BarHeight; }

bool DesktopHost::CreateMainWindow(const char* title, int clientWidth, int clientHeight, WindowProc proc) {
    if (state->window != nullptr || proc == nullptr || clientWidth <= 0 || clientHeight <= 0) return false;
    // The window surface through X11 shared memory, not software OpenGL: far less CPU.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!state->videoReady) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "mofu: no window system: %s\n", SDL_GetError());
            return false;
        }
        // Without a display SDL falls back to drawing nowhere: a game nobody could see or
        // close. Those drivers only when asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (invisible && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
            std::fprintf(stderr, "mofu: no display to open the window on (is DISPLAY set?)\n");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        state->videoReady = true;
        const uint32_t wake = SDL_RegisterEvents(1);
        state->wakeEvent = wake == static_cast<uint32_t>(-1) ? 0 : wake;
    }
    if (!state->font.LoadResource()) std::fprintf(stderr, "mofu: the menu font is missing; the menu shows no text\n");
    _loadicon(107, state->icon);

    const int width = clientWidth;
    const int height = MenuBar::BarHeight + clientHeight;
    state->window = SDL_CreateWindow(title != nullptr ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (state->window == nullptr) {
        std::fprintf(stderr, "mofu: the window could not be made: %s\n", SDL_GetError());
        return false;
    }
    state->windowId = SDL_GetWindowID(state->window);
    state->proc = proc;
    state->windowWidth = width;
    state->windowHeight = height;
    SDL_SetWindowMinimumSize(state->window, 64, MenuBar::BarHeight + 32);
    // SDL gives a window one icon: the large one, 107.
    if (!state->icon.argb.empty()) {
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(state->icon.argb.data(), state->icon.width,
                                                               state->icon.height, 32, state->icon.width * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        if (icon != nullptr) {
            SDL_SetWindowIcon(state->window, icon);
            SDL_FreeSurface(icon);
        }
    }
    // The game reads keys, not text: no input method may swallow a key press.
    SDL_StopTextInput();
    SDL_ShowWindow(state->window);
    SDL_GetWindowSize(state->window, &state->windowWidth, &state->windowHeight);
    if (state->debug) {
        int x = 0, y = 0;
        SDL_GetWindowPosition(state->window, &x, &y);
        std::fprintf(stderr, "mofu window: \"%s\" client %dx%d, menu bar %d, window %dx%d at %d,%d\n", title,
                     state->windowWidth, state->ClientHeight(), MenuBar::BarHeight, state->windowWidth,
                     state->windowHeight, x, y);
    }
    state->RedrawWindow();
    state->OpenDirectWait();
    return true;
}

void DesktopHost::SetWindowTitle(const char* title) {
    if (state->window != nullptr) SDL_SetWindowTitle(state->window, title != nullptr ? title : "");
}

void DesktopHost::DestroyWindow() {
    if (state->window == nullptr) return;
    SDL_HideWindow(state->window);
    if (state->proc != nullptr) state->proc(WM_DESTROY, 0, 0);
    if (state->window != nullptr) {
        state->CloseDirectWait();
        SDL_DestroyWindow(state->window);
        state->window = nullptr;
        state->windowId = 0;
    }
}

bool DesktopHost::PeekMessage(Message& out, uint32_t first, uint32_t last) {
    state->Pump();
    std::lock_guard<std::mutex> hold(state->queueLock);
    for (auto it = state->queue.begin(); it != state->queue.end(); ++it) {
        if ((first == 0 && last == 0) || (it->message >= first && it->message <= last)) {
            out = *it;
            if (out.message == WM_SYSCOMMAND) state->menuPending = false;
            state->queue.erase(it);
            return true;
        }
    }
    return false;
}

void DesktopHost::PostMessage(const Message& message) { state->Post(message); }

void DesktopHost::PostQuitMessage(int exitCode) {
    state->Post(Message{WM_QUIT, static_cast<uint64_t>(static_cast<int64_t>(exitCode)), 0});
}

int64_t DesktopHost::DispatchMessage(const Message& message) {
    // Messages still queued for a window already destroyed go nowhere.
    if (message.message == WM_QUIT || state->window == nullptr || state->proc == nullptr) return 0;
    return state->proc(message.message, message.wParam, message.lParam);
}

int64_t DesktopHost::DefWindowProc(uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow();
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the window, as the frame's close does.
        if (wParam == static_cast<uint64_t>(VK_F1 + 3) /* F4 */ && (lParam & (int64_t{1} << 29)) != 0) {
            state->Post(Message{WM_CLOSE, 0, 0});
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_KEYMENU) state->RunMenu(false, lParam);
        if ((wParam & 0xFFF0) == SC_MOUSEMENU) state->RunMenu(true, lParam);
        if ((wParam & 0xFFF0) == SC_CLOSE) state->Post(Message{WM_CLOSE, 0, 0});
        return 0;
    default:
        return 0;
    }
}

void DesktopHost::GetKeyboardState(uint8_t table[256]) {
    std::memset(table, 0, 256);
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        if (!state->scanDown[static_cast<size_t>(code)]) continue;
        const KeyCodes& k = KeyMap[static_cast<size_t>(code)];
        if (k.vk != 0) table[k.vk] = 0x80;
        if (k.sided != 0) table[k.sided] = 0x80;
    }
    if (state->buttonDown[0]) table[VK_LBUTTON] = 0x80;
    if (state->buttonDown[1]) table[VK_RBUTTON] = 0x80;
    if (state->buttonDown[2]) table[VK_MBUTTON] = 0x80;
}

uint32_t DesktopHost::timeGetTime() { return SDL_GetTicks(); }

void DesktopHost::WaitUntil(uint32_t dueTime) {
    state->Pump();
    while (state->QueueEmpty()) {
        const int32_t left = static_cast<int32_t>(dueTime - SDL_GetTicks());
        if (left <= 0) return;
        if (!state->videoReady) {
            SDL_Delay(static_cast<uint32_t>(left));
            return;
        }
        if (state->displayFd >= 0) {
            if (state->DirectWait(left)) {
                state->lastPump = SDL_GetTicks() - 1;
                state->Pump();
            } else {
                state->lastPump = SDL_GetTicks();
            }
            continue;
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, left) != 0) {
            state->lastPump = SDL_GetTicks() - 1;  // take the rest at once
            state->TranslateAndPump(e);
        } else {
            // The wait looked at the events as it began and nothing came while it slept.
            state->lastPump = SDL_GetTicks();
        }
    }
}

void DesktopHost::WaitMessage() {
    state->Pump();
    while (state->QueueEmpty() && state->videoReady) {
        SDL_Event e;
        const int got = state->WaitEvent(e, -1);
        if (got < 0) return;
        if (got == 0) continue;
        state->lastPump = SDL_GetTicks() - 1;
        state->TranslateAndPump(e);
    }
}

void DesktopHost::Present(const uint16_t* pixels, int width, int height, int pitch) {
    if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width) return;
    DesktopHostState& s = *state;
    s.frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::memcpy(&s.frame[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch), static_cast<size_t>(width) * 2);
    }
    s.frameWidth = width;
    s.frameHeight = height;
    if (s.debug && !s.framePresented) std::fprintf(stderr, "mofu window: first frame %dx%d presented\n", width, height);
    s.framePresented = true;
    if (s.window == nullptr) return;
    SDL_Surface* surface = SDL_GetWindowSurface(s.window);
    if (surface == nullptr) return;
    s.DrawClient(surface);
    SDL_Rect client{0, MenuBar::BarHeight, s.windowWidth, s.ClientHeight()};
    if (client.w > 0 && client.h > 0) SDL_UpdateWindowSurfaceRects(s.window, &client, 1);
}

int64_t DesktopHost::DialogBox(int, DialogProc proc) {
    DesktopHostState& s = *state;
    if (proc == nullptr || s.window == nullptr || s.dialogOpen) return -1;
    // Placed over the main window's client area, as the dialog's position asks.
    int x = 0, y = 0;
    SDL_GetWindowPosition(s.window, &x, &y);
    x += std::max(0, (s.windowWidth - AboutWidth) / 2);
    y += MenuBar::BarHeight + 34;
    s.dialogOpen = true;
    s.dialogResult = 0;
    s.dialog = SDL_CreateWindow("ﾊﾞｰｼﾞｮﾝ情報", x, y, AboutWidth, AboutHeight,
                                SDL_WINDOW_BORDERLESS | SDL_WINDOW_UTILITY | SDL_WINDOW_HIDDEN);
    if (s.dialog == nullptr) {
        s.dialogOpen = false;
        return -1;
    }
    s.dialogId = SDL_GetWindowID(s.dialog);
    SDL_ShowWindow(s.dialog);
    SDL_RaiseWindow(s.dialog);
    SDL_SetWindowInputFocus(s.dialog);
    s.DrawDialog();
    if (s.debug) std::fprintf(stderr, "mofu window: About box open\n");

    proc(WM_INITDIALOG, 0, 0);
    bool quitting = false;
    while (s.dialogOpen && !quitting) {
        if (!s.DispatchQueued()) break;
        if (!s.dialogOpen) break;
        SDL_Event e;
        const int got = s.WaitEvent(e, -1);
        if (got < 0) break;
        if (got == 0) continue;
        if (e.type == SDL_QUIT) {
            // Ending the program from outside closes the box and then the window.
            proc(WM_COMMAND, static_cast<uint64_t>(IDCANCEL), 0);
            s.Post(Message{WM_CLOSE, 0, 0});
            quitting = true;
            continue;
        }
        if (s.Track(e, Context::Dialog)) {
            // Another program taking the focus from the box makes the game inactive.
            s.ReportActivation();
            continue;
        }
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
            proc(WM_COMMAND, static_cast<uint64_t>(IDCANCEL), 0);
        } else if (e.type == SDL_KEYDOWN && e.key.repeat == 0) {
            const int vk = VirtualKey(e.key.keysym.scancode);
            if (vk == VK_RETURN) proc(WM_COMMAND, static_cast<uint64_t>(IDOK), 0);
            if (vk == VK_ESCAPE) proc(WM_COMMAND, static_cast<uint64_t>(IDCANCEL), 0);
        }
    }
    s.dialogOpen = false;
    SDL_DestroyWindow(s.dialog);
    s.dialog = nullptr;
    s.dialogId = 0;
    if (s.window != nullptr) {
        SDL_RaiseWindow(s.window);
        SDL_SetWindowInputFocus(s.window);
        s.RedrawWindow();
    }
    s.ReportActivation();
    if (s.debug) std::fprintf(stderr, "mofu window: About box closed\n");
    return s.dialogResult;
}

void DesktopHost::EndDialog(int64_t result) {
    if (!state->dialogOpen) return;
    state->dialogResult = result;
    state->dialogOpen = false;
}
