#pragma once
// The five-row high-score table, the name entry on the fifty-glyph wheel and the table's roll.
#include <array>
#include <cstdint>

#include "game/state.h"

constexpr int HighScoreRows = 5;
constexpr int NameLength = 10;  // glyphs a name may hold
constexpr int GlyphCount = 50;  // on the wheel: 0 .. 47 letters, then erase and done
constexpr int GlyphErase = 48;
constexpr int GlyphDone = 49;
constexpr int WheelPositions = 200;  // four positions per glyph
constexpr int RollLength = 298;      // ticks the table takes to roll in

// Every row starts with the same five-glyph name and these scores, best first.
constexpr std::array<int32_t, 6> DefaultName = {7, 42, 3, 29, 12, -1};
constexpr std::array<int32_t, HighScoreRows> DefaultScores = {128, 64, 32, 16, 8};

// Writes the default table into Game.highScores.
void _resethighscores();

// Gives the game's score its row when it beats one: the rows below move down, the last one
// is dropped, the new row gets an empty name and Game.entryRow is set. False when the score
// takes no place.
bool _insertscore();

// One tick of NameEntry: bullets fly on, then the phase's work (the wheel and the letters in
// phase 0, the name's dissolving in phase 1, the switch to HighScores in phase 3).
void _nameentrystep();

// One tick of HighScores: the roll advances; a key skips to its end, a key at its end
// returns to the title.
void _rollstep();
