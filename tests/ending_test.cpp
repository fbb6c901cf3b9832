/*
 * Steps the ending sequence by hand and checks what it leaves in the shared globals Game, Effects
 * and Bullets. The caption tests call _endingstep, which lets out captions as Game.phase advances
 * and finally changes the mode to NameEntry, while the ship and lightning tests call _moveending
 * or go through _movegame. Each test begins from the fixture's entry into Ending with a seeded
 * random generator, then overwrites the Game fields it needs. A live effect of kind 18 acts as a
 * brake in many tests, because no further captions come out while one is in a slot.
 */
#include "game/ending.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "enemies/bullets.h"
#include "game/modes.h"
#include "game/names.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/host/headless_host.h"
#include "platform/random.h"
#include "platform/sound_bank.h"
#include "platform/surface.h"
#include "presentation/effects.h"
#include "tests/support/counting_sounds.h"
#include "tests/support/game_objects.h"

namespace {
struct Caption {
    int caption;
    int x;
    int y;
    bool operator==(const Caption&) const = default;
};
void PrintTo(const Caption& c, std::ostream* out) {
    *out << "caption " << c.caption << " at (" << c.x << ", " << c.y << ")";
}

// The captions waiting to spiral in, by their centre.
std::vector<Caption> SpiralingCaptions() {
    std::vector<Caption> found;
    for (const EffectSlot& slot : Effects->slots) {
        // For this kind vx and vy are read as the caption's centre, not as a speed. Results stay
        // in slot order, so a comparison with an expected list also checks which caption took the
        // lower slot.
        if (slot.kind == 18) found.push_back({slot.caption, slot.vx, slot.vy});
    }
    return found;
}

class EndingTest : public test_support::GameObjects {
  protected:
    void SetUp() override {
        GameObjects::SetUp();
        // Seeding comes before the mode change, so that any number drawn while entering Ending is
        // the same on every run.
        _srand(3);
        Game.mode = Playing;
        _setmode(Ending);
    }
};

TEST_F(EndingTest, EachStepReleasesItsPairAroundTheCaptionLine) {
    struct Case {
        int step;
        std::vector<Caption> expected;
    };
    // Steps 0 and 3 let out a single caption; the others add a second one centred on y 181. Only
    // steps 0 and 2 have an upper caption 32 high, hence 133 there and 125 in the rest.
    const Case cases[] = {
        // Height 32: the upper caption at 181 - 32 - 16.
        {0, {{1, 128, 133}}},
        // Height 40: at 181 - 40 - 16.
        {1, {{4, 112, 125}, {2, 144, 181}}},
        {2, {{5, 112, 133}, {2, 144, 181}}},
        {3, {{6, 112, 125}}},
        {4, {{7, 112, 125}, {2, 144, 181}}},
        {5, {{8, 128, 125}, {2, 144, 181}}},
        {6, {{9, 128, 125}, {10, 128, 181}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The captions of the previous case must go first, or this step would wait for them and
        // leave the phase where it is.
        Effects->Clear();
        Game.phase = c.step;
        _endingstep();
        EXPECT_EQ(Game.phase, c.step + 1);
        EXPECT_EQ(SpiralingCaptions(), c.expected);
    }
}

TEST_F(EndingTest, TheNextPairWaitsWhileACaptionIsStillPlaying) {
    _endingstep();
    ASSERT_EQ(Game.phase, 1);
    _endingstep();
    EXPECT_EQ(Game.phase, 1);
    EXPECT_EQ(SpiralingCaptions().size(), 1u);
}

TEST_F(EndingTest, AfterTheLastPairNameEntryWaitsFor128SettledTicksAndNoCaptionLeft) {
    Game.phase = EndingSteps;
    Game.score = 500;
    // A caption still spiralling holds the count.
    ASSERT_TRUE(Effects->Spawn(128, 181, 18, 2, 360, 255));
    // 200 calls are more than the 128 needed, so a count that ignored the caption would have
    // changed the mode by now.
    for (int i = 0; i < 200; ++i) _endingstep();
    EXPECT_EQ(Game.progress, 0);
    EXPECT_EQ(Game.mode, Ending);
    Effects->Clear();
    // Makes 127 calls; the 128th, after the loop, is the one that must change the mode.
    for (int i = 1; i < 128; ++i) {
        _endingstep();
        ASSERT_EQ(Game.mode, Ending) << i;
    }
    _endingstep();
    EXPECT_EQ(Game.mode, NameEntry);
    EXPECT_EQ(Game.entryRow, 0);
}

TEST_F(EndingTest, TheShipDriftsInFromTheCornerAndSpins) {
    for (int tick = 1; tick <= 480; ++tick) {
        _movegame();
        // The spin is 2 degrees a tick: 179 ticks give 358, and the 180th reaches 360, which is
        // stored as 0.
        if (tick == 180) {
            EXPECT_EQ(Game.recoil, 0);  // 360 degrees goes back to 0
        }
        if (tick == 179) {
            EXPECT_EQ(Game.recoil, 358);
        }
        if (tick == 287) {
            EXPECT_EQ(Game.shipY, -1);
        }
        if (tick == 288) {
            EXPECT_EQ(Game.shipY, 0);
        }
        if (tick == 479) {
            EXPECT_EQ(Game.shipX, -1);
        }
    }
    EXPECT_EQ(Game.shipX, 0);
    // A step is still to come after 480 ticks, so the drift is complete before the ship's
    // departure, which needs phase EndingSteps, can begin.
    EXPECT_LE(Game.phase, EndingSteps - 1);
}

TEST_F(EndingTest, TheFirstLightningBurstComesAtTickBoltInterval) {
    const int interval = Game.boltInterval;
    ASSERT_GE(interval, 512);
    ASSERT_LE(interval, 1568);
    // Runs one tick short of the interval; the next call brings Game.tick up to it and starts the
    // burst.
    for (int tick = 1; tick < interval; ++tick) {
        _movegame();
        ASSERT_EQ(Game.boltBurst, 0) << tick;
    }
    _movegame();
    EXPECT_EQ(Game.tick, interval);
    EXPECT_EQ(Game.boltBurst, 24);  // 25 at the start, one taken by the first bolt's tick
    EXPECT_GE(Game.boltInterval, 512);
    EXPECT_LE(Game.boltInterval, 1568);
    for (int i = 0; i < 24; ++i) _movegame();
    EXPECT_EQ(Game.boltBurst, 0);
}

TEST_F(EndingTest, ABurstIsTwelveBoltsOneEverySecondTick) {
    // Each bolt draws three random numbers for its starting point; the ticks between draw none.
    Game.phase = 0;
    ASSERT_TRUE(Effects->Spawn(128, 181, 18, 2, 360, 255));  // holds the credits still
    Game.tick = 1;
    // Far beyond the 30 ticks run here, so no new burst starts on top of the one set by hand.
    Game.boltInterval = 1000;
    Game.boltBurst = 25;
    std::vector<int> strikes;
    for (int tick = 0; tick < 30; ++tick) {
        _srand(11);
        // The first number after seeding serves as a probe: if _moveending draws nothing, the same
        // number comes out after it, and a different one means a bolt was started.
        const int before = _rand();
        _srand(11);
        _moveending();
        const int after = _rand();
        strikes.push_back(after != before ? 1 : 0);
        Game.tick += 1;
    }
    std::vector<int> expected(30, 0);
    // The burst count falls by one a tick, so index 0 starts at 25 and index 22 at 3. Index 24
    // starts at 1 and strikes nothing, which leaves 12 bolts.
    for (int tick = 0; tick < 23; tick += 2) expected[tick] = 1;
    EXPECT_EQ(strikes, expected);
}

TEST_F(EndingTest, EachBoltStartsOnTheFieldsEdgeFromItsDrawsInOrder) {
    // The bolts' segments are bullets of class 9; the first segment lies at the start point,
    // held to the 16-pixel steps bolts are laid on.
    Surface sheet(256, 256);
    Bullets->RegisterBulletClass(9, RECT{192, 232, 256, 248}, 4, &sheet);
    ASSERT_TRUE(Effects->Spawn(128, 181, 18, 2, 360, 255));  // holds the credits still
    bool topOrBottom = false;
    bool leftOrRight = false;
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        _srand(seed);
        int x = 0;
        int y = 0;
        // Repeats the draws in the order _moveending must make them: which pair of edges, the
        // place along the edge, then which of the two sides. Swapping the last two would give a
        // different start point for the same seed.
        if ((_rand() & 1) != 0) {
            x = _rand() / 127;
            y = (_rand() & 1) * 362;
            topOrBottom = true;
        } else {
            y = _rand() / 90;
            x = (_rand() & 1) * 256;
            leftOrRight = true;
        }
        // With no bullets left over, the bolt's first segment lands in slot 0, where the checks
        // look.
        Bullets->Clear();
        Game.tick = 7;
        Game.boltInterval = 1000;
        Game.boltBurst = 25;
        Game.phase = 0;
        Game.shipX = 100;
        Game.shipY = 120;
        _srand(seed);
        _moveending();
        ASSERT_EQ(Bullets->slots[0].active, 1);
        EXPECT_EQ(Bullets->slots[0].kind, Bolt);
        // Integer division rounds down to a multiple of 16, so a start at x 200 is expected at
        // 192.
        EXPECT_EQ(Bullets->slots[0].originX, x / 16 * 16);
        EXPECT_EQ(Bullets->slots[0].originY, y / 16 * 16);
    }
    // Guards the test itself: the 16 seeds must have taken both branches above.
    EXPECT_TRUE(topOrBottom);
    EXPECT_TRUE(leftOrRight);
}

TEST_F(EndingTest, EveryBoltOfABurstEndsAtTheShipWithoutThunder) {
    // The last segment a bolt lays lies within one 16-pixel step of its end point.
    test_support::CountingSounds sounds(6);
    const test_support::CountingBuffer& thunder = sounds.first;
    Surface sheet(256, 256);
    Bullets->RegisterBulletClass(9, RECT{192, 232, 256, 248}, 4, &sheet);
    ASSERT_TRUE(Effects->Spawn(128, 181, 18, 2, 360, 255));  // holds the credits still
    Game.tick = 7;                                           // the ship does not drift on this tick
    Game.boltInterval = 1000;
    Game.boltBurst = 25;
    Game.phase = 0;
    Game.shipX = 100;
    Game.shipY = 120;
    int bolts = 0;
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        Bullets->Clear();
        _moveending();
        int last = -1;
        // The slots were cleared before the tick, so the highest active one holds the segment laid
        // last.
        for (int slot = 0; slot < BulletSlotCount; ++slot)
            if (Bullets->slots[slot].active) last = slot;
        if (last < 0) continue;
        ++bolts;
        // The ship at (100, 120) rounds down to (96, 112) on the 16-pixel steps.
        EXPECT_LE(std::abs(Bullets->slots[last].originX - 96), 16);
        EXPECT_LE(std::abs(Bullets->slots[last].originY - 112), 16);
    }
    EXPECT_EQ(bolts, 12);
    EXPECT_EQ(thunder.plays, 0);
}

TEST_F(EndingTest, OnceEveryPairIsOutTheLightningStopsAndTheShipLeavesWhenTheCaptionsHaveOpened) {
    Game.phase = EndingSteps;
    Game.tick = 5;
    Game.boltInterval = 1000;
    Game.boltBurst = 9;
    Game.shipX = 100;
    Game.shipY = 150;
    ASSERT_TRUE(Effects->Spawn(128, 181, 18, 2, 360, 255));
    _moveending();
    EXPECT_EQ(Game.boltBurst, 9);  // the running burst is cut off
    EXPECT_EQ(Game.shipX, 100);
    EXPECT_EQ(Game.phaseTicks, 0);

    Effects->Clear();
    _moveending();
    EXPECT_EQ(Game.phaseTicks, 1);
    // The departure moves the ship 1 pixel left and 3 up each tick: (100, 150), (99, 147), (98,
    // 144).
    EXPECT_EQ(Game.shipX, 99);
    EXPECT_EQ(Game.shipY, 147);

    // Once started it keeps flying, whatever the captions do.
    ASSERT_TRUE(Effects->Spawn(128, 181, 18, 2, 360, 255));
    _moveending();
    EXPECT_EQ(Game.shipX, 98);
    EXPECT_EQ(Game.shipY, 144);
}

TEST_F(EndingTest, AWonGameIsEnteredWithItsScoreAndHits) {
    Game.score = 150;
    Game.hits = 4;
    Game.phase = EndingSteps;
    // One settled tick short of 128, so a single call with no caption live completes the wait.
    Game.progress = 127;
    _endingstep();
    ASSERT_EQ(Game.mode, NameEntry);
    EXPECT_EQ(Game.entryRow, 0);
    EXPECT_EQ(Game.highScores.scores[0], 150);
    EXPECT_EQ(Game.highScores.hits[0], 4);
}
}  // namespace
