#include "game/window.h"

#include "game/state.h"
#include "platform/host/host.h"
#include "platform/music.h"

namespace {
uint32_t LowWord(uint64_t value) {
    return static_cast<uint32_t>(value & 0xFFFF);
}
}  // namespace

int64_t _windowproc(uint32_t message, uint64_t wParam, int64_t lParam) {
    switch (message) {
        case WM_ACTIVATEAPP:
            // While the window is inactive the loop runs no ticks and the music rests.
            appActive = wParam != 0 ? 1 : 0;
            if (appActive == 0) {
                _pausemusic();
            } else {
                _playmusic(nullptr, true);
            }
            return 0;
        case WM_DESTROY:
            TheHost().PostQuitMessage(0);
            return 0;
        case WM_PAINT:
            // Nothing is drawn here: the next tick redraws the whole window.
            return 0;
        case WM_COMMAND:
            if (LowWord(wParam) == CommandAbout) {
                // Modal: the game stands still until the box is closed.
                TheHost().DialogBox(AboutDialogId, _aboutproc);
                return 0;
            }
            if (LowWord(wParam) == CommandExit) {
                TheHost().DestroyWindow();
                return 0;
            }
            break;
        case MM_MCINOTIFY:
            // The music reached its end: it starts again from the beginning.
            if (wParam == MCI_NOTIFY_SUCCESSFUL) _playmusic(nullptr, true);
            return 0;
        default:
            break;
    }
    return TheHost().DefWindowProc(message, wParam, lParam);
}

int64_t _aboutproc(uint32_t message, uint64_t wParam, int64_t) {
    if (message == WM_INITDIALOG) return 1;
    if (message == WM_COMMAND) {
        const uint32_t id = LowWord(wParam);
        if (id == IDOK || id == IDCANCEL) {
            TheHost().EndDialog(id);
            return 1;
        }
    }
    return 0;
}
