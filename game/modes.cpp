#include "game/modes.h"

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "enemies/stage.h"
#include "game/ending.h"
#include "game/keyboard.h"
#include "game/names.h"
#include "game/ship.h"
#include "game/state.h"
#include "platform/bitmap.h"
#include "platform/graphics.h"
#include "platform/host/host.h"
#include "platform/random.h"
#include "platform/wrapping.h"
#include "presentation/effects.h"
#include "presentation/stars.h"

ModeChangeHook OnModeChange = nullptr;

namespace {
// The backdrops copied into the BackdropSurface on entering a mode.
constexpr int TitleBackdrop = 130;
constexpr int NameEntryBackdrop = 131;
constexpr int EndingBackdrop = 141;

// Ticks after the final boss's death before the ending begins.
constexpr int EndingDelay = 512;

bool FirePressed() {
    return Controls.keyPressed[FireKeyZ] == 1 || Controls.keyPressed[VK_F11] == 1;
}

void EnterTitle() {
    _loadbitmap(BackdropSurface, TitleBackdrop, 0, 0);
    inertia = 0;
    scorePop = 0;
    Game.stage = 0;
    _seedstars();
}

void EnterNameEntry() {
    _loadbitmap(BackdropSurface, NameEntryBackdrop, 0, 0);
    Effects->Clear();
    Bullets->Clear();
    if (!_insertscore()) {
        _setmode(HighScores);
        return;
    }
    Game.progress = 0;
    Game.phaseTicks = 0;
    Game.phase = 0;
    Game.shipY = 0;  // the wheel, glyph 0 under the pointer
    Game.shipX = 0;
    Game.recoil = 0;
}

void EnterStageStart() {
    randomSeed = 10;
    shots.fill(ShotSlot{});
    Game.powerUpDropped = 0;
    Game.hits = 0;
    Game.finalBossPresent = 0;
    Game.finalBossDefeated = 0;
    // A game after one lost with the stage boss alive starts with the scroll running.
    Game.stageBossPresent = 0;
    Game.exploding = 0;
    Game.score = 0;
    Game.rapidFire = 0;
    Game.tick = -100;
    Game.scroll = -100;
    Bullets->Clear();
    Effects->Clear();
    Game.stage += 1;
    _loadstage();
    _clearenemies();
    Game.shipX = 128;
    // Deliberate: below the play limit of 338; drawn there once, the first play step clamps it.
    Game.shipY = 346;
}

void EnterEnding() {
    _loadbitmap(BackdropSurface, EndingBackdrop, 0, 0);
    Game.shipY = -32;
    Game.shipX = -32;
    Game.recoil = 0;
    Game.boltInterval = _rand() / 31 + 512;
    Game.boltBurst = 0;
    Game.tick = 0;
    Game.phase = 0;
    Game.progress = 0;
    Game.phaseTicks = 0;
}

// The playing modes' tick. The ending begins on the 513th tick after the final boss's death,
// and that tick plays no more.
void Play() {
    if (Game.finalBossDefeated) {
        Game.progress += 1;
        if (Game.progress > EndingDelay) {
            _setmode(Ending);
            return;
        }
    }
    _playstep();
}
}  // namespace

bool _setmode(int mode) {
    const int before = Game.mode;
    Game.mode = mode;
    if (OnModeChange != nullptr) OnModeChange(before, mode);
    switch (mode) {
        case Title:
            EnterTitle();
            break;
        case Playing:
            Game.progress = 0;
            break;
        case NameEntry:
            EnterNameEntry();
            break;
        case HighScores:
            Game.progress = 0;
            Game.phase = 0;
            break;
        case StageStart:
            EnterStageStart();
            break;
        case Ending:
            EnterEnding();
            break;
        default:
            break;
    }
    return true;
}

int _movegame() {
    // The count wraps as a 32-bit count does (after about a year in one game or on the title)
    // instead of overflowing; every reader only takes it modulo a period.
    Game.tick = WrappingAdd(Game.tick, 1);
    if (scorePop > 0) scorePop -= 1;
    switch (Game.mode) {
        case Title:
            if (FirePressed()) _setmode(StageStart);
            break;
        case StageStart:
            // The stage banner's hundred ticks already play; the last of them switches to Playing.
            if (Game.tick >= 0) _setmode(Playing);
            Play();
            break;
        case Playing:
            Play();
            break;
        case NameEntry:
            _nameentrystep();
            break;
        case HighScores:
            _rollstep();
            break;
        case Ending:
            _moveending();
            break;
        default:
            break;
    }
    Effects->Update();
    return 1;
}

int _random() {
    randomSeed = (randomSeed * 37 + 7777) % 32768;
    return randomSeed;
}
