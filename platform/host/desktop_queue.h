#pragma once
// The desktop host's message queue, which other threads may post to, and the wait that sleeps
// until the display or another thread has something for the game's thread.
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/host/host.h"

struct _XDisplay;  // Xlib's Display, without Xlib's macros in every file that sees the queue

class DesktopQueue {
  public:
    DesktopQueue() = default;
    DesktopQueue(const DesktopQueue&) = delete;
    DesktopQueue& operator=(const DesktopQueue&) = delete;

    // Safe from any thread; another thread than the game's also wakes the game's wait.
    void Post(const Message& message);
    // WM_PAINT is made when the window needs it, not queued once per cause.
    void PostPaint();
    bool Empty();
    // Takes the oldest message whose number lies in first .. last (0, 0: any).
    bool Take(Message& out, uint32_t first, uint32_t last);
    // What a modal loop finds at the front of the queue: WM_QUIT stays queued and ends it.
    enum class Front { Empty, Quit, Taken };
    Front TakeFrontUnlessQuit(Message& out);

    // The SDL user event that only wakes a waiting pump (0: none registered).
    void SetWakeEvent(uint32_t type) { wakeEvent = type; }
    bool IsWakeEvent(uint32_t type) const { return type == wakeEvent.load(); }

    // Starts and ends waiting on the window's display connection and our pipe (X11 only;
    // elsewhere another thread wakes SDL's wait with the wake event).
    void OpenDirectWait(SDL_Window* window);
    void CloseDirectWait();
    bool WaitsDirectly() const { return displayFd >= 0; }
    // Sleeps up to the given milliseconds until the display or another thread has something.
    // Returns false when the time ran out with nothing come.
    bool DirectWait(int32_t milliseconds);
    // The next SDL event, waiting up to the given milliseconds for it (-1: as long as it
    // takes). 1: an event; 0: none came in time, or another thread posted a message (the
    // caller looks at the queue); -1: SDL's wait failed.
    int WaitEvent(SDL_Event& e, int32_t milliseconds);

  private:
    // PostMessage may come from the audio thread; everything else runs on the game's thread.
    std::mutex queueLock;
    std::deque<Message> queue;
    std::atomic<uint32_t> wakeEvent{0};  // an SDL user event that only wakes a waiting pump
    const std::thread::id gameThread = std::this_thread::get_id();  // the host is made there
    // On X11 every wait of ours, the game loop's and the menu's and the About box's, sleeps
    // in poll() on the display connection and on a pipe that other threads write to: far
    // fewer system calls a wake than SDL's own wait, and other threads never call SDL. SDL's
    // wait would arm its own wake-up, a message sent on a second connection to the window
    // waited on; another thread's event could then send it to a window (the About box, or
    // the main window at exit) already destroyed, and the X error ends the program.
    // -1: SDL's wait, woken by an SDL event pushed from the other thread.
    int displayFd = -1;
    _XDisplay* display = nullptr;
    int wakePipe[2] = {-1, -1};  // the write end is used and closed under queueLock
    bool pushWake = false;       // under queueLock: no pipe, wake SDL's wait with an event
};
