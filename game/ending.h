#pragma once
// The ending: seven pairs of credit captions released one after another while the ship drifts
// and spins under lightning, then the ship's flight off the field and the way to name entry.
#include <array>
#include <cstdint>

// One step of the credits: two captions (numbers into CreditCaptionRects, 0 for none), each
// placed offset pixels right of the field's middle.
struct EndingCaptionRow {
    int32_t offset1;
    int32_t caption1;
    int32_t offset2;
    int32_t caption2;
};

constexpr int EndingSteps = 7;
constexpr std::array<EndingCaptionRow, EndingSteps> EndingCaptions = {{
    {0, 1, 0, 0},
    {-16, 4, 16, 2},
    {-16, 5, 16, 2},
    {-16, 6, 16, 0},
    {-16, 7, 16, 2},
    {0, 8, 16, 2},
    {0, 9, 0, 10},
}};

// One tick of Ending: bullets fly on, lightning bursts strike the drifting, spinning ship, or
// once every pair is out the ship flies off; then the credits part, _endingstep.
void _moveending();

// The credits part of the ending's tick: releases the next caption pair once the last one has
// settled, and after the seventh waits for the captions to go before starting name entry.
void _endingstep();
