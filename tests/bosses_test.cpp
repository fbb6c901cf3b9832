// The stage boss, the still figure and the final boss.
#include "enemies/bosses.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "enemies/bullets.h"
#include "enemies/path.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/random.h"
#include "platform/sound_bank.h"
#include "platform/surface.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"
#include "tests/support/counting_sounds.h"

namespace {

// Unit offsets of the four corners, x then y, in index order: top left, top right, bottom left,
// bottom right. The tests place corner i at centre + 64 * Corner[i] - 32, so about a centre of 128
// the corners lie at 96 and 160.
constexpr int Corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// Gives each test its own bullet and effects managers through the global pointers, with a fresh
// Game, empty enemy slots and a fixed random seed. Most tests then drive a boss handler directly
// on a local EnemySlot and compare its fields tick by tick.
class BossTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _buildtrigtable();
        Game = GameState{};
        fineClock = 100;
        // Tests that predict a draw seed again, work the expected value out from _rand, then
        // restore the same seed so that the handler draws the same number.
        _srand(3);
        for (EnemySlot& s : EnemySlots) s = EnemySlot{};
        savedEffects = Effects;
        Effects = effects.get();
        savedBullets = Bullets;
        Bullets = bullets.get();
        // The strip has to be painted before it is registered, because registration builds the hit
        // mask from the pixels it finds then.
        for (int y = 232; y < 248; ++y) {
            for (int x = 192; x < 256; ++x) sheet.At(x, y) = 0x7FFF;
        }
        bullets->RegisterBulletClass(9, RECT{192, 232, 256, 248}, 4, &sheet);
    }
    // Runs before the fixture's members are destroyed, so the globals point back at the earlier
    // managers by the time these ones are freed. The path is dropped too and cannot reach the next
    // test.
    void TearDown() override {
        Effects = savedEffects;
        Bullets = savedBullets;
        _freetrajectory();
        for (EnemySlot& s : EnemySlots) s = EnemySlot{};
    }

    // Builds a slot in state 0, so the first handler call performs the set-up. The slot is a copy
    // outside EnemySlots, and type must be a valid index into EnemyHitPoints.
    static EnemySlot Fresh(int type) {
        EnemySlot e{};
        e.active = 1;
        e.type = type;
        e.kind = type;
        e.hitPoints = EnemyHitPoints[static_cast<std::size_t>(type)];
        return e;
    }
    // Adds up the active bolt pieces; a result above zero means that lightning has struck since
    // the last Clear.
    int Segments() const {
        int n = 0;
        for (const BulletSlot& b : bullets->slots) n += b.active && b.kind == Bolt;
        return n;
    }
    // Compares the kind alone and does not look at whether the effect is still running.
    int EffectsOfKind(uint32_t kind) const {
        int n = 0;
        for (const EffectSlot& s : effects->slots) n += s.kind == kind;
        return n;
    }
    // Packs the points as the parser reads them: a count, then x and y pairs, each a 32-bit value
    // with its low byte first. A count of 3 becomes 03 00 00 00. The cast to unsigned keeps the
    // bit pattern of negative coordinates, so -10 becomes F6 FF FF FF.
    static void UsePath(const std::vector<PathPoint>& points) {
        std::vector<uint8_t> bytes;
        auto put = [&bytes](int32_t v) {
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
        };
        put(static_cast<int32_t>(points.size()));
        for (const PathPoint& p : points) {
            put(p.x);
            put(p.y);
        }
        ASSERT_TRUE(_parsetrajectory(bytes.data(), bytes.size(), "test path", nullptr, 0));
    }
    // A final boss that has just begun to fly its path.
    static EnemySlot FlyingFinalBoss() {
        // Skips the entry by starting in state 2. work3 and work4 hold the spot where the path's
        // first point falls, (32, 64), and work5 says that the trail is on. x and y are where the
        // entry ends; the first path tick replaces them.
        EnemySlot e = Fresh(15);
        e.isFinalBoss = 1;
        e.state = 2;
        e.counter = 0;
        e.work3 = 32;
        e.work4 = 64;
        e.work5 = 1;
        e.x = 76;
        e.y = 68;
        return e;
    }

    Surface sheet{512, 256};
    std::unique_ptr<BulletManager> bullets = std::make_unique<BulletManager>();
    std::unique_ptr<EffectsManager> effects = std::make_unique<EffectsManager>();
    EffectsManager* savedEffects = nullptr;
    BulletManager* savedBullets = nullptr;
};

}  // namespace

TEST_F(BossTest, StageBossRisesUnseenThenEnters) {
    _srand(11);
    const int x = _rand() / 127;
    _srand(11);
    EnemySlot e = Fresh(13);
    e.x = 5;
    e.y = 5;
    EXPECT_TRUE(_enemy13(e));
    EXPECT_EQ(e.x, x) << "its spawn position is ignored";
    EXPECT_EQ(e.y, 362);
    EXPECT_EQ(e.state, 1);
    EXPECT_EQ(e.hidden, 1);
    EXPECT_EQ(e.isStageBoss, 1);
    EXPECT_EQ(Game.stageBossPresent, 1);
    // At 8 pixels a tick, 56 ticks take it from 362 to -86, above the field. The entry then comes
    // down one pixel a tick, and 103 ticks bring it to 17.
    int rising = 0;
    while (e.state == 1) {
        EXPECT_TRUE(_enemy13(e));
        ++rising;
        for (const EnemyCorner& c : e.corners) {
            EXPECT_EQ(c.x, 0) << "nothing of it shows while it rises";
            EXPECT_EQ(c.y, 0);
        }
    }
    EXPECT_EQ(rising, 56);
    EXPECT_EQ(e.state, 2);
    EXPECT_EQ(e.hidden, 0);
    EXPECT_EQ(e.y, 362 - 8 * 56);
    int entering = 0;
    while (e.state == 2) {
        _enemy13(e);
        ++entering;
    }
    EXPECT_EQ(entering, 103);
    EXPECT_EQ(e.y, 17);
    EXPECT_EQ(e.state, 4);
    EXPECT_EQ(e.counter, 0);
    EXPECT_EQ(e.work5, 0);
}

TEST_F(BossTest, StageBossSlidesToItsTarget) {
    // The first sliding tick only chooses the target.
    _srand(12);
    const int target = _rand() / 171;
    _srand(12);
    EnemySlot e = Fresh(13);
    e.state = 4;
    e.x = 40;
    e.y = 17;
    _enemy13(e);
    EXPECT_EQ(e.work3, target);
    EXPECT_EQ(e.work1, 8);
    EXPECT_EQ(e.work5, 1);
    EXPECT_EQ(e.x, 40);
    EXPECT_EQ(e.counter, 1);

    struct Case {
        int x, target;
        int step;
    };
    // The steps fit a quarter of the distance, truncated toward zero and held to 8 either way: 100
    // away gives 8, 20 gives 5, 4 gives 1. At 3 or less the step is 0, which counts as arrival
    // and, with so low a counter, leads to state 8.
    const Case cases[] = {{0, 100, 8}, {100, 0, -8}, {10, 30, 5}, {30, 10, -5},
                          {10, 14, 1}, {10, 13, 0},  {13, 10, 0}};
    for (const Case& c : cases) {
        EnemySlot s = Fresh(13);
        s.state = 4;
        s.work5 = 1;
        s.work3 = c.target;
        s.x = c.x;
        s.y = 17;
        _enemy13(s);
        EXPECT_EQ(s.work1, c.step) << c.x << " to " << c.target;
        EXPECT_EQ(s.x, c.x + c.step);
        EXPECT_EQ(s.state, c.step != 0 ? 4 : 8);
    }
}

TEST_F(BossTest, ArrivalCallsLightningUntilMoreThan64TicksOfSliding) {
    struct Case {
        int counter;  // before the arriving tick
        int state;
        int work5;
    };
    // The arriving tick is counted before the comparison: 63 becomes 64 and still brings
    // lightning, 64 becomes 65 and splits. For lightning, work5 starts at y + 64, here 81, the
    // lower edge of the boss.
    const Case cases[] = {{0, 8, 17 + 64}, {63, 8, 17 + 64}, {64, 5, 1}, {200, 5, 1}};
    for (const Case& c : cases) {
        EnemySlot e = Fresh(13);
        e.state = 4;
        e.work5 = 1;
        e.x = 50;
        e.work3 = 50;
        e.y = 17;
        e.counter = c.counter;
        _enemy13(e);
        EXPECT_EQ(e.state, c.state) << c.counter;
        EXPECT_EQ(e.work5, c.work5) << c.counter;
        EXPECT_EQ(e.counter, c.state == 5 ? 0 : c.counter + 1) << "lightning does not reset the count";
    }
}

TEST_F(BossTest, FirstArrivalStrikesAndOnlyLongSlidingSplits) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        _srand(seed);
        EnemySlot e = Fresh(13);
        e.state = 4;  // just entered from above
        // Spreads the starting places over 0 to 258; seed 7 gives 0 and seed 8 gives 37.
        e.x = static_cast<int>(seed * 37 % 259);
        e.y = 17;
        std::vector<int> states;
        int sliding = 0;
        // Stays -1 if no split comes within 2000 ticks, which then fails the comparison with 64.
        int slidingAtSplit = -1;
        for (int n = 0; n < 2000 && slidingAtSplit < 0; ++n) {
            ++Game.tick;
            // Counted before the call, so that the tick which leaves state 4 is included. The
            // total runs on across several slides, as lightning keeps the counter.
            if (e.state == 4) ++sliding;
            _enemy13(e);
            // Records a state only when it changes, so states[1] is whatever followed the first
            // slide.
            if (states.empty() || states.back() != e.state) states.push_back(e.state);
            if (e.state == 6 || e.state == 7) slidingAtSplit = sliding;
        }
        ASSERT_GE(states.size(), 2u) << seed;
        EXPECT_EQ(states[0], 4) << seed;
        EXPECT_EQ(states[1], 8) << "the first arrival calls down lightning; seed " << seed;
        EXPECT_GT(slidingAtSplit, 64) << seed;
    }
}

TEST_F(BossTest, LightningColumnReachesDownEveryThirdTick) {
    // Every strike of the stage boss thunders.
    test_support::CountingSounds sounds(6);
    const test_support::CountingBuffer& thunder = sounds.first;
    EnemySlot e = Fresh(13);
    e.state = 8;
    e.x = 100;
    e.y = 20;
    e.work5 = 84;
    e.counter = 10;
    int ticks = 0;
    int strikes = 0;
    while (e.state == 8) {
        ++Game.tick;
        // Nothing updates the bullets here, so old pieces would stay for good; clearing first
        // makes Segments report this tick's strike alone.
        bullets->Clear();
        _enemy13(e);
        ++ticks;
        if (Segments() > 0) {
            ++strikes;
            EXPECT_EQ(Game.tick % 3, 0);
            // From its middle, snapped: (132, 52) to (128, 48).
            EXPECT_EQ(bullets->slots[0].x, 128);
            EXPECT_EQ(bullets->slots[0].y, 48);
        }
    }
    // After 34 ticks the column is at 356, and the 35th takes it to 364. Ticks 1 to 35 hold eleven
    // multiples of three, 3 to 33, hence eleven strikes.
    EXPECT_EQ(ticks, 35);  // 84 + 8 x 35 passes 362
    EXPECT_EQ(strikes, 11);
    EXPECT_EQ(thunder.plays, 11);
    EXPECT_EQ(e.state, 4);
    EXPECT_EQ(e.work5, 0);
    EXPECT_EQ(e.counter, 10);
}

TEST_F(BossTest, SplitMovesEachCornerInNineTicksAndJoinsAgain) {
    _srand(21);
    const int centreX = _rand() / 128;
    _srand(21);
    EnemySlot e = Fresh(13);
    e.state = 5;
    e.x = 60;
    e.y = 40;
    _enemy13(e);
    EXPECT_EQ(e.hidden, 1);
    EXPECT_EQ(e.work3, centreX);
    // The target centre is y + 48, so 40 gives 88. The present centre is y + 32, or 72, which puts
    // every corner 16 pixels above its goal.
    EXPECT_EQ(e.work4, 88);
    // All corners are equally far from their targets: the lowest index goes first.
    EXPECT_EQ(e.state, 6);
    EXPECT_EQ(e.work6, 0);
    std::vector<int> order = {e.work6};
    int ticks = 1;
    while (e.state != 4) {
        // Read before the moves, because the choosing call at the end of each round overwrites
        // work6.
        const int moving = e.work6;
        const int tx = e.work3 + 64 * Corner[moving][0] - 32;
        const int ty = e.work4 + 64 * Corner[moving][1] - 32;
        int moves = 0;
        while (e.state == 6) {
            EXPECT_EQ(e.hidden, 1) << "it cannot be hit while split";
            _enemy13(e);
            ++moves;
            ++ticks;
        }
        EXPECT_EQ(moves, 9);
        EXPECT_EQ(e.corners[moving].x, tx) << "exactly on target on the ninth tick";
        EXPECT_EQ(e.corners[moving].y, ty);
        _enemy13(e);  // choose the next corner, or join
        ++ticks;
        if (e.state == 6) order.push_back(e.work6);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    // One tick to split, then for each of the four corners nine moves and one tick to choose the
    // next or join: 41 in all.
    EXPECT_EQ(ticks, 1 + 4 * 9 + 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e.corners[i].x, centreX + 64 * Corner[i][0] - 32) << i;
        EXPECT_EQ(e.corners[i].y, 88 + 64 * Corner[i][1] - 32) << i;
    }
    EXPECT_EQ(e.x, centreX - 32);
    EXPECT_EQ(e.y, 56) << "16 pixels lower than before";
    EXPECT_EQ(e.hidden, 0);
    EXPECT_EQ(e.counter, 0);
    EXPECT_EQ(e.work5, 0);
}

TEST_F(BossTest, SplitTargetIsCappedAt234) {
    EnemySlot e = Fresh(13);
    e.state = 5;
    e.x = 60;
    e.y = 200;
    _enemy13(e);
    // 200 + 48 would be 248, so the limit applies.
    EXPECT_EQ(e.work4, 234);
}

TEST_F(BossTest, SplitOntoItsOwnCentreIsWholeAtOnce) {
    _srand(33);
    const int centreX = _rand() / 128;
    _srand(33);
    EnemySlot e = Fresh(13);
    e.state = 5;
    e.x = centreX - 32;
    // The target centre equals the present one in both directions, so no corner has any way to go.
    // The same call makes it whole and goes back to sliding without passing through state 6.
    e.y = 202;  // y + 48 is capped to 234 = y + 32
    _enemy13(e);
    EXPECT_EQ(e.state, 4);
    EXPECT_EQ(e.hidden, 0);
    EXPECT_EQ(e.x, centreX - 32);
    EXPECT_EQ(e.y, 202);
}

TEST_F(BossTest, NearestCornerMovesFirst) {
    struct Case {
        int offsets[4][2];  // each corner's distance from its target
        int chosen;
    };
    // In the first row the distances are 10, 5, 9 and about 8.5, so corner 1 goes. The third row
    // shows that a negative offset counts as distance too.
    const Case cases[] = {
        {{{10, 0}, {3, 4}, {0, 9}, {6, 6}}, 1},
        {{{0, 0}, {0, 0}, {2, 0}, {0, 2}}, 2},  // in-place corners are passed over; a tie takes the lower
        {{{0, 0}, {-1, 0}, {0, 0}, {0, 0}}, 1},
        {{{5, 5}, {5, 5}, {5, 5}, {1, 1}}, 3},
    };
    for (const Case& c : cases) {
        EnemySlot e = Fresh(13);
        e.state = 7;
        e.hidden = 1;
        e.work3 = 128;
        e.work4 = 150;
        for (int i = 0; i < 4; ++i) {
            // Each corner is set short of its target by its offset, so the way left, target minus
            // corner, is the offset itself. The handler has to store just that in work1 and work2.
            e.corners[i].x = 128 + 64 * Corner[i][0] - 32 - c.offsets[i][0];
            e.corners[i].y = 150 + 64 * Corner[i][1] - 32 - c.offsets[i][1];
        }
        _enemy13(e);
        EXPECT_EQ(e.state, 6);
        EXPECT_EQ(e.work6, c.chosen);
        EXPECT_EQ(e.x, e.corners[c.chosen].x);
        EXPECT_EQ(e.work1, c.offsets[c.chosen][0]);
        EXPECT_EQ(e.work2, c.offsets[c.chosen][1]);
    }
}

TEST_F(BossTest, StillFigureShowsThenStaysForever) {
    EnemySlot e = Fresh(14);
    e.x = 3;
    EXPECT_TRUE(_enemy14(e));
    EXPECT_EQ(e.x, 104);
    EXPECT_EQ(e.y, 24);
    EXPECT_EQ(e.hidden, 1);
    EXPECT_EQ(e.state, 1);
    int ticks = 0;
    while (e.state == 1) {
        EXPECT_TRUE(_enemy14(e));
        ++ticks;
    }
    EXPECT_EQ(ticks, 42);
    EXPECT_EQ(e.hidden, 0);
    ticks = 0;
    while (e.state == 2) {
        _enemy14(e);
        ++ticks;
    }
    EXPECT_EQ(ticks, 52);
    EXPECT_EQ(e.state, 3);
    // State 3 has no way out by time: a thousand more ticks change neither place nor state.
    for (int n = 0; n < 1000; ++n) EXPECT_TRUE(_enemy14(e));
    EXPECT_EQ(e.x, 104);
    EXPECT_EQ(e.y, 24);
    EXPECT_EQ(e.state, 3);
}

TEST_F(BossTest, FinalBossEntersCentred) {
    EnemySlot e = Fresh(15);
    EXPECT_TRUE(_enemy15(e));
    EXPECT_EQ(e.isFinalBoss, 1);
    EXPECT_EQ(Game.finalBossPresent, 1);
    EXPECT_EQ(e.x, 76);
    EXPECT_EQ(e.y, -96);
    EXPECT_EQ(e.work3, 32);
    EXPECT_EQ(e.work4, 64);
    EXPECT_EQ(e.work5, 1);
    int ticks = 0;
    while (e.state == 1) {
        EXPECT_TRUE(_enemy15(e));
        ++ticks;
    }
    // Four pixels a tick: -96 + 41 * 4 = 68.
    EXPECT_EQ(ticks, 41);
    EXPECT_EQ(e.y, 68);
    EXPECT_EQ(e.state, 2);
    EXPECT_EQ(e.counter, 0);
}

TEST_F(BossTest, SecondFinalBossIsTurnedAway) {
    EnemySlot first = Fresh(15);
    _enemy15(first);
    // Both slots are locals, so the refusal cannot come from a search of EnemySlots. The second
    // stays in state 0, which makes its next call try the set-up again.
    EnemySlot second = Fresh(15);
    EXPECT_FALSE(_enemy15(second));
    EXPECT_EQ(second.isFinalBoss, 0);
    EXPECT_EQ(second.state, 0);
    EXPECT_FALSE(_enemy15(second)) << "and again on its next call";
}

TEST_F(BossTest, SecondFinalBossLeavesWithoutScore) {
    _spawnenemy(0, 0, 15);
    _spawnenemy(0, 0, 15);
    ASSERT_TRUE(EnemySlots[1].active) << "the refused set-up leaves it in its slot";
    Game.tick = 1;
    // Goes through the real slot table: the pass over the enemies frees the refused boss, and its
    // leaving is not paid as a kill.
    _moveenemies();
    EXPECT_TRUE(EnemySlots[0].active);
    EXPECT_FALSE(EnemySlots[1].active);
    EXPECT_EQ(Game.score, 0);
}

TEST_F(BossTest, FinalBossFollowsThePathFromItsFirstPoint) {
    struct Case {
        const char* what;
        std::vector<PathPoint> path;
        std::vector<int> xs, ys, trails;  // after each tick
    };
    const int M = PathMarker;
    // The values fit this rule: a tick takes the next unread point as its reference and runs on to
    // the first point at a squared distance of 8 or more. The boss lands there, less the path's
    // first point, plus (32, 64). With dense points the first tick runs from 0 to 3, giving 35,
    // and the second from 4 to 7, giving 39. The third starts at 8, finds the path used up and
    // returns to 32.
    const Case cases[] = {
        {"first step", {{100, 200}, {103, 204}, {110, 210}}, {35}, {68}, {1}},
        {"no points", {}, {32, 32}, {64, 64}, {1, 1}},
        {"dense points are run through",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}},
         {35, 39, 32},
         {64, 64, 64},
         {1, 1, 1}},
        {"markers toggle the trail",
         {{0, 0}, {M, 0}, {5, 0}, {10, 0}, {0, M}, {15, 0}, {20, 0}},
         {37, 47, 32},
         {64, 64, 64},
         {0, 1, 1}},
        {"a loop restarts with the trail on", {{0, 0}, {M, 0}, {0, 3}, {0, 9}}, {32, 32}, {67, 64}, {0, 1}},
        // A squared distance of exactly 8 is far enough.
        {"negative steps", {{50, 50}, {48, 48}, {40, 40}, {0, 0}, {-10, -10}}, {30, -18}, {62, 14}, {1, 1}},
    };
    for (const Case& c : cases) {
        UsePath(c.path);
        EnemySlot e = FlyingFinalBoss();
        for (std::size_t n = 0; n < c.xs.size(); ++n) {
            // Counts from 1, since 0 is a multiple of 25 and could call an escort.
            Game.tick = static_cast<int32_t>(n + 1);
            EXPECT_TRUE(_enemy15(e));
            EXPECT_EQ(e.x, c.xs[n]) << c.what << " tick " << n;
            EXPECT_EQ(e.y, c.ys[n]) << c.what << " tick " << n;
            EXPECT_EQ(e.work5, c.trails[n]) << c.what << " tick " << n;
        }
    }
}

TEST_F(BossTest, FinalBossLeavesATrailOnOddClockTicks) {
    UsePath({{0, 0}, {4, 0}, {8, 0}, {12, 0}});
    EnemySlot e = FlyingFinalBoss();
    Game.tick = 1;
    fineClock = 200;
    _enemy15(e);
    EXPECT_EQ(EffectsOfKind(17), 0);
    fineClock = 201;
    _enemy15(e);
    ASSERT_EQ(EffectsOfKind(17), 1);
    // Compared with the position after the call, so the effect is placed once the boss has moved.
    EXPECT_EQ(effects->slots[0].x, e.x + 2);
    EXPECT_EQ(effects->slots[0].y, e.y + 36);
    EXPECT_EQ(effects->slots[0].interval, 128);
    // With the trail off, nothing.
    UsePath({{0, 0}, {PathMarker, 0}, {4, 0}, {8, 0}});
    EnemySlot dark = FlyingFinalBoss();
    fineClock = 203;
    _enemy15(dark);
    EXPECT_EQ(dark.work5, 0);
    EXPECT_EQ(EffectsOfKind(17), 1);
}

TEST_F(BossTest, FinalBossCallsEscortsEvery25Ticks) {
    UsePath({{0, 0}, {4, 0}, {8, 0}, {12, 0}});
    for (int tick : {24, 26, 49}) {
        EnemySlot e = FlyingFinalBoss();
        Game.tick = tick;
        _enemy15(e);
    }
    for (const EnemySlot& s : EnemySlots) EXPECT_FALSE(s.active);
    _srand(44);
    // Division maps the draw to a type number; a draw of 10000 gives 3.
    const int type = _rand() / 3277;
    _srand(44);
    EnemySlot e = FlyingFinalBoss();
    Game.tick = 50;
    _enemy15(e);
    // The boss itself is a local slot, which leaves slot 0 free for the escort.
    ASSERT_TRUE(EnemySlots[0].active);
    EXPECT_EQ(EnemySlots[0].type, type) << "the type's number is drawn first";
    EXPECT_LE(EnemySlots[0].type, 9);
}

TEST_F(BossTest, DeadFinalBossBurnsFor130Ticks) {
    EnemySlot e = FlyingFinalBoss();
    e.dying = 1;
    // Until its death has been counted, it just waits.
    for (int n = 0; n < 300; ++n) EXPECT_TRUE(_enemy15(e));
    EXPECT_TRUE(e.active);
    Game.finalBossDefeated = 1;
    // Starts the burning from a known count, whatever the waiting calls did to it.
    e.counter = 0;
    int ticks = 0;
    while (e.active) {
        EXPECT_TRUE(_enemy15(e));
        ++ticks;
        // Stops the test if the handler never clears active, as the loop would otherwise not end.
        ASSERT_LT(ticks, 1000);
    }
    EXPECT_EQ(ticks, 130);
    EXPECT_EQ(e.x, 76) << "it no longer moves";
}
