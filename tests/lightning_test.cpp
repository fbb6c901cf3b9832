// Lightning bolts: snapping, the chain of segments, the piece choice and the previous point
// carried as unsigned halves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "enemies/bullets.h"
#include "game/state.h"
#include "platform/random.h"
#include "platform/surface.h"
#include "platform/trig_table.h"

namespace {

class LightningTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _buildtrigtable();
        Game = GameState{};
        fineClock = 500;
        _srand(1);
        for (int y = 232; y < 248; ++y) {
            for (int x = 192; x < 256; ++x) sheet.At(x, y) = 0x7FFF;
        }
        manager->RegisterBulletClass(9, RECT{192, 232, 256, 248}, 4, &sheet);
    }

    std::vector<BulletSlot> Segments() const {
        std::vector<BulletSlot> result;
        for (const BulletSlot& b : manager->slots) {
            if (b.active) result.push_back(b);
        }
        return result;
    }

    // A seed whose first draws have the given parities (1 odd, 0 even).
    static uint32_t SeedWithParities(const std::vector<int>& parities) {
        for (uint32_t seed = 1;; ++seed) {
            _srand(seed);
            bool fits = true;
            for (int p : parities) fits = fits && (_rand() % 2 == p);
            if (fits) return seed;
        }
    }

    int PieceOfSingleSegment(int ax, int ay, int bx, int by, BoltPoint previous, uint32_t seed) {
        manager->Clear();
        _srand(seed);
        manager->Subdivide(ax, ay, bx, by, previous);
        EXPECT_TRUE(manager->slots[0].active);
        EXPECT_FALSE(manager->slots[1].active);
        return manager->slots[0].frame / 8;
    }

    Surface sheet{512, 256};
    std::unique_ptr<BulletManager> manager = std::make_unique<BulletManager>();
};

}  // namespace

TEST(BoltPieces, TableLinksAsDrawn) {
    // Every piece links straight up, straight down and to its own point.
    for (int piece = 0; piece < 4; ++piece) {
        EXPECT_EQ(BoltPieceTable[piece][1], 1);
        EXPECT_EQ(BoltPieceTable[piece][4], 1);
        EXPECT_EQ(BoltPieceTable[piece][7], 1);
    }
    const uint8_t expected[4][9] = {
        {1, 1, 0, 1, 1, 1, 0, 1, 1},
        {0, 1, 1, 1, 1, 1, 1, 1, 0},
        {1, 1, 0, 1, 1, 0, 1, 1, 0},
        {0, 1, 1, 0, 1, 1, 0, 1, 1},
    };
    for (int piece = 0; piece < 4; ++piece) {
        for (int cell = 0; cell < 9; ++cell) EXPECT_EQ(BoltPieceTable[piece][cell], expected[piece][cell]);
    }
}

TEST_F(LightningTest, ShortBoltIsOneSegmentAtItsStart) {
    struct Case {
        int x0, y0, x1, y1;
        int x, y;
    };
    const Case cases[] = {
        {40, 40, 50, 50, 32, 32},      // both ends snap to (32, 32) .. (48, 48)
        {40, 40, 40, 40, 32, 32},      // a point
        {-20, 100, -5, 110, -16, 96},  // -20 snaps to -16, -5 to 0
        {100, 63, 116, 79, 96, 48},    // 16 apart in both directions
    };
    for (const Case& c : cases) {
        manager->Clear();
        EXPECT_TRUE(manager->Lightning(c.x0, c.y0, c.x1, c.y1, 0));
        const std::vector<BulletSlot> s = Segments();
        ASSERT_EQ(s.size(), 1u) << c.x0 << "," << c.y0;
        EXPECT_EQ(s[0].x, c.x);
        EXPECT_EQ(s[0].y, c.y);
        EXPECT_EQ(s[0].kind, Bolt);
        EXPECT_EQ(s[0].bulletClass, 9);
        EXPECT_EQ(s[0].speed, 0);
        EXPECT_EQ(s[0].dirX, 0);
        EXPECT_EQ(s[0].dirY, 0);
        EXPECT_EQ(s[0].angle, 0);
        EXPECT_EQ(s[0].startTime, 500);
        EXPECT_EQ(s[0].frame % 8, 0);
    }
}

TEST_F(LightningTest, LongBoltSnapsAndChainsItsSegments) {
    for (uint32_t seed : {1u, 2u, 3u, 99u, 12345u}) {
        manager->Clear();
        _srand(seed);
        manager->Lightning(132, 49, 132, 201, 0);
        const std::vector<BulletSlot> s = Segments();
        ASSERT_GE(s.size(), 9u) << seed;
        // It begins at the snapped start, (128, 48), and ends next to the snapped end, (128, 192).
        EXPECT_EQ(s.front().x, 128);
        EXPECT_EQ(s.front().y, 48);
        EXPECT_LE(std::abs(s.back().x - 128), 16) << seed;
        EXPECT_LE(std::abs(s.back().y - 192), 16) << seed;
        // Each segment starts within 16 pixels of the one before it.
        for (std::size_t n = 1; n < s.size(); ++n) {
            EXPECT_LE(std::abs(s[n].x - s[n - 1].x), 16) << seed << " segment " << n;
            EXPECT_LE(std::abs(s[n].y - s[n - 1].y), 16) << seed << " segment " << n;
        }
    }
}

TEST_F(LightningTest, SplitDrawsFourNumbersAndReturnsNoPoint) {
    // A stretch 32 long: len = 16, q = 4095, so both offsets are always 0 and the split point
    // is the middle. The split draws four numbers; each of the two segments finds all four
    // pieces fitting (down, with the previous point on its own spot or straight above) and
    // draws three more.
    _srand(5);
    for (int n = 0; n < 4 + 3 + 3; ++n) _rand();
    const int after = _rand();
    _srand(5);
    const BoltPoint r = manager->Subdivide(0, 0, 0, 32, BoltPoint{0, 0});
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(_rand(), after);
    const std::vector<BulletSlot> s = Segments();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].y, 0);
    EXPECT_EQ(s[1].y, 16);
}

TEST_F(LightningTest, SplitPointTakesOffsetsThenSigns) {
    // From (0, 0) to (0, 256): len = 128, q = 65534 / 128 = 511, the middle (0, 128). The first
    // draw makes the x offset and the second the y offset; the third flips x and the fourth y on
    // an odd draw. The stretch after the split begins at the split point, so a segment lies
    // there.
    for (uint32_t seed : {1u, 2u, 3u, 7u, 99u, 500u, 12345u, 31337u}) {
        _srand(seed);
        int ox = ((_rand() / 511 - 64) / 16) * 16;
        int oy = ((_rand() / 511 - 64) / 16) * 16;
        if (_rand() % 2 == 1) ox = -ox;
        if (_rand() % 2 == 1) oy = -oy;
        manager->Clear();
        _srand(seed);
        manager->Subdivide(0, 0, 0, 256, BoltPoint{0, 0});
        bool found = false;
        for (const BulletSlot& b : Segments()) found = found || (b.x == ox && b.y == 128 + oy);
        EXPECT_TRUE(found) << seed << ": no segment at (" << ox << ", " << 128 + oy << ")";
    }
}

TEST_F(LightningTest, SingleSegmentReturnsItsPointAsUnsignedHalves) {
    struct Case {
        int ax, ay;
        uint16_t x, y;
    };
    const Case cases[] = {{32, 48, 32, 48}, {-16, 32, 65520, 32}, {16, -32, 16, 65504}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        manager->Clear();
        const BoltPoint r = manager->Subdivide(c.ax, c.ay, c.ax, c.ay + 16, BoltPoint{0, 0});
        EXPECT_EQ(r.x, c.x) << c.ax << "," << c.ay;
        EXPECT_EQ(r.y, c.y) << c.ax << "," << c.ay;
    }
}

TEST_F(LightningTest, FirstFittingPieceStaysOnAnEvenDraw) {
    // From (32, 32) down to (32, 48), with the previous point (0, 0) up and to the left:
    // pieces 0 and 2 link both ways, so one number is drawn.
    const uint32_t even = SeedWithParities({0});
    const uint32_t odd = SeedWithParities({1});
    EXPECT_EQ(PieceOfSingleSegment(32, 32, 32, 48, BoltPoint{0, 0}, even), 0);
    EXPECT_EQ(PieceOfSingleSegment(32, 32, 32, 48, BoltPoint{0, 0}, odd), 2);
}

TEST_F(LightningTest, EachLaterFittingPieceReplacesOnAnOddDraw) {
    // Straight down with the previous point straight above: all four pieces fit, three draws
    // decide between pieces 1, 2 and 3 in turn.
    struct Case {
        std::vector<int> parities;
        int piece;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0}, {{1, 0, 0}, 1}, {{0, 1, 0}, 2}, {{1, 1, 0}, 2},
        {{0, 0, 1}, 3}, {{1, 0, 1}, 3}, {{1, 1, 1}, 3},
    };
    for (const Case& c : cases) {
        const uint32_t seed = SeedWithParities(c.parities);
        EXPECT_EQ(PieceOfSingleSegment(32, 32, 32, 48, BoltPoint{32, 16}, seed), c.piece)
            << c.parities[0] << c.parities[1] << c.parities[2];
    }
}

TEST_F(LightningTest, NegativePreviousPointLooksFarRightOrBelow) {
    // The previous segment at (-16, 32) comes back as (65520, 32): to the right, not the left.
    // Down and right fit pieces 0, 1 and 3 (down and left would have fitted 0, 1 and 2).
    const uint32_t seed = SeedWithParities({0, 1});
    EXPECT_EQ(PieceOfSingleSegment(32, 32, 32, 48, BoltPoint{65520, 32}, seed), 3);
    // Likewise a previous y of -16 lies below: a step right with down-right behind fits
    // pieces 0 and 3.
    const uint32_t evenSeed = SeedWithParities({0});
    EXPECT_EQ(PieceOfSingleSegment(32, 32, 48, 32, BoltPoint{48, 65520}, evenSeed), 0);
    const uint32_t oddSeed = SeedWithParities({1});
    EXPECT_EQ(PieceOfSingleSegment(32, 32, 48, 32, BoltPoint{48, 65520}, oddSeed), 3);
}

TEST_F(LightningTest, PieceLinksTowardBothNeighbours) {
    struct Case {
        int bx, by;  // the step from (32, 32)
        BoltPoint previous;
        int piece;
    };
    const Case cases[] = {
        {48, 16, {48, 48}, 3},   // up-right: 1, 3; down-right behind: 0, 3
        {16, 16, {48, 48}, 0},   // up-left: 0, 2; down-right behind: 0, 3
        {48, 16, {16, 48}, 1},   // up-right: 1, 3; down-left behind: 1, 2
        {16, 48, {48, 48}, -1},  // down-left: 1, 2; down-right behind: 0, 3; none fits
        {16, 32, {48, 32}, 0},   // left: 0, 1, 2; right behind: 0, 1, 3; two fit, an even draw
    };
    const uint32_t even = SeedWithParities({0});
    for (const Case& c : cases) {
        EXPECT_EQ(PieceOfSingleSegment(32, 32, c.bx, c.by, c.previous, even), c.piece) << c.bx << "," << c.by;
    }
    // With no piece that fits, the frame is -8, which draws as the block left of the strip.
    EXPECT_EQ(manager->slots[0].frame, 0);
    manager->Clear();
    manager->Subdivide(32, 32, 16, 48, BoltPoint{48, 48});
    EXPECT_EQ(manager->slots[0].frame, -8);
}

TEST_F(LightningTest, NoFreeSlotMakesNoSegments) {
    for (int i = 0; i < BulletSlotCount; ++i) manager->AddSegment(0, 0, 0);
    EXPECT_EQ(Segments().size(), 256u);
    for (BulletSlot& b : manager->slots) b.x = 7;
    EXPECT_TRUE(manager->Lightning(0, 0, 0, 300, 1));
    for (const BulletSlot& b : manager->slots) EXPECT_EQ(b.x, 7);
}

TEST_F(LightningTest, UnregisteredPieceClassMakesNoSegments) {
    BulletManager bare;
    bare.Lightning(0, 0, 0, 200, 0);
    bare.AddSegment(10, 10, 1);
    for (const BulletSlot& b : bare.slots) EXPECT_FALSE(b.active);
}

TEST_F(LightningTest, SegmentsHurtLikeBullets) {
    std::vector<int16_t> grid(GridWidth * GridHeight, 0);
    grid[static_cast<std::size_t>(20 + GridWidth * 20)] = ShipCell;
    manager->Lightning(40, 40, 40, 40, 0);
    EXPECT_EQ(manager->Update(grid.data(), ShipCell), Bolt + 1);
}
