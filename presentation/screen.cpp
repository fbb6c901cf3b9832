#include "presentation/screen.h"

#include "enemies/bullets.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"
#include "presentation/ending_scene.h"
#include "presentation/field.h"
#include "presentation/numerals.h"
#include "presentation/stars.h"

// The drawing changes the game in these places, each on purpose and each through one routine
// named for what it changes. Skipping a draw, drawing twice or reordering draws changes play:
// - CapMeterForDisplay (field.cpp): the playing field holds fireMeter at 88 every frame it shows.
// - TakeNameGlyphAway (here): in name entry's phase 1, every second frame takes the name's last
//   glyph away, and that is what ends the phase.
// - FinishWheelBurst (here): the frame that bursts the wheel moves name entry on to phase 3.
// - SendGlyphFlying (here): the wheel's and the name's glyphs leave as bullets, two random
//   numbers each, in the order they are drawn.
// - ScrollStarsSideways (stars.cpp): the star field keeps its sideways scroll in the game record;
//   every frame it also draws the star generator 100 times and re-places fallen stars at random.
// - FlickerHidesThisFrame (effect_draw.cpp): a flickering effect draws one random number each
//   time the effects are drawn.
namespace {

constexpr RECT PointsGlyph = {64, 240, 80, 256};

// Name-entry glyph g is a 20 x 20 cell of the backdrop, ten cells a row from y 168.
RECT GlyphCell(int glyph) {
    const int left = 20 * (glyph % 10);
    const int top = 168 + 20 * (glyph / 10);
    return {left, top, left + 20, top + 20};
}

void Trace(HRESULT result, const char* tag) {
    if (result != DD_OK) _traceerror(result, tag);
}

// Sends a copy of glyph cell flying from (x, y) in a random direction: a bullet, and two random
// numbers drawn.
void SendGlyphFlying(int x, int y, const RECT& cell) {
    const int r1 = _rand();
    const int r2 = _rand();
    Bullets->FireCarried(x, y, r2 / 127, r1 / 90, 0, 1, cell, 8);
}

// The wheel of fifty glyphs tumbling on its ellipse, or, in the frame it bursts, flying off.
void DrawWheel(int position) {
    const int base = position * 360 / 200 + 87;
    const int k = FineClockDegrees();
    for (int i = 0; i < 50; ++i) {
        int theta = base - i * 360 / 50;
        if (theta < 0) theta += 360;
        theta %= 360;
        const int x = TrigCos[theta] * 114 / 10000 + 118;
        int phi = k + base - i * 360 / 50;
        if (phi < 0) phi += 360;
        phi %= 360;
        const int y = TrigSin[phi] / 200 + 160;
        const RECT cell = GlyphCell(i);
        if (Game.phase == 2) {
            SendGlyphFlying(x, y, cell);
            if (i % 2 == 1) _explode(x, y, 200);
        } else {
            Trace(BackBuffer->BltFast(x, y, BackdropSurface, &cell, DDBLTFAST_SRCCOLORKEY), "_drawscreen,c");
        }
    }
}

// In phase 1 every second frame takes the name's last entry away; -1, or the entry that goes.
int TakeNameGlyphAway() {
    if (Game.phase != 1 || Game.phaseTicks % 2 == 0) return -1;
    Game.progress -= 1;
    return Game.progress;
}

// The frame that bursts the wheel ends the burst: name entry goes on to phase 3.
void FinishWheelBurst() {
    if (Game.phase == 2) Game.phase = 3;
}

// The name bobbing above the wheel, less the entry taken away this frame.
void DrawName() {
    const int n = Game.progress;
    const int removing = TakeNameGlyphAway();
    const int size = (10 - n) * 3 + 20;
    const int32_t* name = Game.highScores.names[Game.entryRow];
    const int clock = FineClockDegrees();
    for (int i = 0; i < n && i < 11; ++i) {
        const int left = (i - Game.progress / 2) * size + 128 - size / 2;
        const int top = 48 - size / 2 + TrigSin[(i * 10 + clock) % 360] * 8 / 10000;
        const int glyph = name[i];
        // The end mark that closes a finished name has no cell of its own.
        const bool hasCell = glyph >= 0 && glyph < 50;
        if (i == removing) {
            if (hasCell) SendGlyphFlying(left, top, GlyphCell(glyph));
            _explode(left, top, 200);
        } else if (hasCell) {
            const RECT cell = GlyphCell(glyph);
            const RECT to = {left, top, left + size, top + size};
            Trace(BackBuffer->Blt(&to, BackdropSurface, &cell, DDBLT_KEYSRC, nullptr), "_drawscreen,e");
        }
    }
}

void DrawNameEntry() {
    Effects->Draw();
    Bullets->Draw(BackBuffer, BackdropSurface);
    const int position = Game.shipY;
    DrawWheel(position);
    FinishWheelBurst();
    const RECT chosen = GlyphCell(position / 4);
    Trace(BackBuffer->BltFast(118, 150, BackdropSurface, &chosen, DDBLTFAST_SRCCOLORKEY), "_drawscreen,d");
    DrawName();
}

}  // namespace

int _drawscreen() {
    DDBLTFX black{};
    black.dwSize = sizeof(black);
    black.dwFillColor = 0;
    Trace(BackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &black), "_drawscreen,a");

    _drawstars();

    switch (Game.mode) {
        case Title: {
            const RECT picture = {0, 0, 256, 320};
            Trace(BackBuffer->BltFast(0, 42, BackdropSurface, &picture, DDBLTFAST_SRCCOLORKEY),
                  "_drawscreen,b");
            break;
        }
        case Playing:
        case StageStart:
            _drawmaingame();
            break;
        case NameEntry:
            DrawNameEntry();
            break;
        case HighScores:
            _drawranking();
            Bullets->Draw(BackBuffer, BackdropSurface);
            Effects->Draw();
            break;
        case Ending:
            _drawending();
            Bullets->Draw(BackBuffer, BackdropSurface);
            Effects->Draw();
            break;
        default:
            break;
    }

    Trace(BackBuffer->BltFast(144, 8, SpriteSheet, &PointsGlyph, DDBLTFAST_SRCCOLORKEY), "_drawscreen,g");
    _drawnumber(128, 8, Game.score, 16 + 2 * scorePop);

    // The host stretches the frame to the window's client area, whatever its size.
    const RECT client = {0, 0, FieldWidth, FieldHeight};
    Trace(PrimarySurface->Blt(&client, BackBuffer, nullptr, 0, nullptr), "_drawscreen,h");
    return 1;
}
