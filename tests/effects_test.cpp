// The effects pool: spawning, the per-tick rules of each kind, the credits query and the two
// spawning routines.
#include "presentation/effects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/random.h"
#include "platform/sound_bank.h"
#include "platform/trig_table.h"

namespace {

// Checks the effects pool by spawning kinds into it, moving the clock by hand and reading the
// slots back. Every test gets a fresh pool, a clock at zero, a fixed random seed and the global
// Effects pointer aimed at the pool under test, so nothing carries over through them. Time passes
// only when a test changes fineClock, and the pool only moves on in Update, so clock and update
// can be driven apart. Many tests reseed the generator, draw the expected numbers themselves,
// reseed and then run the code, which pins both the formulas and the order of the draws. Near the
// end, a counting sound device stands in for real output.
class EffectsPool : public ::testing::Test {
  protected:
    void SetUp() override {
        _buildtrigtable();
        // A fixed seed makes runs repeatable; tests that predict single draws set their own seed
        // just before the call.
        _srand(12345);
        fineClock = 0;
        manager = new EffectsManager();
        // _explode and _sparkburst take no pool argument, so they can reach the pool under test
        // only through this global.
        Effects = manager;
    }
    void TearDown() override {
        // The global is cleared before the delete so that it never points at a freed pool.
        Effects = nullptr;
        delete manager;
    }
    // One game tick: the 4 ms clock moves on by step, then the pool updates.
    void Tick(int step = 4) {
        fineClock += step;
        manager->Update();
    }
    int Live(uint32_t kind) const {
        int n = 0;
        // A slot counts as free when its kind is 0; its other fields may still hold old values, so
        // kind is the only thing to look at.
        for (const EffectSlot& s : manager->slots) n += s.kind == kind ? 1 : 0;
        return n;
    }
    int LiveAll() const {
        int n = 0;
        for (const EffectSlot& s : manager->slots) n += s.kind != 0 ? 1 : 0;
        return n;
    }
    // Fills every slot with a kind that spawns nothing here, leaving no free slot. The ASSERT only
    // returns from this helper, so a failed spawn is reported but does not stop the calling test.
    void Fill() {
        for (int i = 0; i < EffectCount; ++i) ASSERT_TRUE(manager->Spawn(0, 0, 2, 0, 5, 255));
    }
    EffectsManager* manager = nullptr;
};

// The value with the top bit set matters: compared as a signed number it would be negative and
// slip under an upper limit of 20.
TEST_F(EffectsPool, SpawnRefusesKindZeroAndKindsAboveTwenty) {
    for (uint32_t kind : {0u, 21u, 22u, 255u, 0x80000000u}) {
        EXPECT_FALSE(manager->Spawn(10, 10, kind, 0, 5, 255)) << "kind " << kind;
    }
    EXPECT_EQ(LiveAll(), 0);
    // Kind 20 is the highest one accepted, which fixes the upper edge of the range.
    EXPECT_TRUE(manager->Spawn(10, 10, 20, 1, 0, 255));
}

TEST_F(EffectsPool, SpawnTakesFirstFreeSlotAndRefusesWhenFull) {
    ASSERT_TRUE(manager->Spawn(1, 1, 2, 0, 5, 255));
    ASSERT_TRUE(manager->Spawn(2, 2, 2, 0, 5, 255));
    ASSERT_TRUE(manager->Spawn(3, 3, 2, 0, 5, 255));
    // Opens a hole between two live slots. The next spawn must land in slot 1, not in the
    // untouched slot 3 behind them.
    manager->slots[1].kind = 0;
    ASSERT_TRUE(manager->Spawn(9, 9, 3, 0, 4, 255));
    EXPECT_EQ(manager->slots[1].kind, 3u);
    EXPECT_EQ(manager->slots[1].x, 9);
    EXPECT_EQ(manager->slots[3].kind, 0u);

    manager->Clear();
    Fill();
    EXPECT_FALSE(manager->Spawn(0, 0, 2, 0, 5, 255));
}

TEST_F(EffectsPool, SpawnZeroesTheSlotAndKeepsLowByteOfAlpha) {
    fineClock = 77;
    // The slot is dirtied by hand before the spawn, so the zeros expected below can only come from
    // Spawn itself and not from a fresh pool.
    EffectSlot& s = manager->slots[0];
    s.kind = 0;
    s.delay = 9;
    s.frame = 4;
    s.count = 300;
    s.flicker = 1;
    ASSERT_TRUE(manager->Spawn(5, 6, 2, 0, 5, 0x1234));
    EXPECT_EQ(s.kind, 2u);
    // The step count starts at the kind's entry in EffectFrames, 5 for kind 2.
    EXPECT_EQ(s.stepsLeft, 5);
    EXPECT_EQ(s.stepStamp, 77);
    EXPECT_EQ(s.interval, 5);
    // Alpha is stored in a byte, so 0x1234 keeps only 0x34.
    EXPECT_EQ(s.alpha, 0x34);
    EXPECT_EQ(s.delay, 0);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.flicker, 0);
}

// Pins the frame counts and source rectangles (left, top, right, bottom). Some kinds share a
// picture, such as 4 with 9 and 18 with 19. Kind 20 has an empty rectangle here; its size comes
// from the caption table instead.
TEST_F(EffectsPool, TablesHoldEachKindsFramesAndPicture) {
    struct Case {
        uint32_t kind;
        int frames;
        EffectRect rect;
    };
    const Case cases[] = {
        {1, 6, {0, 0, 32, 32}},      {2, 5, {0, 32, 24, 56}},      {3, 3, {0, 112, 16, 128}},
        {4, 1, {0, 144, 48, 160}},   {5, 1, {0, 64, 32, 96}},      {6, 1, {32, 64, 80, 112}},
        {7, 4, {80, 120, 88, 128}},  {8, 3, {80, 112, 88, 120}},   {9, 1, {0, 144, 48, 160}},
        {10, 1, {48, 144, 96, 160}}, {11, 1, {96, 144, 144, 160}}, {12, 1, {0, 160, 256, 176}},
        {13, 4, {0, 176, 24, 192}},  {14, 4, {0, 192, 8, 200}},    {15, 4, {0, 200, 8, 208}},
        {16, 4, {0, 208, 8, 216}},   {17, 1, {0, 240, 16, 256}},   {18, 1, {64, 224, 86, 248}},
        {19, 1, {64, 224, 86, 248}}, {20, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EffectFrames[c.kind], c.frames) << "kind " << c.kind;
        const EffectRect& r = EffectRects[c.kind];
        EXPECT_EQ(r.left, c.rect.left) << "kind " << c.kind;
        EXPECT_EQ(r.top, c.rect.top) << "kind " << c.kind;
        EXPECT_EQ(r.right, c.rect.right) << "kind " << c.kind;
        EXPECT_EQ(r.bottom, c.rect.bottom) << "kind " << c.kind;
    }
}

// The widths here do more than choose a picture: half of a caption's width is the count at which
// it stops opening. Captions 0 and 3 are empty and so have a half width of 0.
TEST_F(EffectsPool, CaptionTableHoldsEachCreditLine) {
    const EffectRect lines[CreditCaptionCount] = {
        {0, 0, 0, 0},       {0, 0, 208, 32},    {120, 40, 240, 72}, {0, 0, 0, 0},
        {0, 32, 112, 72},   {0, 72, 80, 104},   {0, 104, 152, 144}, {0, 144, 160, 184},
        {0, 184, 256, 224}, {0, 248, 256, 288}, {0, 288, 256, 320},
    };
    for (int caption = 0; caption < CreditCaptionCount; ++caption) {
        const EffectRect& r = _captionrect(caption);
        EXPECT_EQ(r.left, lines[caption].left) << "caption " << caption;
        EXPECT_EQ(r.top, lines[caption].top) << "caption " << caption;
        EXPECT_EQ(r.right, lines[caption].right) << "caption " << caption;
        EXPECT_EQ(r.bottom, lines[caption].bottom) << "caption " << caption;
    }
}

TEST_F(EffectsPool, SetUpOfKindsWithOwnRules) {
    // Kind 14 takes its alpha argument as a direction, reduced to 0 .. 359.
    ASSERT_TRUE(manager->Spawn(3, -2, 14, 7, 20, 450));
    // For this kind the fourth argument is the delay and the last one the direction: 450 mod 360
    // gives 90. Positions are held in 1/10000 pixel, so (3, -2) becomes (30000, -20000).
    const EffectSlot& shell = manager->slots[0];
    EXPECT_EQ(shell.alpha, 255);
    EXPECT_EQ(shell.delay, 7);
    EXPECT_EQ(shell.vx, TrigCos[90]);
    EXPECT_EQ(shell.vy, TrigSin[90]);
    EXPECT_EQ(shell.x, 30000);
    EXPECT_EQ(shell.y, -20000);
    EXPECT_TRUE(shell.flicker);
    EXPECT_TRUE(shell.fixedPoint);
    // (rand()/2047) x 2 + 4 is 4 .. 36, sometimes halved to 2 .. 18; always even or halved.
    EXPECT_GE(shell.speed, 2);
    EXPECT_LE(shell.speed, 36);

    ASSERT_TRUE(manager->Spawn(0, 0, 14, 0, 20, 360));
    EXPECT_EQ(manager->slots[1].vx, 10000);
    EXPECT_EQ(manager->slots[1].vy, 0);
    // A direction below zero still lands in the table: -90 is 270, straight up.
    ASSERT_TRUE(manager->Spawn(0, 0, 14, 0, 20, -90));
    EXPECT_EQ(manager->slots[2].vx, TrigCos[270]);
    EXPECT_EQ(manager->slots[2].vy, TrigSin[270]);
    manager->slots[2].kind = 0;  // the spark below takes this slot

    // Kind 16: the rotation byte from the direction, wrapping (255 x 360 / 255 = 360 -> 104).
    ASSERT_TRUE(manager->Spawn(1, 2, 16, 255, 2, 200));
    // Unlike kind 14, this kind takes its direction from the fourth argument and uses the last one
    // as a real alpha.
    const EffectSlot& spark = manager->slots[2];
    EXPECT_EQ(spark.rotation, 104);
    EXPECT_EQ(spark.vx, TrigCos[255]);
    EXPECT_EQ(spark.vy, TrigSin[255]);
    EXPECT_EQ(spark.x, 10000);
    EXPECT_EQ(spark.y, 20000);
    EXPECT_EQ(spark.alpha, 200);
    EXPECT_TRUE(spark.flicker);
    EXPECT_TRUE(spark.fixedPoint);

    // Kind 20 stores its fourth argument as the caption number and replaces the interval passed
    // in, here 0, with 999999. An interval of 0 would make it step on every update.
    ASSERT_TRUE(manager->Spawn(0, 0, 20, 4, 0, 255));
    EXPECT_EQ(manager->slots[3].interval, 999999);
    EXPECT_EQ(manager->slots[3].caption, 4);
    ASSERT_TRUE(manager->Spawn(0, 0, 9, 0, 48, 255));
    EXPECT_EQ(manager->slots[4].vy, -8);
    ASSERT_TRUE(manager->Spawn(0, 0, 1, 0, 5, 255));
    EXPECT_EQ(manager->slots[5].vy, 1);
}

// With draws of 0 to 32767, _rand() / 4095 gives 0 to 8, so vx spans -4 to 4 and vy -1 to 7. The
// horizontal speed is drawn first; swapping the two draws would break the match for most seeds.
TEST_F(EffectsPool, EmbersAndSparksDrawTheirVelocityInOrder) {
    for (uint32_t kind : {7u, 8u}) {
        for (int seed = 1; seed < 40; ++seed) {
            _srand(seed);
            const int vx = _rand() / 4095 - 4;
            const int vy = _rand() / 4095 - 1;
            _srand(seed);
            manager->Clear();
            ASSERT_TRUE(manager->Spawn(0, 0, kind, 0, 20, 255));
            EXPECT_EQ(manager->slots[0].vx, vx);
            EXPECT_EQ(manager->slots[0].vy, vy);
            EXPECT_GE(vx, -4);
            EXPECT_LE(vx, 4);
            EXPECT_GE(vy, -1);
            EXPECT_LE(vy, 7);
        }
    }
}

// A kind with n frames lives for n + 1 steps. stepsLeft goes from 6 to 0 over six steps while the
// frame stops at the last index, 5, and the next step, finding nothing left, frees the slot.
TEST_F(EffectsPool, FireballWithIntervalFiveShowsEachFrameAndLastOneTwice) {
    ASSERT_TRUE(manager->Spawn(40, 50, 1, 0, 5, 255));
    const EffectSlot& s = manager->slots[0];
    // A step needs fineClock more than 5 past the last one: a 4-count tick takes none.
    Tick(4);
    EXPECT_EQ(s.frame, 0);
    EXPECT_EQ(s.stepsLeft, 6);
    EXPECT_EQ(s.y, 51);  // it still sinks by vy each tick
    Tick(1);             // 5 past: not yet more than the interval
    EXPECT_EQ(s.stepsLeft, 6);
    // From here every tick of 6 counts is one step.
    const int frames[] = {1, 2, 3, 4, 5, 5};
    for (int step = 0; step < 6; ++step) {
        Tick(6);
        ASSERT_EQ(s.kind, 1u) << "step " << step + 1;
        EXPECT_EQ(s.frame, frames[step]) << "step " << step + 1;
        EXPECT_EQ(s.stepsLeft, 5 - step);
    }
    EXPECT_EQ(s.x, 40);
    // The sink is tied to updates, not to steps: 50 plus the two short ticks plus six full ones is
    // 58.
    EXPECT_EQ(s.y, 58);
    Tick(6);  // the seventh step frees it
    EXPECT_EQ(s.kind, 0u);
}

// The elapsed time must come from a difference that survives wrap-around. The clock goes from 2
// below INT32_MAX to a negative value, yet 6 counts have passed, more than the interval of 5, so
// one step is due. A plain comparison of the two signed values would see time running backwards.
TEST_F(EffectsPool, StepsGoOnAcrossTheWrapOfTheClock) {
    // The sum is formed in unsigned arithmetic because signed overflow is undefined in C++.
    const uint32_t start = static_cast<uint32_t>(INT32_MAX) - 2u;
    fineClock = static_cast<int32_t>(start);
    ASSERT_TRUE(manager->Spawn(40, 50, 1, 0, 5, 255));
    // Six counts on, the clock has wrapped round to the bottom of its range.
    fineClock = static_cast<int32_t>(start + 6u);
    ASSERT_LT(fineClock, 0);
    manager->Update();
    EXPECT_EQ(manager->slots[0].frame, 1);
    EXPECT_EQ(manager->slots[0].stepStamp, fineClock);
}

// With interval 0 every update takes a step whatever the clock says, but the frame stays at 0 and
// stepStamp keeps its spawn value. Three frames therefore give three live updates, and the fourth
// frees the slot.
TEST_F(EffectsPool, IntervalZeroStepsEveryTickWithoutAnimating) {
    ASSERT_TRUE(manager->Spawn(0, 0, 3, 0, 0, 255));
    const EffectSlot& s = manager->slots[0];
    for (int tick = 1; tick <= 3; ++tick) {
        Tick(1);
        ASSERT_EQ(s.kind, 3u);
        EXPECT_EQ(s.stepsLeft, 3 - tick);
        EXPECT_EQ(s.frame, 0);
        EXPECT_EQ(s.stepStamp, 0);
    }
    Tick(1);
    EXPECT_EQ(s.kind, 0u);
}

// The delay only starts to run once the interval has been exceeded, and the two waits add up: five
// ticks bring the elapsed time to 20, which is not yet more than 20, and the next three take the
// delay from 3 to 0.
TEST_F(EffectsPool, ShellWaitsOutItsDelayThenMovesFromItsSpawnPoint) {
    ASSERT_TRUE(manager->Spawn(100, 200, 14, 3, 20, 0));
    const EffectSlot& s = manager->slots[0];
    // Ticks of 4 counts: the interval has passed (elapsed 24 > 20) at the sixth tick, then
    // the delay runs down one per tick.
    const int delays[] = {3, 3, 3, 3, 3, 2, 1, 0};
    for (int tick = 0; tick < 8; ++tick) {
        fineClock += 4;
        manager->Update();
        EXPECT_EQ(s.delay, delays[tick]) << "tick " << tick + 1;
        EXPECT_EQ(s.x, 1000000) << "tick " << tick + 1;
        EXPECT_EQ(s.y, 2000000) << "tick " << tick + 1;
        EXPECT_EQ(s.stepsLeft, 4);
        EXPECT_EQ(LiveAll(), 1) << "a waiting shell leaves no trail";
    }
    const int speed = s.speed;
    // The ninth tick is the first that both moves the shell and takes a step. The move uses the
    // old velocity, so y does not change yet; only afterwards does gravity add 100 to vy and drag
    // cut both parts to 98 percent, giving vy 98 and vx 9800.
    Tick(4);
    // The first move goes by the launch velocity (10000, 0) times speed / 10.
    EXPECT_EQ(s.x, 1000000 + 10000 * speed / 10);
    EXPECT_EQ(s.y, 2000000);
    EXPECT_EQ(s.stepsLeft, 3);
    EXPECT_EQ(s.vy, 100 * 98 / 100);
    EXPECT_EQ(s.vx, 10000 * 98 / 100);
}

TEST_F(EffectsPool, ShellLeavesTrailOnOddClockAndSparksInItsLastSteps) {
    fineClock = 1;
    // The interval of 1000 keeps steps from falling due during the test, so only the clock's
    // parity and the stepsLeft value set by hand decide what the shell leaves behind.
    ASSERT_TRUE(manager->Spawn(100, 100, 14, 0, 1000, 0));
    EffectSlot& s = manager->slots[0];
    manager->Update();  // clock 1: odd
    ASSERT_EQ(Live(15), 1);
    // Trail pieces are placed in whole pixels, so the shell's fixed-point position is divided by
    // 10000 first. The match with the shell's position after the update shows that the trail is
    // laid where the shell now is.
    EXPECT_EQ(manager->slots[1].x, s.x / 10000);
    EXPECT_EQ(manager->slots[1].y, s.y / 10000);
    EXPECT_EQ(manager->slots[1].interval, 6);
    fineClock = 2;
    manager->Update();  // even: nothing new
    EXPECT_EQ(LiveAll(), 2);

    s.stepsLeft = 1;
    fineClock = 3;
    manager->Update();
    ASSERT_EQ(Live(16), 1);
    const EffectSlot& spark = manager->slots[2];
    EXPECT_EQ(spark.interval, 2);
    EXPECT_GE(spark.alpha, 155);
    EXPECT_TRUE(spark.fixedPoint);
    // The spark landed above the shell's slot, so it has already had its first move.
    EXPECT_EQ(spark.x, s.x / 10000 * 10000 + spark.vx * 15 / 10);
}

TEST_F(EffectsPool, ShellTrailsUntilItsLastTwoStepsThenSparks) {
    struct Case {
        int stepsLeft;
        uint32_t spawned;
    };
    // The switch from trail to sparks lies between 2 and 1 steps left. No step falls due in this
    // update, so the shell sees exactly the value set by hand.
    const Case cases[] = {{4, 15}, {2, 15}, {1, 16}, {0, 16}};
    for (const Case& c : cases) {
        manager->Clear();
        fineClock = 1;
        ASSERT_TRUE(manager->Spawn(100, 100, 14, 0, 1000, 0));
        manager->slots[0].stepsLeft = c.stepsLeft;
        manager->Update();  // odd clock, no step
        EXPECT_EQ(manager->slots[1].kind, c.spawned) << "steps left " << c.stepsLeft;
    }
}

TEST_F(EffectsPool, FadingStarsEndOnlyBelowFour) {
    struct Case {
        uint32_t kind;
        int alphaBefore;
        bool freed;
    };
    // The small star fades by 2, the sparkle too: 6 leaves 4 and lives, 5 leaves 3 and ends.
    const Case cases[] = {{17, 6, false}, {17, 5, true}, {19, 6, false}, {19, 5, true}};
    for (const Case& c : cases) {
        manager->Clear();
        ASSERT_TRUE(manager->Spawn(10, 20, c.kind, 0, 128, 255));
        // Alpha is written after the spawn because kind 19 draws its own opacity and ignores the
        // argument.
        manager->slots[0].alpha = static_cast<uint8_t>(c.alphaBefore);
        manager->Update();
        EXPECT_EQ(manager->slots[0].kind == 0, c.freed) << "kind " << c.kind << " alpha " << c.alphaBefore;
    }
}

TEST_F(EffectsPool, SpawnedIntoHigherSlotIsUpdatedInTheSamePassLowerSlotWaits) {
    // A star in slot 1 with slot 0 free: its sparkle goes to slot 0 and is left for next tick.
    manager->slots[0].kind = 2;
    ASSERT_TRUE(manager->Spawn(128, 181, 18, 1, 360, 255));
    manager->slots[0].kind = 0;
    manager->Update();
    const EffectSlot& star = manager->slots[1];
    const EffectSlot& lower = manager->slots[0];
    ASSERT_EQ(lower.kind, 19u);
    // Update walks the slots upwards and had already passed slot 0 when the sparkle arrived, so
    // the offset is still the raw draw of 0 to 4 without the one pixel fall.
    EXPECT_GE(lower.y - star.y, 0);
    EXPECT_LE(lower.y - star.y, 4);
    const uint8_t spawnAlpha = lower.alpha;

    // Now the next sparkle lands in slot 2, above the star, and falls one pixel at once.
    _srand(99);
    // The vertical offset is drawn before the horizontal one. Slot 0's sparkle is updated before
    // the star, so this prediction also relies on a sparkle's own update drawing no random
    // numbers.
    const int s = _rand() % 5;
    const int t = _rand() % 5;
    _srand(99);
    manager->Update();
    const EffectSlot& higher = manager->slots[2];
    ASSERT_EQ(higher.kind, 19u);
    EXPECT_EQ(higher.x, star.x + t - 2);
    EXPECT_EQ(higher.y, star.y + s + 1);
    EXPECT_EQ(lower.alpha, static_cast<uint8_t>(spawnAlpha - 2));
}

// The star keeps its centre in vx and vy, since its position is worked out afresh from count on
// each update: the angle is (2 x count + 270) mod 360 and the radius 200 - count x 20 / 36. The
// start is 181 - 199 = -18, because the table's sine at 270 degrees is just short of a full 10000.
TEST_F(EffectsPool, StarSpiralsFromAboveTheCentreAndBecomesItsCaption) {
    ASSERT_TRUE(manager->Spawn(128, 181, 18, 6, 360, 255));
    const EffectSlot& s = manager->slots[0];
    EXPECT_EQ(s.x, 128);
    EXPECT_EQ(s.y, -18);
    EXPECT_EQ(s.vx, 128);
    EXPECT_EQ(s.vy, 181);
    EXPECT_EQ(s.interval, 999999);

    int atCentre = 0;
    for (int update = 1; update <= 361; ++update) {
        fineClock += 4;
        manager->Update();
        ASSERT_EQ(s.kind, 18u) << "update " << update;
        EXPECT_EQ(s.count, update);
        // Overwritten on each match, so it ends up holding the latest update at which the star
        // stood on its centre.
        if (s.x == 128 && s.y == 181) atCentre = update;
        if (update == 45) {
            // A quarter turn clockwise of the start: (2 x 45 + 270) mod 360 = 0, to the right.
            EXPECT_EQ(s.x, 128 + (200 - 45 * 20 / 36) * TrigCos[0] / 10000);
            EXPECT_EQ(s.y, 181);
        }
    }
    EXPECT_EQ(atCentre, 361) << "only the last position is the centre";
    EXPECT_GT(Live(19), 0);
    fineClock += 4;
    manager->Update();  // the 362nd
    // The star frees its slot before the caption is spawned, so the caption takes that same slot,
    // the lowest free one. The pass has already dealt with it, which is why its count is still 0.
    ASSERT_EQ(s.kind, 20u);
    EXPECT_EQ(s.caption, 6);
    EXPECT_EQ(s.x, 128);
    EXPECT_EQ(s.y, 181);
    EXPECT_EQ(s.count, 0) << "a caption freshly made in the star's own slot waits for next tick";
    EXPECT_EQ(Live(18), 0);
}

// Follows one caption through its life by count: up to half its width it opens with two sparkles
// per tick, then it stands until 256, then it drifts up and is freed above the screen.
TEST_F(EffectsPool, CaptionOpensWithSparklesThenStandsThenLeaves) {
    // Caption 5 is 80 pixels wide: half 40.
    ASSERT_TRUE(manager->Spawn(100, 200, 20, 5, 0, 255));
    const EffectSlot& s = manager->slots[0];
    for (int count = 1; count <= 40; ++count) {
        const int before = Live(19);
        Tick();
        // Exactly two more each time holds only because no sparkle dies yet: they start at 191 or
        // more and lose 2 per tick, so the shortest-lived still lasts over 90 ticks.
        EXPECT_EQ(Live(19), before + 2) << "count " << count;
    }
    EXPECT_FALSE(manager->CreditsReached(2)) << "at count = half it is still opening";
    Tick();
    EXPECT_TRUE(manager->CreditsReached(2));
    EXPECT_FALSE(manager->CreditsReached(0));
    for (int count = 42; count <= 256; ++count) {
        const int before = Live(19);
        Tick();
        EXPECT_EQ(s.y, 200);
        // No new sparkles appear once the caption is open, so their number can only stay or fall.
        EXPECT_LE(Live(19), before);
    }
    EXPECT_EQ(s.count, 256);
    EXPECT_TRUE(manager->CreditsReached(0));
    EXPECT_FALSE(manager->CreditsReached(1));
    // Leaving: y -= vy / 8 with vy growing by one per tick up to 32.
    int y = 200;
    int vy = 0;
    int ticks = 0;
    // The tick limit keeps a caption that never leaves from hanging the test.
    while (s.kind == 20 && ticks < 1000) {
        Tick();
        // The move uses the speed from before this tick's growth. Integer division holds the
        // caption still while vy is 0 to 7, and the cap of 32 limits the climb to 4 pixels a tick.
        y -= vy / 8;
        vy = vy + 1 > 32 ? 32 : vy + 1;
        ++ticks;
        if (s.kind == 20) {
            EXPECT_EQ(s.y, y);
            EXPECT_EQ(s.vy, vy);
        }
    }
    // The local y follows the caption even through the tick that frees it, so it shows that the
    // slot was given up only once y had passed -32.
    EXPECT_LT(y, -32);
    EXPECT_TRUE(manager->CreditsReached(1));
}

// A width of 0 gives a half of 0, so the first update already takes count past it: no sparkles are
// made and the caption counts as open.
TEST_F(EffectsPool, EmptyCaptionsOpenAtOnceWithoutSparkles) {
    for (int caption : {0, 3}) {
        manager->Clear();
        ASSERT_TRUE(manager->Spawn(128, 181, 20, caption, 0, 255));
        manager->Update();
        EXPECT_EQ(Live(19), 0) << "caption " << caption;
        EXPECT_TRUE(manager->CreditsReached(2)) << "caption " << caption;
    }
}

TEST_F(EffectsPool, SparklesLieTwoEitherSideAndUpToFourBelow) {
    std::vector<int> seenX(5, 0), seenY(5, 0);
    for (int seed = 1; seed <= 60; ++seed) {
        // A star: its sparkle lands above it and falls one pixel in the same pass.
        manager->Clear();
        ASSERT_TRUE(manager->Spawn(128, 181, 18, 1, 360, 255));
        _srand(seed);
        manager->Update();
        const EffectSlot& star = manager->slots[0];
        const EffectSlot& sparkle = manager->slots[1];
        ASSERT_EQ(sparkle.kind, 19u);
        const int dx = sparkle.x - star.x;
        // Takes back the one pixel the sparkle fell in its first update, leaving the drawn offset.
        const int dy = sparkle.y - 1 - star.y;
        ASSERT_GE(dx, -2);
        ASSERT_LE(dx, 2);
        ASSERT_GE(dy, 0);
        ASSERT_LE(dy, 4);
        seenX[dx + 2]++;
        seenY[dy]++;

        // A caption: the vertical offset is drawn first, then the horizontal, for each side.
        manager->Clear();
        ASSERT_TRUE(manager->Spawn(100, 50, 20, 1, 0, 255));
        // The update raises count to 10 before it is used, so the sparkles appear 10 pixels left
        // and right of the middle. Caption 1 has a half width of 104, so it is still opening.
        manager->slots[0].count = 9;
        _srand(seed);
        const int s1 = _rand() % 5;
        const int t1 = _rand() % 5;
        // Spawning the left sparkle uses two numbers for its own set-up, so they must be skipped
        // here before the right sparkle's offsets are drawn.
        _rand();  // the left sparkle's rotation
        _rand();  // and its alpha
        const int s2 = _rand() % 5;
        const int t2 = _rand() % 5;
        _srand(seed);
        manager->Update();
        ASSERT_EQ(manager->slots[1].kind, 19u);
        ASSERT_EQ(manager->slots[2].kind, 19u);
        EXPECT_EQ(manager->slots[1].x, 100 - 10 + t1 - 2);
        EXPECT_EQ(manager->slots[1].y, 50 + s1 + 1);
        EXPECT_EQ(manager->slots[2].x, 100 + 10 + t2 - 2);
        EXPECT_EQ(manager->slots[2].y, 50 + s2 + 1);
    }
    // Sixty seeds are enough to see each of the five offsets on both axes, so a range that is too
    // narrow fails here although the limits above would pass.
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(seenX[i], 0) << "horizontal offset " << i - 2;
        EXPECT_GT(seenY[i], 0) << "vertical offset " << i;
    }
}

// A star blocks every level. Level 0 asks that each caption has reached count 256, level 1 that no
// caption is left, and level 2 that each caption has opened past half its width. With neither
// stars nor captions in the pool all three hold, whatever else is live.
TEST_F(EffectsPool, CreditsReachedAtEachLevel) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, int>> effects;  // kind, count (captions are caption 1, half 104)
        bool level0, level1, level2;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, true, true, true},
        {"only other kinds", {{1, 0}, {19, 0}}, true, true, true},
        {"a star", {{18, 400}}, false, false, false},
        {"opening", {{20, 104}}, false, false, false},
        {"fully open", {{20, 105}}, false, false, true},
        {"about to leave", {{20, 256}}, true, false, true},
        {"one leaving, one opening", {{20, 300}, {20, 50}}, false, false, false},
        {"all leaving", {{20, 300}, {20, 256}}, true, false, true},
        {"a caption and a star", {{20, 300}, {18, 10}}, false, false, false},
    };
    for (const Case& c : cases) {
        manager->Clear();
        for (auto [kind, count] : c.effects) {
            ASSERT_TRUE(manager->Spawn(0, 0, kind, 1, 360, 255));
            // The newest effect is recognised by its count still being 0; those spawned before it
            // in the same case already carry their own counts. For entries with a count of 0 this
            // changes nothing.
            for (EffectSlot& s : manager->slots)
                if (s.kind == kind && s.count == 0) s.count = count;
        }
        EXPECT_EQ(manager->CreditsReached(0), c.level0) << c.what;
        EXPECT_EQ(manager->CreditsReached(1), c.level1) << c.what;
        EXPECT_EQ(manager->CreditsReached(2), c.level2) << c.what;
        EXPECT_EQ(manager->CreditsReached(3), c.level0) << c.what << ": other levels act like 0";
        EXPECT_EQ(manager->CreditsReached(-1), c.level0) << c.what;
    }
}

// Spawn accepts a caption number it has no entry for, and the lookup then yields an empty
// rectangle, so the caption behaves like 0 and 3. Valid numbers are 0 to 10, and both neighbours
// of that range are checked.
TEST_F(EffectsPool, CaptionNumbersOutsideTheTableReadAsEmpty) {
    ASSERT_TRUE(manager->Spawn(128, 181, 20, 40, 0, 255));
    manager->Update();
    EXPECT_EQ(Live(19), 0);
    EXPECT_TRUE(manager->CreditsReached(2));
    EXPECT_EQ(_captionrect(-1).right, 0);
    EXPECT_EQ(_captionrect(11).right, 0);
    EXPECT_EQ(_captionrect(10).bottom, 320);
}

// Alpha drops by 2 per update in a byte, so 1 wraps to 255 instead of stopping at 0. In normal use
// this is never reached: the kind has one frame and so lives for two steps of 52 counts each, 26
// ticks in all, by which time alpha has only fallen to about 205.
TEST_F(EffectsPool, PowerUpCaptionAlphaWrapsAndItEndsLongBeforeWrapping) {
    ASSERT_TRUE(manager->Spawn(0, 100, 9, 0, 48, 1));
    manager->Update();
    EXPECT_EQ(manager->slots[0].alpha, 255);

    manager->Clear();
    ASSERT_TRUE(manager->Spawn(0, 100, 9, 0, 48, 255));
    const EffectSlot& s = manager->slots[0];
    int ticks = 0;
    int lowest = 255;
    while (s.kind == 9) {
        Tick(4);
        ++ticks;
        if (s.kind == 9 && s.alpha < lowest) lowest = s.alpha;
    }
    EXPECT_EQ(ticks, 26);  // two steps, each at the first tick more than 48 counts on: 52
    EXPECT_GT(lowest, 150);
}

TEST_F(EffectsPool, PowerUpCaptionRisesOnceItsSpeedTurnsPositive) {
    ASSERT_TRUE(manager->Spawn(0, 100, 9, 0, 1000, 255));
    const EffectSlot& s = manager->slots[0];
    // vy runs -8, -7, .. 0 without moving it; from 1 on it rises by vy / 8.
    int y = 100;
    for (int tick = 0; tick < 30; ++tick) {
        const int vy = -8 + tick;
        // The clock stands still, so no step falls due and the movement can be seen to depend on
        // updates alone.
        Tick(0);
        // Integer division delays the first visible move until vy is 8. The last pass has vy 21,
        // and by then the caption has risen 20 pixels, to y 80.
        if (vy > 0) y -= vy / 8;
        EXPECT_EQ(s.y, y);
        EXPECT_EQ(s.vy, vy + 1);
    }
}

TEST_F(EffectsPool, KindRulesTable) {
    struct Case {
        const char* what;
        uint32_t kind;
        int param, interval, alpha;
        int clock;          // fineClock for the update
        int alphaAfter;     // -1: not checked
        int rotationAfter;  // -1: not checked
        bool freed;
    };
    // The glow's opacity is 64 + 64 x (stepsLeft x interval + elapsed) / (frames x interval). In
    // the second row the step has already lowered stepsLeft to 0, but the elapsed time is the one
    // from before it: 64 x 21 / 20 is 67, plus 64 makes 131. The fading rows below show alpha
    // wrapping as a byte, such as 3 - 5 giving 254.
    const Case cases[] = {
        // 64 + 64 x (1 x 20 + 10) / (1 x 20)
        {"glow fades by time left", 5, 0, 20, 128, 10, 160, -1, false},
        // a step at 21: stepsLeft 0, elapsed 21 from before the step
        {"glow after its step", 5, 0, 20, 128, 21, 131, -1, false},
        // an interval of 0 leaves nothing to divide by: the glow keeps its opacity
        {"glow with no interval", 5, 0, 0, 128, 0, 128, -1, false},
        {"figure turns", 6, 0, 1000, 9, 1, 9, 2, false},
        {"point caption fades", 13, 0, 1000, 1, 1, 255, -1, false},
        {"small star fades and turns", 17, 0, 128, 200, 1, 198, 45, false},
        {"small star ends below 4", 17, 0, 128, 5, 1, 3, -1, true},
        {"firework spark fades", 16, 10, 1000, 3, 1, 254, -1, false},
    };
    for (const Case& c : cases) {
        manager->Clear();
        // The clock is reset before the spawn so that stepStamp is 0 and the clock value set
        // afterwards is itself the elapsed time.
        fineClock = 0;
        ASSERT_TRUE(manager->Spawn(0, 0, c.kind, c.param, c.interval, c.alpha));
        fineClock = c.clock;
        manager->Update();
        const EffectSlot& s = manager->slots[0];
        EXPECT_EQ(s.kind == 0, c.freed) << c.what;
        if (c.freed) continue;
        if (c.alphaAfter >= 0) {
            EXPECT_EQ(s.alpha, c.alphaAfter) << c.what;
        }
        if (c.rotationAfter >= 0) {
            EXPECT_EQ(s.rotation, c.rotationAfter) << c.what;
        }
    }
}

// Rotation is a byte that goes up by one per update, so 255 turns over to 0. Alpha goes 7, 5, 3,
// and the value below 4 ends the sparkle on the second update.
TEST_F(EffectsPool, SparkleFallsTurnsAndEndsWhenFaded) {
    ASSERT_TRUE(manager->Spawn(10, 20, 19, 0, 128, 255));
    EffectSlot& s = manager->slots[0];
    EXPECT_GE(s.alpha, 191);
    s.alpha = 7;
    s.rotation = 255;
    manager->Update();
    ASSERT_EQ(s.kind, 19u);
    EXPECT_EQ(s.y, 21);
    EXPECT_EQ(s.rotation, 0);
    EXPECT_EQ(s.alpha, 5);
    manager->Update();
    EXPECT_EQ(s.kind, 0u);
}

TEST_F(EffectsPool, ClearFreesEverySlot) {
    Fill();
    manager->Clear();
    EXPECT_EQ(LiveAll(), 0);
}

// A sound device that makes buffers which only count their plays.
int plays = 0;
// Stands in for a real buffer: it holds writable memory for the wave data and counts plays in the
// global, since the test never gets hold of the buffers themselves. Release deletes the object, so
// it must be created with new and not be touched afterwards.
class CountingBuffer : public SoundBuffer {
  public:
    explicit CountingBuffer(uint32_t bytes) : data(bytes) {}
    HRESULT Play(uint32_t, uint32_t, uint32_t) override {
        ++plays;
        return DS_OK;
    }
    HRESULT Stop() override { return DS_OK; }
    HRESULT GetStatus(uint32_t* status) override {
        *status = 0;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(uint32_t) override { return DS_OK; }
    HRESULT SetPan(int32_t) override { return DS_OK; }
    // The memory is one straight block, so the first region covers the whole request and the
    // second is reported as empty. The second pair of pointers may be null.
    HRESULT Lock(uint32_t offset, uint32_t bytes, void** r1, uint32_t* b1, void** r2, uint32_t* b2,
                 uint32_t) override {
        *r1 = data.data() + offset;
        *b1 = bytes;
        if (r2) *r2 = nullptr;
        if (b2) *b2 = 0;
        return DS_OK;
    }
    HRESULT Unlock(void*, uint32_t, void*, uint32_t) override { return DS_OK; }
    uint32_t Release() override {
        delete this;
        return 0;
    }
    std::vector<uint8_t> data;
};
// Hands out a counting buffer of the size asked for. As with the buffers, Release deletes the
// device, so whoever holds it must release it exactly once.
class CountingDevice : public SoundDevice {
  public:
    HRESULT SetCooperativeLevel(uint32_t) override { return DS_OK; }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, SoundBuffer** out) override {
        *out = new CountingBuffer(desc->dwBufferBytes);
        return DS_OK;
    }
    uint32_t Release() override {
        delete this;
        return 0;
    }
};
HRESULT MakeCountingDevice(SoundDevice** out) {
    *out = new CountingDevice();
    return DS_OK;
}

// Writes the smallest useful wave file: a 44-byte header and eight samples of 128, which is
// silence in unsigned 8-bit sound. The format is plain PCM, mono, at 11025 samples a second.
void WriteWave(const std::string& path) {
    const uint8_t samples[8] = {128, 128, 128, 128, 128, 128, 128, 128};
    uint8_t image[44 + 8] = {};
    // memcpy stores numbers in the machine's own byte order, which matches the little-endian file
    // format only on a little-endian machine. It also avoids unaligned writes into the byte array.
    auto put32 = [&](int at, uint32_t v) { std::memcpy(image + at, &v, 4); };
    auto put16 = [&](int at, uint16_t v) { std::memcpy(image + at, &v, 2); };
    std::memcpy(image, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 52 bytes in the file give 44.
    put32(4, 36 + 8);
    std::memcpy(image + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 11025);
    put32(28, 11025);
    put16(32, 1);
    put16(34, 8);
    std::memcpy(image + 36, "data", 4);
    put32(40, 8);
    std::memcpy(image + 44, samples, 8);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image, 1, sizeof image, f);
    std::fclose(f);
}

TEST_F(EffectsPool, ExplodeInFullPoolAddsNothingButStillSounds) {
    char dir[] = "/tmp/effects_testXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    WriteWave(std::string(dir) + "/temp2.wav");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    // The sound bank is to find temp2.wav by its bare name, so the working directory has to be the
    // temporary one before _initsound runs.
    ASSERT_EQ(chdir(dir), 0);
    // The factory must be in place before _initsound, which is what creates the device.
    SetSoundDeviceFactory(MakeCountingDevice);
    soundOn = 1;
    plays = 0;
    const bool ready = _initsound();

    _explode(50, 60, 255);
    EXPECT_EQ(Live(1), 3);
    EXPECT_EQ(Live(7), 5);
    // Plays are noted after the first explosion so that the one made by the second, in a full
    // pool, can be told apart.
    const int afterFirst = plays;

    manager->Clear();
    Fill();
    // Compared byte for byte afterwards, so that a change to a live slot shows up as well as a new
    // effect.
    std::array<EffectSlot, EffectCount> before = manager->slots;
    _explode(50, 60, 255);
    EXPECT_EQ(std::memcmp(before.data(), manager->slots.data(), sizeof before), 0);
    if (ready) {
        EXPECT_EQ(afterFirst, 1);
        EXPECT_EQ(plays, 2);
    } else {
        // A failed start is reported as a failure, so the play counts cannot be skipped unnoticed.
        ADD_FAILURE() << "the sound bank did not start on a counting device";
    }

    _releasesound();
    SetSoundDeviceFactory(nullptr);
    // Leaves the temporary directory before it is removed; rmdir also needs it empty, so the wave
    // file goes first.
    ASSERT_EQ(chdir(old), 0);
    std::remove((std::string(dir) + "/temp2.wav").c_str());
    rmdir(dir);
}

TEST_F(EffectsPool, ExplodeScattersFireballsByDistanceAndInterval) {
    for (int seed = 1; seed <= 30; ++seed) {
        manager->Clear();
        _srand(seed);
        _explode(100, 100, 200);
        for (int i = 0; i < 3; ++i) {
            const EffectSlot& s = manager->slots[i];
            ASSERT_EQ(s.kind, 1u);
            EXPECT_EQ(s.interval, 5 + 2 * i);
            EXPECT_EQ(s.alpha, 200);
            // The largest offset shrinks with each fireball: 20, 6 and 4 pixels for i = 0, 1 and
            // 2. Offsets are never negative, so the scatter goes only right and down from the
            // given point.
            const int reach = 32767 / (3276 * i + 1638);
            EXPECT_GE(s.x, 100);
            EXPECT_LE(s.x, 100 + reach);
            EXPECT_GE(s.y, 100);
            EXPECT_LE(s.y, 100 + reach);
        }
        for (int i = 3; i < 8; ++i) {
            EXPECT_EQ(manager->slots[i].kind, 7u);
            EXPECT_EQ(manager->slots[i].x, 100);
            EXPECT_EQ(manager->slots[i].interval, 20);
        }
    }
    // The first random number of each pair moves it down, the second right.
    manager->Clear();
    _srand(7);
    const int r1 = _rand();
    const int r2 = _rand();
    _srand(7);
    _explode(0, 0, 255);
    EXPECT_EQ(manager->slots[0].x, r2 / 1638);
    EXPECT_EQ(manager->slots[0].y, r1 / 1638);
}

TEST_F(EffectsPool, SparkBurstMakesSixSparks) {
    _sparkburst(30, 40);
    EXPECT_EQ(Live(8), 6);
    EXPECT_EQ(LiveAll(), 6);
    EXPECT_EQ(manager->slots[5].x, 30);
    EXPECT_EQ(manager->slots[5].alpha, 255);
}

// The number drawn right after Spawn shows how many it used: r0 if none, r1 if one, r2 if two. An
// extra or missing draw in a kind's set-up would shift the random sequence for everything after
// it.
TEST_F(EffectsPool, SpawnDrawsEachKindsRandomNumbersInOrder) {
    // How many numbers each kind's set-up takes, and what it makes of the first two.
    bool halved = false, whole = false;
    for (int seed = 1; seed <= 40; ++seed) {
        _srand(seed);
        const int r0 = _rand();
        const int r1 = _rand();
        const int r2 = _rand();
        struct Case {
            uint32_t kind;
            int used;
        };
        for (const Case c :
             {Case{12, 1}, Case{19, 2}, Case{14, 2}, Case{1, 0}, Case{9, 0}, Case{18, 0}, Case{20, 0}}) {
            manager->Clear();
            _srand(seed);
            ASSERT_TRUE(manager->Spawn(10, 10, c.kind, 0, 20, 0));
            const int next = _rand();
            EXPECT_EQ(next, c.used == 0   ? r0
                            : c.used == 1 ? r1
                                          : r2)
                << "kind " << c.kind << " seed " << seed;
            const EffectSlot& e = manager->slots[0];
            if (c.kind == 12) {
                EXPECT_EQ(e.rotation, r0 / 128) << seed;
            }
            if (c.kind == 19) {
                EXPECT_EQ(e.rotation, r0 / 128) << seed;
                EXPECT_EQ(e.alpha, r1 / 511 + 191) << seed;
            }
            if (c.kind == 14) {
                const int speed = (r0 / 2047) * 2 + 4;
                // The second draw decides the halving: a multiple of 4 cuts the speed in half. The
                // two flags make sure that the forty seeds covered both outcomes.
                EXPECT_EQ(e.speed, r1 % 4 == 0 ? speed / 2 : speed) << seed;
                (r1 % 4 == 0 ? halved : whole) = true;
            }
        }
    }
    EXPECT_TRUE(halved);
    EXPECT_TRUE(whole);
}

TEST_F(EffectsPool, RaysTakeAFreshRandomTurnEveryTick) {
    ASSERT_TRUE(manager->Spawn(50, 50, 12, 0, 1000, 224));
    for (int tick = 0; tick < 5; ++tick) {
        // Reseeding for each tick ties the rotation to that tick's first draw. 32767 / 128 is 255,
        // so the result fills the byte without wrapping.
        _srand(100 + tick);
        const int r = _rand();
        _srand(100 + tick);
        manager->Update();
        EXPECT_EQ(manager->slots[0].rotation, r / 128) << "tick " << tick;
        EXPECT_EQ(manager->slots[0].alpha, 224);
    }
}

TEST_F(EffectsPool, ShellSparkTakesItsOpacityBeforeItsDirection) {
    for (int seed = 1; seed <= 20; ++seed) {
        manager->Clear();
        fineClock = 1;
        ASSERT_TRUE(manager->Spawn(100, 100, 14, 0, 1000, 0));
        EffectSlot& shell = manager->slots[0];
        shell.stepsLeft = 1;
        _srand(seed);
        // Opacity comes out as 155 to 255 and direction as 0 to 360. The shell must draw them in
        // this order; swapping them would change both values.
        const int a = _rand() / 327 + 155;
        const int d = _rand() / 91;
        _srand(seed);
        fineClock = 3;
        manager->Update();
        const EffectSlot& spark = manager->slots[1];
        ASSERT_EQ(spark.kind, 16u) << seed;
        // Already updated once in this pass: 5 less opacity.
        EXPECT_EQ(spark.alpha, a - 5) << seed;
        // Only the rotation uses the 255 scale, cut to a byte: a direction of 100 gives 141, and
        // 255 gives 360, stored as 104. The velocity uses the direction itself, mod 360.
        EXPECT_EQ(spark.rotation, d * 360 / 255 % 256) << seed;
        EXPECT_EQ(spark.vx, TrigCos[d % 360]) << seed;
        EXPECT_EQ(spark.vy, TrigSin[d % 360]) << seed;
    }
}

TEST_F(EffectsPool, FireworkSparkFliesOneAndAHalfTimesItsDirectionEachTick) {
    struct Case {
        int direction;
        int x, y;  // in 1/10000 pixel after one tick, from (10, 20)
    };
    // The table holds 9999, not 10000, for the full sine at 90 degrees and likewise -9999 for the
    // cosine at 180, so those moves are 14998 and not 15000.
    const Case cases[] = {
        {0, 100000 + 15000, 200000},
        {90, 100000, 200000 + 9999 * 15 / 10},
        {180, 100000 - 9999 * 15 / 10, 200000},
        {360, 100000 + 15000, 200000},  // the random direction reaches 360, which is 0
    };
    for (const Case& c : cases) {
        manager->Clear();
        ASSERT_TRUE(manager->Spawn(10, 20, 16, c.direction, 1000, 200));
        manager->Update();
        const EffectSlot& s = manager->slots[0];
        EXPECT_EQ(s.x, c.x) << c.direction;
        EXPECT_EQ(s.y, c.y) << c.direction;
        EXPECT_EQ(s.alpha, 195) << c.direction;
    }
}

// Speed starts at 24 and falls by one per update, and each rise is vy / 8 in whole pixels: 3 once,
// 2 for eight updates, then 1, which is 20 pixels over this loop. The frame stays at 0 because the
// clock does not move and no step falls due.
TEST_F(EffectsPool, PointCaptionRisesEverSlower) {
    ASSERT_TRUE(manager->Spawn(0, 100, 13, 0, 1000, 255));
    const EffectSlot& s = manager->slots[0];
    int y = 100;
    for (int vy = 24; vy > 14; --vy) {
        manager->Update();
        y -= vy / 8;
        EXPECT_EQ(s.y, y) << vy;
        EXPECT_EQ(s.vy, vy - 1);
        EXPECT_EQ(s.frame, 0);
    }
}

}  // namespace
