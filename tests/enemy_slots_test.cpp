// The twenty enemy slots: spawning, the per-tick update, deaths, explosions and score.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "enemies/stage.h"
#include "game/state.h"
#include "platform/random.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"

namespace {

// Gives each test empty enemy slots, a default Game, a zeroed StageMap and new effect and bullet
// managers. The fixture owns the managers, and the globals Effects and Bullets only point at them.
class Slots : public ::testing::Test {
  protected:
    void SetUp() override {
        _buildtrigtable();
        _srand(3);
        Game = GameState{};
        // Keeps the scroll far away from any map row, so enemies appear only where a test places
        // them or sets up the map and scroll itself.
        Game.scroll = -100000;
        Game.shipX = 120;
        Game.shipY = 330;
        std::memset(&StageMap, 0, sizeof StageMap);
        _clearenemies();
        scorePop = 0;
        effects = std::make_unique<EffectsManager>();
        Effects = effects.get();
        bullets = std::make_unique<BulletManager>();
        Bullets = bullets.get();
    }
    void TearDown() override {
        // The globals are emptied here, before the fixture's members are destroyed and the
        // managers go with them.
        Bullets = nullptr;
        Effects = nullptr;
    }
    static int live() {
        int n = 0;
        for (const EnemySlot& e : EnemySlots) n += e.active ? 1 : 0;
        return n;
    }
    // Where the embers of explosions were placed (an explosion's five embers sit on its point).
    std::vector<std::pair<int, int>> explosionPoints() const {
        std::vector<std::pair<int, int>> points;
        // Consecutive embers at one point are folded into one entry, so the list's size counts
        // explosions. Two explosions in succession on the very same point would read as one.
        for (const EffectSlot& s : Effects->slots)
            if (s.kind == 7 && (points.empty() || points.back() != std::make_pair(s.x, s.y)))
                points.emplace_back(s.x, s.y);
        return points;
    }
    std::unique_ptr<EffectsManager> effects;
    std::unique_ptr<BulletManager> bullets;
};

TEST_F(Slots, SpawningFillsTheSlotFromTheTypeTables) {
    struct Case {
        int type, hitPoints, armour;
    };
    const Case cases[] = {
        {0, 2, 0}, {1, 2, 3}, {2, 6, 1},  {3, 4, 0},  {4, 2, 0},  {5, 2, 0},   {6, 2, 3},   {7, 5, 1},
        {8, 3, 0}, {9, 8, 0}, {10, 1, 3}, {11, 2, 1}, {12, 5, 2}, {13, 64, 2}, {14, 64, 0}, {15, 255, 2},
    };
    for (const Case& c : cases) {
        // Run again for every case, so slot 0 is free each time and the boss marks left in Game by
        // one type do not affect the next.
        SetUp();
        // A slot left dirty by an earlier enemy starts clean.
        EnemySlot& e = EnemySlots[0];
        // Fills every byte with a nonzero pattern, so a field that spawning does not reset shows
        // up in the checks below. Only active is put back to 0, to make the slot count as free.
        std::memset(&e, 0x5A, sizeof e);
        e.active = 0;
        _spawnenemy(32, -48, c.type);
        EXPECT_TRUE(e.active);
        EXPECT_EQ(e.type, c.type);
        EXPECT_EQ(e.kind, c.type);
        EXPECT_EQ(e.hitPoints, c.hitPoints) << c.type;
        EXPECT_EQ(e.armour, c.armour) << c.type;
        EXPECT_FALSE(e.dying);
        // Only the bosses' own set-up calls mark them.
        EXPECT_EQ(e.isFinalBoss, c.type == 15 ? 1 : 0) << c.type;
        EXPECT_EQ(e.isStageBoss, c.type == 13 ? 1 : 0) << c.type;
        EXPECT_EQ(e.corners[3].y, 0);
    }
}

// Spawning runs the type's own code once before it returns, so the state and position are already
// those of the set-up, not just the arguments passed in.
TEST_F(Slots, SpawningMakesTheSetUpCall) {
    _spawnenemy(32, -48, 0);
    EXPECT_EQ(EnemySlots[0].state, 1);
    EXPECT_EQ(EnemySlots[0].x, 32) << "the diver keeps its place in its set-up";
    EXPECT_EQ(EnemySlots[0].y, -48);
    _spawnenemy(32, -48, 14);
    EXPECT_EQ(EnemySlots[1].x, 104) << "the figure places itself";
    EXPECT_EQ(EnemySlots[1].y, 24);
}

TEST_F(Slots, ATwentyFirstEnemyIsDropped) {
    for (int i = 0; i < EnemySlotCount; ++i) _spawnenemy(i, 0, 0);
    EXPECT_EQ(live(), EnemySlotCount);
    _spawnenemy(99, 0, 4);
    EXPECT_EQ(live(), EnemySlotCount);
    // All slots still hold type 0, so the surplus enemy of type 4 did not overwrite one.
    for (const EnemySlot& e : EnemySlots) EXPECT_EQ(e.type, 0);
}

TEST_F(Slots, TheFirstFreeSlotIsTaken) {
    for (int i = 0; i < 3; ++i) _spawnenemy(i, 0, 0);
    // Opens a gap below slot 3, which is free as well; the search must start from the bottom and
    // take the gap.
    EnemySlots[1].active = 0;
    _spawnenemy(50, 0, 4);
    EXPECT_EQ(EnemySlots[1].type, 4);
    EXPECT_EQ(EnemySlots[1].x, 50);
}

TEST_F(Slots, TypesOutsideTheTablesPlaceNothing) {
    // The tables cover types 0 to 15, so -1 and 16 are the nearest values outside on either side.
    for (int type : {-1, 16, 100}) _spawnenemy(0, 0, type);
    EXPECT_EQ(live(), 0);
}

TEST_F(Slots, AnEnemyLeavingTheFieldScoresNothing) {
    _spawnenemy(100, 361, 0);  // its next step of two pixels takes it past the bottom
    _moveenemies();
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(Game.score, 0);
    EXPECT_TRUE(explosionPoints().empty());
}

TEST_F(Slots, AShotDownEnemyExplodesAndScores) {
    _spawnenemy(100, 200, 0);
    _spawnenemy(50, 200, 0);
    EnemySlots[0].dying = 1;
    _moveenemies();
    EXPECT_FALSE(EnemySlots[0].active);
    EXPECT_FALSE(EnemySlots[0].dying);
    EXPECT_TRUE(EnemySlots[1].active);
    EXPECT_EQ(Game.score, 1);
    EXPECT_EQ(scorePop, 32);
    // At its position after this tick's move, offset by 12.
    ASSERT_EQ(explosionPoints().size(), 1u);
    EXPECT_EQ(explosionPoints()[0].first, EnemySlots[0].x + 12);
    // The diver starts at y 200 and moves 2 before the explosion is placed, which gives 214 with
    // the offset.
    EXPECT_EQ(explosionPoints()[0].second, 202 + 12);
}

TEST_F(Slots, AnEnemyShotAsItLeavesStillDiesWithItsPoint) {
    // At y 361 the move takes it out of the field in the same tick in which it is dying; the death
    // must win over the silent removal.
    _spawnenemy(100, 361, 0);
    EnemySlots[0].dying = 1;
    _moveenemies();
    EXPECT_FALSE(EnemySlots[0].active);
    EXPECT_EQ(Game.score, 1);
    EXPECT_EQ(explosionPoints().size(), 1u);
}

TEST_F(Slots, KillingTheStageBossLetsTheScrollGoOn) {
    _spawnenemy(0, 0, 13);
    // The mark in Game is set by the set-up call during spawning and cleared when the boss dies.
    EXPECT_TRUE(Game.stageBossPresent);
    EXPECT_TRUE(EnemySlots[0].isStageBoss);
    EnemySlots[0].dying = 1;
    _moveenemies();
    EXPECT_FALSE(Game.stageBossPresent);
    EXPECT_FALSE(EnemySlots[0].active);
    EXPECT_EQ(Game.score, 1);
}

TEST_F(Slots, TheDyingFinalBossBurnsAtRandomOffsetsUntilItFreesItself) {
    _spawnenemy(0, 0, 15);
    EnemySlot& boss = EnemySlots[0];
    ASSERT_TRUE(boss.isFinalBoss);
    boss.dying = 1;
    // A leftover value that must be reset on the first dying tick; counting on from 77 would end
    // the burning too early.
    boss.counter = 77;
    int ticks = 0;
    // The limit of 500 ends the loop even if the boss never frees itself; the tick count below
    // then fails the test.
    while (boss.active && ticks < 500) {
        Effects->Clear();
        // The seed is set twice with the same value: once to work out the expected offsets, once
        // so that _moveenemies draws the same two numbers.
        _srand(static_cast<uint32_t>(1000 + ticks));
        // The offset below is drawn first, then the offset to the right.
        int below = _rand() / 341;
        int right = _rand() / 315;
        _srand(static_cast<uint32_t>(1000 + ticks));
        _moveenemies();
        ++ticks;
        EXPECT_TRUE(Game.finalBossDefeated);
        ASSERT_EQ(explosionPoints().size(), 1u) << "one explosion a tick, the last tick included";
        EXPECT_EQ(explosionPoints()[0], std::make_pair(boss.x + right, boss.y + below));
        EXPECT_LE(right, 104);
        EXPECT_LE(below, 96);
        if (ticks == 1) {
            EXPECT_EQ(boss.counter, 0) << "the burning is counted from the first dying tick";
        }
    }
    EXPECT_EQ(ticks, 1 + 130) << "freed on the 130th tick after the first";
    EXPECT_EQ(Game.score, 0) << "the final boss scores nothing";
}

TEST_F(Slots, ASecondFinalBossLeavesWithoutAPointOnItsFirstUpdate) {
    // Pretends a final boss is already there, which makes the one spawned next the second.
    Game.finalBossPresent = 1;
    _spawnenemy(0, 0, 15);
    EXPECT_TRUE(EnemySlots[0].active) << "its set-up call's result is ignored";
    _moveenemies();
    EXPECT_FALSE(EnemySlots[0].active);
    EXPECT_EQ(Game.score, 0);
}

TEST_F(Slots, ARowSpawnedThisTickMovesThisTick) {
    StageMap.columns = 16;
    StageMap.rows = 1;
    StageMap.cells[3] = 1;
    Game.scroll = 15;
    _moveenemies();
    ASSERT_TRUE(EnemySlots[0].active);
    // A start at -48 plus one step of 2 pixels gives -46, so the row must be spawned before the
    // slots are updated.
    EXPECT_EQ(EnemySlots[0].y, -46);
}

TEST_F(Slots, ClearingFreesEverySlot) {
    for (int i = 0; i < 5; ++i) _spawnenemy(i, 0, 0);
    _clearenemies();
    EXPECT_EQ(live(), 0);
}

TEST_F(Slots, EscortsCalledInBelowTheFinalBossMoveInTheSameTick) {
    // The final boss in slot 0 on its path calls in an escort at every 25th tick; the escort's
    // slot is higher, so it gets its set-up and its first update in the same scan.
    _spawnenemy(0, 0, 15);
    EnemySlot& boss = EnemySlots[0];
    boss.state = 2;
    boss.counter = 0;
    Game.tick = 50;
    // A seed whose escort is a fast diver, which keeps its x and falls 4 pixels a tick.
    uint32_t seed = 1;
    int escortX = 0;
    for (;; ++seed) {
        _srand(seed);
        // Dividing by 3277 turns the draw into a type: 13108 to 16384 give 4, the fast diver this
        // search waits for.
        int type = _rand() / 3277;  // the escort's type is drawn first, then its x
        escortX = _rand() / 127;
        if (type == 4) break;
    }
    // Goes back to the seed found, so the boss draws the same type and x as the search did. This
    // holds only while nothing else draws a number earlier in the tick.
    _srand(seed);
    _moveenemies();
    ASSERT_TRUE(EnemySlots[1].active);
    EXPECT_EQ(EnemySlots[1].type, 4);
    EXPECT_EQ(EnemySlots[1].x, escortX);
    // It enters at y 0, so 4 is exactly one update; 0 would mean that the scan had missed its
    // slot.
    EXPECT_EQ(EnemySlots[1].y, 4) << "moved in its first tick";
}

}  // namespace
