#pragma once
// The bot's look-ahead: the play tick re-run on copies of the game's state, so that a few
// candidate key plans can be tried for some ticks before one is pressed for real. Every try
// runs in a forked worker process, sent the state of the tick, so nothing it does can reach the
// real game.
#include <cstdint>
#include <vector>

#include "tools/bot/rules.h"

// How one plan fared over the look-ahead.
struct PlanOutcome {
    int32_t death = -1;      // look-ahead tick (0 = the tick now) in which the ship was hit; -1 none
    int32_t ticks = 0;       // ticks simulated
    int32_t gapNear = 0;     // smallest clearance in pixels over the first ticks, capped
    int32_t gapAll = 0;      // smallest clearance over the whole look-ahead, capped
    int32_t aimError = 0;    // mean distance from the seeking rule's goal, pixels (vertical halved)
    int32_t damage = 0;      // hit points taken from enemies, kills counted extra
    uint8_t ended = 0;       // the ending began inside the look-ahead
    uint8_t caught = 0;      // the power-up was caught
    int32_t homing = 0;      // of the homing bullets there at the start, those still chasing at the end
    uint64_t firstHash = 0;  // the state's digest after the first tick
};

// Ticks looked ahead, usually and when in trouble, and ticks counted as "near".
constexpr int LookAhead = 36;
constexpr int LongLookAhead = 60;
constexpr int HomingLookAhead = 120;  // a homing bullet is got rid of slowly
constexpr int NearTicks = 14;
// Clearances above this count as plenty.
constexpr int GapCap = 24;

// Prepares the tables the look-ahead reads (mask extents); call once the game has started.
void PlannerInit();

// Tries each plan for horizon ticks from the state the game is in now (the start of tick
// carry.tick, before its keys are read), in worker processes; outcomes in plan order.
std::vector<PlanOutcome> TryPlans(const std::vector<Plan>& plans, const LoopCarry& carry, int workers,
                                  int horizon);

// Ends the worker processes.
void StopPlanner();

// True inside a look-ahead worker: the watchers of the real run must stay quiet.
extern bool InLookAhead;
