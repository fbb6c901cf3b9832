#pragma once
// Kanji numerals and the rolling high-score table.
#include <array>

#include "platform/surface.h"

// Draws value in kanji numerals with glyphs size pixels square; returns the glyphs drawn.
int _drawnumber(int x, int y, int value, int size);
// Copies rect of source row by row to (x, y), each row shifted by a sine wave.
HRESULT _blitwave(Surface* destination, int x, int y, int phase, int step, int amplitude, Surface* source,
                  RECT rect, uint32_t flags);
// The high-score roll of the HighScores mode.
void _drawranking();

// The rank titles of the five rows, in the name-entry backdrop.
constexpr std::array<RECT, 5> RowTitleRects = {{
    {0, 0, 80, 40},
    {0, 40, 64, 72},
    {0, 80, 64, 112},
    {88, 24, 144, 48},
    {88, 0, 136, 24},
}};
