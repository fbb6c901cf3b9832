#include "game/ending.h"

#include "enemies/bullets.h"
#include "game/modes.h"
#include "game/state.h"
#include "platform/random.h"
#include "presentation/effects.h"

namespace {
constexpr uint32_t CaptionKind = 18;
constexpr int CaptionLine = 181;  // the upper caption stands above this line, the lower on it

// One bolt from a random point of the field's edge to the ship, without thunder.
void Strike() {
    int x = 0;
    int y = 0;
    if ((_rand() & 1) != 0) {
        x = _rand() / 127;
        y = (_rand() & 1) * FieldHeight;
    } else {
        y = _rand() / 90;
        x = (_rand() & 1) * FieldWidth;
    }
    Bullets->Lightning(x, y, Game.shipX, Game.shipY, 0);
}
}  // namespace

void _moveending() {
    // Bullets still in flight move on and vanish; nothing hurts the ship.
    Bullets->Update(CollisionGrid, ShipCell);
    // Deliberate: a burst comes whenever tick is a multiple of the interval just drawn, so two
    // bursts may come closer together than 512 ticks.
    if (Game.tick % Game.boltInterval == 0) {
        Game.boltInterval = _rand() / 31 + 512;
        Game.boltBurst = 25;
    }
    if (Game.phase > EndingSteps - 1) {
        // Once started, the ship keeps flying up and to the left, off the field.
        if (Game.phaseTicks != 0 || Effects->CreditsReached(2)) {
            Game.phaseTicks = 1;
            Game.shipX -= 1;
            Game.shipY -= 3;
        }
    } else {
        if (Game.boltBurst > 0) {
            // Twelve bolts, one every second tick, at counts 25, 23, .., 3.
            if (Game.boltBurst % 2 == 1 && Game.boltBurst > 2) Strike();
            Game.boltBurst -= 1;
        }
        if (Game.tick % 15 == 0) Game.shipX += 1;
        if (Game.tick % 9 == 0) Game.shipY += 1;
        Game.recoil += 2;
        if (Game.recoil > 359) Game.recoil = 0;
    }
    _endingstep();
}

void _endingstep() {
    if (!Effects->CreditsReached(0)) return;
    if (Game.phase > EndingSteps - 1) {
        Game.progress += 1;
        if (!Effects->CreditsReached(1)) return;
        if (Game.progress < 128) return;
        _setmode(NameEntry);
        return;
    }
    const EndingCaptionRow& row = EndingCaptions[Game.phase];
    Game.phase += 1;
    int height = 0;
    if (row.caption1 != 0) {
        const EffectRect& rect = CreditCaptionRects[row.caption1];
        height = rect.bottom - rect.top;
    }
    if (row.caption1 != 0) {
        Effects->Spawn(row.offset1 + 128, CaptionLine - height - 16, CaptionKind, row.caption1, 360, 255);
    }
    if (row.caption2 != 0)
        Effects->Spawn(row.offset2 + 128, CaptionLine, CaptionKind, row.caption2, 360, 255);
}
