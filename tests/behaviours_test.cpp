// The thirteen ordinary enemy behaviours: their movement, their firing and the order in which
// they draw random numbers. Bullets are read back from the slots the bullet manager filled and
// compared with what the same calls make on a second manager.
#include "enemies/behaviours.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/random.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"

namespace {

// What a fired bullet is made of.
struct Shot {
    int32_t kind, x, y, dirX, dirY, bulletClass, speed, angle;
    // The defaulted comparison covers every field, so EXPECT_EQ on two lists of shots checks
    // position, direction, class, speed and angle together, as well as number and order.
    bool operator==(const Shot&) const = default;
};
// Found by GoogleTest through argument-dependent lookup, so a failed comparison prints readable
// shots instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Shot& s) {
    return out << "{kind " << s.kind << " at " << s.x << "," << s.y << " dir " << s.dirX << "," << s.dirY
               << " class " << s.bulletClass << " speed " << s.speed << " angle " << s.angle << "}";
}

// Takes the bullets out of a manager, in slot order.
std::vector<Shot> takeShots(BulletManager& manager) {
    std::vector<Shot> shots;
    for (const BulletSlot& b : manager.slots)
        if (b.active) shots.push_back({b.kind, b.x, b.y, b.dirX, b.dirY, b.bulletClass, b.speed, b.angle});
    // Emptying the manager means the next call returns only what was fired since this one. The
    // tests rely on that to assign bullets to single ticks.
    manager.Clear();
    return shots;
}

// Both managers must get the same classes, since a list from one is compared field by field with a
// list from the other.
void registerClasses(BulletManager& manager, Surface& sheet) {
    for (int i = 0; i <= 10; ++i) manager.RegisterBulletClass(i, RECT{0, 0, 16, 16}, 1, &sheet);
}

class Behaviour : public ::testing::Test {
  protected:
    // Some tests also call this directly inside a loop to give each case a fresh game state, enemy
    // and bullet manager. It therefore has to work when run repeatedly on one fixture.
    void SetUp() override {
        _buildtrigtable();
        _srand(1);
        Game = GameState{};
        Game.shipX = 100;
        Game.shipY = 300;
        fineClock = 0;
        effects = std::make_unique<EffectsManager>();
        Effects = effects.get();
        bullets = std::make_unique<BulletManager>();
        Bullets = bullets.get();
        registerClasses(*bullets, sheet);
        registerClasses(reference, sheet);
        e = EnemySlot{};
        e.active = 1;
    }
    void TearDown() override {
        // The globals are cleared here because the objects they point to die with the fixture,
        // just after this call.
        Bullets = nullptr;
        Effects = nullptr;
    }

    // A fresh enemy of this type at (x, y), after its set-up call.
    EnemySlot& spawn(int type, int x, int y) {
        // Clearing the slot puts state back to 0, which makes the table call below the set-up
        // call. The random generator is left alone, so a test seeds it before spawning, and set-up
        // may replace the x and y given here.
        e = EnemySlot{};
        e.active = 1;
        e.type = e.kind = type;
        e.x = x;
        e.y = y;
        e.hitPoints = EnemyHitPoints[static_cast<size_t>(type)];
        e.armour = EnemyArmour[static_cast<size_t>(type)];
        BehaviourTable[static_cast<size_t>(type)](e);
        return e;
    }
    // Runs one tick and passes on the behaviour's result: true while the enemy stays, false once
    // it has left.
    bool step() { return BehaviourTable[static_cast<size_t>(e.type)](e); }
    std::vector<Shot> fired() { return takeShots(*bullets); }

    // The ticks (1, 2, ...) on which the enemy fired, calling it until it leaves or limit ticks.
    struct Life {
        // fireTicks[i] and volleys[i] describe the same shot. The set-up call made by spawn is not
        // counted as a tick.
        int ticks = 0;
        std::vector<int> fireTicks;
        std::vector<std::vector<Shot>> volleys;
    };
    Life live(int limit) {
        Life life;
        while (life.ticks < limit) {
            ++life.ticks;
            bool stays = step();
            // Shots are collected before the stay test, so a bullet fired on the leaving tick is
            // still recorded, and that tick is included in ticks.
            std::vector<Shot> shots = fired();
            if (!shots.empty()) {
                life.fireTicks.push_back(life.ticks);
                life.volleys.push_back(shots);
            }
            if (!stays) break;
        }
        return life;
    }

    // Makes the expected bullets by firing on the reference manager and emptying it at once, so
    // each list holds the result of this one call. The two helpers below work the same way.
    std::vector<Shot> aimed(int x, int y, int tx, int ty, int kind, int cls, int speed) {
        reference.FireAimed(x, y, tx, ty, kind, cls, speed);
        return takeShots(reference);
    }
    std::vector<Shot> angled(int x, int y, int angle, int kind, int cls, int speed) {
        reference.FireAngled(x, y, angle, kind, cls, speed);
        return takeShots(reference);
    }
    std::vector<Shot> fan(int x, int y, int tx, int ty, int cls, int count, int stepAngle, int speed) {
        reference.FireFan(x, y, tx, ty, cls, count, stepAngle, speed);
        return takeShots(reference);
    }

    // The random numbers a seed gives, in order.
    static std::vector<int> draws(uint32_t seed, int n) {
        _srand(seed);
        std::vector<int> values;
        for (int i = 0; i < n; ++i) values.push_back(_rand());
        // Seeding again rewinds the generator, so the code under test receives exactly the numbers
        // returned here. Several tests call draws only for this effect and ignore the result.
        _srand(seed);
        return values;
    }
    // The first seed from 1 whose draws satisfy the test.
    static uint32_t seedWhere(int n, const std::function<bool(const std::vector<int>&)>& test) {
        for (uint32_t seed = 1;; ++seed)
            if (test(draws(seed, n))) return seed;
    }

    // Declared before both managers, which are given its address, so it is destroyed after them.
    Surface sheet{512, 256};
    BulletManager reference;
    std::unique_ptr<EffectsManager> effects;
    std::unique_ptr<BulletManager> bullets;
    EnemySlot e{};
};

// Checks after the fact how many random numbers were drawn since seeding with seed.
void expectDrawn(uint32_t seed, int count) {
    // Takes the next number, then replays the sequence from the seed, skips count numbers and
    // compares. With a count of 2 the next number must be the third of the sequence. The check
    // itself moves the generator on, so a test that still needs random numbers afterwards must
    // seed again.
    int next = _rand();
    _srand(seed);
    for (int i = 0; i < count; ++i) _rand();
    EXPECT_EQ(next, _rand()) << "expected " << count << " random numbers drawn";
}

TEST_F(Behaviour, TheExitTestHasNoTopEdge) {
    struct Case {
        int x, y;
        bool on;
    };
    // The pairs sit on either side of each limit: x may run from -32 to 256 and y may reach 362.
    // The last case shows that a height far above the field still counts as on it.
    const Case cases[] = {{0, 362, true}, {0, 363, false}, {-32, 0, true},    {-33, 0, false},
                          {256, 0, true}, {257, 0, false}, {0, -100000, true}};
    for (const Case& c : cases) {
        e.x = c.x;
        e.y = c.y;
        EXPECT_EQ(_onfield(e), c.on) << c.x << "," << c.y;
    }
}

// Behaviour 0, the wobbling diver.
TEST_F(Behaviour, DiverSetUpOnlyMarksItsState) {
    _srand(5);
    spawn(0, 50, -48);
    EXPECT_EQ(e.state, 1);
    EXPECT_EQ(e.x, 50);
    EXPECT_EQ(e.y, -48);
    expectDrawn(5, 0);
}

TEST_F(Behaviour, DiverWobblesOnItsWayDown) {
    struct Case {
        int y, dx;
    };
    // x += sin[(y + 1) mod 360] / 5000 - cos[(y + 1) mod 360] / 3000 at the new y, only inside 0 < y < 365.
    const Case cases[] = {{0, -3}, {100, 1}, {198, 3}, {298, -2}, {-10, 0}, {-2, 0}, {359, -3}, {360, -3}};
    for (const Case& c : cases) {
        spawn(0, 100, c.y);
        e.counter = 1;  // already fired
        EXPECT_TRUE(step());
        EXPECT_EQ(e.y, c.y + 2);
        EXPECT_EQ(e.x, 100 + c.dx) << "from y " << c.y;
    }
    // Two pixels down from 361 is 363, one past the last row allowed, while 360 in the table above
    // ends on 362 and stays.
    spawn(0, 100, 361);
    EXPECT_FALSE(step()) << "gone below the field";
}

TEST_F(Behaviour, DiverFiresOnceAtTheShipAndLessOftenLowerDown) {
    // Low on the field it never fires, though the number is drawn.
    for (uint32_t seed = 1; seed < 40; ++seed) {
        _srand(seed);
        // After the tick y is 250. For numbers up to 32767, rand() / 163 is at most 201, so no
        // draw can exceed that height.
        spawn(0, 100, 248);
        step();
        EXPECT_TRUE(fired().empty());
        expectDrawn(seed, 1);
    }
    // At y 10 or above nothing is drawn.
    for (int y : {6, 8}) {
        _srand(7);
        spawn(0, 100, y);
        step();
        expectDrawn(7, 0);
    }
    // Just below y 10 it fires when 12 < rand() / 163.
    uint32_t fires = seedWhere(1, [](const std::vector<int>& r) { return 12 < r[0] / 163; });
    uint32_t holds = seedWhere(1, [](const std::vector<int>& r) { return 12 >= r[0] / 163; });
    draws(holds, 1);
    spawn(0, 100, 10);
    step();
    EXPECT_TRUE(fired().empty());
    // A draw that fails leaves the counter at 0, so the enemy is still free to try again on a
    // later tick.
    EXPECT_EQ(e.counter, 0);
    draws(fires, 1);
    spawn(0, 100, 10);
    step();
    // Fired from where it stood before this tick's wobble.
    EXPECT_EQ(fired(), aimed(100, 12, 100, 300, Plain, 0, 7));
    EXPECT_EQ(e.counter, 1);
    step();
    EXPECT_TRUE(fired().empty()) << "one bullet at most";
    // One number in total over both ticks: once the counter is set, the second step does not draw
    // at all.
    expectDrawn(fires, 1);
}

// Behaviour 1, the hovering fan shooter.
TEST_F(Behaviour, FanShooterComesDownHoversAndLeavesFiringFans) {
    spawn(1, 80, -48);
    Life life = live(1000);
    EXPECT_EQ(life.ticks, 160);
    // The first fan comes after 32 ticks and the others follow at intervals of 31.
    EXPECT_EQ(life.fireTicks, (std::vector<int>{32, 63, 94, 125}));
    // The first fan: five bullets ten degrees apart, aimed at the ship, from y = -48 + 64.
    EXPECT_EQ(life.volleys[0], fan(80, 16, 100, 300, 0, 5, 10, 7));
}

TEST_F(Behaviour, FanShooterHoversAtItsLowestPoint) {
    spawn(1, 80, -48);
    int lowest = -48;
    // 120 ticks are enough to reach the hover and end before the enemy's life of 160 ticks is
    // over.
    for (int t = 0; t < 120; ++t) {
        step();
        lowest = std::max(lowest, e.y);
    }
    EXPECT_EQ(lowest, 68);
}

// Behaviour 2, the side drifter.
TEST_F(Behaviour, SideDrifterFiresStraightDownEvery21Ticks) {
    spawn(2, 200, -48);
    Life life = live(1000);
    // It comes down two pixels a tick for 35 ticks, from -48 to 22, then drifts one pixel right
    // and one down each tick. After 57 drifting ticks x is 257, past the edge, and 35 + 57 = 92.
    EXPECT_EQ(life.ticks, 92) << "leaves past the right edge";
    // The shots are timed from the start of the drift: 35 + 21 = 56 and 35 + 42 = 77.
    EXPECT_EQ(life.fireTicks, (std::vector<int>{56, 77}));
    // From (221, 43): straight down, the target keeping its x.
    EXPECT_EQ(life.volleys[0], aimed(221, 43, 221, 320, Plain, 1, 20));
    EXPECT_EQ(life.volleys[0][0].dirX, 0);
}

TEST_F(Behaviour, SideDrifterOnTheLeftHalfDriftsLeft) {
    // x 128 is the last column that counts as the left half, and y 30 is already low enough for
    // the drift to begin on the first tick.
    spawn(2, 128, 30);
    step();
    EXPECT_EQ(e.x, 127);
    EXPECT_EQ(e.y, 31);
}

// Behaviour 3, the riser from below.
TEST_F(Behaviour, RiserReappearsAtTheBottomWithItsRandomStepAndCountdown) {
    uint32_t seed = 21;
    // Set-up and the first three ticks must draw nothing, because both numbers are expected to be
    // used on the fourth tick, the step first and the countdown second.
    std::vector<int> r = draws(seed, 2);
    spawn(3, 100, -48);
    for (int t = 0; t < 3; ++t) step();
    EXPECT_EQ(e.state, 1);
    EXPECT_EQ(e.y, -42);
    step();
    EXPECT_EQ(e.state, 2);
    EXPECT_EQ(e.y, 362);
    // For numbers up to 32767 the quotient is 0 to 6, so the step lies between -3 and 3. The
    // countdown below lies between 64 and 184.
    EXPECT_EQ(e.work1, r[0] / 4682 - 3);
    EXPECT_EQ(e.counter, r[1] / 273 + 64);
}

TEST_F(Behaviour, RiserRisesTo122AndFallsBack) {
    spawn(3, 100, -48);
    for (int t = 0; t < 4; ++t) step();
    // Overwriting the random step makes the path the same whatever was drawn, so the enemy ends by
    // falling through the bottom.
    e.work1 = 0;
    int highest = 362, ticks = 0;
    while (step()) {
        highest = std::min(highest, e.y);
        ++ticks;
        // Ends the test if the behaviour never reports that it has left, which would otherwise
        // loop for ever.
        ASSERT_LT(ticks, 1000);
    }
    EXPECT_EQ(highest, 122);
    EXPECT_GT(e.y, 362);
}

TEST_F(Behaviour, RiserFiresThePowerUpFirst) {
    struct Case {
        bool finalBoss, dropped;
        int randomOdd;  // -1: no number drawn
        int kind, cls;
    };
    // Without the final boss the first shot is a power-up and needs no draw. Once one has dropped,
    // an odd number gives another and an even one a plain bullet. With the final boss present it
    // is plain without a draw, whatever has dropped.
    const Case cases[] = {
        {false, false, -1, PowerUp, 2}, {false, true, 1, PowerUp, 2}, {false, true, 0, Plain, 0},
        {true, false, -1, Plain, 0},    {true, true, -1, Plain, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        Game.finalBossPresent = c.finalBoss;
        Game.powerUpDropped = c.dropped;
        e.type = e.kind = 3;
        e.state = 2;
        e.x = 100;
        e.y = 200;
        // One tick left on the countdown, so the very next step fires.
        e.counter = 1;
        e.work2 = 70;  // falling one pixel a tick
        // A case with -1 accepts any numbers and so gets seed 1. The others search for a first
        // number of the wanted parity.
        uint32_t seed = seedWhere(
            1, [&](const std::vector<int>& r) { return c.randomOdd < 0 || (r[0] & 1) == c.randomOdd; });
        draws(seed, 1);
        EXPECT_TRUE(step());
        EXPECT_EQ(fired(), aimed(100, 203, 100, 300, c.kind, c.cls, 7))
            << c.finalBoss << c.dropped << c.randomOdd;
        expectDrawn(seed, c.randomOdd < 0 ? 0 : 1);
        // The flag is set by firing a power-up and otherwise keeps the value the case started
        // with.
        EXPECT_EQ(Game.powerUpDropped, c.kind == PowerUp || c.dropped ? 1 : 0);
        for (int t = 0; t < 20; ++t) step();
        EXPECT_TRUE(fired().empty()) << "each riser fires once";
    }
}

// Behaviour 4, the fast diver.
TEST_F(Behaviour, FastDiverFiresEveryTenthTickAtItsOwnHeight) {
    spawn(4, 60, -48);
    Life life = live(1000);
    // Four pixels a tick from -48 gives 360 after 102 ticks and 364 after 103, the first height
    // past 362.
    EXPECT_EQ(life.ticks, 103);
    EXPECT_EQ(life.fireTicks, (std::vector<int>{1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101}));
    // The enemy's y after the move serves as the firing angle too, so the direction turns by 40
    // degrees between shots and starts out negative.
    EXPECT_EQ(life.volleys[0], angled(60, -44, -44, Breakable, 3, 6));
    EXPECT_EQ(life.volleys[1], angled(60, -4, -4, Breakable, 3, 6));
    EXPECT_EQ(life.volleys[2], angled(60, 36, 36, Breakable, 3, 6));
}

// Behaviour 5, the materialiser.
TEST_F(Behaviour, MaterialiserPlacesItselfAndFadesInOutOfReach) {
    std::vector<int> r = draws(4, 3);
    spawn(5, 0, -48);
    // The position passed to spawn is discarded. For numbers up to 32767, x falls between 64 and
    // 191 and y between 90 and 270.
    EXPECT_EQ(e.x, r[0] / 256 + 64);
    EXPECT_EQ(e.y, r[1] / 182 + 90);
    EXPECT_TRUE(e.quad);
    EXPECT_EQ(e.hidden, 360);
    EXPECT_EQ(e.state, 1);
    for (int t = 0; t < 90; ++t) step();
    // hidden drops by two a tick, so 90 ticks bring 360 to 180, 179 bring it to 2, and the 180th
    // reaches 0 and changes the state.
    EXPECT_EQ(e.hidden, 180);
    EXPECT_EQ(e.rotation, 360);
    EXPECT_EQ(e.opacity, 50);
    for (int t = 0; t < 89; ++t) step();
    EXPECT_EQ(e.state, 1);
    EXPECT_EQ(e.hidden, 2);
    expectDrawn(4, 2);
    // The check above used up numbers, so the sequence is rewound and the two set-up draws are
    // skipped. The next number the behaviour sees is then r[2], its heading.
    draws(4, 2);
    for (int t = 0; t < 2; ++t) _rand();
    step();
    EXPECT_EQ(e.state, 2);
    EXPECT_EQ(e.hidden, 0);
    EXPECT_FALSE(e.quad);
    EXPECT_EQ(e.opacity, 0);
    EXPECT_EQ(e.work5, r[2] / 92);
    // The place where it appeared is kept as the origin from which the later flight is worked out.
    EXPECT_EQ(e.work1, e.x);
    EXPECT_EQ(e.work2, e.y);
}

TEST_F(Behaviour, MaterialiserHeadingStraightUpKeepsItsSlot) {
    e.type = e.kind = 5;
    e.state = 2;
    e.work1 = e.x = 100;
    e.work2 = e.y = 150;
    e.work5 = 270;
    for (int t = 0; t < 1000; ++t) ASSERT_TRUE(step());
    // The position is the origin plus the counter times the table value, divided once: 1000 *
    // -9999 / 10000 truncates to -999. Adding a truncated step every tick would not move it at
    // all.
    EXPECT_EQ(e.y, 150 - 999);
    EXPECT_EQ(e.x, 100);
}

TEST_F(Behaviour, MaterialiserFiresAHomingBulletEvery99Ticks) {
    e.type = e.kind = 5;
    e.state = 2;
    e.work1 = e.x = 100;
    e.work2 = e.y = 150;
    e.work5 = 90;  // straight down, a pixel a tick (sin 90 is 9999)
    Life life = live(250);
    EXPECT_EQ(life.fireTicks, (std::vector<int>{99, 198}));
    // From where it stood before that tick's move.
    EXPECT_EQ(life.volleys[0], aimed(100, 150 + 98 * 9999 / 10000, 100, 300, Homing, 7, 1));
    // After 213 ticks the offset is 212 and y is 362, still on the field. The 214th makes it 363.
    EXPECT_EQ(life.ticks, 214) << "gone below the field";
}

// Behaviour 6, the zig-zag.
TEST_F(Behaviour, ZigZagSetUpDrawsHeadingThenLegLength) {
    std::vector<int> r = draws(8, 2);
    spawn(6, 70, 20);
    // For numbers up to 32767 the heading is 0 to 179, so a leg never points up the screen, and
    // the leg length is 100 to 150.
    EXPECT_EQ(e.work5, r[0] / 183);
    EXPECT_EQ(e.work6, r[1] / 655 + 100);
    EXPECT_EQ(e.work1, 70);
    EXPECT_EQ(e.work2, 20);
}

TEST_F(Behaviour, ZigZagLegsPausesAndTurns) {
    struct Case {
        int heading;
        int low, high;  // the next heading's range
    };
    const Case cases[] = {{45, 90, 179}, {135, 0, 89}, {89, 90, 179}, {90, 0, 89}};
    for (const Case& c : cases) {
        SetUp();
        e.type = e.kind = 6;
        e.state = 1;
        e.work1 = e.x = 100;
        e.work2 = e.y = 50;
        e.work5 = c.heading;
        e.work6 = 100;
        // The leg advances by two units a tick, so a length of 100 is used up exactly on tick 50.
        // Each position is measured from the start of the leg, which keeps rounding from building
        // up.
        for (int t = 1; t <= 50; ++t) {
            step();
            ASSERT_EQ(e.x, 100 + 2 * t * TrigCos[static_cast<size_t>(c.heading)] / 10000);
            ASSERT_EQ(e.y, 50 + 2 * t * TrigSin[static_cast<size_t>(c.heading)] / 10000);
        }
        int endX = e.x, endY = e.y;
        uint32_t seed = 30;
        // Seeded just before the turning tick, so the first number is the one that picks the new
        // heading.
        std::vector<int> r = draws(seed, 1);
        step();  // the counter passes the leg length
        EXPECT_EQ(e.state, 2);
        EXPECT_EQ(fired(), fan(endX, endY, 100, 300, 0, 3, 20, 7));
        // The integer division tells which quarter the old heading was in, and the new one comes
        // from the other. For 89 it gives 0 and adds 90, for 90 it gives 1 and adds nothing, so
        // legs alternate between right and left.
        EXPECT_EQ(e.work5, r[0] / 365 + 90 * (1 - c.heading / 90));
        EXPECT_GE(e.work5, c.low);
        EXPECT_LE(e.work5, c.high);
        // Starts at 1 for the turning tick itself, which already left the enemy in state 2.
        int pause = 1;
        while (e.state == 2) {
            step();
            ++pause;
            EXPECT_EQ(e.x, endX);
        }
        EXPECT_EQ(pause, 1 + 12) << "the turn, then twelve still ticks";
        step();
        EXPECT_EQ(e.x, endX + 2 * TrigCos[static_cast<size_t>(e.work5)] / 10000)
            << "the next leg from where it stopped";
    }
}

// Behaviour 7, the orbiter.
TEST_F(Behaviour, OrbiterComesDownThenCirclesTheShip) {
    spawn(7, 100, -48);
    EXPECT_EQ(e.y, -47) << "the set-up call already moves it";
    EXPECT_EQ(e.counter, 1);
    while (e.state == 0) step();
    EXPECT_EQ(e.y, 31);
    e.x = 200;
    e.y = 300;  // 100 right of the ship
    step();
    // One tick turns the enemy one degree about the ship. The offset (100, 0) becomes (99, 1)
    // after truncation, so it lands on (199, 301).
    EXPECT_EQ(e.x, 100 + 100 * 9998 / 10000);
    EXPECT_EQ(e.y, 300 + 100 * 174 / 10000);
}

TEST_F(Behaviour, OrbiterFiresARingOfEighteenEveryTwentyTicks) {
    e.type = e.kind = 7;
    e.state = 1;
    e.x = 100;
    e.y = 100;  // straight above the ship
    // Two short of 20, so the first step must stay silent and the second must fire.
    e.counter = 18;
    step();
    EXPECT_TRUE(fired().empty());
    step();
    std::vector<Shot> ring = fired();
    std::vector<Shot> expected;
    for (int angle = 0; angle < 360; angle += 20) {
        // The expected ring is centred on the position after the step, as the bullets leave once
        // the turn has been made. Angles go up from 0 to 340, because slot order is part of the
        // comparison.
        std::vector<Shot> one = angled(e.x, e.y, angle, Spinner, 4, 30);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(ring, expected);
}

TEST_F(Behaviour, OrbiterFarOffTheShipStaysExact) {
    // A position far off the field cannot overflow the turn.
    e.type = e.kind = 7;
    e.state = 1;
    e.x = -30;
    e.y = -2000000;
    Game.shipX = 240;
    Game.shipY = 338;
    step();
    // Needs 64 bits: -2000338 * 9998 is about -20 thousand million, far beyond a 32-bit integer. x
    // works out as 240 + 34535 = 34775.
    int64_t dx = -30 - 240, dy = -2000000 - 338;
    EXPECT_EQ(e.x, static_cast<int32_t>(240 + (dx * 9998 - dy * 174) / 10000));
    EXPECT_EQ(e.y, static_cast<int32_t>(338 + (dx * 174 + dy * 9998) / 10000))
        << "from the old x, not the new";
}

TEST_F(Behaviour, CountsThatRunForEverWrapInsteadOfOverflowing) {
    // An orbiter round a ship that stays put and a materialiser heading straight up never leave.
    struct Case {
        int type, state, heading;
    };
    const Case cases[] = {{7, 1, 0}, {5, 2, 270}};
    for (const Case& c : cases) {
        e = EnemySlot{};
        e.active = 1;
        e.type = e.kind = c.type;
        e.state = c.state;
        e.work1 = e.x = 100;
        e.work2 = e.y = 100;
        e.work5 = c.heading;
        // One more tick passes the largest value. Signed overflow is undefined in C++, so the
        // behaviour has to wrap the count explicitly for this result to be dependable.
        e.counter = INT32_MAX;
        step();
        EXPECT_EQ(e.counter, INT32_MIN) << "type " << c.type;
    }
}

// Behaviour 8, the phantom dasher.
TEST_F(Behaviour, PhantomDasherStartsIntangibleTowardARandomPoint) {
    std::vector<int> r = draws(11, 2);
    spawn(8, 120, 60);
    EXPECT_EQ(e.state, 2);
    EXPECT_EQ(e.hidden, 1);
    EXPECT_TRUE(e.quad);
    EXPECT_EQ(e.opacity, 50);
    int32_t ux = 0, uy = 0;
    // The target is drawn x first, then y, and only the direction towards it is kept, along with
    // the starting point of the leg.
    _aimdirection(120, 60, r[0] / 127, r[1] / 102, &ux, &uy);
    EXPECT_EQ(e.work1, ux);
    EXPECT_EQ(e.work2, uy);
    EXPECT_EQ(e.work3, 120);
    EXPECT_EQ(e.work4, 60);
    expectDrawn(11, 2);
}

TEST_F(Behaviour, PhantomDasherLeavesATrailOnlyOnItsIntangibleLegs) {
    e.type = e.kind = 8;
    e.state = 2;
    e.hidden = 1;
    e.quad = 1;
    e.work1 = 60;
    e.work2 = 80;  // a direction of length 100
    e.work3 = 100;
    e.work4 = 100;
    std::vector<int> trail;
    // The first tick still stands on the starting point, hence t - 1 below. The offset grows by
    // (3, 4) a tick, five pixels along the direction, and tick 51 ends the leg at (250, 300).
    for (int t = 1; t <= 51; ++t) {
        int before = 0;
        for (const EffectSlot& s : Effects->slots) before += s.kind == 5 ? 1 : 0;
        ASSERT_TRUE(step());
        EXPECT_EQ(e.x, 100 + 60 * (t - 1) / 20);
        EXPECT_EQ(e.y, 100 + 80 * (t - 1) / 20);
        int after = 0;
        for (const EffectSlot& s : Effects->slots) after += s.kind == 5 ? 1 : 0;
        // Comparing the count before and after a step finds the ticks that add a trail image:
        // every third one, so 51 / 3 = 17.
        if (after > before) trail.push_back(t);
    }
    EXPECT_EQ(trail.size(), 17u);
    EXPECT_EQ(trail.front(), 3);
    EXPECT_EQ(e.state, 1);
    // Put back well inside the field so that the second leg has room to run without leaving.
    e.x = 100;
    e.y = 100;
    step();
    EXPECT_EQ(e.hidden, 0) << "the second leg is solid";
    EXPECT_FALSE(e.quad);
    // Removes the first leg's trail, so any effect found afterwards must come from the solid leg.
    Effects->Clear();
    for (int t = 0; t < 10; ++t) step();
    for (const EffectSlot& s : Effects->slots) EXPECT_EQ(s.kind, 0u);
}

// Behaviour 9, the edge entrant.
TEST_F(Behaviour, EdgeEntrantStartsOnAnEdgeChosenAtRandom) {
    for (int edge = 0; edge < 4; ++edge) {
        uint32_t seed = seedWhere(1, [edge](const std::vector<int>& r) { return r[0] / 8192 == edge; });
        std::vector<int> r = draws(seed, 4);
        spawn(9, 7, -48);
        // Values 0 and 1 choose a row, y 0 or 181, with x drawn along it. Values 2 and 3 choose a
        // column, x 0 or 256, with y drawn along it. Whichever it is, one number places the enemy
        // and two more aim it.
        int startX = edge < 2 ? r[1] / 128 : (edge - 2) * 256;
        int startY = edge < 2 ? edge * 181 : r[1] / 91;
        EXPECT_EQ(e.x, startX) << "edge " << edge;
        EXPECT_EQ(e.y, startY) << "edge " << edge;
        int32_t ux = 0, uy = 0;
        _aimdirection(startX, startY, r[2] / 127, r[3] / 102, &ux, &uy);
        EXPECT_EQ(e.work1, ux);
        EXPECT_EQ(e.work2, uy);
        expectDrawn(seed, 4);
    }
}

TEST_F(Behaviour, EdgeEntrantDashesThenDriftsDownFiring) {
    e.type = e.kind = 9;
    e.state = 1;
    e.work3 = e.x = 128;
    e.work4 = e.y = 0;
    e.work1 = 0;
    e.work2 = 100;  // straight down, five pixels a tick
    for (int t = 1; t <= 30; ++t) ASSERT_TRUE(step());
    EXPECT_EQ(e.y, 5 * 29);
    EXPECT_TRUE(fired().empty());
    step();  // the dash ends and the drift begins in the same tick
    EXPECT_EQ(e.state, 2);
    // The dash reaches its full 150 pixels and the first drifting pixel is added on top.
    EXPECT_EQ(e.y, 150 + 1);
    EXPECT_EQ(e.counter, 1);
    Life life = live(1000);
    // The counter already stands at 1, so it reaches 20 on the 19th tick of this run. The same
    // counter is the firing angle, which is why the volleys below use 20 and then 40.
    EXPECT_EQ(life.fireTicks.front(), 19);
    EXPECT_EQ(life.volleys[0], angled(128, 151 + 19, 20, Plain, 0, 7));
    EXPECT_EQ(life.volleys[1], angled(128, 151 + 39, 40, Plain, 0, 7));
    EXPECT_EQ(life.ticks, 362 - 151 + 1);
}

// Behaviour 10, the box walker.
TEST_F(Behaviour, BoxWalkerWalksDownLeftThenRightFiringEvery51Ticks) {
    spawn(10, 200, -48);
    std::vector<std::pair<int, int>> corners;
    int state = e.state;
    Life life;
    while (life.ticks < 1000) {
        ++life.ticks;
        bool stays = step();
        std::vector<Shot> shots = fired();
        if (!shots.empty()) life.fireTicks.push_back(life.ticks);
        // Records where the enemy stands after the tick that changed its state.
        if (e.state != state) corners.emplace_back(e.x, e.y);
        state = e.state;
        if (!stays) break;
    }
    EXPECT_EQ(life.fireTicks, (std::vector<int>{51, 102, 153, 204}));
    // At three pixels a tick it walks down for 102 ticks and left for 51, ending at x 47. Going
    // right, 70 more ticks bring it to 257, past the edge: 102 + 51 + 70 = 223.
    EXPECT_EQ(life.ticks, 223);
    ASSERT_EQ(corners.size(), 3u);
    EXPECT_EQ(corners[1], std::make_pair(200, -48 + 3 * 102));
    EXPECT_EQ(corners[2], std::make_pair(200 - 3 * 51, 258));
}

// Behaviour 11, the veering descender.
TEST_F(Behaviour, VeeringDescenderTurnsOffTheSideItStartedOn) {
    struct Case {
        int odd;
        int startX, ticks, exitX;
    };
    // Three pixels a tick downwards for 80 ticks, then sideways. From 240 six steps reach 258,
    // past 256, on tick 86. From 0 eleven steps reach -33, past -32, on tick 91.
    const Case cases[] = {{1, 240, 86, 258}, {0, 0, 91, -33}};
    for (const Case& c : cases) {
        SetUp();
        uint32_t seed = seedWhere(1, [&](const std::vector<int>& r) { return (r[0] & 1) == c.odd; });
        draws(seed, 1);
        spawn(11, 77, 0);
        EXPECT_EQ(e.x, c.startX);
        Life life = live(1000);
        EXPECT_EQ(life.ticks, c.ticks);
        EXPECT_EQ(e.x, c.exitX);
        EXPECT_EQ(life.fireTicks, (std::vector<int>{20, 40, 60, 80}));
        EXPECT_EQ(life.volleys[0], aimed(c.startX, 60, 100, 300, Plain, 0, 7));
    }
}

TEST_F(Behaviour, VeeringDescenderEnteringAtTheTopRowsLineLeavesAtOnce) {
    // Its exit test has a top edge at -32, and rows come in at y = -48.
    spawn(11, 77, -48);
    // One step takes -48 to -45, still above the edge, while -35 becomes -32 and just stays.
    EXPECT_FALSE(step());
    spawn(11, 77, -35);
    EXPECT_TRUE(step());
}

TEST_F(Behaviour, VeeringDescenderTurnsByWhereItIs) {
    struct Case {
        int state, x, y, turned;
    };
    // States 1 to 4 move down, left, up and right. A vertical walker turns right when x is above
    // 128 and left otherwise. A horizontal one turns up from y 182 and down at 181.
    const Case cases[] = {
        {1, 129, 100, 4}, {1, 128, 100, 2}, {3, 200, 100, 4}, {2, 100, 182, 3}, {4, 100, 181, 1}};
    for (const Case& c : cases) {
        e.type = e.kind = 11;
        e.state = c.state;
        // The turn comes when the counter reaches 80, so it falls on the next step.
        e.counter = 79;
        e.x = c.x;
        e.y = c.y;
        switch (c.state) {  // undo the tick's step so the turn sees (x, y)
            case 1:
                e.y -= 3;
                break;
            case 2:
                e.x += 3;
                break;
            case 3:
                e.y += 3;
                break;
            case 4:
                e.x -= 3;
                break;
        }
        step();
        EXPECT_EQ(e.state, c.turned) << c.state << " at " << c.x << "," << c.y;
    }
}

// Behaviour 12, the swooper with its bomb.
TEST_F(Behaviour, SwooperStartsOnARandomSide) {
    struct Case {
        int r, x, work1;
    };
    const Case cases[] = {{0, 0, 1}, {1, 256, -1}};
    for (const Case& c : cases) {
        uint32_t seed = seedWhere(1, [&](const std::vector<int>& v) { return v[0] % 2 == c.r; });
        draws(seed, 1);
        spawn(12, 100, 100);
        EXPECT_EQ(e.x, c.x);
        EXPECT_EQ(e.y, -48);
        EXPECT_EQ(e.work1, c.work1);
        EXPECT_EQ(e.work5, c.r);
        expectDrawn(seed, 1);
    }
}

TEST_F(Behaviour, SwooperCrossesThrowsItsBombPausesAndDives) {
    e.type = e.kind = 12;
    e.state = 1;
    e.x = 0;
    e.y = -48;
    e.work1 = 1;
    fineClock = 2;  // even: the speed does not grow
    uint32_t seed = 17;
    std::vector<int> r = draws(seed, 1);
    std::vector<int> frames;
    Life life;
    int diveTick = 0;
    while (life.ticks < 1000) {
        ++life.ticks;
        int y = e.y;
        bool stays = step();
        std::vector<Shot> shots = fired();
        if (!shots.empty()) {
            life.fireTicks.push_back(life.ticks);
            life.volleys.push_back(shots);
        }
        // Eight pixels in one tick marks the dive, as the crossing falls only two a tick and the
        // pause none.
        if (diveTick == 0 && e.y - y == 8) diveTick = life.ticks;
        frames.push_back(e.work5);
        if (!stays) break;
    }
    EXPECT_EQ(life.fireTicks, (std::vector<int>{105}));
    // Crossing at two pixels a tick, x is 208 after 104 ticks and 210 after 105, the first value
    // past the throwing line. The drawn number sets only the target's height, 0 to 54 for numbers
    // up to 32767.
    EXPECT_EQ(life.volleys[0], aimed(210, 162, 128, r[0] / 606, Bomb, 8, 8));
    EXPECT_EQ(diveTick, 105 + 21) << "a 22-tick pause, the throw included";
    // frames is counted from zero, so index 103 is tick 104, index 104 the throwing tick and index
    // 125 the first tick of the dive.
    EXPECT_EQ(frames[103], 0);
    EXPECT_EQ(frames[104], 1) << "the other frame while it pauses";
    EXPECT_EQ(frames[125], 0);
    EXPECT_EQ(life.ticks, 151) << "26 dive ticks of 8 pixels take it below the field";
    EXPECT_EQ(e.x, 210 + 26);
}

TEST_F(Behaviour, SwooperFromTheRightThrowsOnceBelowX8) {
    e.type = e.kind = 12;
    e.state = 1;
    e.x = 256;
    e.y = -48;
    e.work1 = -1;
    fineClock = 2;
    uint32_t seed = 17;
    std::vector<int> r = draws(seed, 1);
    Life life = live(125);
    // x is 8 after 124 ticks and 6 after 125, so the throw waits until x is strictly below 8.
    EXPECT_EQ(life.fireTicks, (std::vector<int>{125}));
    EXPECT_EQ(life.volleys[0], aimed(6, 202, 128, r[0] / 606, Bomb, 8, 8));
    expectDrawn(seed, 1);
}

TEST_F(Behaviour, SwooperLeavesOnlyPastItsWiderEdges) {
    struct Case {
        int x, y, work1;
        bool stays;
    };
    // Diving eight pixels a tick; the side edges lie 48 to the left and at 256.
    const Case cases[] = {{-47, 100, -1, true}, {-47, 100, -2, false}, {255, 100, 1, true},
                          {255, 100, 2, false}, {100, 354, 0, true},   {100, 355, 0, false}};
    for (const Case& c : cases) {
        e.type = e.kind = 12;
        e.state = 3;
        e.x = c.x;
        e.y = c.y;
        e.work1 = c.work1;
        EXPECT_EQ(step(), c.stays) << c.x << "," << c.y << " by " << c.work1;
    }
}

TEST_F(Behaviour, SwooperGathersSpeedOnOddClockTicks) {
    e.type = e.kind = 12;
    e.state = 1;
    e.x = 256;
    e.y = -48;
    e.work1 = -1;
    fineClock = 3;
    step();
    EXPECT_EQ(e.x, 254);
    // work1 grows away from zero in its own direction, yet the next crossing step is still two
    // pixels. The speed gathered shows only in the dive, where work1 is the sideways step.
    EXPECT_EQ(e.work1, -2);
    fineClock = 4;
    step();
    EXPECT_EQ(e.x, 252);
    EXPECT_EQ(e.work1, -2);
}

}  // namespace
