// The play step: shots and their power, armour, kills, the shot limit, the ship's movement,
// the collision grid and the ship's death.
#include "game/ship.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "enemies/stage.h"
#include "game/modes.h"
#include "game/state.h"
#include "platform/host/host.h"
#include "platform/surface.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"

namespace {

constexpr int KeyZ = 0x5A;
std::vector<int> modeChanges;
void recordMode(int, int after) {
    modeChanges.push_back(after);
}

class PlayStep : public ::testing::Test {
  protected:
    void SetUp() override {
        _buildtrigtable();
        Game = GameState{};
        Game.mode = Playing;
        Game.scroll = -100000;  // no rows scroll in
        Game.shipX = 120;
        Game.shipY = 330;
        StageMap.columns = 0;
        StageMap.rows = 0;
        shots.fill(ShotSlot{});
        Controls = ControlState{};
        fireMeter = 0;
        inertia = 0;
        invincible = 0;
        soundOn = 0;
        _clearenemies();
        effects = std::make_unique<EffectsManager>();
        Effects = effects.get();
        bullets = std::make_unique<BulletManager>();
        Bullets = bullets.get();
        // The hit box: the 2 x 2 cells (2, 1) .. (3, 2) of the 8 x 12 mask.
        for (uint8_t& m : mask) m = 0;
        mask[8 * 1 + 2] = mask[8 * 1 + 3] = mask[8 * 2 + 2] = mask[8 * 2 + 3] = 1;
        playerMask = mask;
        modeChanges.clear();
        OnModeChange = recordMode;
    }
    void TearDown() override {
        OnModeChange = nullptr;
        playerMask = nullptr;
        Bullets = nullptr;
        Effects = nullptr;
    }

    // A still enemy (the figure, settled) with the given hit points and armour.
    static EnemySlot& place(int slot, int x, int y, int hitPoints, int armour) {
        EnemySlot& e = EnemySlots[slot];
        e = EnemySlot{};
        e.active = 1;
        e.type = e.kind = 14;  // 64 x 40: 32 x 20 cells
        e.state = 3;
        e.x = x;
        e.y = y;
        e.hitPoints = hitPoints;
        e.armour = armour;
        return e;
    }

    static int cell(int cx, int cy) { return CollisionGrid[cy * GridWidth + cx]; }

    int effectsOfKind(uint32_t kind) const {
        int n = 0;
        for (const EffectSlot& s : Effects->slots) n += s.kind == kind ? 1 : 0;
        return n;
    }
    int liveEffects() const {
        int n = 0;
        for (const EffectSlot& s : Effects->slots) n += s.kind != 0 ? 1 : 0;
        return n;
    }

    std::unique_ptr<EffectsManager> effects;
    std::unique_ptr<BulletManager> bullets;
    uint8_t mask[96];
};

TEST_F(PlayStep, ShotPowerFollowsTheTappingMeter) {
    struct Case {
        int meter;
        int power;
    };
    const Case cases[] = {{-500, 1}, {-1, 1}, {0, 1},  {21, 1}, {22, 2},  {43, 2},
                          {44, 3},   {65, 3}, {66, 4}, {88, 4}, {1000, 4}};
    for (const Case& c : cases) {
        SetUp();
        fireMeter = c.meter;
        Controls.keyPressed[KeyZ] = 1;
        _playstep();
        EXPECT_EQ(shots[0].power, c.power) << "meter " << c.meter;
        // The square is centred on shipX + 12, 8 pixels above the ship.
        EXPECT_EQ(shots[0].x, 120 + 12 - c.power) << "meter " << c.meter;
        EXPECT_EQ(shots[0].y, 330 - 8) << "meter " << c.meter;
        EXPECT_EQ(Game.recoil, 3);
    }
}

TEST_F(PlayStep, TheShotLeavesFromWhereTheShipHasMoved) {
    // The ship moves first, then fires: the shot starts from its new place.
    Controls.moveX = 1;
    Controls.moveY = -1;
    Controls.keyPressed[KeyZ] = 1;
    _playstep();
    EXPECT_EQ(shots[0].x, 122 + 12 - 1);
    EXPECT_EQ(shots[0].y, 329 - 8);
}

TEST_F(PlayStep, F11FiresLikeZ) {
    Controls.keyPressed[VK_F11] = 1;
    _playstep();
    EXPECT_EQ(shots[0].power, 1);
}

TEST_F(PlayStep, HoldingFireShootsEveryTickOnlyWithRapidFire) {
    struct Case {
        bool rapid;
        int ticksLeft;
        int shotsAfterThreeTicks;
    };
    // The countdown runs before the ship fires: with one tick left rapid fire is already over.
    const Case cases[] = {{false, 0, 0}, {true, 599, 3}, {true, 1, 0}, {true, 2, 1}};
    for (const Case& c : cases) {
        SetUp();
        Game.rapidFire = c.rapid;
        Game.rapidFireTicks = c.ticksLeft;
        Controls.keyDown[KeyZ] = 0x80;
        for (int t = 0; t < 3; ++t) _playstep();
        int made = 0;
        for (const ShotSlot& s : shots) made += s.power > 0 ? 1 : 0;
        EXPECT_EQ(made, c.shotsAfterThreeTicks) << "rapid " << c.rapid << " ticks " << c.ticksLeft;
    }
}

TEST_F(PlayStep, ShotsRiseFivePixelsAndLeaveAboveTheTop) {
    shots[0] = {2, 100, 0};
    shots[1] = {2, 100, -3};  // -8 after the move: still flying
    shots[2] = {2, 100, -4};  // -9: gone
    _playstep();
    EXPECT_EQ(shots[0].power, 2);
    EXPECT_EQ(shots[0].y, -5);
    EXPECT_EQ(shots[1].power, 2);
    EXPECT_EQ(shots[2].power, 0);
}

TEST_F(PlayStep, ArmourStopsOrWeakensTheShot) {
    struct Case {
        int power, armour, hitPoints;
        int hitPointsAfter, powerAfter, score;
    };
    const Case cases[] = {
        {1, 3, 5, 5, 0, 0},  // stopped by the armour
        {4, 3, 5, 4, 0, 0},  // one point through the armour
        {3, 3, 5, 5, 0, 0},  // nothing left after the armour: no damage, the shot is spent
        {2, 1, 5, 4, 0, 0}, {4, 1, 3, 0, 0, 1},  // exactly enough: destroyed, nothing left
        {4, 0, 2, 0, 2, 1},                      // destroyed, flies on with 2
    };
    for (const Case& c : cases) {
        SetUp();
        EnemySlot& e = place(0, 100, 100, c.hitPoints, c.armour);
        shots[0] = {c.power, 110, 125};  // rises into the enemy's cells (cx 55, cy 60)
        _playstep();
        EXPECT_EQ(shots[0].power, c.powerAfter) << c.power << " on armour " << c.armour;
        EXPECT_EQ(Game.score, c.score) << c.power << " on armour " << c.armour;
        if (c.score == 0) {
            EXPECT_TRUE(e.active);
            EXPECT_EQ(e.hitPoints, c.hitPointsAfter) << c.power << " on armour " << c.armour;
            EXPECT_GT(liveEffects(), 0) << "sparks where the shot stopped";
        } else {
            EXPECT_FALSE(e.active);
            EXPECT_EQ(scorePop, 32);
        }
    }
}

TEST_F(PlayStep, AShotKillsOneEnemyAndFliesOnIntoASecond) {
    place(0, 100, 100, 2, 0);                  // in the shot's path now
    EnemySlot& far = place(1, 100, 20, 5, 0);  // cells rows 10 .. 29, further up
    shots[0] = {4, 110, 125};
    _playstep();
    EXPECT_EQ(Game.score, 1);
    EXPECT_FALSE(EnemySlots[0].active);
    EXPECT_EQ(shots[0].power, 2);
    for (int t = 0; t < 20 && shots[0].power > 0; ++t) _playstep();
    EXPECT_EQ(far.hitPoints, 3);
    EXPECT_TRUE(far.active);
    EXPECT_EQ(shots[0].power, 0);
}

TEST_F(PlayStep, AScanDamagesEachEnemyOnceAndFliesOnIntoTheNext) {
    // The shot (power 4) covers rows 60 .. 63 after its move: three rows of the first enemy,
    // then one of the second, in the same scan.
    place(0, 100, 86, 1, 0);                        // rows 43 .. 62
    EnemySlot& second = place(1, 100, 126, 10, 0);  // rows 63 .. 82
    shots[0] = {4, 110, 125};
    _playstep();
    EXPECT_EQ(Game.score, 1);
    EXPECT_EQ(second.hitPoints, 7) << "the first enemy takes one point, the second the other three";
    EXPECT_EQ(shots[0].power, 0);
}

TEST_F(PlayStep, ShotsMeetEnemiesWhereTheyStoodBeforeTheyMove) {
    // A fast diver (cells rows 50 .. 73) falls 4 pixels in this step's enemy update, after
    // the shots: a shot in its top row (50) still strikes it.
    EnemySlot& e = EnemySlots[0];
    e = EnemySlot{};
    e.active = 1;
    e.type = e.kind = 4;
    e.state = 1;
    e.counter = 1;  // not a firing tick
    e.x = 100;
    e.y = 100;
    e.hitPoints = 2;
    shots[0] = {1, 110, 105};
    _playstep();
    EXPECT_EQ(e.y, 104);
    EXPECT_EQ(e.hitPoints, 1);
    EXPECT_EQ(shots[0].power, 0);
}

TEST_F(PlayStep, AShotAtTheTopEdgeStillStrikesTheRowsOnTheField) {
    // After its move the shot's top is at y -3, cell row -1 (halved toward zero): that row is
    // passed over and rows 0 .. 2 are read. The enemy's cells begin at row 2.
    EnemySlot& e = place(0, 100, 4, 5, 0);
    shots[0] = {4, 110, 2};
    _playstep();
    EXPECT_EQ(e.hitPoints, 1);
    EXPECT_EQ(shots[0].power, 0);
}

TEST_F(PlayStep, ADyingEnemysCellsAreIgnored) {
    EnemySlot& e = place(0, 100, 100, 5, 0);
    e.dying = 1;
    shots[0] = {2, 110, 125};
    _playstep();
    EXPECT_EQ(e.hitPoints, 5);
    EXPECT_EQ(shots[0].power, 2);
}

TEST_F(PlayStep, WithAllFiftySlotsBusyFiringStillFlashes) {
    for (ShotSlot& s : shots) s = {1, 10, 200};
    Controls.keyPressed[KeyZ] = 1;
    _playstep();
    for (const ShotSlot& s : shots) {
        EXPECT_EQ(s.power, 1);
        EXPECT_EQ(s.y, 195) << "only the old shots, moved";
    }
    EXPECT_EQ(effectsOfKind(3), 1) << "the muzzle flash";
    EXPECT_EQ(effectsOfKind(12), 1) << "the light rays";
    EXPECT_EQ(Game.recoil, 0) << "no shot, no recoil";
}

TEST_F(PlayStep, TheFirstFreeSlotTakesTheShot) {
    shots[0] = {1, 10, 200};
    shots[1] = {-3, 0, 0};  // used up below zero: free
    Controls.keyPressed[KeyZ] = 1;
    _playstep();
    EXPECT_EQ(shots[1].power, 1);
    EXPECT_EQ(shots[2].power, 0);
}

TEST_F(PlayStep, TheShipStaysInsideItsLimits) {
    struct Case {
        int x, y, moveX, moveY;
        int expectX, expectY;
    };
    const Case cases[] = {
        {0, 0, -1, -1, 0, 0},       {1, 1, -1, -1, 0, 0},       {240, 338, 1, 1, 240, 338},
        {239, 337, 1, 1, 240, 338}, {100, 100, 1, -1, 102, 99}, {100, 346, 0, 0, 100, 338},
    };
    for (const Case& c : cases) {
        SetUp();
        Game.shipX = c.x;
        Game.shipY = c.y;
        Controls.moveX = static_cast<int8_t>(c.moveX);
        Controls.moveY = static_cast<int8_t>(c.moveY);
        _playstep();
        EXPECT_EQ(Game.shipX, c.expectX) << c.x << "," << c.y;
        EXPECT_EQ(Game.shipY, c.expectY) << c.x << "," << c.y;
    }
}

TEST_F(PlayStep, InertiaSwingsFullyAndDecaysByOne) {
    struct Case {
        int before, moveX, after;
    };
    const Case cases[] = {{0, 1, 32}, {-32, 1, 32}, {5, -1, -32}, {32, 0, 31}, {-5, 0, -4}, {0, 0, 0}};
    for (const Case& c : cases) {
        SetUp();
        inertia = c.before;
        Controls.moveX = static_cast<int8_t>(c.moveX);
        _playstep();
        EXPECT_EQ(inertia, c.after) << c.before << " moving " << c.moveX;
    }
}

TEST_F(PlayStep, RecoilWearsOffOnePerTick) {
    Game.recoil = 1;
    _playstep();
    EXPECT_EQ(Game.recoil, 0);
    _playstep();
    EXPECT_EQ(Game.recoil, 0);
}

TEST_F(PlayStep, TheGridIsClippedAtEveryEdge) {
    EnemySlot& a = place(0, -10, -10, 1, 0);
    a.type = 0;  // 24 x 32: 12 x 16 cells from corner (-5, -5)
    EnemySlot& b = place(1, 250, 350, 1, 0);
    b.type = 0;  // corner (125, 175)
    Game.shipX = 120;
    Game.shipY = 200;
    _buildgrid();
    int first = 0, second = 0;
    for (int cy = 0; cy < GridHeight; ++cy) {
        for (int cx = 0; cx < GridWidth; ++cx) {
            first += cell(cx, cy) == 1 ? 1 : 0;
            second += cell(cx, cy) == 2 ? 1 : 0;
        }
    }
    EXPECT_EQ(first, 7 * 11);
    EXPECT_EQ(cell(0, 0), 1);
    EXPECT_EQ(cell(6, 10), 1);
    EXPECT_EQ(cell(7, 10), 0);
    EXPECT_EQ(cell(6, 11), 0);
    EXPECT_EQ(second, 3 * 6);
    EXPECT_EQ(cell(127, 180), 2);
    EXPECT_EQ(cell(124, 180), 0);
}

TEST_F(PlayStep, AnEnemyAtAnOddNegativePositionHalvesTowardZero) {
    // (-3, -3) gives the corner cell (-1, -1): 11 x 15 of the 12 x 16 cells lie on the grid.
    EnemySlot& e = place(0, -3, -3, 1, 0);
    e.type = 0;
    _buildgrid();
    int cells = 0;
    for (int16_t v : CollisionGrid) cells += v == 1 ? 1 : 0;
    EXPECT_EQ(cells, 11 * 15);
    EXPECT_EQ(cell(10, 14), 1);
    EXPECT_EQ(cell(11, 0), 0);
    EXPECT_EQ(cell(0, 15), 0);
}

TEST_F(PlayStep, TheShipIsStampedLastOverEnemies) {
    place(0, 100, 190, 1, 0);  // cells 50 .. 81, 95 .. 114
    place(1, 110, 190, 1, 0);  // overlaps the first; the later slot wins
    Game.shipX = 121;          // rounded down to cell 60
    Game.shipY = 201;          // cell 100
    _buildgrid();
    EXPECT_EQ(cell(52, 100), 1);
    EXPECT_EQ(cell(56, 100), 2);
    // Only the mask's solid cells: (2, 1) .. (3, 2) from the corner (60, 100).
    EXPECT_EQ(cell(62, 101), ShipCell);
    EXPECT_EQ(cell(63, 102), ShipCell);
    EXPECT_EQ(cell(61, 101), 2);
    EXPECT_EQ(cell(62, 100), 2);
    EXPECT_EQ(cell(64, 103), 2);
}

TEST_F(PlayStep, HiddenEnemiesStayOutOfTheGrid) {
    EnemySlot& e = place(0, 100, 100, 1, 0);
    e.hidden = 1;
    _buildgrid();
    EXPECT_EQ(cell(55, 60), 0);
    shots[0] = {4, 110, 125};
    _playstep();
    EXPECT_EQ(e.hitPoints, 1);
    EXPECT_EQ(shots[0].power, 4);
}

TEST_F(PlayStep, TheShipAtTheEdgeIsClipped) {
    Game.shipX = 240;
    Game.shipY = 338;
    _buildgrid();
    EXPECT_EQ(cell(122, 170), ShipCell);
    EXPECT_EQ(cell(123, 171), ShipCell);
    int ship = 0;
    for (int16_t v : CollisionGrid) ship += v == ShipCell ? 1 : 0;
    EXPECT_EQ(ship, 4);
}

TEST_F(PlayStep, TheStruckShipSinksExplodesAndTheGameEnds) {
    Game.shipY = 338;
    Game.exploding = 1;
    Game.explodeTicks = 0;
    Controls.keyPressed[KeyZ] = 1;
    Controls.moveX = 1;
    for (int t = 1; t <= 300; ++t) _playstep();
    EXPECT_EQ(Game.shipY, 363) << "25 sinking ticks from 338";
    EXPECT_EQ(Game.shipX, 120) << "an exploding ship does not move";
    EXPECT_EQ(shots[0].power, 0) << "nor fire";
    EXPECT_TRUE(modeChanges.empty());
    _playstep();
    ASSERT_FALSE(modeChanges.empty());
    EXPECT_EQ(modeChanges.front(), NameEntry);
}

TEST_F(PlayStep, TheShipSinksAndExplodesOnOddTicksOnly) {
    Game.shipY = 100;
    Game.exploding = 1;
    _playstep();
    EXPECT_EQ(Game.shipY, 101);
    EXPECT_GT(liveEffects(), 0);
    Effects->Clear();
    _playstep();
    EXPECT_EQ(Game.shipY, 101);
    EXPECT_EQ(liveEffects(), 0);
}

TEST_F(PlayStep, RapidFireRunsOut) {
    Game.rapidFire = 1;
    Game.rapidFireTicks = 2;
    _playstep();
    EXPECT_TRUE(Game.rapidFire);
    EXPECT_EQ(Game.rapidFireTicks, 1);
    _playstep();
    EXPECT_FALSE(Game.rapidFire);
}

TEST_F(PlayStep, EnemiesMoveInEveryStepAliveOrNot) {
    EnemySlot& e = EnemySlots[0];
    e = EnemySlot{};
    e.active = 1;
    e.type = e.kind = 4;
    e.state = 1;
    e.y = 100;
    e.counter = 1;
    _playstep();
    EXPECT_EQ(e.y, 104);
    Game.exploding = 1;
    _playstep();
    EXPECT_EQ(e.y, 108);
}

// Bullets reaching the ship, and shots meeting bullets.
class ShipAndBullets : public PlayStep {
  protected:
    void SetUp() override {
        PlayStep::SetUp();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) sheet.At(x, y) = 0x7FFF;
        for (int c = 0; c <= 3; ++c) Bullets->RegisterBulletClass(c, RECT{0, 0, 16, 16}, 1, &sheet);
        fineClock = 1000;  // held still: the bullets stay where they are put
    }
    // A bullet lying over the ship's hit box.
    void bulletOnShip(int kind, int cls) {
        Bullets->FireAimed(Game.shipX, Game.shipY, Game.shipX, 0, kind, cls, 7);
    }
    int liveBullets() const {
        int n = 0;
        for (const BulletSlot& b : Bullets->slots) n += b.active ? 1 : 0;
        return n;
    }
    Surface sheet{64, 64};
};

TEST_F(ShipAndBullets, AHarmfulBulletStrikesTheShip) {
    bulletOnShip(Plain, 0);
    _playstep();
    EXPECT_TRUE(Game.exploding);
    EXPECT_EQ(Game.hits, 1);
    EXPECT_EQ(Game.explodeTicks, 1) << "the explosion starts in the tick of the hit";
    EXPECT_EQ(Game.shipY, 331);
    EXPECT_EQ(liveBullets(), 0);
}

TEST_F(ShipAndBullets, AHitWhileExplodingChangesNothing) {
    Game.exploding = 1;
    Game.explodeTicks = 10;
    Game.hits = 1;
    bulletOnShip(Plain, 0);
    _playstep();
    EXPECT_EQ(Game.hits, 1);
    EXPECT_EQ(Game.explodeTicks, 11);
    EXPECT_EQ(liveBullets(), 0) << "the exploding ship is still stamped, so the bullet ends on it";
}

TEST_F(ShipAndBullets, TheInvincibleShipCountsOneHitATick) {
    invincible = 1;
    for (int i = 0; i < 3; ++i) bulletOnShip(Plain, 0);
    _playstep();
    EXPECT_FALSE(Game.exploding);
    EXPECT_EQ(Game.hits, 1);
    EXPECT_EQ(effectsOfKind(1), 3) << "one explosion's three fireballs";
    EXPECT_EQ(liveBullets(), 0) << "every bullet that touched is gone";
    bulletOnShip(Plain, 0);
    _playstep();
    EXPECT_EQ(Game.hits, 2);
    EXPECT_FALSE(Game.exploding);
}

TEST_F(ShipAndBullets, CatchingThePowerUpGivesRapidFire) {
    bulletOnShip(PowerUp, 2);
    _playstep();
    EXPECT_FALSE(Game.exploding);
    EXPECT_EQ(Game.hits, 0);
    EXPECT_TRUE(Game.rapidFire);
    EXPECT_EQ(Game.rapidFireTicks, 599);
    EXPECT_EQ(effectsOfKind(9), 1) << "the caption";
    EXPECT_EQ(effectsOfKind(12), 1) << "the rays";
}

TEST_F(ShipAndBullets, AShotShootsDownABreakableBulletAndFliesOn) {
    Bullets->FireAngled(100, 100, 270, Breakable, 3, 1);  // cells 50 .. 57, 50 .. 57
    shots[0] = {2, 104, 115};
    _playstep();
    EXPECT_EQ(shots[0].power, 2);
    EXPECT_FALSE(Bullets->slots[0].active && Bullets->slots[0].kind == Breakable) << "shot down";
}

// The ship's hit mask from a 16 x 24 picture.
TEST(PlayerMask, EachSolidPixelMarksItsCell) {
    Surface sheet(32, 64);
    RECT rect{0, 24, 16, 48};
    // The supplied picture: a 4 x 4 square at (4, 2) of the rectangle.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) sheet.At(4 + x, 24 + 2 + y) = 0x7FFF;
    sheet.At(15, 24 + 23) = 0x0001;  // the last cell
    sheet.At(0, 24 + 23) = 0x7C00;   // bright red: its low byte is zero, so it is not solid
    sheet.At(0, 23) = 0x7FFF;        // outside the rectangle
    uint8_t mask[96] = {};
    _buildplayermask(&sheet, mask, rect);
    std::vector<int> solid;
    for (int i = 0; i < 96; ++i)
        if (mask[i]) solid.push_back(i);
    EXPECT_EQ(solid, (std::vector<int>{8 + 2, 8 + 3, 16 + 2, 16 + 3, 95}));
}

TEST(PlayerMask, AFailedLockLeavesTheMaskEmpty) {
    Surface sheet(32, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) sheet.At(x, y) = 0x7FFF;
    sheet.SetLost(true);
    uint8_t mask[96] = {};
    _buildplayermask(&sheet, mask, RECT{0, 24, 16, 48});
    for (uint8_t m : mask) EXPECT_EQ(m, 0);
}

}  // namespace
