#include "game/modes.h"

#include "game/state.h"

ModeChangeHook OnModeChange = nullptr;

bool _setmode(int mode) {
    const int before = Game.mode;
    Game.mode = mode;
    if (OnModeChange != nullptr) OnModeChange(before, mode);
    return true;
}

int _movegame() {
    Game.tick += 1;
    return 1;
}

int _random() {
    randomSeed = (randomSeed * 37 + 7777) % 32768;
    return randomSeed;
}
