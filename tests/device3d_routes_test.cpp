// The 3D device draws most triangles by quicker routes than pixel by pixel; whatever the
// triangle, the texture and the states, they must leave every pixel exactly as the plain
// route does, the padding past each row included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/device3d.h"

namespace {

struct PlainTriangles {
    explicit PlainTriangles(bool plain) { _setplaintriangles(plain); }
    ~PlainTriangles() { _setplaintriangles(false); }
};

// Every pixel of the surface's rows, padding included.
std::vector<uint16_t> AllPixels(Surface& s) {
    const uint16_t* p = s.Pixels();
    return std::vector<uint16_t>(p, p + static_cast<std::size_t>(s.PitchPixels()) * s.Height());
}

// Pixels of every value, top bit included, from a quick generator of their own.
void Fill(Surface& s, uint32_t& state) {
    uint16_t* p = s.Pixels();
    for (int i = 0; i < s.PitchPixels() * s.Height(); ++i) {
        state = state * 1664525u + 1013904223u;
        p[i] = static_cast<uint16_t>(state >> 16);
    }
}

struct Case {
    int targetWidth, targetHeight, texWidth, texHeight;
    uint32_t states[9][2];
    bool colorKey;
    DDCOLORKEY key;
    uint32_t primitive;
    std::vector<D3DTLVERTEX> vertices;
};

float Uniform(std::mt19937& random, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
}

// A strip (sometimes a list or a fan) of quads or single triangles, turned, scaled and placed
// anywhere on the target or partly off it, with texture corners that may wrap.
Case MakeCase(std::mt19937& random) {
    Case c;
    const int sizes[] = {1, 2, 8, 16, 32, 64, 256};
    const int odd[] = {3, 24, 40, 100};
    c.targetWidth = 1 + static_cast<int>(random() % 80);
    c.targetHeight = 1 + static_cast<int>(random() % 60);
    const bool pow2 = random() % 5 != 0;
    c.texWidth = pow2 ? sizes[random() % 7] : odd[random() % 4];
    c.texHeight = pow2 ? sizes[random() % 7] : odd[random() % 4];
    const uint32_t alphas[] = {0, 1, 2, 64, 127, 128, 200, 254, 255, 255};
    const uint32_t alpha = random() % 4 == 0 ? static_cast<uint32_t>(random() % 256) : alphas[random() % 10];
    uint32_t src = D3DBLEND_SRCALPHA;
    uint32_t dest = D3DBLEND_INVSRCALPHA;
    switch (random() % 8) {
        case 0:
            src = D3DBLEND_ONE, dest = D3DBLEND_ZERO;
            break;
        case 1:
            src = D3DBLEND_ONE, dest = D3DBLEND_ONE;
            break;
        default:
            break;
    }
    const uint32_t blends[] = {D3DTBLEND_DECALALPHA, D3DTBLEND_DECALALPHA, D3DTBLEND_DECALALPHA,
                               D3DTBLEND_MODULATE, D3DTBLEND_DECAL};
    const uint32_t cull[] = {D3DCULL_CCW, D3DCULL_CCW, D3DCULL_NONE, D3DCULL_CW};
    const uint32_t states[9][2] = {
        {D3DRENDERSTATE_ALPHABLENDENABLE, random() % 6 != 0 ? 1u : 0u},
        {D3DRENDERSTATE_SRCBLEND, src},
        {D3DRENDERSTATE_DESTBLEND, dest},
        {D3DRENDERSTATE_COLORKEYENABLE, random() % 4 != 0 ? 1u : 0u},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, blends[random() % 5]},
        {D3DRENDERSTATE_SHADEMODE, random() % 2 != 0 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_CULLMODE, cull[random() % 4]},
        {D3DRENDERSTATE_TEXTUREHANDLE, random() % 12 != 0 ? 1u : 0u},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},
    };
    for (int i = 0; i < 9; ++i) {
        c.states[i][0] = states[i][0];
        c.states[i][1] = states[i][1];
    }
    // The game's key is 0; others include ranges reaching past any pixel and wholly above them.
    const DDCOLORKEY keys[] = {
        {0, 0}, {0, 0}, {0x1234, 0x1234}, {0x0100, 0x7FFF}, {0x7000, 0x12345}, {0x10000, 0x20000}};
    c.colorKey = random() % 6 != 0;
    c.key = keys[random() % 6];
    const uint32_t primitives[] = {D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLESTRIP,
                                   D3DPT_TRIANGLELIST, D3DPT_TRIANGLEFAN};
    c.primitive = primitives[random() % 5];

    // A quad about a centre, turned and scaled, its corners sometimes snapped to a 32nd of a
    // pixel so that some fall exactly halfway between subpixels.
    float cx = Uniform(random, -10.0f, static_cast<float>(c.targetWidth) + 10.0f);
    float cy = Uniform(random, -10.0f, static_cast<float>(c.targetHeight) + 10.0f);
    float angle = random() % 4 == 0 ? 0.0f : Uniform(random, -3.2f, 3.2f);
    float w = random() % 8 == 0 ? Uniform(random, 20.0f, 90.0f) : Uniform(random, 0.5f, 30.0f);
    float h = random() % 8 == 0 ? Uniform(random, 20.0f, 90.0f) : Uniform(random, 0.5f, 30.0f);
    const bool snap = random() % 3 == 0;
    // Texture corners: usually a texel rectangle of the same size as the quad (one texel a
    // pixel when upright), sometimes stretched, mirrored or reaching past the texture's edges.
    float tu0 = random() % 3 == 0 ? Uniform(random, -2.0f, 2.0f) : static_cast<float>(random() % 64) / 64.0f;
    float tv0 = random() % 3 == 0 ? Uniform(random, -2.0f, 2.0f) : static_cast<float>(random() % 64) / 64.0f;
    if (random() % 3 == 0) {
        // Upright on whole or half pixels from a whole texel: one texel a pixel exactly, as
        // the game's unturned effects are, now and then running past the texture's edge.
        angle = 0.0f;
        w = static_cast<float>(1 + random() % 40);
        h = static_cast<float>(1 + random() % 20);
        cx = std::round(cx) + (random() % 2 != 0 ? 0.5f : 0.0f);
        cy = std::round(cy) + (random() % 2 != 0 ? 0.5f : 0.0f);
        tu0 = static_cast<float>(static_cast<int>(random() % 80) - 8) / static_cast<float>(c.texWidth);
        tv0 = static_cast<float>(static_cast<int>(random() % 80) - 8) / static_cast<float>(c.texHeight);
    }
    const float tw = random() % 3 != 0 ? w / static_cast<float>(c.texWidth) : Uniform(random, -1.5f, 1.5f);
    const float th = random() % 3 != 0 ? h / static_cast<float>(c.texHeight) : Uniform(random, -1.5f, 1.5f);
    const float co = std::cos(angle);
    const float si = std::sin(angle);
    const float corners[4][4] = {
        {-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, 1, 0}, {-0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 1, 1}};
    const int count = random() % 4 == 0 ? 3 : 4;
    const bool alphaPerVertex = random() % 3 == 0;
    for (int i = 0; i < count; ++i) {
        const float* k = corners[i];
        float x = cx + (k[0] * w) * co - (k[1] * h) * si;
        float y = cy + (k[0] * w) * si + (k[1] * h) * co;
        if (snap) {
            x = std::round(x * 32.0f) / 32.0f;
            y = std::round(y * 32.0f) / 32.0f;
        }
        const uint32_t a = alphaPerVertex ? static_cast<uint32_t>(random() % 256) : alpha;
        const uint32_t rgb = random() % 4 == 0 ? static_cast<uint32_t>(random() & 0xFFFFFF) : 0xFFFFFFu;
        c.vertices.push_back(
            D3DTLVERTEX{x, y, 1.0f, 0.1f, a << 24 | rgb, 0, tu0 + k[2] * tw, tv0 + k[3] * th});
    }
    switch (random() % 16) {
        case 0:
        case 1:
        case 2:
        case 3:
            // Corners on whole pixels and whole texels, some of them negative: the planes' values
            // at many pixels are then whole texels, worked out a hair above or below them.
            for (D3DTLVERTEX& v : c.vertices) {
                v.sx = static_cast<float>(
                    static_cast<int>(random() % static_cast<uint32_t>(c.targetWidth + 10)) - 5);
                v.sy = static_cast<float>(
                    static_cast<int>(random() % static_cast<uint32_t>(c.targetHeight + 10)) - 5);
                v.tu =
                    static_cast<float>(static_cast<int>(random() % 81) - 40) / static_cast<float>(c.texWidth);
                v.tv = static_cast<float>(static_cast<int>(random() % 81) - 40) /
                       static_cast<float>(c.texHeight);
            }
            break;
        case 4: {
            // A wedge into the target from two corners far outside it and close together, their
            // texture coordinates far apart: planes so steep that over the target they run far
            // beyond where the quick route's shortcuts hold, and steps ToFixed clamps.
            const float fx = random() % 2 == 0 ? -30000.0f : 30000.0f;
            const float fy = Uniform(random, -30000.0f, 30000.0f);
            const float gap = Uniform(random, 0.05f, 0.3f);
            const float far[3][2] = {{fx, fy},
                                     {fx + gap, fy + gap * 0.5f},
                                     {Uniform(random, 0.0f, static_cast<float>(c.targetWidth)),
                                      Uniform(random, 0.0f, static_cast<float>(c.targetHeight))}};
            for (std::size_t i = 0; i < c.vertices.size(); ++i) {
                D3DTLVERTEX& v = c.vertices[i];
                v.sx = far[i % 3][0];
                v.sy = far[i % 3][1] + (i == 3 ? 5.0f : 0.0f);
                v.tu = Uniform(random, -60000.0f, 60000.0f);
                v.tv = Uniform(random, -60000.0f, 60000.0f);
            }
            break;
        }
        case 5:
            // Texture coordinates far out on the positive side, wrapping many times over.
            for (D3DTLVERTEX& v : c.vertices) {
                v.tu += static_cast<float>(100 + random() % 200);
                v.tv += static_cast<float>(100 + random() % 200);
            }
            break;
        default:
            break;
    }
    if (c.primitive == D3DPT_TRIANGLELIST) c.vertices.resize(3);
    return c;
}

// The target's pixels, padding included, after the case is drawn by the one route or the other.
std::vector<uint16_t> Draw(const Case& c, bool plain, uint32_t seed) {
    PlainTriangles route(plain);
    uint32_t state = seed;
    Surface target(c.targetWidth, c.targetHeight);
    Surface texture(c.texWidth, c.texHeight);
    Fill(target, state);
    Fill(texture, state);
    // Keys are common, as in the game's sprites.
    uint16_t* t = texture.Pixels();
    for (int i = 0; i < texture.PitchPixels() * texture.Height(); ++i) {
        if ((t[i] & 3) == 0) t[i] = static_cast<uint16_t>(c.key.dwColorSpaceLowValue);
    }
    DDCOLORKEY key = c.key;
    texture.SetColorKey(DDCKEY_SRCBLT, &key);
    Direct3DDevice device(&target, &texture);
    for (const auto& s : c.states) device.SetRenderState(s[0], s[1]);
    device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, c.colorKey ? 1 : 0);
    std::vector<D3DTLVERTEX> v = c.vertices;
    device.BeginScene();
    device.DrawPrimitive(c.primitive, D3DVT_TLVERTEX, v.data(), static_cast<uint32_t>(v.size()), D3DDP_WAIT);
    device.EndScene();
    return AllPixels(target);
}

TEST(Device3DRoutes, EveryRouteLeavesTheSamePixelsAsThePlainOne) {
    std::mt19937 random(20240611);
    int drawn = 0;
    for (int i = 0; i < 10000; ++i) {
        const Case c = MakeCase(random);
        const uint32_t seed = static_cast<uint32_t>(random());
        const std::vector<uint16_t> plain = Draw(c, true, seed);
        uint32_t state = seed;
        Surface before(c.targetWidth, c.targetHeight);
        Fill(before, state);
        drawn += plain != AllPixels(before);
        ASSERT_EQ(plain, Draw(c, false, seed)) << "case " << i;
    }
    // Most cases draw something, so the comparison is not of untouched targets.
    EXPECT_GT(drawn, 5000);
}

// Triangles on a tall target with an edge nearly level and far longer than the target is
// wide: its column bound moves by about a million pixels a row.
TEST(Device3DRoutes, NearlyLevelEdgesFarAcrossATallTarget) {
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        Case c = MakeCase(random);
        c.targetWidth = 64;
        c.targetHeight = 2400;
        c.texWidth = 64;
        c.texHeight = 64;
        c.primitive = D3DPT_TRIANGLESTRIP;
        c.states[6][1] = D3DCULL_NONE;
        const float top = Uniform(random, 0.0f, 20.0f);
        const float side = i % 2 == 0 ? 1.0f : -1.0f;
        c.vertices = {
            D3DTLVERTEX{-30000.0f * side, top, 1.0f, 0.1f, 0x80FFFFFF, 0, 0.1f, 0.2f},
            D3DTLVERTEX{30000.0f * side, top + 0.0625f, 1.0f, 0.1f, 0x80FFFFFF, 0, 0.9f, 0.3f},
            D3DTLVERTEX{Uniform(random, 0.0f, 64.0f), 2390.0f, 1.0f, 0.1f, 0x80FFFFFF, 0, 0.5f, 0.8f}};
        const uint32_t seed = static_cast<uint32_t>(random());
        const std::vector<uint16_t> plain = Draw(c, true, seed);
        ASSERT_EQ(plain, Draw(c, false, seed)) << "case " << i;
    }
}

}  // namespace
