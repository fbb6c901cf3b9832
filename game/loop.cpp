#include "game/loop.h"

#include <climits>
#include <cstdio>

#include "game/keyboard.h"
#include "game/modes.h"
#include "game/startup.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/host/host.h"
#include "platform/music.h"
#include "platform/sound_bank.h"
#include "platform/wrapping.h"
#include "presentation/screen.h"

TickHook OnTickStart = nullptr;
TickHook OnTickEnd = nullptr;
TickHook OnLoopEnd = nullptr;

namespace {
constexpr uint32_t FirstTickDelay = 29;
constexpr uint32_t TickPeriod = 15;
constexpr uint32_t FineStep = 4;
constexpr int32_t FireBoost = 12;
constexpr int32_t TapWindow = 20;  // ticks after a fire signal while the meter sinks slowly

// The clock wraps like a 32-bit count; a signed difference orders two moments across the wrap.
bool After(uint32_t time, uint32_t reference) {
    return static_cast<int32_t>(time - reference) > 0;
}
bool Before(uint32_t time, uint32_t reference) {
    return static_cast<int32_t>(time - reference) < 0;
}

// One 4 ms step. The count wraps as a 32-bit count does (after about 99 days active)
// instead of overflowing.
void StepFineClock() {
    fineClock = WrappingAdd(fineClock, 1);
}

// The rapid-tap meter: a fire signal lifts it by 12 from no less than 0; it sinks by 1 per tick
// while signals come within 20 ticks of each other, by 2 after that, without a floor of its own.
void UpdateFireMeter(bool fire, int32_t& ticksSinceFire) {
    if (fire) {
        if (fireMeter < 0) fireMeter = 0;
        // Only the playing field's drawing caps the meter; a fire key held with rapid fire still
        // on outside play lifts it every tick, and it stops at the int32 ceiling after weeks.
        fireMeter = fireMeter > INT32_MAX - FireBoost ? INT32_MAX : fireMeter + FireBoost;
        ticksSinceFire = 0;
    } else if (ticksSinceFire <= TapWindow) {
        // Counting on past the window changes nothing, so the count stops there.
        ticksSinceFire += 1;
    }
    const int32_t fall = ticksSinceFire > TapWindow ? 2 : 1;
    // The meter keeps falling in every mode; it stops short of the int32 floor after months.
    if (fireMeter >= INT32_MIN + fall) fireMeter -= fall;
}

// While the loop sleeps toward the next tick, it does not wake for the fine clock: on waking it
// takes the steps a loop passing every millisecond would have taken while it slept, each on
// its own moment (more than 4 ms past the one before). Only the sleep is made up: time spent
// in a tick, a message or a modal box still counts as one long pass, and the moment the sleep
// was meant to end bounds what is made up, so a process held still for hours gains nothing.
void CatchUpFineClock(uint32_t woke, uint32_t sleptUntil, uint32_t& nextFine) {
    const uint32_t end = Before(woke, sleptUntil) ? woke : sleptUntil;
    for (uint32_t due = nextFine + 1; Before(due, end); due = nextFine + 1) {
        StepFineClock();
        nextFine = due + FineStep;
    }
}

void Teardown() {
    delete[] playerMask;
    playerMask = nullptr;
    _destroymanagers();
    _releasedevice();
    _releasesound();
    _closemusic();
}
}  // namespace

int RunGame() {
    Host& host = TheHost();
    _loadstring(TitleStringId, WindowTitle, sizeof WindowTitle);
    _loadstring(ClassStringId, WindowClassName, sizeof WindowClassName);
    _registerwindowclass();
    char settingsPath[4096 + 16];
    if (_settingspath(settingsPath, sizeof settingsPath)) {
        _loadsettings(settingsPath);
    } else {
        std::fprintf(stderr,
                     "mofu: the current directory cannot be read or is too long for the path of %s; "
                     "the settings keep their defaults\n",
                     SettingsFileName);
    }

    fireMeter = 0;
    if (!_createwindow()) {
        // The host has said on standard error what the window system lacked.
        return ExitWindowFailed;
    }
    if (!_startup()) {
        // Only the two managers are destroyed; the process ends.
        _destroymanagers();
        std::fprintf(stderr, "mofu: %s\n", _startuperror());
        return ExitStartupFailed;
    }

    appActive = 1;
    const uint32_t start = host.timeGetTime();
    uint32_t nextTick = start + FirstTickDelay;
    uint32_t nextFine = start + FineStep;
    int32_t ticksSinceFire = TapWindow + 1;
    fineClock = 0;

    _playmusic(midiFile, false);

    // Keys held at launch are no presses: their messages go, and their state is the first
    // snapshot.
    Message message;
    while (host.PeekMessage(message, WM_KEYFIRST, WM_KEYLAST)) {
    }
    _snapshotkeys();

    for (;;) {
        if (host.PeekMessage(message, 0, 0)) {
            if (message.message == WM_QUIT) break;
            host.DispatchMessage(message);
            continue;
        }
        if (appActive == 0) {
            host.WaitMessage();
            continue;
        }
        const uint32_t now = host.timeGetTime();
        // At most one step per pass, so the fine clock falls behind when a pass runs long.
        if (After(now, nextFine)) {
            StepFineClock();
            nextFine = now + FineStep;
        }
        if (Before(now, nextTick)) {
            // One sleep per tick: wake for the tick or a message, and make up the fine steps
            // that fell due meanwhile; the pass on waking takes the one due at that moment.
            host.WaitUntil(nextTick);
            CatchUpFineClock(host.timeGetTime(), nextTick, nextFine);
            continue;
        }
        // A tick's time base is its start, however long its drawing takes.
        nextTick = now + TickPeriod;
        if (OnTickStart != nullptr) OnTickStart();
        _drawscreen();
        UpdateFireMeter(_readkeys(), ticksSinceFire);
        _movegame();
        if (OnTickEnd != nullptr) OnTickEnd();
    }

    if (OnLoopEnd != nullptr) OnLoopEnd();
    Teardown();
    return static_cast<int>(message.wParam);
}
