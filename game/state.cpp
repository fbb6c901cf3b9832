/*
 * Defines the storage for the running game's shared state, all of it zero or null at first.
 */
#include "game/state.h"

GameState Game;
int32_t fineClock = 0;
int32_t fireMeter = 0;
int32_t scorePop = 0;
int32_t randomSeed = 0;
int32_t inertia = 0;
uint8_t appActive = 0;
std::array<ShotSlot, ShotCount> shots{};
ControlState Controls;
int16_t CollisionGrid[GridWidth * GridHeight];
uint8_t* playerMask = nullptr;
uint8_t invincible = 0;
char midiFile[256];
