#pragma once
// The play step: the ship, the player's shots, the collision grid, the rapid-fire power-up and
// the ship's death. All hit detection goes through the collision grid, rebuilt every step.
#include <cstdint>

class Surface;
struct RECT;

// One step of the Playing and StageStart modes: rapid-fire countdown, the grid, the bullets,
// the shots, the ship (or its explosion), then the enemies.
void _playstep();

// Clears the grid, stamps every live enemy that is not hidden, then the ship's hit box last.
void _buildgrid();

// Fills mask (8 x 12 cells, row-major, zero-filled by the caller) from the 16 x 24 picture at
// rect of surface: a cell is solid when any of its four pixels has a non-zero low byte. If the
// surface cannot be locked the mask stays empty.
void _buildplayermask(Surface* surface, uint8_t* mask, RECT rect);

// The power of a shot fired now: fireMeter / 22 + 1, held to 1 .. 4.
int32_t _shotpower();
