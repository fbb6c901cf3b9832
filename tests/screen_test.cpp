// The pictures of every mode, drawn on small fixture surfaces whose sprite cells are painted
// with telling values, so a test can read back which cell landed where.
#include <gtest/gtest.h>

#include <memory>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"
#include "presentation/ending_scene.h"
#include "presentation/field.h"
#include "presentation/numerals.h"
#include "presentation/screen.h"
#include "presentation/stars.h"

namespace {

constexpr uint16_t White = 0x7FFF;
constexpr uint16_t BackdropGlyphColour = 0x03E0;  // every name glyph cell of the backdrop
constexpr uint16_t MeterColour = 0x001F;
constexpr uint16_t ShipColour = 0x0210;
constexpr uint16_t StarColour = 0x4210;

// A numeral glyph cell's pixel tells its glyph and column: glyph x 32 + column + 1.
uint16_t NumeralPixel(int glyph, int column) { return static_cast<uint16_t>(glyph * 32 + column + 1); }
int GlyphOf(uint16_t pixel) { return (pixel - 1) / 32; }
int ColumnOf(uint16_t pixel) { return (pixel - 1) % 32; }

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
                for (int x = 0; x < 16; ++x) spriteSheet->At(16 * (g % 10) + x, 224 + 16 * (g / 10) + y) = NumeralPixel(g, x);
        for (int g = 0; g < 50; ++g) Fill(backdrop.get(), {20 * (g % 10), 168 + 20 * (g / 10), 20 * (g % 10) + 20, 188 + 20 * (g / 10)}, BackdropGlyphColour);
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
    int Count(uint16_t value) {
        int n = 0;
        for (int y = 0; y < 362; ++y)
            for (int x = 0; x < 256; ++x) n += backBuffer->At(x, y) == value;
        return n;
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
        {0, {}},
        {10, {10}},
        {11, {10, 1}},
        {20, {2, 10}},
        {100, {11}},
        {105, {11, 5}},
        {10000, {13}},
        {11000, {13, 12}},
        {12345, {13, 2, 12, 3, 11, 4, 10, 5}},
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
}

TEST_F(ScreenTest, WaveWithNoAmplitudeIsAPlainCopyAndStopsBelowTheField) {
    Surface source(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) source.At(x, y) = static_cast<uint16_t>(1 + x + 8 * y);
    ClearBack();
    EXPECT_EQ(_blitwave(BackBuffer, 10, 20, 123, 10, 0, &source, RECT{0, 0, 8, 4}, DDBLTFAST_NOCOLORKEY), DD_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(backBuffer->At(10 + x, 20 + y), 1 + x + 8 * y);

    // Row 361 is drawn, row 362 is refused by the surface and ends the copy.
    ClearBack();
    EXPECT_NE(_blitwave(BackBuffer, 10, 361, 0, 10, 0, &source, RECT{0, 0, 8, 4}, DDBLTFAST_NOCOLORKEY), DD_OK);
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
    EXPECT_EQ(Game.starScroll, -8);  // 16 x sin 32 / 10000
    EXPECT_EQ(backBuffer->At(2, 100), StarColour);  // 258 with no shift is drawn at 2
    EXPECT_EQ(Stars[1].y, -16);
    EXPECT_LE(Stars[1].baseX, 258);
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
    for (const Case c : {Case{10, 18, 218}, Case{1, 105, 152}}) {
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
}

}  // namespace
