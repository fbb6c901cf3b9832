// The bullet manager: classes and masks, firing patterns, motion on the 4 ms clock, the hit
// test against the collision grid, shooting bullets down, and drawing.
#include "enemies/bullets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/sound_bank.h"
#include "platform/surface.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"
#include "tests/support/counting_sounds.h"

namespace {

constexpr uint16_t Solid = 0x7FFF;

void _fill(Surface& s, RECT r, uint16_t value) {
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) s.At(x, y) = value;
    }
}

class BulletsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _buildtrigtable();
        Game = GameState{};
        fineClock = 1000;
        _srand(1);
        savedEffects = Effects;
        Effects = effects.get();
        savedBullets = Bullets;
        Bullets = manager.get();
        _fill(sheet, RECT{0, 0, 512, 256}, Solid);
        _registerbulletclasses(manager.get(), &sheet);
    }
    void TearDown() override {
        Effects = savedEffects;
        Bullets = savedBullets;
    }

    std::vector<int> ActiveSlots() const {
        std::vector<int> result;
        for (int i = 0; i < BulletSlotCount; ++i) {
            if (manager->slots[i].active) result.push_back(i);
        }
        return result;
    }
    int EffectsOfKind(uint32_t kind) const {
        int n = 0;
        for (const EffectSlot& s : effects->slots) n += s.kind == kind;
        return n;
    }
    int Update(int key = ShipCell) { return manager->Update(grid.data(), key); }
    int16_t& Cell(int cx, int cy) { return grid[static_cast<std::size_t>(cx + GridWidth * cy)]; }

    Surface sheet{512, 256};
    std::unique_ptr<BulletManager> manager = std::make_unique<BulletManager>();
    std::unique_ptr<EffectsManager> effects = std::make_unique<EffectsManager>();
    std::vector<int16_t> grid = std::vector<int16_t>(GridWidth * GridHeight, 0);
    EffectsManager* savedEffects = nullptr;
    BulletManager* savedBullets = nullptr;
};

double _headingdegrees(const BulletSlot& b) {
    double a = std::atan2(b.dirY, b.dirX) * 180.0 / 3.14159265358979;
    if (a < 0) a += 360;
    return a;
}

double _angledistance(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180 ? 360 - d : d;
}

}  // namespace

TEST(IntegerSquareRoot, IsTheLargestRootNotAbove) {
    struct Case {
        int value;
        int root;
    };
    const Case cases[] = {{0, 0},
                          {1, 1},
                          {2, 1},
                          {3, 1},
                          {4, 2},
                          {8, 2},
                          {9, 3},
                          {99, 9},
                          {100, 10},
                          {10000, 100},
                          {9999, 99},
                          {5000, 70},
                          {65535, 255},
                          {65536, 256},
                          {2147395600, 46340},
                          {2147483647, 46340},
                          {-5, 0}};
    for (const Case& c : cases) EXPECT_EQ(_isqrt(c.value), c.root) << c.value;
}

TEST_F(BulletsTest, AimNormalisesToLengthAbout100) {
    struct Case {
        int dx, dy;
        int dirX, dirY;
    };
    const Case cases[] = {
        {0, 100, 0, 100},    // straight down
        {70, 70, 70, 70},    // 45 degrees
        {0, 0, 1, 1},        // at its own position: drifts down and right
        {-100, 0, -100, 0},  // left
        {-30, 40, -60, 80}, {3, -4, 60, -80}, {0, -250, 0, -100},
    };
    for (const Case& c : cases) {
        manager->Clear();
        manager->FireAimed(100, 100, 100 + c.dx, 100 + c.dy, Plain, 0, 7);
        const BulletSlot& b = manager->slots[0];
        EXPECT_EQ(b.dirX, c.dirX) << c.dx << "," << c.dy;
        EXPECT_EQ(b.dirY, c.dirY) << c.dx << "," << c.dy;
    }
}

TEST_F(BulletsTest, FireAimedTakesTheFirstFreeSlot) {
    manager->FireAimed(10, 20, 10, 200, Plain, 0, 7);
    manager->FireAimed(30, 40, 30, 200, Breakable, 3, 0);
    manager->slots[0].active = 0;
    manager->FireAimed(50, 60, 50, 200, Homing, 7, 1);
    const BulletSlot& b = manager->slots[1];
    EXPECT_EQ(b.kind, Breakable);
    EXPECT_EQ(b.x, 30);
    EXPECT_EQ(b.originX, 30);
    EXPECT_EQ(b.y, 40);
    EXPECT_EQ(b.originY, 40);
    EXPECT_EQ(b.speed, 1) << "a speed of 0 becomes 1";
    EXPECT_EQ(b.bulletClass, 3);
    EXPECT_EQ(b.startTime, 1000);
    EXPECT_EQ(b.frame, 0);
    EXPECT_EQ(b.carried, 0);
    EXPECT_EQ(manager->slots[0].kind, Homing) << "the freed slot is reused first";
    EXPECT_EQ(manager->slots[0].x, 50);
}

TEST_F(BulletsTest, UnregisteredClassFiresNothing) {
    for (int cls : {5, 11, 19, -1, 20}) {
        manager->FireAimed(100, 100, 100, 200, Plain, cls, 7);
        manager->FireAngled(100, 100, 90, Plain, cls, 7);
        manager->FireFan(100, 100, 100, 200, cls, 5, 10, 7);
    }
    EXPECT_TRUE(ActiveSlots().empty());
    // A carried bullet does not look at the class table.
    manager->FireCarried(100, 100, 100, 200, Plain, 1, RECT{0, 0, 20, 20}, 8);
    EXPECT_EQ(ActiveSlots().size(), 1u);
}

TEST_F(BulletsTest, FullTableCreatesNothing) {
    for (int i = 0; i < BulletSlotCount; ++i) manager->FireAimed(100, 100, 100, 200, Plain, 0, 7);
    EXPECT_EQ(ActiveSlots().size(), 256u);
    manager->FireAngled(5, 5, 0, Plain, 0, 7);
    manager->FireCarried(5, 5, 0, 0, Plain, 1, RECT{0, 0, 4, 4}, 7);
    manager->AddSegment(5, 5, 0);
    for (const BulletSlot& b : manager->slots) EXPECT_EQ(b.x, 100);
    // A fan with only three slots left comes out with three bullets.
    for (int i : {7, 100, 200}) manager->slots[i].active = 0;
    manager->FireFan(50, 50, 50, 150, 0, 5, 10, 7);
    EXPECT_EQ(ActiveSlots().size(), 256u);
    EXPECT_EQ(manager->slots[7].x, 50);
    EXPECT_EQ(manager->slots[200].x, 50);
}

TEST_F(BulletsTest, FireAngledReducesTheAngle) {
    struct Case {
        int angle;
        int kind;
        int frame;
        int storedAngle;
        int dirX, dirY;
    };
    const Case cases[] = {
        {90, Plain, 0, 90, 0, 99},     {-90, Plain, 0, 270, 0, -99},  {765, Breakable, 0, 45, 70, 70},
        {370, Needle, 1, 0, 98, 17},  // a needle's angle field is its age
        {190, Needle, 1, 0, -98, -17}, {-10, Needle, 17, 0, 98, -17}, {0, Spinner, 0, 0, 100, 0},
    };
    for (const Case& c : cases) {
        manager->Clear();
        manager->FireAngled(100, 120, c.angle, c.kind, 4, 30);
        const BulletSlot& b = manager->slots[0];
        ASSERT_TRUE(b.active) << c.angle;
        EXPECT_EQ(b.frame, c.frame) << c.angle;
        EXPECT_EQ(b.angle, c.storedAngle) << c.angle;
        EXPECT_EQ(b.dirX, c.dirX) << c.angle;
        EXPECT_EQ(b.dirY, c.dirY) << c.angle;
        EXPECT_EQ(b.speed, 30);
        EXPECT_EQ(b.x, 100);
        EXPECT_EQ(b.originY, 120);
    }
}

TEST_F(BulletsTest, FanSpreadsAboutTheTarget) {
    struct Case {
        int count, step;
        std::vector<int> offsets;
    };
    std::vector<int> ring;
    for (int k = -170; k <= 170; k += 20) ring.push_back(k);
    std::vector<int> capped;
    for (int k = -180; k <= 180; k += 20) capped.push_back(k);
    const Case cases[] = {
        {5, 10, {-20, -10, 0, 10, 20}},
        {18, 20, ring},
        {19, 20, capped},  // a span of exactly 360: both -180 and 180
        {30, 20, capped},  // the span is capped at 360
        {1, 10, {0}},
        {3, 20, {-20, 0, 20}},
        {0, 1, {0}},  // a span of -1 still takes in the middle
        {0, 10, {}},
        // A step that does not advance fires its first direction once.
        {5, 0, {0}},
        {1, -10, {0}},
        {0, -10, {-5}},
        {3, -20, {}},
    };
    for (const Case& c : cases) {
        manager->Clear();
        // The target lies straight below: the fan's middle heads at 90 degrees.
        manager->FireFan(128, 100, 128, 200, 0, c.count, c.step, 7);
        ASSERT_EQ(ActiveSlots().size(), c.offsets.size()) << c.count << " x " << c.step;
        for (std::size_t n = 0; n < c.offsets.size(); ++n) {
            const BulletSlot& b = manager->slots[n];
            EXPECT_EQ(b.kind, Plain);
            EXPECT_EQ(b.bulletClass, 0);
            EXPECT_LT(_angledistance(_headingdegrees(b), 90 + c.offsets[n]), 1.5)
                << c.count << " x " << c.step << " bullet " << n;
        }
    }
    // Both ends of the capped fan fly the same way.
    manager->Clear();
    manager->FireFan(128, 100, 128, 200, 0, 19, 20, 7);
    EXPECT_EQ(manager->slots[0].dirX, manager->slots[18].dirX);
    EXPECT_EQ(manager->slots[0].dirY, manager->slots[18].dirY);
}

TEST_F(BulletsTest, PlainFliesStraightOnTheFineClock) {
    struct Case {
        int speed;
        int elapsed;
        int x, y;
    };
    // From (100, 100) aimed down and right at 45 degrees: direction (70, 70).
    const Case cases[] = {
        {10, 0, 100, 100}, {10, 40, 128, 128}, {10, 100, 170, 170}, {7, 40, 119, 119}, {1, 9, 100, 100},
    };
    for (const Case& c : cases) {
        manager->Clear();
        fineClock = 1000;
        manager->FireAimed(100, 100, 200, 200, Plain, 0, c.speed);
        fineClock = 1000 + c.elapsed;
        Update();
        EXPECT_EQ(manager->slots[0].x, c.x) << c.speed << " " << c.elapsed;
        EXPECT_EQ(manager->slots[0].y, c.y) << c.speed << " " << c.elapsed;
    }
}

TEST_F(BulletsTest, TravelIsMeasuredAcrossTheClockWrap) {
    fineClock = INT32_MAX - 5;
    manager->FireAimed(100, 100, 100, 300, Plain, 0, 10);
    fineClock = INT32_MIN + 5;  // 11 units later
    Update(-1);
    EXPECT_EQ(manager->slots[0].y, 111);
}

TEST_F(BulletsTest, StraightKindsFlyFromWhereTheyWereFired) {
    struct Case {
        int kind;
        int cls;
    };
    // Each update measures the travel from the firing point and time, not from the last update.
    const Case cases[] = {{Plain, 0}, {PowerUp, 2}, {Breakable, 3}, {Bomb, 8}};
    for (const Case& c : cases) {
        manager->Clear();
        fineClock = 1000;
        manager->FireAimed(100, 100, 100, 300, c.kind, c.cls, 10);
        for (int elapsed : {13, 40, 41, 80, 120, 128}) {
            fineClock = 1000 + elapsed;
            Update(-1);
            const BulletSlot& b = manager->slots[0];
            ASSERT_TRUE(b.active) << c.kind << " at " << elapsed;
            EXPECT_EQ(b.x, 100) << c.kind;
            EXPECT_EQ(b.y, 100 + elapsed) << c.kind << " at " << elapsed;
            EXPECT_EQ(b.originY, 100) << c.kind;
            EXPECT_EQ(b.startTime, 1000) << c.kind;
        }
    }
}

TEST_F(BulletsTest, FrameCountsUpdatesUpTo32) {
    manager->FireAimed(100, 100, 100, 200, Plain, 0, 7);
    for (int n = 1; n <= 33; ++n) {
        Update();
        EXPECT_EQ(manager->slots[0].frame, n % 32);
    }
}

TEST_F(BulletsTest, LeavingTheFieldRemoves) {
    struct Case {
        int x, y;
        bool stays;
    };
    // Class 0 frames are 8 x 8: a bullet goes once it is wholly off the left or top edge,
    // and as soon as its corner reaches the right or bottom edge.
    const Case cases[] = {
        {-8, 100, false}, {-7, 100, true}, {255, 100, true}, {256, 100, false},
        {100, -8, false}, {100, -7, true}, {100, 361, true}, {100, 362, false},
    };
    for (const Case& c : cases) {
        manager->Clear();
        manager->FireAimed(c.x, c.y, c.x + 100, c.y, Plain, 0, 7);
        Update();
        EXPECT_EQ(manager->slots[0].active != 0, c.stays) << c.x << "," << c.y;
    }
}

TEST_F(BulletsTest, PowerUpBurstsIntoARingAfter200) {
    Game.shipX = 128;
    Game.shipY = 340;
    manager->FireAimed(128, 50, 128, 300, PowerUp, 2, 10);
    fineClock = 1200;  // 200 units: not yet
    Update(-1);
    ASSERT_EQ(ActiveSlots().size(), 1u);
    EXPECT_EQ(manager->slots[0].y, 250);
    fineClock = 1201;
    Update(-1);
    const std::vector<int> live = ActiveSlots();
    ASSERT_EQ(live.size(), 18u);
    EXPECT_FALSE(manager->slots[0].active) << "the power-up itself is gone";
    for (int i : live) {
        const BulletSlot& b = manager->slots[i];
        EXPECT_EQ(b.kind, Plain);
        EXPECT_EQ(b.bulletClass, 0);
        EXPECT_EQ(b.speed, 7);
        EXPECT_EQ(b.x, 128);
        EXPECT_EQ(b.y, 251);
    }
}

TEST_F(BulletsTest, BombSpinsThenBurstsInto128Sparks) {
    manager->FireAimed(100, 100, 100, 300, Bomb, 8, 10);
    for (int n = 1; n <= 8; ++n) {
        Update(-1);
        EXPECT_EQ(manager->slots[0].spin, (45 * n) % 360);
    }
    EXPECT_EQ(manager->slots[0].frame, 8) << "a bomb counts frames too";
    fineClock = 1128;  // 128 units: not yet
    Update(-1);
    ASSERT_TRUE(manager->slots[0].active);
    EXPECT_EQ(manager->slots[0].y, 228);
    _srand(77);
    const int first = _rand();
    _srand(77);
    fineClock = 1129;
    Update(-1);
    EXPECT_TRUE(ActiveSlots().empty());
    ASSERT_EQ(EffectsOfKind(14), 128);
    // The first 36 fly out every 10 degrees; the first random number is the first interval.
    EXPECT_EQ(effects->slots[0].interval, first / 819 + 20);
    for (int j = 0; j < 128; ++j) {
        const EffectSlot& s = effects->slots[static_cast<std::size_t>(j)];
        EXPECT_GE(s.interval, 20) << j;
        EXPECT_LE(s.interval, 60) << j;
        if (j < 36) {
            EXPECT_EQ(s.vx, TrigCos[10 * j]) << j;
            EXPECT_EQ(s.vy, TrigSin[10 * j]) << j;
        }
    }
    // The sparks start where the bomb burst: 129 units below where it was fired.
    EXPECT_EQ(effects->slots[0].x / 10000, 100);
    EXPECT_EQ(effects->slots[0].y / 10000, 229);
}

TEST_F(BulletsTest, BombSparksDrawTheirNumbersInOrder) {
    // The first 36 sparks draw their interval only; the others draw the direction first, then
    // the interval. Each spark's own set-up then draws two numbers for its speed.
    manager->FireAimed(100, 100, 100, 300, Bomb, 8, 10);
    for (uint32_t seed : {5u, 77u, 4242u}) {
        std::vector<int> intervals;
        std::vector<int> directions;
        _srand(seed);
        for (int j = 0; j < 128; ++j) {
            if (j < 36) {
                intervals.push_back(_rand() / 819 + 20);
                directions.push_back(10 * j);
            } else {
                directions.push_back(_rand() / 91 % 360);
                intervals.push_back(_rand() / 819 + 20);
            }
            _rand();
            _rand();
        }
        effects->Clear();
        manager->Clear();
        fineClock = 1000;
        manager->FireAimed(100, 100, 100, 300, Bomb, 8, 10);
        fineClock = 1129;
        _srand(seed);
        Update(-1);
        ASSERT_EQ(EffectsOfKind(14), 128) << seed;
        for (int j = 0; j < 128; ++j) {
            const EffectSlot& s = effects->slots[static_cast<std::size_t>(j)];
            const std::size_t n = static_cast<std::size_t>(j);
            EXPECT_EQ(s.interval, intervals[n]) << seed << " spark " << j;
            EXPECT_EQ(s.vx, TrigCos[directions[n]]) << seed << " spark " << j;
            EXPECT_EQ(s.vy, TrigSin[directions[n]]) << seed << " spark " << j;
        }
    }
}

TEST_F(BulletsTest, SpinnerTurnsByItsSlot) {
    struct Case {
        int slot;
        int angle;  // after ten updates
        int frame;
        int dirX, dirY;
    };
    // Slots turn by 0, +1, -2 or +3 degrees an update; the heading moves in steps of 10.
    const Case cases[] = {
        {0, 0, 0, 100, 0}, {1, 10, 1, 98, 17}, {2, -20, 16, 93, -34}, {3, 30, 3, 86, 49},
        {4, 0, 0, 100, 0}, {5, 10, 1, 98, 17}, {6, -20, 16, 93, -34}, {7, 30, 3, 86, 49},
    };
    for (const Case& c : cases) {
        manager->Clear();
        // Bullets standing still in the lower slots put the spinner in slot c.slot.
        for (int i = 0; i < c.slot; ++i) manager->FireAimed(50, 50, 50, 50, Plain, 0, 1);
        manager->FireAngled(100, 100, 0, Spinner, 4, 30);
        ASSERT_TRUE(manager->slots[c.slot].active);
        for (int n = 0; n < 10; ++n) Update(-1);
        const BulletSlot& s = manager->slots[c.slot];
        EXPECT_EQ(s.angle, c.angle) << c.slot;
        EXPECT_EQ(s.frame, c.frame) << c.slot;
        EXPECT_EQ(s.dirX, c.dirX) << c.slot;
        EXPECT_EQ(s.dirY, c.dirY) << c.slot;
        EXPECT_EQ(ActiveSlots().size(), static_cast<std::size_t>(c.slot + 1 + 10)) << "a needle an update";
    }
}

TEST_F(BulletsTest, SpinnerMovesOneUpdateOfTravelAndDropsANeedleEachUpdate) {
    manager->FireAngled(100, 100, 0, Spinner, 4, 30);  // slot 0: does not turn
    for (int n = 1; n <= 3; ++n) {
        fineClock += 10;
        Update(-1);
        // A needle is left at the spot the spinner leaves, then the spinner moves 30 pixels.
        EXPECT_EQ(manager->slots[0].x, 100 + 30 * n);
        const BulletSlot& needle = manager->slots[static_cast<std::size_t>(n)];
        EXPECT_EQ(needle.kind, Needle);
        EXPECT_EQ(needle.x, 100 + 30 * (n - 1));
        EXPECT_EQ(needle.bulletClass, 4);
        EXPECT_EQ(needle.angle, 1) << "a needle in a higher slot is updated in the pass that made it";
    }
    // A needle dropped into a lower free slot waits for the next pass.
    manager->Clear();
    manager->FireAimed(50, 50, 50, 50, Plain, 0, 1);
    manager->FireAngled(100, 100, 0, Spinner, 4, 30);  // slot 1
    manager->slots[0].active = 0;
    Update(-1);
    EXPECT_EQ(manager->slots[0].kind, Needle);
    EXPECT_EQ(manager->slots[0].angle, 0);
}

TEST_F(BulletsTest, NeedleStaysAndLives21Updates) {
    manager->FireAngled(100, 100, 0, Needle, 4, 0);
    for (int n = 1; n <= 21; ++n) {
        fineClock += 4;  // about one tick
        Update(-1);
        ASSERT_TRUE(manager->slots[0].active) << n;
        EXPECT_EQ(manager->slots[0].x, 100);
        EXPECT_EQ(manager->slots[0].angle, n);
    }
    Update(-1);
    EXPECT_FALSE(manager->slots[0].active);
}

TEST_F(BulletsTest, BoltSegmentLivesFiveUpdates) {
    manager->AddSegment(64, 64, 2);
    for (int n = 1; n <= 5; ++n) {
        fineClock += 4;
        Update(-1);
        ASSERT_TRUE(manager->slots[0].active) << n;
        EXPECT_EQ(manager->slots[0].x, 64);
        EXPECT_EQ(manager->slots[0].frame, 16) << "a bolt keeps its piece";
    }
    Update(-1);
    EXPECT_FALSE(manager->slots[0].active);
}

TEST_F(BulletsTest, HomingReaimsAndAccelerates) {
    Game.shipX = 100;
    Game.shipY = 300;
    manager->FireAimed(100, 100, 100, 300, Homing, 7, 1);
    EXPECT_EQ(manager->slots[0].dirY, 100);
    fineClock = 1100;  // travel 10
    Update(-1);
    EXPECT_EQ(manager->slots[0].dirY, 10);
    EXPECT_EQ(manager->slots[0].y, 101);
    fineClock = 1200;  // travel 20, from where it stands
    Update(-1);
    EXPECT_EQ(manager->slots[0].y, 103);
    fineClock = 1300;
    Update(-1);
    EXPECT_EQ(manager->slots[0].y, 106);
    EXPECT_EQ(manager->slots[0].originY, 103);
    // The ship moves to its left: it turns toward it.
    Game.shipX = 0;
    Game.shipY = 106;
    Update(-1);
    EXPECT_EQ(manager->slots[0].dirX, -10);
    EXPECT_EQ(manager->slots[0].dirY, 0);
    // Exactly on the ship: (1, 1), not divided.
    BulletSlot& b = manager->slots[0];
    b.x = 40;
    b.y = 50;
    Game.shipX = 40;
    Game.shipY = 50;
    fineClock = b.startTime;
    Update(-1);
    EXPECT_EQ(b.dirX, 1);
    EXPECT_EQ(b.dirY, 1);
}

TEST_F(BulletsTest, TwoTouchingBulletsReportTheLastAndBothGo) {
    // The ship's cells under both bullets.
    for (int cy = 50; cy < 60; ++cy) {
        for (int cx = 50; cx < 60; ++cx) Cell(cx, cy) = ShipCell;
    }
    manager->FireAimed(100, 100, 100, 200, Plain, 0, 7);
    manager->FireAimed(104, 104, 100, 200, Homing, 7, 1);
    manager->FireAimed(10, 10, 10, 200, Plain, 0, 7);  // far away
    EXPECT_EQ(Update(), Homing + 1);
    EXPECT_EQ(ActiveSlots(), std::vector<int>{2});
    EXPECT_EQ(Update(), 0);
}

TEST_F(BulletsTest, ResultIsKindPlusOne) {
    struct Case {
        int kind;
        int cls;
    };
    const Case cases[] = {{Plain, 0}, {PowerUp, 2}, {Breakable, 3}, {Homing, 7}, {Bomb, 8}, {Bolt, 9}};
    for (const Case& c : cases) {
        manager->Clear();
        std::fill(grid.begin(), grid.end(), ShipCell);
        manager->FireAimed(100, 100, 100, 200, c.kind, c.cls, 7);
        EXPECT_EQ(Update(), c.kind + 1) << c.kind;
        EXPECT_TRUE(ActiveSlots().empty());
    }
}

TEST_F(BulletsTest, OnlyBreakableHomingAndBombMarkEmptyCells) {
    struct Case {
        int kind;
        int cls;
        bool marks;
    };
    const Case cases[] = {{Plain, 0, false}, {PowerUp, 2, false}, {Breakable, 3, true},
                          {Homing, 7, true}, {Bomb, 8, true},     {Spinner, 4, false}};
    for (const Case& c : cases) {
        manager->Clear();
        std::fill(grid.begin(), grid.end(), 0);
        Cell(51, 51) = 7;         // an enemy
        Cell(52, 50) = ShipCell;  // the ship: with key -1 it is just another full cell
        manager->FireAimed(100, 100, 100, 200, c.kind, c.cls, 7);
        EXPECT_EQ(Update(-1), 0);
        EXPECT_EQ(Cell(51, 51), 7) << "an enemy's cell is never overwritten";
        EXPECT_EQ(Cell(52, 50), ShipCell) << "nor the ship's";
        EXPECT_EQ(Cell(50, 50), c.marks ? BulletCellBase : 0) << c.kind;
        EXPECT_EQ(Cell(55, 55), c.marks ? BulletCellBase : 0) << c.kind;
        EXPECT_EQ(Cell(49, 50), 0) << c.kind;
        EXPECT_TRUE(manager->slots[0].active);
    }
}

TEST_F(BulletsTest, TouchingBulletStillFinishesItsTest) {
    // The ship's cell is the bullet's first; the rest of its 8 x 8 cells are still marked.
    Cell(50, 50) = ShipCell;
    manager->FireAimed(100, 100, 100, 200, Breakable, 3, 7);
    EXPECT_EQ(Update(), Breakable + 1);
    EXPECT_FALSE(manager->slots[0].active);
    EXPECT_EQ(Cell(51, 50), BulletCellBase);
    EXPECT_EQ(Cell(57, 57), BulletCellBase);
}

TEST_F(BulletsTest, KeyMinusOneNeverReports) {
    std::fill(grid.begin(), grid.end(), ShipCell);
    manager->FireAimed(100, 100, 100, 200, Plain, 0, 7);
    manager->FireAimed(120, 100, 100, 200, Bomb, 8, 7);
    EXPECT_EQ(Update(-1), 0);
    EXPECT_EQ(ActiveSlots().size(), 2u);
}

TEST_F(BulletsTest, CarriedBulletIsNeverTestedButLeavesTheField) {
    std::fill(grid.begin(), grid.end(), 0);
    for (int cy = 40; cy < 80; ++cy) {
        for (int cx = 40; cx < 80; ++cx) Cell(cx, cy) = ShipCell;
    }
    manager->FireCarried(100, 100, 100, 400, Breakable, 1, RECT{0, 0, 20, 20}, 10);
    const BulletSlot& b = manager->slots[0];
    EXPECT_EQ(b.carried, 1);
    EXPECT_EQ(b.bulletClass, 1) << "a carried bullet keeps its frame count here";
    EXPECT_EQ(b.spriteWidth, 20);
    EXPECT_EQ(b.spriteHeight, 20);
    EXPECT_EQ(Update(), 0);
    EXPECT_EQ(std::count(grid.begin(), grid.end(), static_cast<int16_t>(BulletCellBase)), 0);
    EXPECT_TRUE(b.active);
    fineClock += 261;  // y = 361: still on the field
    Update();
    EXPECT_TRUE(b.active);
    fineClock += 1;
    Update();
    EXPECT_FALSE(b.active);
}

TEST(BulletHitTest, UsesTheFirstFrameMaskColumns) {
    _buildtrigtable();
    fineClock = 0;
    struct Case {
        RECT solid;  // the solid part of a two-frame 16 x 8 strip
        int frame;   // the frame counter the bullet shows
        int hits;
    };
    const Case cases[] = {
        {{8, 0, 16, 8}, 0, 0},   // only the second frame solid: never felt
        {{8, 0, 16, 8}, 20, 0},  // ... even while it is shown
        {{0, 0, 8, 8}, 20, 1},   // first frame solid: felt while the second is shown
        {{0, 6, 2, 8}, 0, 1},    // one block at mask row 3: felt at the fourth row only
    };
    for (const Case& c : cases) {
        Surface strip(16, 8);
        _fill(strip, c.solid, Solid);
        BulletManager m;
        m.RegisterBulletClass(0, RECT{0, 0, 16, 8}, 2, &strip);
        ASSERT_TRUE(m.classes[0].inUse);
        std::vector<int16_t> g(GridWidth * GridHeight, 0);
        // The ship fills just one row of cells, row 53: the bullet's fourth mask row.
        for (int cx = 0; cx < GridWidth; ++cx) g[static_cast<std::size_t>(cx + GridWidth * 53)] = ShipCell;
        m.FireAimed(100, 100, 100, 200, Plain, 0, 1);
        m.slots[0].frame = c.frame - 1;
        EXPECT_EQ(m.Update(g.data(), ShipCell), c.hits);
        // With row 53 empty and row 50 full, the block at mask row 3 is not felt.
        if (c.solid.top == 6) {
            std::fill(g.begin(), g.end(), 0);
            for (int cx = 0; cx < GridWidth; ++cx)
                g[static_cast<std::size_t>(cx + GridWidth * 50)] = ShipCell;
            m.FireAimed(100, 100, 100, 200, Plain, 0, 1);
            EXPECT_EQ(m.Update(g.data(), ShipCell), 0);
        }
    }
}

TEST_F(BulletsTest, HitTestStaysInsideTheGrid) {
    struct Case {
        int x, y;
        int cx, cy;  // the one ship cell
        int result;
    };
    const Case cases[] = {
        {-6, 100, 0, 50, 1},     // cells left of the grid are skipped, column 0 still felt
        {250, 100, 127, 50, 1},  // the last column
        {100, -6, 50, 0, 1},    {100, 360, 50, 180, 1},  // the last row
        {-6, 100, 1, 50, 0},                             // cx = -3: mask column 4 would be needed
        {-5, 100, 1, 50, 1},                             // cx = -5 / 2 = -2, truncated toward zero
        {100, -5, 50, 1, 1},                             // likewise cy
    };
    for (const Case& c : cases) {
        manager->Clear();
        std::fill(grid.begin(), grid.end(), 0);
        Cell(c.cx, c.cy) = ShipCell;
        manager->FireAimed(c.x, c.y, c.x, c.y + 1, Plain, 0, 1);
        EXPECT_EQ(Update(), c.result) << c.x << "," << c.y;
    }
}

TEST_F(BulletsTest, BombMaskLiesBelowAndRightOfItsPosition) {
    struct Case {
        int cx, cy;
        int result;
    };
    const Case cases[] = {{50, 50, 7}, {61, 61, 7}, {49, 50, 0}, {62, 55, 0}, {55, 62, 0}};
    for (const Case& c : cases) {
        manager->Clear();
        std::fill(grid.begin(), grid.end(), 0);
        Cell(c.cx, c.cy) = ShipCell;
        manager->FireAimed(100, 100, 100, 200, Bomb, 8, 1);
        EXPECT_EQ(Update(), c.result) << c.cx << "," << c.cy;
    }
}

TEST_F(BulletsTest, DestroyShootsABulletDown) {
    manager->FireAimed(80, 90, 80, 200, Breakable, 3, 7);
    manager->Destroy(0);
    EXPECT_TRUE(ActiveSlots().empty());
    EXPECT_EQ(EffectsOfKind(2), 1);
    EXPECT_EQ(EffectsOfKind(8), 5);
    EXPECT_EQ(effects->slots[0].x, 80);
    EXPECT_EQ(effects->slots[0].y, 90);
    // Out of range, or a free slot: nothing happens.
    for (int index : {-1, 0, 256, 1000}) manager->Destroy(index);
    EXPECT_EQ(EffectsOfKind(2), 1);
}

TEST_F(BulletsTest, DestroyedBombReleasesARing) {
    Game.shipX = 120;
    Game.shipY = 320;
    manager->FireAimed(120, 100, 120, 300, Bomb, 8, 8);
    manager->Destroy(0);
    const std::vector<int> live = ActiveSlots();
    ASSERT_EQ(live.size(), 18u);
    for (int i : live) {
        EXPECT_EQ(manager->slots[i].kind, Plain);
        EXPECT_EQ(manager->slots[i].x, 120);
        EXPECT_EQ(manager->slots[i].y, 100);
        EXPECT_EQ(manager->slots[i].speed, 7);
    }
    // The ring is centred on the ship: the middle bullet of the 18 heads at it, 10 degrees off.
    EXPECT_LT(_angledistance(_headingdegrees(manager->slots[8]), 80), 1.5);
    EXPECT_LT(_angledistance(_headingdegrees(manager->slots[9]), 100), 1.5);
}

TEST_F(BulletsTest, ShootingDownAndThunderPlayTheirSounds) {
    // Sound 5 is the shot-down crack, sound 6 the thunder; both play with the pan left alone.
    test_support::CountingSounds sounds(5, 6);
    const test_support::CountingBuffer& crack = sounds.first;
    const test_support::CountingBuffer& thunder = sounds.second;

    manager->FireAimed(80, 90, 80, 200, Breakable, 3, 7);
    manager->Destroy(0);
    manager->Destroy(0);  // already gone: no second crack
    EXPECT_EQ(crack.plays, 1);
    EXPECT_EQ(thunder.plays, 0);

    struct Case {
        int sound;
        int plays;  // thunders so far
    };
    // Only the low byte of the sound argument counts.
    const Case cases[] = {{0, 0}, {1, 1}, {0x100, 1}, {0x1FF, 2}, {-256, 2}, {-1, 3}};
    for (const Case& c : cases) {
        manager->Clear();
        manager->Lightning(40, 40, 40, 200, c.sound);
        EXPECT_EQ(thunder.plays, c.plays) << c.sound;
    }
    // With every slot taken the bolt makes nothing but still thunders.
    for (int i = 0; i < BulletSlotCount; ++i) manager->FireAimed(100, 100, 100, 200, Plain, 0, 7);
    manager->Lightning(40, 40, 40, 200, 1);
    EXPECT_EQ(thunder.plays, 4);
    EXPECT_EQ(crack.pans + thunder.pans, 0);
    EXPECT_EQ(crack.plays, 1);
}

TEST_F(BulletsTest, ClearFreesBulletsAndKeepsClasses) {
    manager->FireAimed(100, 100, 100, 200, Plain, 0, 7);
    manager->Clear();
    EXPECT_TRUE(ActiveSlots().empty());
    EXPECT_TRUE(manager->classes[0].inUse);
    manager->FireAimed(100, 100, 100, 200, Plain, 0, 7);
    EXPECT_EQ(ActiveSlots().size(), 1u);
}

TEST(BulletMasks, StartUpClassesAndTheirSizes) {
    _buildtrigtable();
    Surface sheet(512, 256);
    _fill(sheet, RECT{0, 0, 512, 256}, Solid);
    BulletManager m;
    _registerbulletclasses(&m, &sheet);
    struct Case {
        int index;
        bool inUse;
        int left, top, width, height, frames, frameWidth;
    };
    const Case cases[] = {
        {0, true, 0, 64, 64, 8, 8, 8},       {1, true, 24, 72, 8, 16, 1, 8},
        {2, true, 0, 88, 64, 16, 4, 16},     {3, true, 0, 128, 128, 16, 8, 16},
        {4, true, 0, 144, 216, 12, 18, 12},  {5, false, 0, 0, 0, 0, 0, 0},
        {6, true, 0, 72, 16, 16, 1, 16},     {7, true, 64, 88, 64, 16, 4, 16},
        {8, true, 152, 80, 24, 24, 1, 24},   {9, true, 192, 232, 64, 16, 4, 16},
        {10, true, 64, 64, 192, 16, 12, 16}, {11, false, 0, 0, 0, 0, 0, 0},
        {19, false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const BulletClass& k = m.classes[c.index];
        EXPECT_EQ(k.inUse != 0, c.inUse) << c.index;
        if (!c.inUse) {
            EXPECT_EQ(k.mask, nullptr);
            continue;
        }
        EXPECT_EQ(k.left, c.left) << c.index;
        EXPECT_EQ(k.top, c.top) << c.index;
        EXPECT_EQ(k.width, c.width) << c.index;
        EXPECT_EQ(k.height, c.height) << c.index;
        EXPECT_EQ(k.frames, c.frames) << c.index;
        EXPECT_EQ(k.frameWidth, c.frameWidth) << c.index;
        ASSERT_NE(k.mask, nullptr);
        EXPECT_EQ(k.mask[0], 1) << "a solid sheet gives solid masks";
    }
    m.FreeMasks();
    for (const BulletClass& k : m.classes) EXPECT_EQ(k.mask, nullptr);
}

TEST(BulletMasks, NeedleFramesAreTurnedIntoTheStrip) {
    _buildtrigtable();
    Surface sheet(512, 256);
    // A vertical needle: a 2-pixel-wide bar down the middle of the 10 x 12 picture.
    _fill(sheet, RECT{4, 160, 6, 172}, Solid);
    BulletManager m;
    _registerbulletclasses(&m, &sheet);
    ASSERT_TRUE(m.classes[4].inUse);
    // Frame 0 stands upright, frame 9 (90 degrees) lies flat.
    EXPECT_NE(sheet.At(6, 145), 0);
    EXPECT_NE(sheet.At(6, 155), 0);
    EXPECT_EQ(sheet.At(1, 150), 0);
    EXPECT_NE(sheet.At(12 * 9 + 1, 150), 0);
    EXPECT_NE(sheet.At(12 * 9 + 10, 150), 0);
    EXPECT_EQ(sheet.At(12 * 9 + 6, 145), 0);
    // The mask is made from the turned copies: row 108 bytes wide.
    const uint8_t* mask = m.classes[4].mask;
    EXPECT_EQ(mask[108 * 0 + 3], 1);          // frame 0, top middle
    EXPECT_EQ(mask[108 * 0 + 0], 0);          // frame 0, top left corner
    EXPECT_EQ(mask[108 * 3 + 6 * 9], 1);      // frame 9, middle row, left end
    EXPECT_EQ(mask[108 * 0 + 6 * 9 + 3], 0);  // frame 9, top middle
}

TEST(BulletMasks, SolidMeansANonZeroLowByte) {
    struct Case {
        uint16_t pixel;
        uint8_t solid;
    };
    const Case cases[] = {{0x0000, 0}, {0xF800, 0}, {0x7C00, 0}, {0x0100, 0},
                          {0x0001, 1}, {0x00FF, 1}, {0x7FFF, 1}, {0x03E0, 1}};
    for (const Case& c : cases) {
        Surface s(8, 8);
        s.At(5, 3) = c.pixel;
        BulletManager m;
        m.RegisterBulletClass(0, RECT{0, 0, 8, 8}, 1, &s);
        ASSERT_TRUE(m.classes[0].inUse);
        for (int n = 0; n < 16; ++n) {
            EXPECT_EQ(m.classes[0].mask[n], n == 4 * 1 + 2 ? c.solid : 0)
                << std::hex << c.pixel << " byte " << n;
        }
    }
}

TEST(BulletMasks, AllTransparentStripHasAnEmptyMask) {
    Surface s(32, 16);
    BulletManager m;
    m.RegisterBulletClass(3, RECT{0, 0, 32, 16}, 2, &s);
    ASSERT_TRUE(m.classes[3].inUse);
    for (int n = 0; n < 16 * 8; ++n) EXPECT_EQ(m.classes[3].mask[n], 0);
    // Its bullets never touch anything.
    std::vector<int16_t> g(GridWidth * GridHeight, ShipCell);
    m.FireAimed(100, 100, 100, 200, Breakable, 3, 1);
    EXPECT_EQ(m.Update(g.data(), ShipCell), 0);
}

TEST(BulletMasks, Class4RowsAre108BytesWide) {
    struct Case {
        int x, y;
        int byte;
    };
    const Case cases[] = {{0, 0, 0}, {215, 11, 108 * 5 + 107}, {2, 2, 109}, {13, 4, 108 * 2 + 6}};
    for (const Case& c : cases) {
        Surface s(216, 12);
        s.At(c.x, c.y) = Solid;
        BulletManager m;
        m.RegisterBulletClass(4, RECT{0, 0, 216, 12}, 18, &s);
        ASSERT_TRUE(m.classes[4].inUse);
        for (int n = 0; n < 108 * 6; ++n) ASSERT_EQ(m.classes[4].mask[n], n == c.byte ? 1 : 0) << n;
    }
}

TEST(BulletMasks, RegistrationRefusals) {
    Surface s(64, 64);
    _fill(s, RECT{0, 0, 64, 64}, Solid);
    BulletManager m;
    m.RegisterBulletClass(-1, RECT{0, 0, 8, 8}, 1, &s);
    m.RegisterBulletClass(20, RECT{0, 0, 8, 8}, 1, &s);
    m.RegisterBulletClass(2, RECT{0, 0, 8, 8}, 0, &s);
    for (const BulletClass& k : m.classes) EXPECT_FALSE(k.inUse);
    // A second registration of an index keeps the first.
    m.RegisterBulletClass(2, RECT{0, 0, 16, 8}, 2, &s);
    m.RegisterBulletClass(2, RECT{8, 8, 40, 40}, 1, &s);
    EXPECT_EQ(m.classes[2].width, 16);
    EXPECT_EQ(m.classes[2].frames, 2);
    EXPECT_EQ(m.classes[2].left, 0);
    // A failed lock leaves the class unregistered.
    s.SetLost(true);
    m.RegisterBulletClass(3, RECT{0, 0, 8, 8}, 1, &s);
    EXPECT_FALSE(m.classes[3].inUse);
    EXPECT_EQ(m.classes[3].mask, nullptr);
    // So does a rectangle outside the surface.
    s.SetLost(false);
    m.RegisterBulletClass(4, RECT{60, 60, 72, 72}, 1, &s);
    EXPECT_FALSE(m.classes[4].inUse);
}

class BulletDrawTest : public BulletsTest {
  protected:
    void SetUp() override {
        BulletsTest::SetUp();
        savedDevice = Device3D;
        Device3D = nullptr;
        // Class 0's eight frames in eight colours; the block left of the lightning strip too.
        for (int f = 0; f < 8; ++f)
            _fill(sheet, RECT{8 * f, 64, 8 * f + 8, 72}, static_cast<uint16_t>(0x0101 * (f + 1)));
        _fill(sheet, RECT{176, 232, 192, 248}, 0x1F);
        _fill(sheet, RECT{192, 232, 256, 248}, 0x3E0);
        _fill(sheet, RECT{100, 200, 120, 220}, 0x7C00);
    }
    void TearDown() override {
        Device3D = savedDevice;
        BulletsTest::TearDown();
    }
    Surface back{256, 362};
    Direct3DDevice* savedDevice = nullptr;
};

TEST_F(BulletDrawTest, ShowsTheFrameOfItsCounter) {
    struct Case {
        int frame;
        uint16_t colour;
    };
    // Eight frames over a counter of 32: four updates a frame.
    const Case cases[] = {{0, 0x0101}, {3, 0x0101}, {4, 0x0202}, {13, 0x0404}, {31, 0x0808}};
    for (const Case& c : cases) {
        manager->Clear();
        manager->FireAimed(40, 50, 40, 300, Plain, 0, 7);
        manager->slots[0].frame = c.frame;
        _fill(back, RECT{0, 0, 256, 362}, 0);
        manager->Draw(&back, &sheet);
        EXPECT_EQ(back.At(40, 50), c.colour) << c.frame;
        EXPECT_EQ(back.At(47, 57), c.colour) << c.frame;
        EXPECT_EQ(back.At(48, 58), 0) << c.frame;
    }
}

TEST_F(BulletDrawTest, PlacesEachKindsPicture) {
    manager->FireAngled(20, 30, 0, Needle, 4, 0);  // 6 right and below its mask
    manager->AddSegment(100, 100, -1);             // no piece: the block left of the strip
    manager->AddSegment(150, 100, 0);
    manager->FireCarried(200, 300, 200, 400, Plain, 1, RECT{100, 200, 120, 220}, 8);
    manager->FireAimed(-4, 355, 0, 400, Plain, 0, 7);  // cut at both edges
    manager->Draw(&back, &sheet);
    EXPECT_EQ(back.At(26, 36), Solid);
    EXPECT_EQ(back.At(25, 35), 0);
    EXPECT_EQ(back.At(100, 100), 0x1F);
    EXPECT_EQ(back.At(115, 115), 0x1F);
    EXPECT_EQ(back.At(150, 100), 0x3E0);
    EXPECT_EQ(back.At(200, 300), 0x7C00);
    EXPECT_EQ(back.At(219, 319), 0x7C00);
    EXPECT_EQ(back.At(220, 320), 0);
    EXPECT_EQ(back.At(0, 355), 0x0101);
    EXPECT_EQ(back.At(3, 361), 0x0101);
}

TEST_F(BulletDrawTest, BombIsATurnedQuadOfTheEffectTexture) {
    Surface texture(256, 256);
    _fill(texture, RECT{80, 80, 104, 104}, 0x7C00);
    Direct3DDevice device(&back, &texture);
    Device3D = &device;
    const D3DTEXTUREHANDLE savedHandle = EffectTextureHandle;
    EffectTextureHandle = 1;
    manager->FireAimed(100, 100, 100, 200, Bomb, 8, 8);
    manager->Draw(&back, &sheet);
    EffectTextureHandle = savedHandle;
    EXPECT_FALSE(device.InScene());
    // Centred on its position, 24 pixels across.
    EXPECT_NE(back.At(100, 100), 0);
    EXPECT_NE(back.At(90, 90), 0);
    EXPECT_NE(back.At(110, 110), 0);
    EXPECT_EQ(back.At(114, 100), 0);
    EXPECT_EQ(back.At(100, 86), 0);
    // Turned by 45 degrees, its corners reach further out along the axes.
    manager->slots[0].spin = 45;
    _fill(back, RECT{0, 0, 256, 362}, 0);
    EffectTextureHandle = 1;
    manager->Draw(&back, &sheet);
    EffectTextureHandle = savedHandle;
    EXPECT_NE(back.At(115, 100), 0);
    EXPECT_EQ(back.At(110, 110), 0);
}
