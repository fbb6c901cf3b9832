#pragma once
// The background of every screen: 100 one-pixel stars that fall at ten speeds, twinkle in six
// colours and slide sideways when the ship steers.
#include <cstdint>

struct Star {
    int32_t layer;  // 0 .. 9, 9 nearest: fastest fall, widest slide
    int32_t baseX;  // 0 .. 258, before the sideways slide
    int32_t y;      // field pixels; -16 after wrapping to the top
};
constexpr int StarCount = 100;
extern Star Stars[StarCount];

// Re-seeds every star, as entering the title does: baseX, then y, then layer, star by star.
void _seedstars();
// Moves and draws the stars; called once per frame in every mode.
void _drawstars();
