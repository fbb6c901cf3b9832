#pragma once
// How the bot picks its keys in play: the seeking rule while it stays clear of every bullet,
// otherwise the best of a family of plans tried in the look-ahead.
#include <cstdint>

#include "tools/bot/planner.h"

struct PlayChoice {
    KeySet keys;
    uint64_t predicted;  // the state digest the look-ahead expects after this tick
};

// The keys for the play tick carry.tick, chosen from the game's state now.
PlayChoice ChoosePlayKeys(const LoopCarry& carry);

// How often the wider searches were needed.
struct SearchCounts {
    long wide = 0;
    long longer = 0;
    long homing = 0;
};
extern SearchCounts Searches;
