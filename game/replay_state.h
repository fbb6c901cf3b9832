#pragma once
// The game's whole state as one digest, for the checkpoints of a replay: the game record and
// every value beside it, the shots, the twenty enemy slots, the bullets, the effects, the
// collision grid, the star field, the random generator's state and the high-score table.
#include <cstdint>

#include "game/replay_file.h"

// The digest of everything above, field by field (padding never counts).
uint64_t GameStateDigest();
// The live enemies, bullets, effects and shots, counted now (no bullets or effects outside the
// managers' lifetime).
struct LiveCounts {
    int32_t enemies = 0;
    int32_t bullets = 0;
    int32_t effects = 0;
    int32_t shots = 0;
};
LiveCounts CountLiveObjects();
// The digest and the plain values of a checkpoint, read now.
ReplayCheckpoint TakeCheckpoint();
