/*
 * Checks the 3D device pixel by pixel: a test fills a small texture and a target, sets render
 * states, draws a triangle strip of screen-space vertices, then compares the target with values
 * worked out separately. Scene bundles the surfaces and the device for the small cases, while the
 * wide-quad and reference-count tests build their own. A draw has to fall between BeginScene and
 * EndScene; Scene::Draw wraps both, so the test of that rule calls the device directly. States and
 * pixels persist between draws within a test, so a second draw often needs a Clear first.
 */
#include "platform/device3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// As a number this is 1057, while the numbered texels stop at 64 in Scene and at 128 in the wide
// opaque test, so a pixel that still reads Backdrop was not painted.
constexpr uint16_t Backdrop = 0x0421;  // (1, 1, 1): a colour no texel here has

// A 16 x 16 target and an 8 x 8 texture whose texel (x, y) is y * 8 + x + 1 (never 0).
struct Scene {
    // The surfaces are declared before the device because it takes their addresses; members are
    // destroyed in reverse order, so the device lets go while both still exist.
    Surface target{16, 16};
    Surface texture{8, 8};
    Direct3DDevice device{&target, &texture};

    Scene() {
        // Values run from 1 at (0, 0) to 64 at (7, 7), so a pixel names the texel it came from and
        // 0, the key, appears only where a test puts it.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) texture.At(x, y) = static_cast<uint16_t>(y * 8 + x + 1);
        Clear(Backdrop);
    }
    void Clear(uint16_t value) {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) target.At(x, y) = value;
    }
    // The effect drawing's states: translucent, keyed, decal-alpha.
    void EffectStates() {
        // Shade mode and cull mode are left alone here, so tests that call this also rely on the
        // device's defaults for those two.
        device.SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        // Source alpha with its inverse weighs texel against target by alpha and 255 - alpha, the
        // formula the alpha tests spell out.
        device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
        device.SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
    }
    // The vector is taken by value, so a test can pass a temporary or a braced list and still hand
    // over mutable vertex data.
    HRESULT Draw(std::vector<D3DTLVERTEX> v) {
        device.BeginScene();
        // The vertex count comes from the vector: three vertices make one triangle, four make two.
        const HRESULT r = device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, v.data(),
                                               static_cast<uint32_t>(v.size()), D3DDP_WAIT);
        // The scene is closed even when the draw was refused, so a later Draw in the same test
        // starts afresh; the caller gets the draw's own result.
        device.EndScene();
        return r;
    }
};

D3DTLVERTEX Vertex(float x, float y, float tu, float tv, uint32_t alpha = 255) {
    // Alpha fills the top byte and the colour stays white: alpha 128 gives 0x80FFFFFF. The shift
    // binds tighter than the OR.
    return D3DTLVERTEX{x, y, 1.0f, 0.1f, alpha << 24 | 0xFFFFFF, 0, tu, tv};
}

// A quad in the game's corner order: top-left, top-right, bottom-left, bottom-right, with
// texture corners (u0, v0) .. (u1, v1).
std::vector<D3DTLVERTEX> Quad(float l, float t, float r, float b, float u0, float v0, float u1, float v1,
                              uint32_t alpha = 255) {
    // As a strip this makes triangles 0, 1, 2 and 1, 2, 3, split along the diagonal from top-right
    // to bottom-left. Read in that order the second winds the opposite way, yet whole quads must
    // appear under default culling, so facing has to allow for the strip's alternation.
    return {Vertex(l, t, u0, v0, alpha), Vertex(r, t, u1, v0, alpha), Vertex(l, b, u0, v1, alpha),
            Vertex(r, b, u1, v1, alpha)};
}

// Each comparison adds 1 or 0, so with Backdrop the result is the number of pixels painted since
// the last clear.
int CountNot(Surface& s, uint16_t value) {
    int n = 0;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) n += s.At(x, y) != value;
    return n;
}

TEST(Device3D, QuadCoversExactlyItsPixelsWithOneTexelEach) {
    Scene s;
    s.EffectStates();
    // Pixels 2 .. 5 across and 3 .. 6 down, texels 0 .. 3 of the 8 x 8 texture.
    ASSERT_EQ(s.Draw(Quad(2, 3, 6, 7, 0.0f, 0.0f, 0.5f, 0.5f)), D3D_OK);
    // The whole target is scanned, not just the quad, so a spill of one row or column on any side
    // fails too.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            // Pixel (3, 4) is one across and one down inside the quad: 1 * 8 + 1 + 1 = 10, the
            // number of texel (1, 1).
            const uint16_t expected = inside ? static_cast<uint16_t>((y - 3) * 8 + (x - 2) + 1) : Backdrop;
            EXPECT_EQ(s.target.At(x, y), expected) << x << "," << y;
        }
    }
}

// Opaque upright quads one texel a pixel, wide enough to be laid down a run at a time: each
// pixel is its texel, the target stays under key texels when keying is on, and a run that
// passes the texture's right edge wraps to its left.
struct WideQuadCase {
    const char* name;
    float left;
    float width;
    // The texture column shown at the quad's left edge; with the width it decides whether the run
    // wraps. Column 20 and width 24 show 20 .. 31 in 12 pixels, then 0 .. 11.
    int firstTexel;
    bool keyed;
};

TEST(Device3D, WideOpaqueQuadLaysEachTexelOnceAndWraps) {
    // Left edges and widths vary so that runs start at different columns and have different
    // lengths; the last case is only three pixels wide.
    const WideQuadCase cases[] = {
        {"inside the texture, keyed", 3, 29, 1, true},
        {"inside the texture, unkeyed", 0, 32, 0, false},
        {"past the right edge, keyed", 5, 24, 20, true},
        {"past the right edge, unkeyed", 9, 17, 24, false},
        {"short run", 40, 3, 7, true},
    };
    for (const WideQuadCase& c : cases) {
        Surface target(64, 6);
        Surface texture(32, 4);
        // Every third texel is the key and the pattern shifts by one with each row: row 0 starts
        // 0, 2, 3, 0. Drawn and skipped pixels therefore alternate within a run.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 32; ++x)
                texture.At(x, y) = (x + y) % 3 == 0 ? 0 : static_cast<uint16_t>(y * 32 + x + 1);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 64; ++x) target.At(x, y) = Backdrop;
        Direct3DDevice device(&target, &texture);
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, c.keyed ? 1 : 0);
        device.SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
        // Dividing by 32 is exact in a float, so the corners land on texel boundaries. Column 20
        // with width 24 gives u from 0.625 to 1.375; vertically, four rows of pixels take the four
        // texel rows.
        const float u0 = static_cast<float>(c.firstTexel) / 32;
        std::vector<D3DTLVERTEX> q = Quad(c.left, 1, c.left + c.width, 5, u0, 0.0f, u0 + c.width / 32, 1.0f);
        device.BeginScene();
        ASSERT_EQ(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, q.data(), 4, D3DDP_WAIT), D3D_OK);
        device.EndScene();
        const int left = static_cast<int>(c.left);
        const int right = left + static_cast<int>(c.width);
        // Rows 0 and 5 and the columns beside the quad have to keep Backdrop.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 64; ++x) {
                uint16_t expected = Backdrop;
                if (y >= 1 && y < 5 && x >= left && x < right) {
                    // The modulo is the expected wrap: with left 5 and first texel 20, x = 17
                    // gives 32, which is column 0 again.
                    const uint16_t texel = texture.At((c.firstTexel + x - left) % 32, y - 1);
                    expected = c.keyed && texel == 0 ? Backdrop : texel;
                }
                ASSERT_EQ(target.At(x, y), expected) << c.name << " at " << x << "," << y;
            }
    }
}

// Translucent upright quads one texel a pixel, wide enough to be blended a run at a time:
// every channel of every pixel is (texel * alpha + under * (255 - alpha) + 127) / 255, and
// key texels leave the target as it was, its unused top bit included.
TEST(Device3D, WideTranslucentQuadBlendsEveryChannelOfEveryPixel) {
    // 1 and 254 are the ends of the partly transparent range; fully opaque drawing is covered by
    // the test above.
    const uint32_t alphas[] = {1, 64, 128, 200, 254};
    for (uint32_t alpha : alphas) {
        Surface target(40, 3);
        Surface texture(32, 2);
        // The texels are masked to 15 bits, and every fifth column is the key, so blended runs are
        // broken up by skipped pixels.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 32; ++x)
                texture.At(x, y) = x % 5 == 0 ? 0 : static_cast<uint16_t>((x * 2731 + y * 977) & 0x7FFF);
        // All 16 bits are kept here, so some target pixels have the top bit set and a change to it
        // under a key texel would show.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 40; ++x)
                target.At(x, y) = static_cast<uint16_t>((x * 1871 + y * 4421) & 0xFFFF);
        // The blend needs the old target pixel, which the draw overwrites, so a copy is taken
        // first.
        Surface before(40, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 40; ++x) before.At(x, y) = target.At(x, y);
        Direct3DDevice device(&target, &texture);
        // Flat shading gives a triangle one alpha; all four vertices carry the same value, so both
        // halves of the quad blend alike.
        device.SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
        device.SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
        // Thirty pixels, 4 .. 33, take thirty texels, 1 .. 30, so pixel x shows texel x - 3.
        std::vector<D3DTLVERTEX> q = Quad(4, 1, 34, 3, 1.0f / 32, 0.0f, 31.0f / 32, 1.0f, alpha);
        device.BeginScene();
        ASSERT_EQ(device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, q.data(), 4, D3DDP_WAIT), D3D_OK);
        device.EndScene();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 40; ++x) {
                const uint32_t under = before.At(x, y);
                uint32_t expected = under;
                // No lower bound is tested because the quad reaches y = 3, the target's height.
                if (y >= 1 && x >= 4 && x < 34) {
                    const uint32_t texel = texture.At(x - 3, y - 1);
                    if (texel != 0) {
                        // Starting from 0 means a blended pixel is expected to lose the top bit,
                        // unlike one under a key texel.
                        expected = 0;
                        for (int shift : {10, 5, 0}) {
                            // Adding 127 before dividing by 255 rounds to the nearest level: texel
                            // 20 over 10 at alpha 64 is 1280 + 1910 + 127 = 3317, giving 13, where
                            // plain truncation would give 12.
                            const uint32_t t = (texel >> shift) & 31;
                            const uint32_t d = (under >> shift) & 31;
                            expected |= ((t * alpha + d * (255 - alpha) + 127) / 255) << shift;
                        }
                    }
                }
                ASSERT_EQ(target.At(x, y), expected) << "alpha " << alpha << " at " << x << "," << y;
            }
    }
}

TEST(Device3D, TexelIsTheWholePartOfCoordinateTimesSize) {
    Scene s;
    s.EffectStates();
    // Eight pixels over four texels: each texel twice, starting at texel 4 of row 2.
    ASSERT_EQ(s.Draw(Quad(0, 0, 8, 1, 0.5f, 0.25f, 1.0f, 0.25f + 1.0f / 8)), D3D_OK);
    // Pixel 3 has u = 0.5 + 3 / 16 = 0.6875, times 8 is 5.5, so texel 5 is shown and not 6; the
    // expected number is 16 + 4 + 1 + 1 = 22.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s.target.At(x, 0), 2 * 8 + 4 + x / 2 + 1) << x;
}

TEST(Device3D, KeyTexelsLeaveTheTargetOnlyWithKeyingOn) {
    Scene s;
    // One key texel in each of the two rows drawn, at different columns, so a skip applied to the
    // wrong pixel is noticed.
    s.texture.At(1, 0) = 0;
    s.texture.At(2, 1) = 0;
    s.EffectStates();
    ASSERT_EQ(s.Draw(Quad(0, 0, 4, 2, 0.0f, 0.0f, 0.5f, 0.25f)), D3D_OK);
    EXPECT_EQ(s.target.At(1, 0), Backdrop);
    EXPECT_EQ(s.target.At(2, 1), Backdrop);
    EXPECT_EQ(s.target.At(0, 0), 1);
    EXPECT_EQ(s.target.At(3, 1), 8 + 3 + 1);

    // The first draw's pixels must go before the same quad is drawn with keying off, where texel 0
    // is an ordinary black and is written.
    s.Clear(Backdrop);
    s.device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 0);
    ASSERT_EQ(s.Draw(Quad(0, 0, 4, 2, 0.0f, 0.0f, 0.5f, 0.25f)), D3D_OK);
    EXPECT_EQ(s.target.At(1, 0), 0);
    EXPECT_EQ(s.target.At(2, 1), 0);
}

// One texel colour over one target colour, with the pixel that should result at the given vertex
// alpha.
struct AlphaCase {
    uint32_t alpha;
    uint16_t texel;
    uint16_t under;
    uint16_t expected;
};

// At alpha 128 a full channel over black is (31 * 128 + 127) / 255 = 16, and a full target channel
// under an empty texel is (31 * 127 + 127) / 255 = 15, hence the uneven pair in the second case.
// Alpha 255 has to return the texel exactly and 0 the target.
TEST(Device3D, VertexAlphaIsTheOpacityOverTheTarget) {
    // Per channel: (texel * alpha + under * (255 - alpha) + 127) / 255.
    const AlphaCase cases[] = {
        {128, 0x7FFF, 0x0000, (16 << 10) | (16 << 5) | 16},
        {128, 0x001F, 0x7C00, (15 << 10) | 16},
        {255, 0x1234, 0x7FFF, 0x1234},
        {0, 0x1234, 0x0421, 0x0421},
        {64, 0x7FFF, 0x0000, (8 << 10) | (8 << 5) | 8},
    };
    for (const AlphaCase& c : cases) {
        Scene s;
        s.Clear(c.under);
        // One colour everywhere makes the result independent of which texel is sampled.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) s.texture.At(x, y) = c.texel;
        s.EffectStates();
        ASSERT_EQ(s.Draw(Quad(0, 0, 4, 4, 0.0f, 0.0f, 0.5f, 0.5f, c.alpha)), D3D_OK);
        EXPECT_EQ(s.target.At(1, 1), c.expected) << "alpha " << c.alpha;
        // (5, 5) lies outside the 4 x 4 quad and must keep the old colour.
        EXPECT_EQ(s.target.At(5, 5), c.under);
    }
}

TEST(Device3D, FlatShadingTakesEachTrianglesFirstVertexAlpha) {
    Scene s;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) s.texture.At(x, y) = 0x7FFF;
    s.Clear(0);
    s.EffectStates();
    s.device.SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    // Vertex 1 belongs to both triangles, but the first one starts at vertex 0, so it has to stay
    // opaque all over. The two pixels checked lie on either side of the diagonal x + y = 8.
    std::vector<D3DTLVERTEX> q = Quad(0, 0, 8, 8, 0.0f, 0.0f, 1.0f, 1.0f, 255);
    q[1].color = 0x00FFFFFF;  // the second triangle starts at vertex 1: fully transparent
    ASSERT_EQ(s.Draw(q), D3D_OK);
    EXPECT_EQ(s.target.At(1, 1), 0x7FFF);  // upper-left triangle, opaque
    EXPECT_EQ(s.target.At(6, 6), 0);       // lower-right triangle, transparent
}

TEST(Device3D, GouraudShadingBlendsTheVertexAlphasAcross) {
    Scene s;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) s.texture.At(x, y) = 0x7FFF;
    s.Clear(0);
    s.EffectStates();
    // No shade mode is set, so interpolation is expected as the device's default.
    std::vector<D3DTLVERTEX> q = Quad(0, 0, 16, 4, 0, 0, 1, 1, 0);
    q[1].color = q[3].color = 0xFFFFFFFF;  // transparent on the left, opaque on the right
    ASSERT_EQ(s.Draw(q), D3D_OK);
    struct Case {
        int x;
        uint32_t channel;  // alpha x * 255 / 16, rounded, over black
    };
    // Alpha is taken at the pixel's own integer x, so column 0 gets exactly 0. Column 8 gets
    // 127.5, rounded to 128, and then (31 * 128 + 127) / 255 = 16; with 127 it would be 15. Column
    // 15 gets 239 and so 29.
    const Case cases[] = {{0, 0}, {8, 16}, {15, 29}};
    for (const Case& c : cases) {
        // All four rows must agree, on both sides of the diagonal where the two triangles meet.
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(s.target.At(c.x, y), (c.channel << 10) | (c.channel << 5) | c.channel)
                << c.x << "," << y;
        }
    }
}

TEST(Device3D, CounterClockwiseTrianglesAreCulledByDefault) {
    Scene s;
    s.EffectStates();
    // Top-right, top-left, bottom-right, bottom-left: counter-clockwise on screen.
    const std::vector<D3DTLVERTEX> mirrored = {Vertex(8, 0, 0, 0), Vertex(0, 0, 0, 0), Vertex(8, 8, 0, 0),
                                               Vertex(0, 8, 0, 0)};
    uint32_t cull = 0;
    // The default is read back first, so a changed default shows up as such and not merely as a
    // missing quad.
    ASSERT_EQ(s.device.GetRenderState(D3DRENDERSTATE_CULLMODE, &cull), D3D_OK);
    EXPECT_EQ(cull, D3DCULL_CCW);
    ASSERT_EQ(s.Draw(mirrored), D3D_OK);
    EXPECT_EQ(CountNot(s.target, Backdrop), 0);

    // No clear is needed, since the culled draw left the target untouched. With culling off the
    // same vertices paint the full 8 x 8 square.
    s.device.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(s.Draw(mirrored), D3D_OK);
    EXPECT_EQ(CountNot(s.target, Backdrop), 64);

    // The 64 pixels just painted have to be removed before the opposite mode is tried on a
    // clockwise quad.
    s.Clear(Backdrop);
    s.device.SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CW);
    ASSERT_EQ(s.Draw(Quad(0, 0, 8, 8, 0, 0, 0, 0)), D3D_OK);
    EXPECT_EQ(CountNot(s.target, Backdrop), 0);
}

TEST(Device3D, TriangleOfThreeVerticesCoversHalfTheSquare) {
    Scene s;
    s.EffectStates();
    // Row 0 gets 8 pixels and row 7 gets 1, 36 in all. A sample with x + y = 8 lies exactly on the
    // long edge and is left to a neighbour.
    ASSERT_EQ(s.Draw({Vertex(0, 0, 0, 0), Vertex(8, 0, 0, 0), Vertex(0, 8, 0, 0)}), D3D_OK);
    // Row y covers samples x with x + y < 8 (the long edge owns none of its samples).
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(s.target.At(x, y) != Backdrop, x + y < 8) << x << "," << y;
}

// With alpha 128 white over black a pixel drawn once reads 16 per channel, twice 24.
struct SharedEdgeCase {
    const char* name;
    std::vector<D3DTLVERTEX> first;
    std::vector<D3DTLVERTEX> second;
};

// The shared edge runs along whole pixels, between them and at a slant, because a sample exactly
// on it must go to one quad only.
TEST(Device3D, NeighbouringQuadsCoverEachPixelOnce) {
    const SharedEdgeCase cases[] = {
        {"side by side", Quad(1, 1, 7, 9, 0, 0, 0, 0, 128), Quad(7, 1, 13, 9, 0, 0, 0, 0, 128)},
        {"stacked", Quad(1, 1, 9, 6, 0, 0, 0, 0, 128), Quad(1, 6, 9, 12, 0, 0, 0, 0, 128)},
        {"fractional edge", Quad(0.3f, 0.6f, 5.5f, 9.25f, 0, 0, 0, 0, 128),
         Quad(5.5f, 0.6f, 11.7f, 9.25f, 0, 0, 0, 0, 128)},
        {"slanted edge",
         {Vertex(1, 1, 0, 0, 128), Vertex(7.5f, 1, 0, 0, 128), Vertex(1, 12, 0, 0, 128),
          Vertex(4.25f, 12, 0, 0, 128)},
         {Vertex(7.5f, 1, 0, 0, 128), Vertex(14, 1, 0, 0, 128), Vertex(4.25f, 12, 0, 0, 128),
          Vertex(14, 12, 0, 0, 128)}},
    };
    for (const SharedEdgeCase& c : cases) {
        Scene s;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) s.texture.At(x, y) = 0x7FFF;
        // Black marks an undrawn pixel here, so Backdrop cannot stay.
        s.Clear(0);
        s.EffectStates();
        ASSERT_EQ(s.Draw(c.first), D3D_OK);
        ASSERT_EQ(s.Draw(c.second), D3D_OK);
        int covered = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const uint16_t p = s.target.At(x, y);
                // The second blend would give (31 * 128 + 16 * 127 + 127) / 255 = 24, so a pixel
                // painted by both quads is caught.
                EXPECT_TRUE(p == 0 || p == ((16 << 10) | (16 << 5) | 16))
                    << c.name << " at " << x << "," << y;
                covered += p != 0;
            }
        }
        // Without this the loop above would also pass if nothing had been drawn at all.
        EXPECT_GT(covered, 0) << c.name;
    }
}

TEST(Device3D, QuadsReachingPastTheTargetAreClipped) {
    Scene s;
    s.EffectStates();
    // Only 0 .. 3 each way is on the target, 16 pixels. Clipping must not shift the texture: at
    // pixel 0 half the quad has passed, so u is 0.5 and the texel is column 4, row 4.
    ASSERT_EQ(s.Draw(Quad(-4, -4, 4, 4, 0, 0, 1, 1)), D3D_OK);
    EXPECT_EQ(CountNot(s.target, Backdrop), 16);
    EXPECT_EQ(s.target.At(0, 0), 4 * 8 + 4 + 1);  // the texel half-way in

    s.Clear(Backdrop);
    ASSERT_EQ(s.Draw(Quad(12, 12, 40, 40, 0, 0, 1, 1)), D3D_OK);
    EXPECT_EQ(CountNot(s.target, Backdrop), 16);

    s.Clear(Backdrop);
    // A quad wholly off the target is still a successful draw.
    ASSERT_EQ(s.Draw(Quad(300, 0, 340, 8, 0, 0, 1, 1)), D3D_OK);
    EXPECT_EQ(CountNot(s.target, Backdrop), 0);
}

TEST(Device3D, UnusableVerticesDrawNothing) {
    const float huge = 1e30f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Scene s;
    s.EffectStates();
    // Each of these draws reports success while painting nothing; as nothing is cleared in
    // between, the single count at the end covers them all.
    EXPECT_EQ(s.Draw(Quad(0, 0, huge, huge, 0, 0, 1, 1)), D3D_OK);
    EXPECT_EQ(s.Draw(Quad(0, 0, nan, 8, 0, 0, 1, 1)), D3D_OK);
    // The corners are fine here and only one texture coordinate is out of range, which must still
    // stop the draw.
    EXPECT_EQ(s.Draw(Quad(0, 0, 8, 8, 0, 0, huge, 1)), D3D_OK);
    EXPECT_EQ(s.Draw({Vertex(0, 0, 0, 0), Vertex(8, 8, 0, 0), Vertex(4, 4, 0, 0)}), D3D_OK);  // no area
    EXPECT_EQ(CountNot(s.target, Backdrop), 0);
}

TEST(Device3D, TextureCoordinatesWrapAround) {
    Scene s;
    s.EffectStates();
    // u from 1.0 to 1.5 means texels 8 .. 11, which wrap to 0 .. 3 and so read 1 .. 4.
    ASSERT_EQ(s.Draw(Quad(0, 0, 4, 1, 1.0f, 0.0f, 1.5f, 1.0f / 8)), D3D_OK);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.target.At(x, 0), x + 1);
}

TEST(Device3D, DrawingNeedsAScene) {
    Scene s;
    std::vector<D3DTLVERTEX> q = Quad(0, 0, 4, 4, 0, 0, 1, 1);
    EXPECT_EQ(s.device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, q.data(), 4, D3DDP_WAIT),
              D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(s.device.BeginScene(), D3D_OK);
    // The refused second BeginScene leaves the first scene open, as the successful EndScene below
    // shows.
    EXPECT_EQ(s.device.BeginScene(), D3DERR_SCENE_IN_SCENE);
    // One argument is wrong in each of these calls: the vertex type, a count too small for a
    // triangle, then a null vertex pointer.
    EXPECT_EQ(s.device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_LVERTEX, q.data(), 4, D3DDP_WAIT),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(s.device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, q.data(), 2, D3DDP_WAIT),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(s.device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, nullptr, 4, D3DDP_WAIT),
              DDERR_INVALIDPARAMS);
    ASSERT_EQ(s.device.EndScene(), D3D_OK);
    EXPECT_EQ(s.device.EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    EXPECT_EQ(CountNot(s.target, Backdrop), 0);
}

TEST(Device3D, LockedOrLostTargetRefusesToDraw) {
    Scene s;
    DDSURFACEDESC desc{};
    ASSERT_EQ(s.target.Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(s.Draw(Quad(0, 0, 4, 4, 0, 0, 1, 1)), DDERR_SURFACEBUSY);
    // The lock is dropped first so that the next refusal can come only from the lost state.
    s.target.Unlock(nullptr);
    s.target.SetLost(true);
    EXPECT_EQ(s.Draw(Quad(0, 0, 4, 4, 0, 0, 1, 1)), DDERR_SURFACELOST);
    s.target.SetLost(false);
    EXPECT_EQ(CountNot(s.target, Backdrop), 0);
}

TEST(Device3D, UnknownTextureHandleDrawsNothing) {
    Scene s;
    // The result is not checked here; the draw is where an unregistered handle has to be refused.
    s.device.SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 7);
    EXPECT_EQ(s.Draw(Quad(0, 0, 4, 4, 0, 0, 1, 1)), DDERR_INVALIDPARAMS);
    EXPECT_EQ(CountNot(s.target, Backdrop), 0);
}

TEST(Device3D, StatesAreKept) {
    Scene s;
    struct Case {
        uint32_t state;
        uint32_t value;
    };
    const Case cases[] = {{D3DRENDERSTATE_ZENABLE, 0},
                          {D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT},
                          {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA},
                          {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA}};
    for (const Case& c : cases) {
        ASSERT_EQ(s.device.SetRenderState(c.state, c.value), D3D_OK);
        uint32_t got = 0;
        ASSERT_EQ(s.device.GetRenderState(c.state, &got), D3D_OK);
        EXPECT_EQ(got, c.value);
    }
    ASSERT_EQ(s.device.SetLightState(D3DLIGHTSTATE_MATERIAL, 3), D3D_OK);
    uint32_t material = 0;
    ASSERT_EQ(s.device.GetLightState(D3DLIGHTSTATE_MATERIAL, &material), D3D_OK);
    EXPECT_EQ(material, 3u);
    // The count constants are not states themselves, so using one as a state number is refused.
    EXPECT_EQ(s.device.SetRenderState(D3DRenderStateCount, 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(s.device.SetLightState(D3DLightStateCount, 1), DDERR_INVALIDPARAMS);
}

TEST(Device3D, WithoutBlendingTexelsReplaceTheTarget) {
    Scene s;
    s.device.SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
    // Blending is left at its default, off. At alpha 10 a blend would round texel 1 over Backdrop
    // back to Backdrop, so reading 1 proves that the alpha was ignored.
    ASSERT_EQ(s.Draw(Quad(0, 0, 2, 1, 0, 0, 0.25f, 1.0f / 8, 10)), D3D_OK);
    EXPECT_EQ(s.target.At(0, 0), 1);
    EXPECT_EQ(s.target.At(1, 0), 2);
}

TEST(Device3D, TextureSurfacesAreHeldByTheDevice) {
    Surface target(4, 4);
    Surface texture(4, 4);
    {
        // The inner scope destroys the device before the texture, so the count can be read after
        // it has let go.
        Direct3DDevice device(&target);
        const D3DTEXTUREHANDLE handle = device.RegisterTexture(&texture);
        EXPECT_NE(handle, 0u);
        // Registering the same surface twice returns the first handle and takes no further
        // reference; otherwise the count below would be 4.
        EXPECT_EQ(device.RegisterTexture(&texture), handle);
        EXPECT_EQ(device.TextureOf(handle), &texture);
        EXPECT_EQ(texture.AddRef(), 3u);  // the test's own, the device's, and this one
        texture.Release();
    }
    // The device's reference is gone: the test's own plus this one make 2.
    EXPECT_EQ(texture.AddRef(), 2u);
    texture.Release();
}

}  // namespace
