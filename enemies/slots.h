#pragma once
// The twenty enemy slots, the per-type tables every new enemy draws from, the behaviour table,
// spawning and the per-tick update that turns deaths into explosions and score.
#include <array>
#include <cstdint>

#include "platform/surface.h"

struct EnemyCorner {
    int32_t x;
    int32_t y;
};

// One enemy. The slot index + 1 is the enemy's id in the collision grid.
struct EnemySlot {
    uint8_t active;  // the slot holds an enemy
    int32_t state;   // behaviour state; 0 on the first call
    int32_t kind;    // the type again: the drawing and the final boss's centring read this copy
    int32_t type;    // 0 .. 15: behaviour, sprite and collision rectangle
    int32_t x, y;    // top-left corner of the sprite in field pixels
    int32_t hidden;  // non-zero: left out of the grid; for a quad, 360 turns it about its corner
    int32_t work1, work2, work3, work4;
    int32_t counter;
    int32_t work5, work6;  // type 12: work5 is the animation frame
    uint8_t quad;          // drawn as a rotated translucent textured quad
    int32_t opacity;       // of the quad, 0 .. 100
    int32_t rotation;      // of the quad, degrees
    uint8_t dying;         // set by a shot that used up the hit points
    int32_t hitPoints;
    int32_t armour;          // taken off every shot's power before damage is dealt
    EnemyCorner corners[4];  // the split stage boss: top-left, top-right, bottom-left, bottom-right
    uint8_t isFinalBoss;
    uint8_t isStageBoss;
};

constexpr int EnemySlotCount = 20;
constexpr int EnemyTypeCount = 16;

// Texture rectangle of an enemy drawn as a quad: left, top, width, height in the effect texture.
struct QuadRect {
    int32_t left, top, width, height;
};

// Sprite-sheet rectangle of each type; also the block it fills in the collision grid.
// Types 0, 10 and 11 share one sprite; type 12's second frame lies just right of its rectangle.
constexpr std::array<RECT, EnemyTypeCount> EnemyTypeRects = {{
    {184, 0, 208, 32},     // 0: 24 x 32
    {48, 0, 80, 40},       // 1: 32 x 40
    {80, 0, 112, 56},      // 2: 32 x 56
    {112, 0, 144, 40},     // 3: 32 x 40
    {144, 0, 184, 48},     // 4: 40 x 48
    {208, 0, 256, 48},     // 5: 48 x 48
    {256, 0, 288, 48},     // 6: 32 x 48
    {288, 0, 336, 48},     // 7: 48 x 48
    {336, 0, 384, 72},     // 8: 48 x 72
    {384, 0, 432, 48},     // 9: 48 x 48
    {184, 0, 208, 32},     // 10: 24 x 32
    {184, 0, 208, 32},     // 11: 24 x 32
    {432, 0, 472, 48},     // 12: 40 x 48
    {448, 48, 512, 112},   // 13: 64 x 64
    {384, 72, 448, 112},   // 14: 64 x 40
    {408, 120, 512, 216},  // 15: 104 x 96
}};

constexpr std::array<int32_t, EnemyTypeCount> EnemyHitPoints = {
    2, 2, 6, 4, 2, 2, 2, 5, 3, 8, 1, 2, 5, 64, 64, 255,
};

constexpr std::array<int32_t, EnemyTypeCount> EnemyArmour = {
    0, 3, 1, 0, 0, 0, 3, 1, 0, 0, 3, 1, 2, 2, 0, 2,
};

// Read only while the enemy is drawn as a quad: types 5 and 8 with quad set, 13 while hidden.
// Type 8's is empty, so it is unseen while its quad flag is set.
constexpr std::array<QuadRect, EnemyTypeCount> EnemyQuadRects = {{
    {0, 0, 0, 0},       // 0
    {0, 0, 0, 0},       // 1
    {0, 0, 0, 0},       // 2
    {0, 0, 0, 0},       // 3
    {0, 0, 0, 0},       // 4
    {32, 64, 48, 48},   // 5
    {0, 0, 0, 0},       // 6
    {0, 0, 0, 0},       // 7
    {0, 0, 0, 0},       // 8
    {0, 0, 0, 0},       // 9
    {0, 0, 0, 0},       // 10
    {0, 0, 0, 0},       // 11
    {0, 0, 0, 0},       // 12
    {168, 56, 64, 64},  // 13
    {104, 64, 64, 40},  // 14
    {0, 0, 0, 0},       // 15
}};

// A behaviour moves its enemy one tick; false: the enemy has left the field.
using EnemyBehaviour = bool (*)(EnemySlot& e);

// _enemy0 .. _enemy15, indexed by type.
extern const std::array<EnemyBehaviour, EnemyTypeCount> BehaviourTable;

extern EnemySlot EnemySlots[EnemySlotCount];

// Places a new enemy in the first free slot and makes its set-up call. With all twenty slots
// taken, or a type outside 0 .. 15, nothing is placed.
void _spawnenemy(int x, int y, int type);

// One tick: the row scheduler, then each live enemy's behaviour in slot order; enemies that left
// the field are freed, dying ones explode and score.
void _moveenemies();

// Frees all twenty slots (a stage start).
void _clearenemies();
