#include "game/names.h"

#include "enemies/bullets.h"
#include "game/keyboard.h"
#include "game/modes.h"
#include "platform/host/host.h"
#include "presentation/effects.h"

void _resethighscores() {
    HighScoreTable& table = Game.highScores;
    for (int row = 0; row < HighScoreRows; ++row) {
        for (int word = 0; word < NameLength + 1; ++word) table.names[row][word] = 0;
        for (std::size_t word = 0; word < DefaultName.size(); ++word)
            table.names[row][word] = DefaultName[word];
        table.scores[row] = DefaultScores[row];
        table.hits[row] = 0;
    }
}

bool _insertscore() {
    HighScoreTable& table = Game.highScores;
    // Equal scores do not displace: a new score equal to an old one goes below it.
    int row = 0;
    while (row < HighScoreRows && table.scores[row] >= Game.score) ++row;
    if (row == HighScoreRows) return false;

    for (int j = HighScoreRows - 1; j > row; --j) {
        table.scores[j] = table.scores[j - 1];
        table.hits[j] = table.hits[j - 1];
        // Deliberate: only the first ten words move; the eleventh keeps what it held.
        for (int word = 0; word < NameLength; ++word) table.names[j][word] = table.names[j - 1][word];
    }
    table.scores[row] = Game.score;
    table.names[row][0] = -1;
    table.hits[row] = Game.hits;
    Game.entryRow = row;
    return true;
}

namespace {
bool FirePressed() {
    return Controls.keyPressed[FireKeyZ] == 1 || Controls.keyPressed[VK_F11] == 1;
}

void EditName() {
    if (Controls.moveX != 0 && Game.wheelStep == 0) Game.wheelStep = Controls.moveX;
    if (Game.wheelStep > 0) {
        Game.shipY += 1;
        Game.wheelStep -= 1;
    } else if (Game.wheelStep < 0) {
        Game.shipY -= 1;
        Game.wheelStep += 1;
    }
    if (Game.shipY > WheelPositions - 1) Game.shipY -= WheelPositions;
    if (Game.shipY < 0) Game.shipY += WheelPositions;

    if (!FirePressed()) return;
    int32_t* name = Game.highScores.names[Game.entryRow];
    const int glyph = Game.shipY / 4;
    if (glyph == GlyphErase && Game.progress > 0) Game.progress -= 1;
    // An eleventh letter is ignored.
    if (Game.progress < NameLength && glyph < GlyphErase) {
        name[Game.progress] = glyph;
        Game.progress += 1;
    }
    if (glyph == GlyphDone) {
        // A ten-glyph name keeps its end mark in the eleventh word.
        name[Game.progress] = -1;
        Game.progress += 1;
        Game.phase = 1;
        Game.phaseTicks = 0;
    }
    // Every press bursts at the large pointer glyph, erase on an empty name included.
    _explode(128, 160, 255);
}
}  // namespace

void _nameentrystep() {
    // The glyphs sent flying are bullets; no cell holds -1, so nothing is hit.
    Bullets->Update(CollisionGrid, -1);
    switch (Game.phase) {
        case 0:
            EditName();
            break;
        case 1:
            // The screen takes the name's glyphs away, one every second frame, as this counts.
            Game.phaseTicks += 1;
            if (Game.progress < 1) Game.phase = 2;
            break;
        case 2:
            // The screen bursts the wheel on its next frame and moves on to phase 3.
            break;
        case 3:
            _setmode(HighScores);
            break;
        default:
            break;
    }
}

void _rollstep() {
    Bullets->Update(CollisionGrid, ShipCell);
    Game.progress += 1;
    if (Game.progress > RollLength) {
        Game.progress = RollLength;
        if (Controls.anyKeyPressed) _setmode(Title);
    } else if (Controls.anyKeyPressed) {
        Game.progress = RollLength;
    }
}
