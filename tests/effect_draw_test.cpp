// Drawing the effects pool on a small fixture: a 256 x 256 effect texture whose 32-texel
// columns each have their own colour, a backdrop for the credit captions, and the software
// 3D device drawing into a target surface.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/surface.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"

namespace {

// Column block k (texels 32k .. 32k + 31) of the texture's top rows holds Block(k); the
// rest holds Elsewhere. No colour is 0, the colour key.
uint16_t Block(int k) {
    // Red rises and green falls by 30 a block, from (8, 248, 128) at block 0 to (218, 38, 128) at
    // block 7, so a pixel's colour tells which column was sampled.
    return _rgb555(8 + 30 * k, 248 - 30 * k, 128);
}
// Effects whose texels lie below row 31, such as the rays at row 160, paint this colour, which is
// not 0 and so still counts as painted.
constexpr uint16_t Elsewhere = _rgb555(255, 255, 0);
constexpr uint16_t CaptionColour = _rgb555(0, 0, 248);

// Each test places effects in the pool, runs one drawing pass and reads the target, or calls a
// geometry helper and checks its vertices directly. The effect handles, the clock, the random
// generator and the trig table are globals shared with other tests: the handles are put back
// afterwards, while the rest is set again for each test.
class EffectDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        // Corner and ray positions are read from this table, so it has to be filled before any
        // geometry is computed.
        _buildtrigtable();
        // A fixed seed makes the flicker test give the same count on each run.
        _srand(4321);
        // Another test may leave the clock odd, and on an odd clock kinds 9 and 12 are not drawn.
        fineClock = 0;
        texture = std::make_unique<Surface>(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) texture->At(x, y) = y < 32 ? Block(x / 32) : Elsewhere;
        // Some tests count painted pixels without clearing first, so they rely on a new surface
        // reading 0.
        target = std::make_unique<Surface>(256, 362);
        backdrop = std::make_unique<Surface>(256, 320);
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 256; ++x) backdrop->At(x, y) = CaptionColour;
        device = std::make_unique<Direct3DDevice>(target.get(), texture.get());
        savedTexture = EffectTextureHandle;
        savedMaterial = EffectMaterialHandle;
        // Handle 1 is the texture given to the device's constructor; with another value the pass
        // would not find these texels.
        EffectTextureHandle = 1;
        EffectMaterialHandle = 0;
    }
    void TearDown() override {
        EffectTextureHandle = savedTexture;
        EffectMaterialHandle = savedMaterial;
    }
    // The device paints the textured quads into the target, while credit captions are copied there
    // from the backdrop.
    void DrawPass() { pool.DrawOn(device.get(), target.get(), backdrop.get()); }
    int Painted() const {
        // Counts pixels that are not 0, which works because neither the texture nor the backdrop
        // contains 0. Rows are stepped by the surface's pitch, not its width.
        int n = 0;
        for (int y = 0; y < target->Height(); ++y)
            for (int x = 0; x < target->Width(); ++x)
                n += target->Pixels()[y * target->PitchPixels() + x] != 0;
        return n;
    }
    void ClearTarget() {
        for (int y = 0; y < target->Height(); ++y)
            for (int x = 0; x < target->Width(); ++x) target->At(x, y) = 0;
    }
    // Fills one slot and returns it, so that a test can set the remaining fields. The kind also
    // indexes EffectFrames, so it must be valid there.
    EffectSlot& Place(int slot, uint32_t kind, int x, int y) {
        EffectSlot& s = pool.slots[slot];
        // Resetting the whole slot keeps flicker, delay or rotation from an earlier use out of the
        // next case.
        s = EffectSlot{};
        s.kind = kind;
        s.x = x;
        s.y = y;
        s.alpha = 255;
        s.stepsLeft = EffectFrames[kind];
        return s;
    }

    // GoogleTest builds a new fixture object for each test, so the pool starts anew; within a
    // test, loops have to clear it themselves.
    EffectsManager pool;
    // Declared before the device, which holds plain pointers to the target and texture and is
    // therefore destroyed first.
    std::unique_ptr<Surface> texture, target, backdrop;
    std::unique_ptr<Direct3DDevice> device;
    D3DTEXTUREHANDLE savedTexture = 0;
    D3DMATERIALHANDLE savedMaterial = 0;
};

TEST_F(EffectDraw, FireballFrameSamplesItsOwnColumnOfTexels) {
    // Frame n should show texels 32n .. 32n + 31, so a wrong column offset gives another block's
    // colour.
    for (int frame = 0; frame < 6; ++frame) {
        ClearTarget();
        pool.Clear();
        Place(0, 1, 64, 64).frame = frame;
        DrawPass();
        // The 32 x 32 quad covers 48 .. 80; look well inside it.
        for (int y = 52; y < 76; y += 3)
            for (int x = 52; x < 76; x += 3) ASSERT_EQ(target->At(x, y), Block(frame)) << "frame " << frame;
        EXPECT_EQ(target->At(40, 64), 0) << "nothing outside the quad";
    }
    pool.Clear();
    D3DTLVERTEX v[4];
    EffectSlot& s = Place(0, 1, 64, 64);
    s.frame = 3;
    _effectquad(s, v);
    // Multiplying by the texture size turns the coordinates back into texels: frame 3 starts at 3
    // * 32 = 96 and ends at 128.
    EXPECT_FLOAT_EQ(v[0].tu * 256, 96);
    EXPECT_FLOAT_EQ(v[1].tu * 256, 128);
    EXPECT_FLOAT_EQ(v[0].tv * 256, 0);
    EXPECT_FLOAT_EQ(v[2].tv * 256, 32);
}

// The two rules agree in the cases up to 128 and part near the top: 254 is 357 degrees for a quad
// but 358 for a ray, and 255 is 359 against a full turn, which becomes 0.
TEST_F(EffectDraw, QuadAndRayTurnByTheirOwnByteToDegreeRules) {
    struct Case {
        uint8_t rotation;
        int quad;
        // The digit is the ray's number; each step adds 90 degrees and wraps at 360, so rotation
        // 128 puts ray 3 at 180 + 270 - 360 = 90.
        int ray0, ray1, ray3;
    };
    const Case cases[] = {
        {0, 0, 0, 90, 270},       {1, 1, 1, 91, 271},       {64, 90, 90, 180, 0},
        {128, 180, 180, 270, 90}, {254, 357, 358, 88, 268}, {255, 359, 0, 90, 270},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(_effectdegrees(c.rotation), c.quad) << int(c.rotation);
        EXPECT_EQ(_raydegrees(c.rotation, 0), c.ray0) << int(c.rotation);
        EXPECT_EQ(_raydegrees(c.rotation, 1), c.ray1) << int(c.rotation);
        EXPECT_EQ(_raydegrees(c.rotation, 3), c.ray3) << int(c.rotation);
    }
}

TEST_F(EffectDraw, QuadCornersTurnAboutTheCentre) {
    // A quarter turn (rotation 64 is 90 degrees): the top-left corner (-16, -16) goes to
    // (+16, -16), give or take the table's 9999.
    EffectSlot& s = Place(0, 1, 100, 100);
    s.rotation = 64;
    D3DTLVERTEX v[4];
    _effectquad(s, v);
    // The table's 9999 for a quarter turn moves a corner by 16 * 0.0001 = 0.0016 of a pixel, well
    // within the tolerance.
    EXPECT_NEAR(v[0].sx, 116, 0.01);
    EXPECT_NEAR(v[0].sy, 84, 0.01);
    EXPECT_NEAR(v[3].sx, 84, 0.01);
    EXPECT_NEAR(v[3].sy, 116, 0.01);

    // Rotation 255 is 359 degrees: just short of a whole turn, not 0.
    s.rotation = 255;
    _effectquad(s, v);
    // Corner 1 is (16, -16) before turning, so x becomes 16 cos + 16 sin and y becomes 16 sin - 16
    // cos; the table holds values scaled by 10000.
    EXPECT_FLOAT_EQ(v[1].sx, 100 + (16.0 * TrigCos[359] + 16 * TrigSin[359]) / 10000);
    EXPECT_FLOAT_EQ(v[1].sy, 100 + (16.0 * TrigSin[359] - 16 * TrigCos[359]) / 10000);
    // 84 is the height of the unturned corner, so equality would mean that 255 had been taken as
    // no rotation.
    EXPECT_NE(v[1].sy, 84.0f);

    for (const D3DTLVERTEX& corner : v) {
        EXPECT_FLOAT_EQ(corner.sz, 1.0f);
        EXPECT_FLOAT_EQ(corner.rhw, 0.1f);
        EXPECT_EQ(corner.color, 0xFFFFFFFFu);
        EXPECT_EQ(corner.specular, 0u);
    }
    // The slot's alpha goes into the top byte of the vertex colour and the white below it stays as
    // it is.
    s.alpha = 0x40;
    _effectquad(s, v);
    EXPECT_EQ(v[2].color, 0x40FFFFFFu);
}

TEST_F(EffectDraw, RayWithRotation255StartsAtZeroDegrees) {
    EffectSlot& s = Place(0, 12, 50, 60);
    s.rotation = 255;
    D3DTLVERTEX v[3];
    _effectray(s, 0, v);
    // The ray starts at the slot's own position, not centred on it, and is a triangle of three
    // vertices: 480 pixels long to x = 530 and 16 deep to y = 76 at its far end.
    EXPECT_FLOAT_EQ(v[0].sx, 50);
    EXPECT_FLOAT_EQ(v[0].sy, 60);
    EXPECT_FLOAT_EQ(v[1].sx, 530);
    EXPECT_FLOAT_EQ(v[1].sy, 60);
    EXPECT_FLOAT_EQ(v[2].sx, 530);
    EXPECT_FLOAT_EQ(v[2].sy, 76);
    // The whole 256-texel bar, top edge then its lower corner.
    EXPECT_FLOAT_EQ(v[0].tu * 256, 0);
    EXPECT_FLOAT_EQ(v[0].tv * 256, 160);
    EXPECT_FLOAT_EQ(v[1].tu * 256, 256);
    EXPECT_FLOAT_EQ(v[2].tv * 256, 176);
    // The next ray is a quarter turn on: straight down.
    _effectray(s, 1, v);
    // Here the table's 9999 does matter: the end is 60 + 479.952, and a plain 540 would miss the
    // tolerance of 0.01.
    EXPECT_NEAR(v[1].sx, 50, 0.01);
    EXPECT_NEAR(v[1].sy, 60 + 480 * 0.9999, 0.01);
}

// Fixed-point positions count ten-thousandths of a pixel, and the whole part is taken before the
// quad's half size of 4 is subtracted: 129999 gives 12 and a left edge of 8, while -59999 gives -5
// and -9.
TEST_F(EffectDraw, FixedPointPositionIsTruncatedTowardZero) {
    struct Case {
        int x, y;
        float left, top;  // the 8 x 8 quad's top-left corner
    };
    const Case cases[] = {
        {129999, 200000, 8, 16},  // 12.9999 -> 12
        {-59999, 10000, -9, -3},  // -5.9999 -> -5, not -6
        {40000, 40000, 0, 0},
    };
    for (const Case& c : cases) {
        EffectSlot& s = Place(0, 15, c.x, c.y);
        // Without this flag the same numbers would be read as whole pixels.
        s.fixedPoint = 1;
        D3DTLVERTEX v[4];
        _effectquad(s, v);
        EXPECT_FLOAT_EQ(v[0].sx, c.left) << c.x;
        EXPECT_FLOAT_EQ(v[0].sy, c.top) << c.y;
        EXPECT_FLOAT_EQ(v[3].sx, c.left + 8) << c.x;
    }
    // On the target: drawn over columns 8 .. 15, not 9 .. 16.
    pool.Clear();
    Place(0, 15, 129999, 200000).fixedPoint = 1;
    DrawPass();
    // Row 20 lies inside the quad's rows 16 .. 23. Keeping the fraction or rounding to 13 would
    // move the quad to the right and reach column 16.
    EXPECT_NE(target->At(8, 20), 0);
    EXPECT_EQ(target->At(16, 20), 0);
}

TEST_F(EffectDraw, CaptionOpensFromItsCentreOnceCountPassesEight) {
    struct Case {
        int count;
        int width;  // pixels copied; caption 1 is 208 wide
    };
    // The opening grows by one pixel on each side for each count above 8 until the caption is
    // fully open: 50 gives 2 * 42 = 84, 112 gives 2 * 104 = 208, and 400 stays at 208.
    const Case cases[] = {{0, 0}, {5, 0}, {8, 0}, {9, 2}, {10, 4}, {50, 84}, {112, 208}, {400, 208}};
    for (const Case& c : cases) {
        ClearTarget();
        pool.Clear();
        EffectSlot& s = Place(0, 20, 128, 100);
        s.caption = 1;
        s.count = c.count;
        DrawPass();
        EXPECT_EQ(Painted(), c.width * 32) << "count " << c.count;
        // A closed caption has no edge to look at. For an open one the copy starts at row 100 - 8
        // = 92 and ends at row 123, and the column just left of it must stay empty.
        if (c.width > 0) {
            // Copied to (x - u, y - 8).
            EXPECT_EQ(target->At(128 - c.width / 2, 92), CaptionColour) << "count " << c.count;
            EXPECT_EQ(target->At(128 - c.width / 2 - 1, 92), 0) << "count " << c.count;
            EXPECT_EQ(target->At(128, 91), 0) << "count " << c.count;
            EXPECT_EQ(target->At(128, 123), CaptionColour) << "count " << c.count;
        }
    }
    // The empty captions draw nothing at any count.
    for (int caption : {0, 3}) {
        ClearTarget();
        pool.Clear();
        EffectSlot& s = Place(0, 20, 128, 100);
        s.caption = static_cast<int8_t>(caption);
        // Well past the full opening, so only the caption's own emptiness can explain an unpainted
        // target.
        s.count = 200;
        DrawPass();
        EXPECT_EQ(Painted(), 0) << "caption " << caption;
    }
}

// Each backdrop value is at least 1, so copied pixels count as painted. Rows repeat after 64, but
// the caption is 32 rows high, so no two of its pixels share a value.
TEST_F(EffectDraw, CaptionCopiesTheMiddleOfItsLine) {
    // Every backdrop pixel names its own column and row, so the copy shows where it came from.
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 256; ++x) backdrop->At(x, y) = static_cast<uint16_t>(1 + x + 256 * (y % 64));
    // Caption 2 is 120, 40 .. 240, 72: centre 180. At count 18 it is 10 pixels open either side.
    EffectSlot& s = Place(0, 20, 100, 150);
    s.caption = 2;
    // Ten pixels either side of centre 180 are columns 170 .. 189; they land at 100 - 10 = 90
    // onward, from row 150 - 8 = 142.
    s.count = 18;
    DrawPass();
    for (int row = 0; row < 32; ++row)
        for (int k = 0; k < 20; ++k)
            ASSERT_EQ(target->At(90 + k, 142 + row), backdrop->At(170 + k, 40 + row)) << k << ", " << row;
    // The loop above checks only the expected rectangle; this count shows that nothing was painted
    // around it.
    EXPECT_EQ(Painted(), 20 * 32);
}

TEST_F(EffectDraw, LaterSlotsLieOverEarlierOnesCaptionsIncluded) {
    // Slot 0: a fireball under the caption; slot 1: the caption (rows 92 .. 123 around x 128);
    // slot 2: another fireball over its right part.
    Place(0, 1, 110, 92).frame = 0;
    EffectSlot& caption = Place(1, 20, 128, 100);
    caption.caption = 1;
    caption.count = 200;
    Place(2, 1, 150, 92).frame = 2;
    // The copied caption has to take its turn among the device's quads. Drawing all the captions
    // before or after the quads would fail one of the two checks inside the overlaps.
    DrawPass();
    EXPECT_EQ(target->At(110, 85), Block(0)) << "the first fireball above the caption";
    EXPECT_EQ(target->At(110, 100), CaptionColour) << "the caption covers the first fireball";
    EXPECT_EQ(target->At(150, 100), Block(2)) << "the last fireball covers the caption";
}

TEST_F(EffectDraw, WaitingEffectIsNotDrawn) {
    // An effect is drawn once its delay has fallen below 1, so 0 and -1 both show it.
    for (int delay : {3, 1, 0, -1}) {
        ClearTarget();
        pool.Clear();
        Place(0, 1, 64, 64).delay = delay;
        DrawPass();
        EXPECT_EQ(Painted() > 0, delay < 1) << "delay " << delay;
    }
}

TEST_F(EffectDraw, RaysAndPowerUpCaptionOnlyOnEvenClock) {
    struct Case {
        uint32_t kind;
        int clock;
        bool drawn;
    };
    // Clock -3 is there because the remainder of a negative odd number is -1 in C++, so a test for
    // a remainder of 1 would miss it. Kind 1 is drawn whatever the clock says.
    const Case cases[] = {
        {12, 10, true}, {12, 11, false}, {9, 0, true}, {9, -3, false}, {9, 7, false}, {1, 7, true},
    };
    for (const Case& c : cases) {
        ClearTarget();
        pool.Clear();
        // At this speed the three copies of kind 9 lie on the same row, as the next test shows.
        Place(0, c.kind, 60, 60).vy = -8;
        fineClock = c.clock;
        DrawPass();
        EXPECT_EQ(Painted() > 0, c.drawn) << "kind " << c.kind << " clock " << c.clock;
    }
}

TEST_F(EffectDraw, PowerUpCopiesSpreadUpwardAsTheirSpeedGrows) {
    struct Case {
        int vy;
        float rows[3];
    };
    // For the second and third copy s is vy + 2 and vy + 4, and a positive s lifts the row by s /
    // 2, added to the lift before. At vy -3 the third copy has s = 1, which halves to 0 and leaves
    // the row alone.
    const Case cases[] = {
        {-8, {100, 100, 100}},
        {-3, {100, 100, 100}},
        {-2, {100, 100, 99}},  // s: 0, then 2 -> row -= 1
        {2, {100, 98, 95}},    // s: 4 -> -2, then 6 -> -3
    };
    for (const Case& c : cases) {
        EffectSlot& s = Place(0, 9, 40, 100);
        s.vy = c.vy;
        // Three quads of four corners each; corner 0 is top-left and corner 3 bottom-right. Unlike
        // the fireball, the first quad has its top-left corner at the slot's position.
        D3DTLVERTEX v[12];
        _captioncopies(s, v);
        for (int copy = 0; copy < 3; ++copy) {
            EXPECT_FLOAT_EQ(v[4 * copy].sy, c.rows[copy]) << "vy " << c.vy << " copy " << copy;
            EXPECT_FLOAT_EQ(v[4 * copy + 3].sy, c.rows[copy] + 16);
            EXPECT_FLOAT_EQ(v[4 * copy].sx, 40);
            EXPECT_FLOAT_EQ(v[4 * copy + 3].sx, 88);
            EXPECT_FLOAT_EQ(v[4 * copy].tu * 256, 48 * copy);  // the copies side by side
            EXPECT_FLOAT_EQ(v[4 * copy].tv * 256, 144);
        }
    }
}

TEST_F(EffectDraw, FlickeringEffectShowsOnAboutHalfTheFrames) {
    int shown = 0;
    // The generator is not seeded again inside the loop, since that would repeat the same choice
    // in each frame.
    for (int frame = 0; frame < 400; ++frame) {
        ClearTarget();
        pool.Clear();
        EffectSlot& s = Place(0, 16, 640000, 640000);
        s.fixedPoint = 1;
        s.flicker = 1;
        DrawPass();
        shown += Painted() > 0;
    }
    // A fair choice would give about 200 of 400 with a spread of roughly 10, so these limits leave
    // ample room while still catching an effect that is nearly constant.
    EXPECT_GT(shown, 140);
    EXPECT_LT(shown, 260);
}

TEST_F(EffectDraw, OnlyFlickeringEffectsDrawRandomNumbers) {
    _srand(77);
    const int first = _rand();
    const int second = _rand();
    // Seeding again replays the sequence, so the number that follows the pass tells how many the
    // pass used up.
    _srand(77);
    Place(0, 1, 64, 64);
    Place(1, 12, 64, 64);
    Place(2, 14, 64, 64).delay = 2;  // waiting: not looked at
    EffectSlot& shell = Place(3, 14, 640000, 640000);
    shell.fixedPoint = 1;
    shell.flicker = 1;
    Place(4, 2, 64, 64);
    DrawPass();
    EXPECT_EQ(_rand(), second) << "exactly one number was drawn, for the one flickering shell";
    (void)first;
}

TEST_F(EffectDraw, PassOpensTheSceneWithTheEffectStatesAndClosesIt) {
    EffectTextureHandle = 1;
    // A value other than the 0 from SetUp, so that reading 3 back proves the pass copied the
    // global to the device.
    EffectMaterialHandle = 3;
    Place(0, 1, 64, 64);
    DrawPass();
    EXPECT_FALSE(device->InScene());
    struct Case {
        uint32_t state, value;
    };
    const Case cases[] = {
        {D3DRENDERSTATE_TEXTUREHANDLE, 1},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRENDERSTATE_COLORKEYENABLE, 1},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA},
    };
    // The states stay readable after the scene has closed, so they can be checked once the pass is
    // over.
    for (const Case& c : cases) {
        uint32_t value = 0;
        device->GetRenderState(c.state, &value);
        EXPECT_EQ(value, c.value) << "state " << c.state;
    }
    uint32_t material = 0;
    device->GetLightState(D3DLIGHTSTATE_MATERIAL, &material);
    EXPECT_EQ(material, 3u);
}

TEST_F(EffectDraw, HalfOpaqueQuadBlendsWithWhatIsUnder) {
    for (int y = 0; y < 362; ++y)
        for (int x = 0; x < 256; ++x) target->At(x, y) = _rgb555(0, 0, 0) | 0x001F;  // blue
    EffectSlot& s = Place(0, 1, 64, 64);
    s.alpha = 128;
    DrawPass();
    // The checks ask only for a mixture, neither the pure texel nor the pure background; the
    // device tests cover the exact arithmetic.
    const uint16_t p = target->At(64, 64);
    EXPECT_NE(p, Block(0));
    EXPECT_NE(p, 0x001F);
}

}  // namespace
