#include "tools/bot/tactics.h"

#include <cstdio>
#include <cstdlib>

#include "enemies/bullets.h"
#include "game/state.h"

SearchCounts Searches;

namespace {

constexpr int Workers = 8;
constexpr int SafeGap = 10;  // clearance in pixels that lets the seeking rule go unchallenged

// The plan being followed.
Plan Current;

// Living through the look-ahead comes first (the longest first when none does); then getting rid
// of homing bullets, clearance from every bullet, damage done, the aim and the power-up, and a
// little for keeping to the plan, so that the ship does not dither between equals.
int64_t Score(const PlanOutcome& o, bool continuing) {
    if (o.death >= 0) return -1000000000LL + o.death * 1000000LL + o.gapAll;
    int64_t s = 40LL * o.gapNear + 15LL * o.gapAll - 3LL * o.aimError + 30LL * o.damage;
    s += 400LL * o.caught - 5000LL * o.homing;
    if (o.ended) s += 100000;
    if (continuing) s += 20;
    return s;
}

// With MOFU_BOT_TRACE set, a line per play tick on standard error: the plan taken, how its
// look-ahead went, and the bullets.
void Trace(long tick, const Plan& plan, const PlanOutcome& o) {
    if (std::getenv("MOFU_BOT_TRACE") == nullptr) return;
    std::fprintf(stderr, "T%ld ship %d,%d plan %d/%d %d/%d death %d gap %d/%d aim %d homing %d |", tick,
                 Game.shipX, Game.shipY, plan.direction, plan.hold, plan.direction2, plan.hold2, o.death,
                 o.gapNear, o.gapAll, o.aimError, o.homing);
    for (const BulletSlot& b : Bullets->slots) {
        if (b.active) std::fprintf(stderr, " k%d@%d,%d", b.kind, b.x, b.y);
    }
    std::fprintf(stderr, "\n");
}

size_t Best(const std::vector<PlanOutcome>& outcomes, bool continuing) {
    size_t chosen = 0;
    int64_t best = 0;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        const int64_t s = Score(outcomes[i], continuing && i == 1);
        if (i == 0 || s > best) {
            best = s;
            chosen = i;
        }
    }
    return chosen;
}

void Add(std::vector<Plan>& plans, int8_t d, int16_t hold, int8_t d2, int16_t hold2) {
    plans.push_back(Plan{d, d2, hold, hold2});
}

// One direction held for a while, then seeking.
void AddStraight(std::vector<Plan>& plans) {
    constexpr int16_t Holds[] = {2, 4, 8, 14, 22, LookAhead};
    for (int8_t d = 1; d < 9; ++d) {
        for (int16_t hold : Holds) Add(plans, d, hold, 0, 0);
    }
    Add(plans, 0, LookAhead, 0, 0);
}

// Two legs, then seeking.
void AddBent(std::vector<Plan>& plans, const int16_t* firstLegs, size_t firstCount, const int16_t* secondLegs,
             size_t secondCount) {
    for (int8_t d = 1; d < 9; ++d) {
        for (size_t i = 0; i < firstCount; ++i) {
            for (int8_t d2 = 0; d2 < 9; ++d2) {
                if (d2 == d) continue;
                for (size_t j = 0; j < secondCount; ++j) Add(plans, d, firstLegs[i], d2, secondLegs[j]);
            }
        }
    }
}

bool Clear(const PlanOutcome& o) {
    return o.ended || (o.death < 0 && o.homing == 0);
}

// While a homing bullet chases the ship: the plan followed, or the seeking rule, as long as it
// still gets rid of the bullets within the long look-ahead; otherwise a search for one that does.
size_t HomingChoice(const LoopCarry& carry, std::vector<Plan>& plans, std::vector<PlanOutcome>& outcomes,
                    bool continuing) {
    if (continuing && Clear(outcomes[1])) return 1;
    if (Clear(outcomes[0])) return 0;
    ++Searches.homing;
    AddStraight(plans);
    constexpr int16_t FirstLegs[] = {6, 16, 32, 56};
    constexpr int16_t SecondLegs[] = {12, 40};
    AddBent(plans, FirstLegs, 4, SecondLegs, 2);
    outcomes = TryPlans(plans, carry, Workers, HomingLookAhead);
    return Best(outcomes, continuing);
}

}  // namespace

// The seeking rule when it stays clear, otherwise the best of many plans, and when none of those
// lives through the look-ahead, the best of two-legged plans looked at further ahead. While a
// homing bullet is about, whatever gets rid of it.
PlayChoice ChoosePlayKeys(const LoopCarry& carry) {
    const Plan next = Shifted(Current);
    const bool continuing = next.hold > 0;
    bool homing = false;
    for (const BulletSlot& b : Bullets->slots) homing = homing || (b.active && b.kind == Homing);
    std::vector<Plan> plans{Plan{}};
    if (continuing) plans.push_back(next);
    std::vector<PlanOutcome> outcomes = TryPlans(plans, carry, 2, homing ? HomingLookAhead : LookAhead);
    size_t chosen = 0;
    const PlanOutcome seek = outcomes[0];
    if (homing) {
        chosen = HomingChoice(carry, plans, outcomes, continuing);
    } else if (!seek.ended && (seek.death >= 0 || seek.gapNear < SafeGap || seek.gapAll < SafeGap / 2)) {
        ++Searches.wide;
        AddStraight(plans);
        outcomes = TryPlans(plans, carry, Workers, LookAhead);
        chosen = Best(outcomes, continuing);
        if (outcomes[chosen].death >= 0) {
            ++Searches.longer;
            constexpr int16_t FirstLegs[] = {3, 6, 10, 16};
            constexpr int16_t SecondLegs[] = {LongLookAhead};
            AddBent(plans, FirstLegs, 4, SecondLegs, 1);
            outcomes = TryPlans(plans, carry, Workers, LongLookAhead);
            chosen = Best(outcomes, continuing);
        }
    }
    Trace(carry.tick, plans[chosen], outcomes[chosen]);
    Current = plans[chosen];
    return PlayChoice{KeysFor(PlanMove(Current, 0), FireWanted(carry.tick, Game.rapidFire != 0)),
                      outcomes[chosen].firstHash};
}
