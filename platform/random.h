#pragma once
// The game's pseudo-random numbers: a 15-bit generator of our own, values 0 .. 32767, so that
// "rand()/127 gives 0 .. 258" holds on every platform. Seeded once at start-up.
#include <cstdint>

constexpr int RandMax = 32767;

int _rand();
void _srand(uint32_t seed);
// The generator's state, for the replay's checkpoints.
uint32_t _randstate();
