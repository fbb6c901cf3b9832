// The pictures of every mode, drawn on small fixture surfaces whose sprite cells are painted
// with telling values, so a test can read back which cell landed where.
#include "presentation/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"
#include "presentation/ending_scene.h"
#include "presentation/field.h"
#include "presentation/numerals.h"
#include "presentation/stars.h"

namespace {

constexpr uint16_t White = 0x7FFF;
constexpr uint16_t BackdropGlyphColour = 0x03E0;  // every name glyph cell of the backdrop
constexpr uint16_t MeterColour = 0x001F;
constexpr uint16_t ShipColour = 0x0210;
constexpr uint16_t StarColour = 0x4210;

// A numeral glyph cell's pixel tells its glyph and column: glyph x 32 + column + 1.
uint16_t NumeralPixel(int glyph, int column) {
    return static_cast<uint16_t>(glyph * 32 + column + 1);
}
int GlyphOf(uint16_t pixel) {
    return (pixel - 1) / 32;
}
int ColumnOf(uint16_t pixel) {
    return (pixel - 1) % 32;
}

void Fill(Surface* s, RECT r, uint16_t value) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) s->At(x, y) = value;
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _buildtrigtable();
        backBuffer = std::make_unique<Surface>(256, 362);
        spriteSheet = std::make_unique<Surface>(512, 256);
        scratch = std::make_unique<Surface>(256, 32);
        backdrop = std::make_unique<Surface>(256, 320);
        primary = std::make_unique<Surface>(256, 362);
        texture = std::make_unique<Surface>(256, 256);
        device = std::make_unique<Direct3DDevice>(backBuffer.get(), texture.get());
        effects = std::make_unique<EffectsManager>();
        bullets = std::make_unique<BulletManager>();
        BackBuffer = backBuffer.get();
        SpriteSheet = spriteSheet.get();
        ScratchSurface = scratch.get();
        BackdropSurface = backdrop.get();
        PrimarySurface = primary.get();
        Device3D = device.get();
        EffectTextureHandle = 1;
        Effects = effects.get();
        Bullets = bullets.get();

        for (int g = 0; g < 16; ++g)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    spriteSheet->At(16 * (g % 10) + x, 224 + 16 * (g / 10) + y) = NumeralPixel(g, x);
        for (int g = 0; g < 50; ++g)
            Fill(backdrop.get(),
                 {20 * (g % 10), 168 + 20 * (g / 10), 20 * (g % 10) + 20, 188 + 20 * (g / 10)},
                 BackdropGlyphColour);
        Fill(spriteSheet.get(), {0, 208, 88, 216}, MeterColour);
        Fill(spriteSheet.get(), {0, 0, 48, 24}, ShipColour);
        Fill(spriteSheet.get(), {0, 112, 12, 114}, StarColour);

        Game = GameState{};
        Controls = ControlState{};
        fineClock = 0;
        scorePop = 0;
        inertia = 0;
        fireMeter = 0;
        for (Star& s : Stars) s = Star{0, 0, -100};  // far above the field, falling slowly
        for (EnemySlot& e : EnemySlots) e = EnemySlot{};
        for (ShotSlot& s : shots) s = ShotSlot{};
    }
    void TearDown() override {
        BackBuffer = SpriteSheet = ScratchSurface = BackdropSurface = PrimarySurface = nullptr;
        Device3D = nullptr;
        Effects = nullptr;
        Bullets = nullptr;
    }

    void ClearBack() { Fill(backBuffer.get(), {0, 0, 256, 362}, 0); }

    // The x extent of pixels equal to value, over all rows.
    std::pair<int, int> Span(uint16_t value, int top = 0, int bottom = 362) {
        int lo = 256, hi = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 256; ++x)
                if (backBuffer->At(x, y) == value) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return {lo, hi + 1};
    }
    int Count(uint16_t value, int top = 0, int bottom = 362, int left = 0, int right = 256) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += backBuffer->At(x, y) == value;
        return n;
    }

    // Pixels of the back buffer inside r that are not black.
    int Painted(RECT r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += backBuffer->At(x, y) != 0;
        return n;
    }
    // Pixels of the back buffer showing numeral glyph g.
    int GlyphPixels(int g, int top = 0, int bottom = 362) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 256; ++x) {
                const uint16_t p = backBuffer->At(x, y);
                n += p != 0 && p <= NumeralPixel(15, 15) && GlyphOf(p) == g;
            }
        return n;
    }
    // The top-left corner of the pixels equal to value, scanning rows from the top.
    std::pair<int, int> TopLeft(uint16_t value) {
        int left = 256, top = 362;
        for (int y = 0; y < 362; ++y)
            for (int x = 0; x < 256; ++x)
                if (backBuffer->At(x, y) == value) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                }
        return {left, top};
    }

    std::unique_ptr<Surface> backBuffer, spriteSheet, scratch, backdrop, primary, texture;
    std::unique_ptr<Direct3DDevice> device;
    std::unique_ptr<EffectsManager> effects;
    std::unique_ptr<BulletManager> bullets;
};

TEST_F(ScreenTest, NumeralsAreSpelledAsTheNumberIsSpoken) {
    struct Case {
        int value;
        std::vector<int> glyphs;  // in reading order
    };
    const Case cases[] = {
        {0, {}},          {10, {10}},        {11, {10, 1}},
        {20, {2, 10}},    {100, {11}},       {105, {11, 5}},
        {10000, {13}},    {11000, {13, 12}}, {12345, {13, 2, 12, 3, 11, 4, 10, 5}},
        {59, {5, 10, 9}},
    };
    for (const Case& c : cases) {
        ClearBack();
        const int n = _drawnumber(128, 8, c.value, 16);
        ASSERT_EQ(n, static_cast<int>(c.glyphs.size())) << c.value;
        // Unscaled, the last glyph stands at x and the numeral grows to the left.
        const int left = 128 - (n - 1) * 16;
        for (int k = 0; k < n; ++k) {
            const uint16_t pixel = backBuffer->At(left + 16 * k + 3, 12);
            EXPECT_EQ(GlyphOf(pixel), c.glyphs[k]) << c.value << " glyph " << k;
            EXPECT_EQ(ColumnOf(pixel), 3);
        }
        EXPECT_EQ(backBuffer->At(left - 1, 12), 0) << c.value;
        EXPECT_EQ(backBuffer->At(145, 12), 0) << c.value;
    }
}

TEST_F(ScreenTest, LargeNumeralGrowsAboutTheCentreOfTheSmallOne) {
    // 59 at size 80 covers 0 .. 240, centred where the small numeral was.
    ClearBack();
    EXPECT_EQ(_drawnumber(128, 8, 59, 80), 3);
    EXPECT_EQ(GlyphOf(backBuffer->At(0, 40)), 5);
    EXPECT_EQ(GlyphOf(backBuffer->At(120, 40)), 10);
    EXPECT_EQ(GlyphOf(backBuffer->At(239, 40)), 9);
    EXPECT_EQ(backBuffer->At(240, 40), 0);
    EXPECT_EQ(backBuffer->At(100, 88), 0);  // 80 rows high: 8 .. 87

    // A four-glyph numeral at 80 would span -48 .. 272: cut to the field, its source loses
    // 9 columns on the left and 3 on the right.
    ClearBack();
    EXPECT_EQ(_drawnumber(128, 8, 1111, 80), 4);  // thousand, hundred, ten, one
    const uint16_t first = backBuffer->At(0, 40);
    EXPECT_EQ(GlyphOf(first), 12);
    EXPECT_EQ(ColumnOf(first), 9);
    const uint16_t last = backBuffer->At(255, 40);
    EXPECT_EQ(GlyphOf(last), 1);
    EXPECT_EQ(ColumnOf(last), 12);
}

TEST_F(ScreenTest, NumeralBelowTheFieldIsRefusedAndHugeValuesStayInTheTable) {
    ClearBack();
    EXPECT_EQ(_drawnumber(128, 350, 5, 16), 1);
    EXPECT_EQ(Count(NumeralPixel(5, 0)), 0);
    // Values past the ten-thousands are held at 99999: never a cell beyond ten-thousand.
    ClearBack();
    EXPECT_EQ(_drawnumber(200, 8, 250000, 16), 9);
    for (int x = 0; x < 256; ++x) {
        const uint16_t p = backBuffer->At(x, 12);
        if (p != 0) {
            EXPECT_LE(GlyphOf(p), 13);
        }
    }
    EXPECT_EQ(_drawnumber(128, 8, 7, 0), 0);
    // Below zero there is nothing to spell: no glyph and nothing drawn.
    ClearBack();
    EXPECT_EQ(_drawnumber(128, 8, -25, 16), 0);
    EXPECT_EQ(Painted({0, 0, 256, 362}), 0);
}

TEST_F(ScreenTest, WaveWithNoAmplitudeIsAPlainCopyAndStopsBelowTheField) {
    Surface source(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) source.At(x, y) = static_cast<uint16_t>(1 + x + 8 * y);
    ClearBack();
    EXPECT_EQ(_blitwave(BackBuffer, 10, 20, 123, 10, 0, &source, RECT{0, 0, 8, 4}, DDBLTFAST_NOCOLORKEY),
              DD_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(backBuffer->At(10 + x, 20 + y), 1 + x + 8 * y);

    // Row 361 is drawn, row 362 is refused by the surface and ends the copy.
    ClearBack();
    EXPECT_NE(_blitwave(BackBuffer, 10, 361, 0, 10, 0, &source, RECT{0, 0, 8, 4}, DDBLTFAST_NOCOLORKEY),
              DD_OK);
    EXPECT_EQ(backBuffer->At(10, 361), 1);
    // A wave swinging the row left cuts it at the field's edge instead.
    ClearBack();
    _blitwave(BackBuffer, 2, 0, 180, 0, 5, &source, RECT{0, 0, 8, 4}, DDBLTFAST_NOCOLORKEY);
    EXPECT_EQ(backBuffer->At(0, 0), 1 + 2);  // 5 x cos 180 / 10000 is -4: dx = 2 - 4 = -2, two columns cut
}

TEST_F(ScreenTest, StarsSlideByTheirLayerWhileTheShipSteers) {
    Stars[0] = Star{9, 100, 50};
    Stars[1] = Star{0, 100, 150};
    Stars[2] = Star{0, 258, 250};
    Game.tick = 1;  // layer 9 falls every frame, layer 0 only on multiples of ten
    Controls.moveX = 1;
    for (int frame = 0; frame < 32; ++frame) {
        ClearBack();
        _drawstars();
    }
    EXPECT_EQ(Game.starScroll, -512);
    // shift -16: layer 9 slides 10 x -16 / 6 = -26 pixels, layer 0 -2.
    EXPECT_EQ(backBuffer->At(74, 82), StarColour);
    EXPECT_EQ(backBuffer->At(73, 82), 0);
    EXPECT_EQ(backBuffer->At(98, 150), StarColour);
    EXPECT_EQ(backBuffer->At(97, 150), 0);
    // baseX 258 slid by -2 is 256, which wraps to 0.
    EXPECT_EQ(backBuffer->At(0, 250), StarColour);
}

TEST_F(ScreenTest, CoastingShipStillScrollsTheStarsAndAStarWrapsPastTheBottom) {
    inertia = 32;
    Stars[0] = Star{0, 258, 100};
    Stars[1] = Star{9, 10, 362};  // falls to 363 this frame and wraps
    Game.tick = 3;
    ClearBack();
    _drawstars();
    EXPECT_EQ(Game.starScroll, -8);                 // 16 x sin 32 / 10000
    EXPECT_EQ(backBuffer->At(2, 100), StarColour);  // 258 with no shift is drawn at 2
    EXPECT_EQ(Stars[1].y, -16);
    EXPECT_LE(Stars[1].baseX, 258);
}

TEST_F(ScreenTest, StarScrollWrapsRoundItsRangeAfterLongSteering) {
    struct Case {
        int32_t before;
        int moveX;
        int32_t after;
    };
    const Case cases[] = {
        {INT32_MIN + 8, 1, INT32_MAX - 7},
        {INT32_MAX - 8, -1, INT32_MIN + 7},
        {INT32_MIN + 16, 1, INT32_MIN},
    };
    for (const Case& c : cases) {
        Game.starScroll = c.before;
        Controls.moveX = static_cast<int8_t>(c.moveX);
        _drawstars();
        EXPECT_EQ(Game.starScroll, c.after) << c.before;
    }
}

TEST_F(ScreenTest, StarsDrawTheStarGeneratorExactlyOneHundredTimes) {
    randomSeed = 10;
    _drawstars();
    int seed = 10;
    for (int i = 0; i < 100; ++i) seed = (seed * 37 + 7777) % 32768;
    EXPECT_EQ(randomSeed, seed);
}

TEST_F(ScreenTest, NameEntryLaysTheNameOutByItsLength) {
    struct Case {
        int length;
        int left, right;
    };
    // An empty name draws nothing above the wheel.
    for (const Case c : {Case{10, 18, 218}, Case{1, 105, 152}, Case{0, 256, 0}}) {
        Game = GameState{};
        Game.mode = NameEntry;
        Game.entryRow = 2;
        Game.progress = c.length;
        for (int i = 0; i < c.length; ++i) Game.highScores.names[2][i] = i;
        Game.shipY = 0;
        _drawscreen();
        // The name bobs above the wheel, rows 0 .. 90; the wheel and chosen glyph lie lower.
        const auto span = Span(BackdropGlyphColour, 0, 90);
        EXPECT_EQ(span.first, c.left) << c.length;
        EXPECT_EQ(span.second, c.right) << c.length;
    }
}

TEST_F(ScreenTest, WheelBurstSendsEveryGlyphFlyingAndIsNotDrawn) {
    Game.mode = NameEntry;
    Game.phase = 2;
    Game.progress = 0;
    _drawscreen();
    int flying = 0;
    for (const BulletSlot& b : bullets->slots) flying += b.active && b.carried;
    EXPECT_EQ(flying, 50);
    int fireballs = 0;
    for (const EffectSlot& e : effects->slots) fireballs += e.kind == 1;
    EXPECT_EQ(fireballs, 25 * 3);  // 25 explosions of three fireballs each
    EXPECT_EQ(Game.phase, 3);
    // Only the chosen glyph is left on screen.
    EXPECT_EQ(Count(BackdropGlyphColour), 20 * 20);
}

TEST_F(ScreenTest, NameLosesItsLastGlyphEverySecondFrameOfTheDissolve) {
    Game.mode = NameEntry;
    Game.phase = 1;
    Game.progress = 3;
    Game.highScores.names[0][0] = 1;
    Game.highScores.names[0][1] = 2;
    Game.highScores.names[0][2] = -1;  // the end mark goes first, with no flying copy
    Game.phaseTicks = 1;
    _drawscreen();
    EXPECT_EQ(Game.progress, 2);
    int flying = 0;
    for (const BulletSlot& b : bullets->slots) flying += b.active && b.carried;
    EXPECT_EQ(flying, 0);
    Game.phaseTicks = 2;
    _drawscreen();
    EXPECT_EQ(Game.progress, 2);
    Game.phaseTicks = 3;
    _drawscreen();
    EXPECT_EQ(Game.progress, 1);
    for (const BulletSlot& b : bullets->slots) flying += b.active && b.carried;
    EXPECT_EQ(flying, 1);
}

TEST_F(ScreenTest, MeterIsCappedAndAnExplodingShipIsHidden) {
    Game.mode = Playing;
    Game.shipX = 100;
    Game.shipY = 200;
    fireMeter = 200;
    ClearBack();
    _drawmaingame();
    EXPECT_EQ(fireMeter, 88);
    EXPECT_EQ(Span(MeterColour), std::make_pair(128, 216));
    EXPECT_EQ(backBuffer->At(108, 210), ShipColour);

    Game.exploding = 1;
    fireMeter = 0;
    ClearBack();
    _drawmaingame();
    EXPECT_EQ(Count(ShipColour), 0);
    EXPECT_EQ(Count(MeterColour), 0);  // a meter of 0 draws no bar
}

TEST_F(ScreenTest, TypeEightQuadShowsNothing) {
    Fill(texture.get(), {0, 0, 256, 256}, 0x1234);
    EnemySlots[0] = EnemySlot{};
    EnemySlots[0].active = 1;
    EnemySlots[0].type = 8;
    EnemySlots[0].kind = 8;
    EnemySlots[0].quad = 1;
    EnemySlots[0].opacity = 100;
    EnemySlots[0].x = 50;
    EnemySlots[0].y = 50;
    Game.exploding = 1;
    ClearBack();
    _drawmaingame();
    EXPECT_EQ(Count(0x1234), 0);

    // A type-5 quad at rest covers exactly its 48 x 48 area.
    EnemySlots[0].type = 5;
    EnemySlots[0].kind = 5;
    ClearBack();
    _drawmaingame();
    EXPECT_EQ(Count(0x1234), 48 * 48);
    EXPECT_EQ(Span(0x1234), std::make_pair(50, 98));
}

TEST_F(ScreenTest, EndingBeamNarrowsAsTheShipClimbsAndBurstsFlashWhite) {
    Game.mode = Ending;
    Game.phase = 7;
    Game.shipX = 128;
    // The beam's ends are 128 -/+ half its width, truncated toward zero.
    struct Case {
        int shipY;
        int left, right;
    };
    for (const Case c : {Case{181, 123, 133}, Case{300, 120, 135}, Case{0, 127, 129}}) {
        Game.shipY = c.shipY;
        ClearBack();
        _drawending();
        EXPECT_EQ(Span(White, 361, 362), std::make_pair(c.left, c.right)) << c.shipY;
        // The ship flies with its black square, not keyed.
        EXPECT_EQ(backBuffer->At(120, c.shipY + 5), ShipColour) << c.shipY;
    }
    // Just above the bottom the beam's rectangle would be upside down: no beam at all.
    Game.shipY = 340;
    ClearBack();
    _drawending();
    EXPECT_EQ(Count(White), 0);

    // A burst's frames come in threes: 25 and 24 white, 23 .. 21 the skeleton on black.
    Game.phase = 3;
    Game.shipY = 100;
    for (const int burst : {25, 24, 20, 2, 1}) {
        Game.boltBurst = burst;
        ClearBack();
        _drawending();
        EXPECT_EQ(backBuffer->At(0, 0), White) << burst;
    }
    for (const int burst : {23, 22, 21}) {
        Game.boltBurst = burst;
        ClearBack();
        _drawending();
        EXPECT_EQ(backBuffer->At(0, 0), 0) << burst;
    }
}

TEST_F(ScreenTest, TitleShowsItsBackdropAndEveryFrameReachesTheWindow) {
    Fill(backdrop.get(), {0, 0, 256, 1}, 0x0421);
    Game.mode = Title;
    _drawscreen();
    EXPECT_EQ(backBuffer->At(10, 42), 0x0421);
    EXPECT_EQ(backBuffer->At(10, 41), 0);
    EXPECT_EQ(primary->At(10, 42), 0x0421);
    EXPECT_EQ(primary->At(10, 41), 0);
}

TEST_F(ScreenTest, ScoreOfZeroShowsOnlyThePointsGlyphAndTheTitleKeepsTheLastScore) {
    struct Case {
        int score, pop;
        std::vector<std::pair<int, int>> glyphs;  // (x, glyph) read on row 12 or, when large, 40
    };
    const Case cases[] = {
        {0, 0, {{150, 14}}},
        {59, 0, {{99, 5}, {115, 10}, {131, 9}, {150, 14}}},
        {59, 32, {{0, 5}, {120, 10}, {239, 9}}},  // 80 pixels high after a kill
    };
    for (const Case& c : cases) {
        Game.mode = Title;
        Game.score = c.score;
        scorePop = c.pop;
        _drawscreen();
        const int row = c.pop == 0 ? 12 : 40;
        for (auto [x, glyph] : c.glyphs) {
            EXPECT_EQ(GlyphOf(backBuffer->At(x, row)), glyph) << c.score << " at " << x;
        }
        if (c.score == 0) {
            // Nothing but the 16 x 16 points glyph at (144, 8) on the top rows.
            EXPECT_EQ(Painted({0, 0, 256, 42}), 16 * 16);
            EXPECT_EQ(Painted({144, 8, 160, 24}), 16 * 16);
        }
    }
}

TEST_F(ScreenTest, WheelPlacesEachGlyphOnItsTumblingEllipse) {
    // Only one glyph cell of the backdrop is painted, so only that glyph shows on the wheel.
    struct Case {
        int position, clock, glyph;
        int x, y;  // its cell's top-left corner
    };
    const Case cases[] = {
        {0, 0, 25, 113, 111},    // base 87, the angle 87 - 180 wraps to 267
        {0, 540, 25, 113, 209},  // the vertical angle runs with the clock mod 360: 180 + 267
        {0, 540, 1, 137, 111},  {100, 0, 10, 8, 148}, {50, 7, 3, 14, 174},
    };
    for (const Case& c : cases) {
        Fill(backdrop.get(), {0, 0, 256, 320}, 0);
        const uint16_t colour = 0x2345;
        Fill(backdrop.get(),
             {20 * (c.glyph % 10), 168 + 20 * (c.glyph / 10), 20 * (c.glyph % 10) + 20,
              188 + 20 * (c.glyph / 10)},
             colour);
        Game.mode = NameEntry;
        Game.shipY = c.position;
        fineClock = c.clock;
        ASSERT_NE(c.position / 4, c.glyph) << "the chosen glyph would show the cell again";
        _drawscreen();
        EXPECT_EQ(TopLeft(colour), std::make_pair(c.x, c.y))
            << c.position << " " << c.clock << " " << c.glyph;
        EXPECT_EQ(Count(colour), 20 * 20);
    }
}

TEST_F(ScreenTest, AClockPastTheInt32CeilingDrawsAsItsAngle) {
    // After months of play the fine clock wraps below zero: the wheel, the bobbing name and the
    // roll's waves show the picture of the clock's angle, 0 .. 359, and read nothing outside the
    // trig table.
    struct Case {
        int mode, roll;
        int32_t clock, sameAs;
    };
    const Case cases[] = {
        {NameEntry, 0, -1, 359},        {NameEntry, 0, INT32_MIN, 232},  // -2147483648 = -5965232 x 360 - 128
        {NameEntry, 0, INT32_MAX, 127}, {HighScores, 150, -1, 359},     {HighScores, 150, INT32_MAX, 127},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> frames[2];
        for (int pass = 0; pass < 2; ++pass) {
            Game = GameState{};
            Game.mode = c.mode;
            Game.progress = c.mode == NameEntry ? 5 : c.roll;
            for (int i = 0; i < 5; ++i) Game.highScores.names[0][i] = i;
            Game.highScores.names[0][5] = -1;
            Game.shipY = 37;
            fineClock = pass == 0 ? c.clock : c.sameAs;
            _drawscreen();
            for (int y = 0; y < 362; ++y)
                for (int x = 0; x < 256; ++x) frames[pass].push_back(backBuffer->At(x, y));
        }
        EXPECT_EQ(frames[0], frames[1]) << c.mode << " " << c.clock;
    }
    fineClock = 0;
}

TEST_F(ScreenTest, ChosenGlyphFollowsTheWheelPosition) {
    struct Case {
        int position, glyph;
        bool chosen;
    };
    const Case cases[] = {{0, 0, true}, {0, 1, false},   {3, 0, true},
                          {4, 1, true}, {199, 49, true}, {199, 48, false}};
    for (const Case& c : cases) {
        Fill(backdrop.get(), {0, 0, 256, 320}, 0);
        Fill(backdrop.get(),
             {20 * (c.glyph % 10), 168 + 20 * (c.glyph / 10), 20 * (c.glyph % 10) + 20,
              188 + 20 * (c.glyph / 10)},
             BackdropGlyphColour);
        Game.mode = NameEntry;
        Game.shipY = c.position;
        _drawscreen();
        EXPECT_EQ(Count(BackdropGlyphColour, 150, 170, 118, 138) == 20 * 20, c.chosen)
            << c.position << " " << c.glyph;
    }
}

TEST_F(ScreenTest, ExplodingShipLeavesShotsMeterAndCountdownOnScreen) {
    constexpr uint16_t ShotColour = 0x5555;
    Fill(spriteSheet.get(), {0, 48, 40, 56}, ShotColour);
    Game.mode = Playing;
    Game.exploding = 1;
    Game.shipX = 100;
    Game.shipY = 200;
    fireMeter = 40;
    shots[0] = ShotSlot{2, 50, 150};
    shots[7] = ShotSlot{4, 70, 150};
    Game.rapidFire = 1;
    Game.rapidFireTicks = 599;
    ClearBack();
    _drawmaingame();
    EXPECT_EQ(Count(ShipColour), 0);
    EXPECT_EQ(Span(MeterColour), std::make_pair(128, 168));
    EXPECT_EQ(Count(ShotColour), 4 * 4 + 8 * 8);
    EXPECT_EQ(backBuffer->At(50, 150), ShotColour);
    EXPECT_EQ(backBuffer->At(77, 157), ShotColour);
    EXPECT_GT(GlyphPixels(9, 16, 96), 0);
}

TEST_F(ScreenTest, RapidFireCountdownShowsTenthsOfItsTicks) {
    struct Case {
        int ticks;
        std::vector<int> glyphs;  // reading order
    };
    const Case cases[] = {{599, {5, 10, 9}}, {590, {5, 10, 9}}, {100, {10}}, {19, {1}}, {9, {}}, {0, {}}};
    for (const Case& c : cases) {
        Game = GameState{};
        Game.mode = Playing;
        Game.exploding = 1;
        Game.rapidFire = 1;
        Game.rapidFireTicks = c.ticks;
        ClearBack();
        _drawmaingame();
        for (int g = 0; g < 16; ++g) {
            const bool wanted = std::find(c.glyphs.begin(), c.glyphs.end(), g) != c.glyphs.end();
            EXPECT_EQ(GlyphPixels(g, 16, 96) > 0, wanted) << c.ticks << " glyph " << g;
        }
        if (!c.glyphs.empty()) {
            // 80 pixels a glyph about the centre of the small numeral that ends at 152.
            const int n = static_cast<int>(c.glyphs.size());
            const int left = 136 - (n - 1) * 16 - 64 * n / 2;
            EXPECT_EQ(GlyphOf(backBuffer->At(left, 50)), c.glyphs[0]) << c.ticks;
            EXPECT_EQ(backBuffer->At(left - 1, 50), 0) << c.ticks;
        }
    }
    // Without rapid fire nothing is counted down.
    Game.rapidFire = 0;
    Game.rapidFireTicks = 599;
    ClearBack();
    _drawmaingame();
    EXPECT_EQ(Painted({0, 16, 256, 96}), 0);
}

TEST_F(ScreenTest, ShipLeansWithTheSteeringAndIsClippedAtTheBottom) {
    constexpr uint16_t Lean[3] = {0x1111, 0x2222, 0x3333};  // moveX -1, 0, 1
    for (int k = 0; k < 3; ++k) Fill(spriteSheet.get(), {16 * k, 0, 16 * k + 16, 24}, Lean[k]);
    struct Case {
        int moveX, shipY, recoil;
        int top, rows;
    };
    const Case cases[] = {
        {-1, 100, 0, 100, 24}, {0, 100, 3, 103, 24},
        {1, 100, 0, 100, 24},  {0, 346, 0, 346, 16},  // the first frame of a stage: partly below the field
        {0, 362, 0, 362, 0},
    };
    for (const Case& c : cases) {
        Game = GameState{};
        Game.mode = Playing;
        Game.shipX = 60;
        Game.shipY = c.shipY;
        Game.recoil = c.recoil;
        Controls.moveX = c.moveX;
        ClearBack();
        _drawmaingame();
        const uint16_t colour = Lean[c.moveX + 1];
        EXPECT_EQ(Count(colour), 16 * c.rows) << c.moveX << " " << c.shipY;
        if (c.rows > 0) {
            EXPECT_EQ(TopLeft(colour), std::make_pair(60, c.top)) << c.moveX << " " << c.shipY;
        }
    }
}

TEST_F(ScreenTest, TurningQuadSwingsAboutItsCornerWhileMaterialising) {
    Fill(texture.get(), {0, 0, 256, 256}, 0x1234);
    struct Case {
        int hidden, rotation;
        int left, right, top, bottom;  // the covered pixels
    };
    const Case cases[] = {
        {0, 0, 100, 148, 100, 148},    {0, 360, 100, 148, 100, 148},
        {0, 90, 101, 147, 101, 147},    // about its centre
        {0, -270, 101, 147, 101, 147},  // a turn below zero is the same quarter turn
        {360, 90, 53, 100, 100, 147},   // about its top-left corner
        {360, 0, 100, 148, 100, 148},
    };
    for (const Case& c : cases) {
        EnemySlots[0] = EnemySlot{};
        EnemySlots[0].active = 1;
        EnemySlots[0].type = EnemySlots[0].kind = 5;
        EnemySlots[0].quad = 1;
        EnemySlots[0].opacity = 100;
        EnemySlots[0].x = 100;
        EnemySlots[0].y = 100;
        EnemySlots[0].hidden = c.hidden;
        EnemySlots[0].rotation = c.rotation;
        Game.exploding = 1;
        ClearBack();
        _drawmaingame();
        EXPECT_EQ(Span(0x1234), std::make_pair(c.left, c.right)) << c.hidden << " " << c.rotation;
        EXPECT_EQ(Count(0x1234), (c.right - c.left) * (c.bottom - c.top)) << c.hidden << " " << c.rotation;
        EXPECT_EQ(TopLeft(0x1234).second, c.top) << c.hidden << " " << c.rotation;
    }
}

TEST_F(ScreenTest, TurningQuadIsLaidOverTheFieldAtItsOpacity) {
    // White texels over black: each 5-bit channel shows 31 x opacity / 100.
    Fill(texture.get(), {0, 0, 256, 256}, White);
    struct Case {
        int opacity;
        int low, high;  // the red channel's range
    };
    for (const Case c : {Case{100, 31, 31}, Case{40, 12, 13}, Case{0, 0, 0}}) {
        EnemySlots[0] = EnemySlot{};
        EnemySlots[0].active = 1;
        EnemySlots[0].type = EnemySlots[0].kind = 5;
        EnemySlots[0].quad = 1;
        EnemySlots[0].opacity = c.opacity;
        EnemySlots[0].x = 100;
        EnemySlots[0].y = 100;
        Game.exploding = 1;
        ClearBack();
        _drawmaingame();
        const int red = (backBuffer->At(124, 124) >> 10) & 31;
        EXPECT_GE(red, c.low) << c.opacity;
        EXPECT_LE(red, c.high) << c.opacity;
    }
}

TEST_F(ScreenTest, PulledApartStageBossStretchesThroughItsCorners) {
    // The boss's texture rectangle is 64 x 64 at (168, 56): left half one colour, right another.
    Fill(texture.get(), {168, 56, 200, 120}, 0x1111);
    Fill(texture.get(), {200, 56, 232, 120}, 0x2222);
    EnemySlot& boss = EnemySlots[3];
    boss = EnemySlot{};
    boss.active = 1;
    boss.type = boss.kind = 13;
    boss.hidden = 1;
    boss.corners[0] = {20, 30};
    boss.corners[1] = {120, 30};
    boss.corners[2] = {20, 80};
    boss.corners[3] = {120, 80};
    Game.exploding = 1;
    ClearBack();
    _drawmaingame();
    // Texels follow the corners: the left half of the picture on the left, stretched to 100 x 50.
    EXPECT_EQ(Span(0x1111).first, 20);
    EXPECT_EQ(Span(0x2222).second, 120);
    EXPECT_EQ(backBuffer->At(65, 30), 0x1111);
    EXPECT_EQ(backBuffer->At(75, 79), 0x2222);
    EXPECT_EQ(backBuffer->At(50, 29), 0);
    EXPECT_EQ(backBuffer->At(50, 80), 0);
    EXPECT_EQ(Count(0x1111) + Count(0x2222), 100 * 50);

    // Not pulled apart, it is an ordinary sprite.
    Fill(spriteSheet.get(), {448, 48, 512, 112}, 0x3333);
    boss.hidden = 0;
    boss.x = 10;
    boss.y = 10;
    ClearBack();
    _drawmaingame();
    EXPECT_EQ(Count(0x1111) + Count(0x2222), 0);
    EXPECT_EQ(Count(0x3333), 64 * 64);
}

TEST_F(ScreenTest, HangingFigureIsEatenFromTheTopAndHangsOnItsThread) {
    // Type 14's sprite, 64 x 40 at (384, 72): the row above it, its top half, the row at its
    // middle and its lower half each painted their own colour.
    constexpr uint16_t Above = 0x0101, Top = 0x1111, Middle = 0x2222, Lower = 0x3333;
    Fill(spriteSheet.get(), {384, 71, 448, 72}, Above);
    Fill(spriteSheet.get(), {384, 72, 448, 91}, Top);
    Fill(spriteSheet.get(), {384, 91, 448, 92}, Middle);
    Fill(spriteSheet.get(), {384, 92, 448, 112}, Lower);
    struct Case {
        int state, counter;
        int top, middle, lower, above;  // rows of each colour
    };
    const Case cases[] = {
        // cut 0: the whole figure, the row above it stretched down to y - 1 (rows 0 .. 98)
        {1, 0, 19, 1, 20, 99},
        // cut 20: the lower half at y + 20, the middle row just above the cut stretched over
        // rows 0 .. 118; row 119 stays empty
        {1, 20, 0, 119, 20, 0},
        // cut 40: no figure left, its last row stretched over rows 0 .. 138
        {1, 40, 0, 0, 139, 0},
        {0, 20, 0, 0, 0, 0},
        {2, 20, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EnemySlots[0] = EnemySlot{};
        EnemySlots[0].active = 1;
        EnemySlots[0].type = EnemySlots[0].kind = 14;
        EnemySlots[0].state = c.state;
        EnemySlots[0].counter = c.counter;
        EnemySlots[0].x = 100;
        EnemySlots[0].y = 100;
        Game.exploding = 1;
        ClearBack();
        _drawmaingame();
        EXPECT_EQ(Count(Top), 64 * c.top) << c.state << " " << c.counter;
        EXPECT_EQ(Count(Middle), 64 * c.middle) << c.state << " " << c.counter;
        EXPECT_EQ(Count(Lower), 64 * c.lower) << c.state << " " << c.counter;
        EXPECT_EQ(Count(Above), 64 * c.above) << c.state << " " << c.counter;
        if (c.state == 1 && c.counter == 20) {
            EXPECT_EQ(backBuffer->At(100, 118), Middle);
            EXPECT_EQ(backBuffer->At(100, 119), 0);
            EXPECT_EQ(backBuffer->At(100, 120), Lower);
            EXPECT_EQ(backBuffer->At(163, 121), Lower);
            EXPECT_EQ(backBuffer->At(164, 121), 0);
        }
    }
}

TEST_F(ScreenTest, TypeTwelveShowsTheFrameItsWorkValueNames) {
    Fill(spriteSheet.get(), {432, 0, 472, 48}, 0x1111);
    Fill(spriteSheet.get(), {472, 0, 512, 48}, 0x2222);
    Fill(spriteSheet.get(), {256, 0, 288, 48}, 0x3333);  // type 6, which has no second frame
    struct Case {
        int type, work5;
        uint16_t colour;
    };
    const Case cases[] = {{12, 0, 0x1111}, {12, 1, 0x2222}, {6, 1, 0x3333}};
    for (const Case& c : cases) {
        EnemySlots[0] = EnemySlot{};
        EnemySlots[0].active = 1;
        EnemySlots[0].type = EnemySlots[0].kind = c.type;
        EnemySlots[0].work5 = c.work5;
        EnemySlots[0].x = 30;
        EnemySlots[0].y = 40;
        EnemySlots[1] = EnemySlots[0];
        EnemySlots[1].active = 0;  // an empty slot draws nothing
        EnemySlots[1].x = 150;
        Game.exploding = 1;
        ClearBack();
        _drawmaingame();
        EXPECT_EQ(TopLeft(c.colour), std::make_pair(30, 40)) << c.type << " " << c.work5;
        EXPECT_EQ(Span(c.colour), std::make_pair(30, c.type == 12 ? 70 : 62)) << c.type << " " << c.work5;
    }
}

TEST_F(ScreenTest, StarsAtTheEdgesOfTheField) {
    struct Case {
        int baseX, y, scroll;  // a layer-5 star; scroll is the starScroll before the frame
        int drawn;             // pixels of its 2 x 2 cell on screen
        int yAfter;
    };
    const Case cases[] = {
        {50, 361, 0, 2, 361},      // its top row only
        {50, 362, 0, 0, 362},      // wholly below the field
        {50, 363, 0, 0, -16},      // wraps to the top
        {257, 100, 8128, 2, 100},  // shift 254: slid to 255, one column left
        {258, 100, 8128, 0, 100},  // slid to 256: refused, not wrapped to 0
        {0, 100, -8160, 4, 100},   // shift -255: slid to -255, wrapped to 1
    };
    for (const Case& c : cases) {
        for (Star& s : Stars) s = Star{0, 0, -100};
        Stars[0] = Star{5, c.baseX, c.y};
        Game.tick = 1;  // a layer-5 star falls only on ticks that are multiples of five
        Game.starScroll = c.scroll;
        ClearBack();
        _drawstars();
        EXPECT_EQ(Count(StarColour), c.drawn) << c.baseX << " " << c.y << " " << c.scroll;
        EXPECT_EQ(Stars[0].y, c.yAfter) << c.baseX << " " << c.y;
    }
    // The slide of the last case lands on column 1.
    EXPECT_EQ(backBuffer->At(1, 100), StarColour);
}

TEST_F(ScreenTest, NumeralSpanBySize) {
    struct Case {
        int size;
        int left, right, top, bottom;
    };
    const Case cases[] = {
        {16, 96, 144, 8, 24},
        {80, 0, 240, 8, 88},
        {8, 96, 120, 8, 16},  // small glyphs start where the unscaled numeral would
        {20, 90, 150, 8, 28},
    };
    for (const Case& c : cases) {
        ClearBack();
        EXPECT_EQ(_drawnumber(128, 8, 59, c.size), 3);
        EXPECT_EQ(Span(NumeralPixel(5, 0)).first, c.left) << c.size;
        EXPECT_EQ(Painted({0, 0, 256, 362}), (c.right - c.left) * (c.bottom - c.top)) << c.size;
        EXPECT_EQ(Painted({c.left, c.top, c.right, c.bottom}), (c.right - c.left) * (c.bottom - c.top))
            << c.size;
    }
}

TEST_F(ScreenTest, RollShowsEachNameAtItsRowsGlyphSize) {
    for (auto& name : Game.highScores.names)
        for (int32_t& g : name) g = -1;
    Game.highScores.names[0][0] = 7;  // one glyph in row 0
    for (int j = 0; j < 3; ++j) Game.highScores.names[2][j] = j;
    Game.mode = HighScores;
    Game.progress = 298;  // the end of the roll: no wave left
    _drawscreen();
    // Row 0 at y 64 with 32-pixel glyphs, row 2 at y 192 with 24-pixel glyphs, from x 104.
    EXPECT_EQ(Span(BackdropGlyphColour, 64, 96), std::make_pair(104, 136));
    EXPECT_EQ(Count(BackdropGlyphColour, 64, 96), 32 * 32);
    EXPECT_EQ(Span(BackdropGlyphColour, 192, 216), std::make_pair(104, 176));
    EXPECT_EQ(Count(BackdropGlyphColour, 96, 192) + Count(BackdropGlyphColour, 216, 362), 0);
}

TEST_F(ScreenTest, RollNamesAndTitlesWaveAsTheRollRises) {
    // Roll 108: the wave's amplitude is (298 - 108) / 10 = 19 and row 0 stands at y 254. With the
    // clock at 0 the name's row i is shifted by 19 x cos[10 i] / 10000, the title's (drawn from
    // x 0, centred on 40) by 19 x cos[24 + 10 i] / 10000.
    constexpr uint16_t TitleColour = 0x6000;
    Fill(backdrop.get(), {0, 0, 80, 40}, TitleColour);  // row 0's title
    for (auto& name : Game.highScores.names)
        for (int32_t& g : name) g = -1;
    Game.highScores.names[0][0] = 0;
    struct Case {
        int roll, row;
        int nameLeft, titleLeft;
    };
    const Case cases[] = {
        {108, 0, 123, 17},  // cos[0] 10000, cos[24] 9135
        {108, 6, 113, 1},   // cos[60] 5000, cos[84] 1045
        {108, 3, 120, 11},  // cos[30] 8660, cos[54] 5877
        {298, 0, 104, 0},   // at rest: no wave
    };
    for (const Case& c : cases) {
        ClearBack();
        Game.mode = HighScores;
        Game.progress = c.roll;
        fineClock = 0;
        _drawscreen();
        const int y = 362 - c.roll + c.row;
        EXPECT_EQ(Span(BackdropGlyphColour, y, y + 1).first, c.nameLeft) << c.roll << " row " << c.row;
        EXPECT_EQ(Span(TitleColour, y, y + 1), std::make_pair(c.titleLeft, c.titleLeft + 80))
            << c.roll << " row " << c.row;
    }
}

TEST_F(ScreenTest, RowNumbersAppearOnlyOnceTheRowHasRisenFortyPixels) {
    constexpr uint16_t Wins = 0x5000, Losses = 0x5400;
    Fill(spriteSheet.get(), {136, 240, 152, 256}, Wins);
    Fill(spriteSheet.get(), {152, 240, 168, 256}, Losses);
    struct Case {
        int roll, hits;
        bool score, hitCount, marks;
    };
    const Case cases[] = {
        {39, 0, false, true, true},  // the none glyph and the marks are clipped blits
        {39, 3, false, false, true},
        {40, 3, true, true, true},
        {0, 0, false, false, false},
    };
    for (const Case& c : cases) {
        for (auto& name : Game.highScores.names)
            for (int32_t& g : name) g = -1;
        Game.highScores.scores[0] = 5;
        Game.highScores.hits[0] = c.hits;
        Game.score = 0;
        Game.mode = HighScores;
        Game.progress = c.roll;
        _drawscreen();
        EXPECT_EQ(GlyphPixels(5, 300) > 0, c.score) << c.roll << " " << c.hits;
        EXPECT_EQ(GlyphPixels(c.hits == 0 ? 15 : 3, 300) > 0, c.hitCount) << c.roll << " " << c.hits;
        EXPECT_EQ(Count(Wins) > 0, c.marks) << c.roll << " " << c.hits;
        EXPECT_EQ(Count(Losses) > 0, c.marks) << c.roll << " " << c.hits;
        if (c.marks) {
            EXPECT_EQ(TopLeft(Wins), std::make_pair(176, 362 - c.roll + 24));
            EXPECT_EQ(TopLeft(Losses), std::make_pair(232, 362 - c.roll + 24));
        }
    }
}

TEST_F(ScreenTest, TurningFigureFacesTheViewerFromEitherSide) {
    // The figure's texels: left part one colour, right part another.
    Fill(texture.get(), {128, 104, 136, 127}, 0x1111);
    Fill(texture.get(), {136, 104, 143, 127}, 0x2222);
    struct Case {
        int recoil, x, y;
        uint16_t leftColour;  // 0: nothing drawn
    };
    const Case cases[] = {
        {0, 128, 181, 0x1111}, {180, 128, 181, 0x2222},  // seen from behind: mirrored
        {90, 128, 181, 0},                               // edge-on
        {270, 128, 181, 0},    {0, -32, -32, 0},         // where the ending starts: off the field
    };
    for (const Case& c : cases) {
        Game = GameState{};
        Game.mode = Ending;
        Game.recoil = c.recoil;
        Game.shipX = c.x;
        Game.shipY = c.y;
        ClearBack();
        _drawending();
        if (c.leftColour == 0) {
            EXPECT_EQ(Painted({0, 0, 256, 362}), 0) << c.recoil;
            continue;
        }
        // Face-on it fills its 16 x 24 box (from behind, the edges land a hair inside it).
        EXPECT_EQ(Painted({0, 0, 256, 362}), Painted({120, 169, 136, 193})) << c.recoil;
        EXPECT_GE(Painted({120, 169, 136, 193}), 15 * 24) << c.recoil;
        if (c.recoil == 0) {
            EXPECT_EQ(Painted({120, 169, 136, 193}), 16 * 24);
        }
        EXPECT_EQ(backBuffer->At(121, 180), c.leftColour) << c.recoil;
    }
}

TEST_F(ScreenTest, StruckShipShowsTheFrameOfItsFlash) {
    constexpr uint16_t OnWhite = 0x1111, OnBlack = 0x2222;
    Fill(spriteSheet.get(), {192, 80, 216, 104}, OnWhite);
    Fill(spriteSheet.get(), {216, 80, 240, 104}, OnBlack);
    struct Case {
        int burst;
        uint16_t frame;
    };
    for (const Case c : {Case{25, OnWhite}, Case{23, OnBlack}, Case{18, OnWhite}, Case{1, OnWhite}}) {
        Game = GameState{};
        Game.mode = Ending;
        Game.phase = 2;
        Game.boltBurst = c.burst;
        Game.shipX = 100;
        Game.shipY = 100;
        ClearBack();
        _drawending();
        EXPECT_EQ(TopLeft(c.frame), std::make_pair(92, 88)) << c.burst;
        EXPECT_EQ(Count(c.frame), 24 * 24) << c.burst;
    }
}

// The context tags of the drawing's trace lines, in the order they came.
std::vector<std::string> tracedTags;
void KeepDrawingTag(const char* line) {
    std::string text(line);
    const std::size_t at = text.find("::");
    if (at == std::string::npos) return;
    std::string tag = text.substr(at + 2);
    while (!tag.empty() && (tag.back() == '\n' || tag.back() == '\r')) tag.pop_back();
    if (tag.rfind("_drawscreen", 0) == 0 || tag.rfind("_drawmaingame", 0) == 0) tracedTags.push_back(tag);
}

TEST_F(ScreenTest, FailedBlitsAreTracedWithTheirTagsInDrawingOrder) {
    enum Lost { None, Back, Sprites, Backdrop, Window };
    struct Case {
        const char* what;
        int mode;
        Lost lost;
        std::vector<std::string> tags;
    };
    std::vector<std::string> wheel(50, "_drawscreen,c");
    std::vector<std::string> nameEntry = wheel;
    nameEntry.push_back("_drawscreen,d");
    nameEntry.push_back("_drawscreen,e");
    const std::vector<Case> cases = {
        {"title drawn", Title, None, {}},
        {"title, lost back buffer",
         Title,
         Back,
         {"_drawscreen,a", "_drawscreen,b", "_drawscreen,g", "_drawscreen,h"}},
        {"title, lost sprites", Title, Sprites, {"_drawscreen,g"}},
        {"title, lost backdrop", Title, Backdrop, {"_drawscreen,b"}},
        {"title, lost window", Title, Window, {"_drawscreen,h"}},
        {"play drawn", Playing, None, {}},
        {"play, lost sprites",
         Playing,
         Sprites,
         {"_drawmaingame,a", "_drawmaingame,b", "_drawmaingame,e", "_drawscreen,g"}},
        {"name entry, lost backdrop", NameEntry, Backdrop, nameEntry},
    };
    SetTraceListener(KeepDrawingTag);
    for (const Case& c : cases) {
        Game = GameState{};
        Game.mode = c.mode;
        fireMeter = 10;
        // A hanging figure whose thread reaches the top of the field.
        EnemySlots[0] = EnemySlot{};
        EnemySlots[0].active = 1;
        EnemySlots[0].type = EnemySlots[0].kind = 14;
        EnemySlots[0].state = 1;
        EnemySlots[0].x = 100;
        EnemySlots[0].y = 100;
        // In name entry, a name of one glyph.
        Game.progress = 1;
        Game.highScores.names[0][0] = 5;
        Surface* lost = c.lost == Back       ? backBuffer.get()
                        : c.lost == Sprites  ? spriteSheet.get()
                        : c.lost == Backdrop ? backdrop.get()
                        : c.lost == Window   ? primary.get()
                                             : nullptr;
        if (lost != nullptr) lost->SetLost(true);
        tracedTags.clear();
        EXPECT_EQ(_drawscreen(), 1) << c.what;
        if (lost != nullptr) lost->SetLost(false);
        EXPECT_EQ(tracedTags, c.tags) << c.what;
    }
    SetTraceListener(nullptr);
}

// The flying copy a reference manager makes from the given call, compared field by field.
void ExpectFlyingCopy(const BulletSlot& got, int x, int y, int targetX, int targetY, int glyph,
                      const char* what) {
    BulletManager reference;
    const RECT cell = {20 * (glyph % 10), 168 + 20 * (glyph / 10), 20 * (glyph % 10) + 20,
                       188 + 20 * (glyph / 10)};
    reference.FireCarried(x, y, targetX, targetY, 0, 1, cell, 8);
    const BulletSlot& want = reference.slots[0];
    EXPECT_TRUE(got.active && got.carried) << what;
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.dirX, want.dirX) << what;
    EXPECT_EQ(got.dirY, want.dirY) << what;
    EXPECT_EQ(got.speed, want.speed) << what;
    EXPECT_EQ(got.bulletClass, want.bulletClass) << what;
    EXPECT_EQ(got.spriteLeft, want.spriteLeft) << what;
    EXPECT_EQ(got.spriteTop, want.spriteTop) << what;
}

TEST_F(ScreenTest, FlyingGlyphsTakeTheirRandomTargetsInDrawOrder) {
    // The wheel bursts: each glyph draws the vertical target's number first, the horizontal
    // one second; every odd glyph's explosion then takes its own sixteen numbers.
    for (unsigned seed : {1u, 2u, 99u}) {
        _srand(seed);
        int r[22];
        for (int& v : r) v = _rand();
        _srand(seed);
        bullets->Clear();
        effects->Clear();
        Game = GameState{};
        Game.mode = NameEntry;
        Game.phase = 2;
        _drawscreen();
        ExpectFlyingCopy(bullets->slots[0], 123, 209, r[1] / 127, r[0] / 90, 0, "glyph 0");
        ExpectFlyingCopy(bullets->slots[1], 137, 209, r[3] / 127, r[2] / 90, 1, "glyph 1");
        ExpectFlyingCopy(bullets->slots[2], 151, 207, r[21] / 127, r[20] / 90, 2, "glyph 2");
    }
    // The name's last glyph, removed: a one-glyph name sits at (105, 25) in frame 0.
    for (unsigned seed : {3u, 4u}) {
        _srand(seed);
        const int r0 = _rand();
        const int r1 = _rand();
        _srand(seed);
        bullets->Clear();
        Game = GameState{};
        Game.mode = NameEntry;
        Game.phase = 1;
        Game.phaseTicks = 1;
        Game.progress = 1;
        Game.highScores.names[0][0] = 17;
        _drawscreen();
        ExpectFlyingCopy(bullets->slots[0], 105, 25, r1 / 127, r0 / 90, 17, "removed glyph");
        EXPECT_EQ(Game.progress, 0);
    }
}

TEST_F(ScreenTest, StarsAreSeededStarByStarAndAWrappedStarDrawsItsNewPlace) {
    _srand(5);
    int r[300];
    for (int& v : r) v = _rand();
    _srand(5);
    _seedstars();
    for (int i = 0; i < StarCount; ++i) {
        EXPECT_EQ(Stars[i].baseX, r[3 * i] / 127) << i;
        EXPECT_EQ(Stars[i].y, r[3 * i + 1] / 90) << i;
        EXPECT_EQ(Stars[i].layer, r[3 * i + 2] % 10) << i;
    }
    // Two stars fall off the bottom in one frame: the lower-numbered one takes the first number.
    for (Star& st : Stars) st = Star{0, 0, -100};
    Stars[10] = Star{9, 5, 363};
    Stars[40] = Star{9, 6, 363};
    Game.tick = 1;
    _srand(8);
    const int first = _rand();
    const int second = _rand();
    _srand(8);
    _drawstars();
    EXPECT_EQ(Stars[10].baseX, first / 127);
    EXPECT_EQ(Stars[40].baseX, second / 127);
    EXPECT_EQ(Stars[10].y, -16);
    EXPECT_EQ(Stars[40].layer, 9);
}

TEST_F(ScreenTest, CaptionsShowOverTheWhiteFlashOfALightningBurst) {
    constexpr uint16_t CaptionColour = 0x0C63;
    Fill(backdrop.get(), {0, 0, 208, 32}, CaptionColour);  // caption 1 of the credits backdrop
    Game.mode = Ending;
    Game.phase = 3;
    Game.boltBurst = 25;
    Game.shipX = 200;
    Game.shipY = 300;
    ASSERT_TRUE(effects->Spawn(128, 100, 20, 1, 0, 255));
    effects->slots[0].count = 200;
    _drawscreen();
    EXPECT_EQ(backBuffer->At(5, 200), White) << "the flash covers the stars";
    EXPECT_EQ(Count(CaptionColour), 208 * 32) << "the caption is laid over the flash";
    EXPECT_EQ(backBuffer->At(128, 92), CaptionColour);
}

}  // namespace
