#pragma once
// The bot's rules of play, shared by the real ticks and the look-ahead: the keys it works with,
// how it taps the fire key, where it wants the ship to be, and the plans it chooses between.
#include <cstdint>

// The keys the bot works with; one byte each, non-zero while held.
struct KeySet {
    uint8_t left = 0;
    uint8_t right = 0;
    uint8_t up = 0;
    uint8_t down = 0;
    uint8_t fire = 0;
};

// What the real loop keeps outside the game's tables and the look-ahead has to carry itself.
struct LoopCarry {
    long tick = 0;                // the bot's count of the tick about to run, from 1
    int32_t ticksSinceFire = 21;  // the fire meter's tap window count, as the loop keeps it
    KeySet held;                  // the keys held when the tick begins
};

struct Move {
    int8_t x;
    int8_t y;
};
// none, left, right, up, down, up-left, up-right, down-left, down-right
constexpr Move MoveTable[9] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

// One plan: hold a direction for some ticks, then a second one for some more, then steer as the
// seeking rule says.
struct Plan {
    int8_t direction = 0;  // index into MoveTable
    int8_t direction2 = 0;
    int16_t hold = 0;   // ticks the first direction is held
    int16_t hold2 = 0;  // ticks the second is held after it
};

// The move a plan makes in its step-th tick (0 the first), and the plan left after one tick.
Move PlanMove(const Plan& plan, int step);
Plan Shifted(Plan plan);

// The fire key for the tick: held through rapid fire, otherwise pressed every other tick.
bool FireWanted(long tick, bool rapidFire);

// The seeking rule's goal for the ship's corner: under the chosen target and low on the field,
// or under the nearest homing bullet. Reads the live game tables.
void SeekGoal(int32_t& x, int32_t& y);
// The direction that brings the ship toward that goal.
Move SeekMove();

// The keys a move and a fire wish come to.
KeySet KeysFor(Move move, bool fire);

// The fire meter's per-tick rule, as the loop applies it; the meter is changed only when apply.
void FireMeterStep(bool fire, int32_t& ticksSinceFire, bool apply);

// A digest of the game's moving state, to check the look-ahead against the real tick.
uint64_t StateDigest();
