#pragma once
// The program's one loop: window messages first, otherwise a game tick every 15 ms.
#include <cstdint>

// Start-up, the loop and the teardown on TheHost(). Returns the quit message's code, or a
// non-zero code when start-up failed (after one line on standard error saying what is missing).
int RunGame();

// Optional watchers of the loop, null on the desktop. TickStart runs at the beginning of
// every tick, before the frame is drawn and the keyboard read; TickEnd after _movegame.
using TickHook = void (*)();
extern TickHook OnTickStart;
extern TickHook OnTickEnd;
// Runs once when the loop has ended, before the teardown, while every table is still there.
extern TickHook OnLoopEnd;

// The exit codes RunGame gives when the game cannot start.
constexpr int ExitWindowFailed = 3;
constexpr int ExitStartupFailed = 4;
