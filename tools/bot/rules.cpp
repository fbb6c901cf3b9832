#include "tools/bot/rules.h"

#include <algorithm>
#include <cstdlib>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/random.h"
#include "presentation/effects.h"
#include "presentation/stars.h"

namespace {

constexpr int32_t TapWindow = 20;  // ticks after a fire signal while the meter sinks slowly
constexpr int32_t FireBoost = 12;
constexpr int32_t PreferredY = 296;  // low on the field: more time to see what comes
constexpr int32_t MaxShipY = 338;    // the lowest the ship goes
// Getting under a homing bullet: how far above the ship it must be to be met in line, how far
// to the side the ship keeps while sinking past it, and how far above it the ship draws it up.
constexpr int32_t HomingAbove = 36;
constexpr int32_t HomingSide = 48;
constexpr int32_t HomingLure = 60;

// Folds a value's 64 bits into an FNV-1a digest.
template <typename T>
void Mix(uint64_t& h, T value) {
    const auto v = static_cast<uint64_t>(static_cast<int64_t>(value));
    for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
}

// A homing bullet follows the ship until it is shot down, and it can only be shot from below:
// coming down from above it falls into the shots. Far to the side it hardly climbs or sinks (its
// steps are whole pixels per axis), so the ship gets under the nearest one: well above, it is met
// in line; lower, the ship sinks to the bottom off to one side of it; too low for that, it is
// first drawn up from straight above.
void HomingGoal(int32_t& goalX, int32_t& goalY) {
    const BulletSlot* threat = nullptr;
    int32_t nearest = 0;
    for (const BulletSlot& b : Bullets->slots) {
        if (!b.active || b.kind != Homing) continue;
        const int32_t d = std::max(std::abs(b.x - Game.shipX), std::abs(b.y - Game.shipY));
        if (threat == nullptr || d < nearest) {
            threat = &b;
            nearest = d;
        }
    }
    if (threat == nullptr) return;
    const int32_t bx = threat->x;
    const int32_t by = threat->y;
    if (by + HomingAbove <= Game.shipY) {
        goalX = std::clamp(bx - 4, 0, 240);
        goalY = Game.shipY;
        return;
    }
    if (by + HomingAbove > MaxShipY) {
        goalX = std::clamp(bx - 4, 0, 240);
        goalY = std::min(Game.shipY, by - HomingLure);
        return;
    }
    int32_t side = Game.shipX;
    if (std::abs(bx - Game.shipX) < HomingSide) {
        side = bx < Game.shipX ? bx + HomingSide + 16 : bx - HomingSide - 16;
        if (side > 240) side = bx - HomingSide - 16;
        if (side < 0) side = bx + HomingSide + 16;
    }
    goalX = std::clamp(side, 0, 240);
    goalY = MaxShipY;
}

}  // namespace

bool FireWanted(long tick, bool rapidFire) {
    return rapidFire || tick % 2 == 1;
}

void SeekGoal(int32_t& goalX, int32_t& goalY) {
    const int32_t column = Game.shipX + 12;  // where the shots fly
    int64_t bestCost = 0;
    int32_t bestX = -1;
    for (const EnemySlot& e : EnemySlots) {
        if (!e.active || e.dying || e.hidden != 0 || e.type < 0 || e.type >= EnemyTypeCount) continue;
        const RECT& r = EnemyTypeRects[static_cast<size_t>(e.type)];
        const int32_t w = r.right - r.left;
        const int32_t h = r.bottom - r.top;
        if (e.y + h <= 2 || e.x + w <= 0 || e.x >= FieldWidth) continue;
        if (e.y + h / 2 > Game.shipY - 16) continue;  // level with the ship or below: out of reach
        const int32_t cx = e.x + w / 2;
        int64_t cost = std::abs(cx - column) - (e.y + h) / 2;
        if (e.type == 14) cost += 150;  // the hanging figure only soaks up shots
        // A materialiser fires homing bullets, worst from below; an orbiter rings of spinners.
        if (e.type == 5) cost -= 120;
        if (e.type == 7) cost -= 60;
        if (bestX < 0 || cost < bestCost) {
            bestCost = cost;
            bestX = cx;
        }
    }
    goalX = bestX < 0 ? 116 : std::clamp(bestX - 12, 0, 240);
    goalY = PreferredY;
    HomingGoal(goalX, goalY);
}

Move SeekMove() {
    int32_t gx = 0, gy = 0;
    SeekGoal(gx, gy);
    Move m{0, 0};
    const int32_t dx = gx - Game.shipX;
    if (dx >= 2) m.x = 1;
    if (dx <= -2) m.x = -1;
    if (gy > Game.shipY) m.y = 1;
    if (gy < Game.shipY) m.y = -1;
    return m;
}

Move PlanMove(const Plan& plan, int step) {
    if (step < plan.hold) return MoveTable[plan.direction];
    if (step < plan.hold + plan.hold2) return MoveTable[plan.direction2];
    return SeekMove();
}

Plan Shifted(Plan plan) {
    if (plan.hold > 0) {
        plan.hold -= 1;
    } else if (plan.hold2 > 0) {
        plan.hold2 -= 1;
    }
    if (plan.hold == 0) {
        plan.direction = plan.direction2;
        plan.hold = plan.hold2;
        plan.hold2 = 0;
    }
    return plan;
}

KeySet KeysFor(Move move, bool fire) {
    KeySet k;
    k.left = move.x < 0;
    k.right = move.x > 0;
    k.up = move.y < 0;
    k.down = move.y > 0;
    k.fire = fire;
    return k;
}

void FireMeterStep(bool fire, int32_t& ticksSinceFire, bool apply) {
    if (fire) {
        if (apply) {
            if (fireMeter < 0) fireMeter = 0;
            fireMeter = fireMeter > INT32_MAX - FireBoost ? INT32_MAX : fireMeter + FireBoost;
        }
        ticksSinceFire = 0;
    } else if (ticksSinceFire <= TapWindow) {
        ticksSinceFire += 1;
    }
    const int32_t fall = ticksSinceFire > TapWindow ? 2 : 1;
    if (apply && fireMeter >= INT32_MIN + fall) fireMeter -= fall;
}

uint64_t StateDigest() {
    uint64_t h = 1469598103934665603ull;
    Mix(h, Game.mode);
    Mix(h, Game.tick);
    Mix(h, Game.scroll);
    Mix(h, Game.shipX);
    Mix(h, Game.shipY);
    Mix(h, Game.score);
    Mix(h, Game.exploding);
    Mix(h, Game.rapidFire);
    Mix(h, Game.rapidFireTicks);
    Mix(h, Game.starScroll);
    Mix(h, fineClock);
    Mix(h, fireMeter);
    Mix(h, randomSeed);
    Mix(h, _randstate());
    for (const EnemySlot& e : EnemySlots) {
        Mix(h, e.active);
        Mix(h, e.x);
        Mix(h, e.y);
        Mix(h, e.state);
        Mix(h, e.hitPoints);
        Mix(h, e.counter);
    }
    for (const BulletSlot& b : Bullets->slots) {
        Mix(h, b.active);
        Mix(h, b.x);
        Mix(h, b.y);
        Mix(h, b.kind);
    }
    for (const ShotSlot& s : shots) {
        Mix(h, s.power);
        Mix(h, s.y);
    }
    for (const EffectSlot& s : Effects->slots) Mix(h, s.kind);
    for (const Star& s : Stars) Mix(h, s.y);
    return h;
}
