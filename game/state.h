#pragma once
// The one record of the running game, and the game-wide values kept beside it.
// Everything here is process-wide, made once, and never freed.
#include <array>
#include <cstdint>

#include "platform/audio_switches.h"

enum GameMode : int32_t {
    Title = 0,
    Playing = 1,
    NameEntry = 3,
    HighScores = 4,
    StageStart = 5,
    Ending = 7,
};

// The five-row table, row 0 the best. A name is glyph indices 0 .. 47 ended by -1; it is read
// up to its -1 or its tenth glyph, and the eleventh word lets a ten-glyph name keep its -1.
struct HighScoreTable {
    int32_t names[5][11];
    int32_t scores[5];
    int32_t hits[5];
};

struct GameState {
    int32_t mode;
    int32_t stage;
    int32_t tick;
    int32_t scroll;
    uint8_t finalBossPresent;
    uint8_t finalBossDefeated;
    uint8_t stageBossPresent;
    int32_t shipX;
    int32_t shipY;   // in NameEntry: the glyph wheel's position 0 .. 199
    int32_t recoil;  // in Ending: the ship's spin angle in degrees
    uint8_t rapidFire;
    int32_t rapidFireTicks;
    uint8_t exploding;
    int32_t explodeTicks;
    int32_t hits;
    int32_t score;
    uint8_t powerUpDropped;
    int32_t phase;
    int32_t entryRow;
    int32_t progress;
    int32_t phaseTicks;
    HighScoreTable highScores;
    int32_t wheelStep;
    int32_t boltInterval;
    int32_t boltBurst;
    int32_t starScroll;
};

extern GameState Game;

// The 4 ms clock and the rapid-tap meter, kept by the main loop.
extern int32_t fineClock;
extern int32_t fireMeter;
// The 4 ms clock as an angle, 0 .. 359, for the pictures that turn and wave with it. The clock
// wraps below zero after about 99 days active; the angle stays inside the trig table.
inline int FineClockDegrees() {
    const int degrees = fineClock % 360;
    return degrees < 0 ? degrees + 360 : degrees;
}
// 32 on every kill, -1 per tick; the score is drawn larger while it runs.
extern int32_t scorePop;
// State of _random, the star field's own generator.
extern int32_t randomSeed;
// The ship's horizontal inertia, -32 .. 32.
extern int32_t inertia;
// Set from window activation; while false the main loop runs no ticks.
extern uint8_t appActive;

// The player's shots. power 0 or less: free; 1 .. 4: strength and size (power x power cells).
struct ShotSlot {
    int32_t power;
    int32_t x;
    int32_t y;
};
constexpr int ShotCount = 50;
extern std::array<ShotSlot, ShotCount> shots;

// The decoded keyboard of the tick.
struct ControlState {
    uint8_t keyDown[256];     // 0x80 while held at this snapshot
    uint8_t keyPressed[256];  // 1 if held now and not at the previous snapshot
    uint8_t anyKeyPressed;
    int8_t moveY;
    int8_t moveX;
};
extern ControlState Controls;

// The half-resolution hit grid: cell (cx, cy) covers field pixels 2cx .. 2cx + 1, 2cy .. 2cy + 1.
// Values: 0 empty, 1 .. 20 enemy slot + 1, 21 the ship, 101 .. 356 bullet slot + 101.
constexpr int GridWidth = 128;
constexpr int GridHeight = 181;
extern int16_t CollisionGrid[GridWidth * GridHeight];
constexpr int16_t ShipCell = 21;

// The ship's hit box at grid resolution, 8 x 12 cells, row-major; null until start-up builds it.
extern uint8_t* playerMask;

// Settings, read once at start-up from the settings file.
// (soundOn and musicOn belong to the sound and music services.)
extern uint8_t invincible;
extern char midiFile[256];

// Field size in pixels.
constexpr int FieldWidth = 256;
constexpr int FieldHeight = 362;
