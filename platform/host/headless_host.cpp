/*
 * Stands in for a window system in memory: messages wait in a locked deque, the time is a plain
 * counter, and Present copies the frame into a vector. Dispatched messages reach the game's
 * procedure between CreateMainWindow and DestroyWindow, and otherwise go to DefWindowProc. The
 * counter moves in WaitUntil and WaitMessage while the queue is empty, or by SetTime, so the
 * machine's speed does not enter into it. SavePng later scales the kept frame, widens its colours
 * and hands the rows to libpng.
 */
#include "platform/host/headless_host.h"

#include <png.h>

#include <cstdio>
#include <cstring>

HeadlessHost::HeadlessHost() = default;

bool HeadlessHost::CreateMainWindow(const char* newTitle, int width, int height, WindowProc proc) {
    if (proc == nullptr || width <= 0 || height <= 0) return false;
    std::snprintf(title, sizeof title, "%s", newTitle != nullptr ? newTitle : "");
    clientWidth = width;
    clientHeight = height;
    windowProc = proc;
    windowExists = true;
    return true;
}

void HeadlessHost::SetWindowTitle(const char* newTitle) {
    if (windowExists) std::snprintf(title, sizeof title, "%s", newTitle != nullptr ? newTitle : "");
}

void HeadlessHost::DestroyWindow() {
    if (!windowExists) return;
    // Cleared before the procedure runs: a DestroyWindow called from within WM_DESTROY then
    // returns at once instead of recursing.
    windowExists = false;
    if (windowProc != nullptr) windowProc(WM_DESTROY, 0, 0);
}

bool HeadlessHost::PeekMessage(Message& out, uint32_t first, uint32_t last) {
    std::lock_guard<std::mutex> hold(queueLock);
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        const bool any = first == 0 && last == 0;
        if (any || (it->message >= first && it->message <= last)) {
            out = *it;
            queue.erase(it);
            return true;
        }
    }
    return false;
}

void HeadlessHost::PostMessage(const Message& message) {
    std::lock_guard<std::mutex> hold(queueLock);
    queue.push_back(message);
}

void HeadlessHost::PostQuitMessage(int exitCode) {
    // Widened with its sign first, so that -1 fills all 64 bits and reads as -1 again when cast
    // back.
    PostMessage(Message{WM_QUIT, static_cast<uint64_t>(static_cast<int64_t>(exitCode)), 0});
}

int64_t HeadlessHost::DispatchMessage(const Message& message) {
    // WM_QUIT is meant for the message loop and never reaches the window's procedure.
    if (message.message == WM_QUIT) return 0;
    if (windowProc == nullptr || !windowExists)
        return DefWindowProc(message.message, message.wParam, message.lParam);
    return windowProc(message.message, message.wParam, message.lParam);
}

int64_t HeadlessHost::DefWindowProc(uint32_t message, uint64_t, int64_t) {
    if (message == WM_CLOSE) DestroyWindow();
    return 0;
}

void HeadlessHost::GetKeyboardState(uint8_t state[256]) {
    std::memcpy(state, keys, sizeof keys);
}

uint32_t HeadlessHost::timeGetTime() {
    return clock;
}

bool HeadlessHost::QueueEmpty() {
    std::lock_guard<std::mutex> hold(queueLock);
    return queue.empty();
}

void HeadlessHost::WaitUntil(uint32_t dueTime) {
    if (!QueueEmpty()) return;
    // The signed difference holds across the counter's wrap: from 0xFFFFFFF0 to 0x10 it is 32, and
    // the clock jumps. A due time already past gives a negative number and the clock stays.
    if (static_cast<int32_t>(dueTime - clock) > 0) clock = dueTime;
}

void HeadlessHost::WaitMessage() {
    // Without this step a loop that waits for time to pass would find the clock standing still for
    // ever.
    if (QueueEmpty()) clock += 1;
}

void HeadlessHost::Present(const uint16_t* pixels, int width, int height, int pitch) {
    // A bad frame changes nothing: the previous one and the count stay.
    if (pixels == nullptr || width <= 0 || height <= 0 || pitch < width) return;
    frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Row by row, because source rows lie pitch pixels apart and kept rows width pixels apart.
        std::memcpy(&frame[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch),
                    static_cast<size_t>(width) * 2);
    }
    frameWidth = width;
    frameHeight = height;
    ++presentCount;
}

int64_t HeadlessHost::DialogBox(int dialogId, DialogProc proc) {
    if (proc == nullptr) return -1;
    ++dialogCount;
    lastDialogId = dialogId;
    // Open before the first message, so that an EndDialog during WM_INITDIALOG counts; the IDOK is
    // then not sent. A procedure that never calls EndDialog gives 0.
    dialogOpen = true;
    dialogResult = 0;
    proc(WM_INITDIALOG, 0, 0);
    if (dialogOpen) proc(WM_COMMAND, static_cast<uint64_t>(IDOK), 0);
    dialogOpen = false;
    return dialogResult;
}

void HeadlessHost::EndDialog(int64_t result) {
    // Once a dialog has ended, a further EndDialog cannot change its result.
    if (!dialogOpen) return;
    dialogResult = result;
    dialogOpen = false;
}

void HeadlessHost::SetKey(int vk, bool down) {
    if (vk < 0 || vk > 255) return;
    // The high bit is what marks a key as down in a Windows keyboard state.
    keys[vk] = down ? 0x80 : 0x00;
}

void HeadlessHost::SetTime(uint32_t now) {
    clock = now;
}

namespace {

uint8_t Expand5(uint16_t pixel, int shift) {
    const uint8_t c = static_cast<uint8_t>((pixel >> shift) & 0x1F);
    // The top three bits are repeated below, so the range is filled: 31 gives 248 + 7 = 255, 16
    // gives 128 + 4 = 132, and 0 stays 0.
    return static_cast<uint8_t>(c << 3 | c >> 2);
}

// libpng reports errors by longjmp; keep the function holding setjmp free of C++ objects.
bool WritePngRows(std::FILE* file, png_bytep* rows, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error in any call below comes back here with a value other than 0. The file stays
    // open for the caller to close.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool HeadlessHost::SavePng(const char* path, int width, int height) const {
    if (path == nullptr || frame.empty()) return false;
    // One size of 0 or less is enough to drop both and take the frame's own.
    if (width <= 0 || height <= 0) {
        width = frameWidth;
        height = frameHeight;
    }
    if (width > 16384 || height > 16384) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Rounds down, so the source row stays below frameHeight: from 240 rows to 480, rows 0 and
        // 1 take row 0 and row 479 takes 239. The product is 64-bit so that it cannot overflow.
        const int sy = static_cast<int>(static_cast<int64_t>(y) * frameHeight / height);
        uint8_t* row = &rgb[static_cast<size_t>(y) * static_cast<size_t>(width) * 3];
        rows[static_cast<size_t>(y)] = row;
        for (int x = 0; x < width; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * frameWidth / width);
            const uint16_t p =
                frame[static_cast<size_t>(sy) * static_cast<size_t>(frameWidth) + static_cast<size_t>(sx)];
            row[x * 3 + 0] = Expand5(p, 10);
            row[x * 3 + 1] = Expand5(p, 5);
            row[x * 3 + 2] = Expand5(p, 0);
        }
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    const bool written = WritePngRows(file, rows.data(), width, height);
    // Buffered bytes may reach the disk only here, so a full disk can show up as a failed close.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
