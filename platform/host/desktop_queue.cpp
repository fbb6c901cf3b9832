/*
 * Carries messages from other threads to the game's thread, and lets that thread sleep until the
 * display or a post has something for it. Post queues the message first and wakes second: by a
 * byte in the pipe once OpenDirectWait has made one, else by a pushed SDL event when pushWake is
 * set. WaitEvent chooses between poll() and SDL's own wait by displayFd, which OpenDirectWait sets
 * and CloseDirectWait clears.
 */
#include "platform/host/desktop_queue.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

void DesktopQueue::Post(const Message& message) {
    // The game's own thread is never asleep while it posts; another thread wakes it.
    const bool otherThread = std::this_thread::get_id() != gameThread;
    bool push = false;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        queue.push_back(message);
        // Tested and written under queueLock, so CloseDirectWait cannot close the descriptor in
        // between. The pipe does not block: when it is full the write fails, and the bytes already
        // in it wake poll() just as well.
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

void DesktopQueue::PostPaint() {
    {
        std::lock_guard<std::mutex> hold(queueLock);
        for (const Message& m : queue) {
            if (m.message == WM_PAINT) return;
        }
    }
    // The scan's lock is released by now. Post takes the same mutex, which is not recursive, and
    // would deadlock under it.
    Post(Message{WM_PAINT, 0, 0});
}

bool DesktopQueue::Empty() {
    std::lock_guard<std::mutex> hold(queueLock);
    return queue.empty();
}

bool DesktopQueue::Take(Message& out, uint32_t first, uint32_t last) {
    std::lock_guard<std::mutex> hold(queueLock);
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if ((first == 0 && last == 0) || (it->message >= first && it->message <= last)) {
            out = *it;
            queue.erase(it);
            return true;
        }
    }
    return false;
}

DesktopQueue::Front DesktopQueue::TakeFrontUnlessQuit(Message& out) {
    std::lock_guard<std::mutex> hold(queueLock);
    if (queue.empty()) return Front::Empty;
    if (queue.front().message == WM_QUIT) return Front::Quit;
    out = queue.front();
    queue.pop_front();
    return Front::Taken;
}

void DesktopQueue::OpenDirectWait(SDL_Window* window) {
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

void DesktopQueue::CloseDirectWait() {
    displayFd = -1;
    display = nullptr;
    std::lock_guard<std::mutex> hold(queueLock);
    pushWake = false;
    for (int& fd : wakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

bool DesktopQueue::DirectWait(int32_t milliseconds) {
    // Events Xlib already read from the connection would not wake poll(): take them now.
    if (QLength(display) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    pollfd fds[2] = {{displayFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    const int ready = poll(fds, 2, milliseconds);
    // A signal (SDL turns SIGTERM into its quit event) counts as something come.
    if (ready == 0) return false;
    char bytes[64];
    // Empties the pipe, or old bytes would end the next poll() at once. Several posts may so
    // become one wake, and the caller has to look at the whole queue.
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
    return true;
}

int DesktopQueue::WaitEvent(SDL_Event& e, int32_t milliseconds) {
    if (displayFd < 0) {
        if (milliseconds < 0) return SDL_WaitEvent(&e) != 0 ? 1 : -1;
        return SDL_WaitEventTimeout(&e, milliseconds) != 0 ? 1 : 0;
    }
    if (SDL_PollEvent(&e)) return 1;
    if (!DirectWait(milliseconds)) return 0;
    // A wake by the pipe alone leaves SDL with no event: 0, though a message is queued.
    return SDL_PollEvent(&e) ? 1 : 0;
}
