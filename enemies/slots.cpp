/*
 * Runs a fixed pool of enemies, handing each live slot to the behaviour of its type. Spawning
 * fills a free slot and calls that behaviour once; the tick calls it again and sorts the outcome:
 * staying, gone from the field, or dying, which wins over the other two.
 */
#include "enemies/slots.h"

#include "enemies/behaviours.h"
#include "enemies/bosses.h"
#include "enemies/stage.h"
#include "game/state.h"
#include "platform/random.h"
#include "presentation/effects.h"

const std::array<EnemyBehaviour, EnemyTypeCount> BehaviourTable = {
    _enemy0, _enemy1, _enemy2,  _enemy3,  _enemy4,  _enemy5,  _enemy6,  _enemy7,
    _enemy8, _enemy9, _enemy10, _enemy11, _enemy12, _enemy13, _enemy14, _enemy15,
};

EnemySlot EnemySlots[EnemySlotCount];

void _spawnenemy(int x, int y, int type) {
    if (type < 0 || type >= EnemyTypeCount) {
        return;
    }
    for (EnemySlot& e : EnemySlots) {
        if (e.active) {
            continue;
        }
        // Wipes what the last occupant left, so the set-up call sees state 0 and no dying flag.
        e = EnemySlot{};
        e.x = x;
        e.y = y;
        e.type = type;
        e.kind = type;
        e.hitPoints = EnemyHitPoints[static_cast<size_t>(type)];
        e.armour = EnemyArmour[static_cast<size_t>(type)];
        e.active = 1;
        // The set-up call; several behaviours place the enemy themselves here.
        BehaviourTable[static_cast<size_t>(type)](e);
        return;
    }
}

void _moveenemies() {
    // Runs first, so a row spawned now is also moved in the loop below.
    _schedulerows();
    for (EnemySlot& e : EnemySlots) {
        if (!e.active) {
            continue;
        }
        bool stays = BehaviourTable[static_cast<size_t>(e.type)](e);
        if (stays && !e.dying) {
            continue;
        }
        if (!e.dying) {
            // Left the field: no explosion, no score.
            e.active = 0;
            continue;
        }
        if (e.isFinalBoss) {
            // Burns until its own behaviour frees the slot; the y offset is drawn first.
            int dy = _rand() / 341;
            int dx = _rand() / 315;
            _explode(e.x + dx, e.y + dy, 255);
            // Dying and active stay set, so this branch repeats each tick; the flag limits the
            // counter reset to the first.
            if (!Game.finalBossDefeated) {
                Game.finalBossDefeated = 1;
                e.counter = 0;
            }
            continue;
        }
        // Lets the scroll resume at the next tick's _schedulerows.
        if (e.isStageBoss) {
            Game.stageBossPresent = 0;
        }
        _explode(e.x + 12, e.y + 12, 255);
        Game.score += 1;
        scorePop = 32;
        e.dying = 0;
        e.active = 0;
    }
}

void _clearenemies() {
    for (EnemySlot& e : EnemySlots) {
        e = EnemySlot{};
    }
}
