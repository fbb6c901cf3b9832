#pragma once
// The mode machine: the switch into a mode with its entry actions, and the per-tick step.
#include <cstdint>

// Sets Game.mode to mode, then runs that mode's entry actions. Always true.
// A NameEntry whose score takes no place in the table becomes HighScores inside this call.
bool _setmode(int mode);

// One game tick: counts the tick, runs the current mode's step, then updates the effects.
// Always 1.
int _movegame();

// The star field's own generator: seed = (seed x 37 + 7777) mod 32768; returns the new seed.
int _random();

// Called by _setmode after mode is written and before the entry actions, with the mode
// before and after (they may be equal). Null unless a runner wants to watch the modes.
using ModeChangeHook = void (*)(int before, int after);
extern ModeChangeHook OnModeChange;
