// What a frame's drawing costs: the full-screen fill that starts each frame, a part fill, the
// keyed backdrop copy, a full-field scaled copy, an enlarged keyed sprite, and a heavy frame
// of translucent effect quads.
#include <benchmark/benchmark.h>

#include "platform/device3d.h"
#include "platform/surface.h"

namespace {

void BM_FillBackBuffer(benchmark::State& state) {
    Surface backBuffer(256, 362);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    for (auto _ : state) {
        fx.dwFillColor ^= 0xFFFFFF;
        benchmark::DoNotOptimize(backBuffer.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256 * 362);
}
BENCHMARK(BM_FillBackBuffer);

// A fill of part of the field (a band of rows not starting at the left edge).
void BM_FillPart(benchmark::State& state) {
    Surface backBuffer(256, 362);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    const RECT band{3, 40, 253, 360};
    for (auto _ : state) {
        fx.dwFillColor ^= 0xFFFFFF;
        benchmark::DoNotOptimize(backBuffer.Blt(&band, nullptr, nullptr, DDBLT_COLORFILL, &fx));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 250 * 320);
}
BENCHMARK(BM_FillPart);

// A picture with key pixels scattered through it, as the backdrops and sprites have.
void Paint(Surface& surface) {
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x)
            surface.At(x, y) =
                ((x * 3 + y * 5) % 7) < 3 ? 0 : static_cast<uint16_t>((x * 7 + y * 13) & 0x7FFF);
}

// The title backdrop laid over the field with its key, as every title frame does.
void BM_KeyedBltFastBackdrop(benchmark::State& state) {
    Surface backdrop(256, 320);
    Paint(backdrop);
    Surface backBuffer(256, 362);
    const uint32_t flags = state.range(0) != 0 ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY;
    for (auto _ : state) {
        benchmark::DoNotOptimize(backBuffer.BltFast(0, 21, &backdrop, nullptr, flags));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256 * 320);
}
BENCHMARK(BM_KeyedBltFastBackdrop)->Arg(0)->Arg(1);

// A 32 x 16 glyph enlarged five times with its key, as the score is after a kill.
void BM_KeyedScaledSprite(benchmark::State& state) {
    Surface sheet(512, 256);
    Paint(sheet);
    Surface backBuffer(256, 362);
    const RECT from{64, 32, 96, 48};
    const RECT to{8, 8, 168, 88};
    for (auto _ : state) {
        benchmark::DoNotOptimize(backBuffer.Blt(&to, &sheet, &from, DDBLT_KEYSRC, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 160 * 80);
}
BENCHMARK(BM_KeyedScaledSprite);

void BM_ScaledBlit256x362(benchmark::State& state) {
    Surface backdrop(256, 320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 256; ++x) backdrop.At(x, y) = static_cast<uint16_t>((x * 7 + y * 13) & 0x7FFF);
    Surface backBuffer(256, 362);
    const uint32_t flags = state.range(0) != 0 ? DDBLT_KEYSRC : 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(backBuffer.Blt(nullptr, &backdrop, nullptr, flags, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256 * 362);
}
BENCHMARK(BM_ScaledBlit256x362)->Arg(0)->Arg(1);

// 512 keyed, half-transparent 32 x 32 quads spread over the field, each a strip of four.
void BM_TexturedQuads512(benchmark::State& state) {
    Surface backBuffer(256, 362);
    Surface texture(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            texture.At(x, y) = ((x ^ y) & 7) == 0 ? 0 : static_cast<uint16_t>(x * 128 + y);
    Direct3DDevice device(&backBuffer, &texture);
    device.SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
    device.SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
    const uint32_t alpha = static_cast<uint32_t>(state.range(0));
    D3DTLVERTEX quads[512][4];
    for (int i = 0; i < 512; ++i) {
        const float x = static_cast<float>((i * 37) % 224) + 0.25f;
        const float y = static_cast<float>((i * 53) % 330) + 0.5f;
        const float u = static_cast<float>((i % 8) * 32) / 256.0f;
        const float v = static_cast<float>((i / 8 % 8) * 32) / 256.0f;
        const float d = 32.0f / 256.0f;
        const uint32_t colour = alpha << 24 | 0xFFFFFF;
        quads[i][0] = {x, y, 1.0f, 0.1f, colour, 0, u, v};
        quads[i][1] = {x + 32, y, 1.0f, 0.1f, colour, 0, u + d, v};
        quads[i][2] = {x, y + 32, 1.0f, 0.1f, colour, 0, u, v + d};
        quads[i][3] = {x + 32, y + 32, 1.0f, 0.1f, colour, 0, u + d, v + d};
    }
    for (auto _ : state) {
        device.BeginScene();
        for (auto& quad : quads)
            device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, quad, 4, D3DDP_WAIT);
        device.EndScene();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_TexturedQuads512)->Arg(128)->Arg(255);

}  // namespace
