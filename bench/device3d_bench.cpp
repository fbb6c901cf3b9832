// What the 3D device's triangles cost in the game's heaviest scene, the ending: a couple of
// hundred small turned translucent quads from the 256 x 256 keyed effect texture, at the
// fading opacities the falling sparkles have, some reaching past the field's edges. Upright
// quads (the usual effects during play) and opaque turned ones are timed beside them, each by
// the device's plain route (quick:0) and by the quickest it has (quick:1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/device3d.h"
#include "platform/surface.h"

namespace {

constexpr int QuadCount = 180;

struct Frame {
    Surface backBuffer{256, 362};
    Surface texture{256, 256};
    Direct3DDevice device{&backBuffer, &texture};
    std::vector<D3DTLVERTEX> quads;

    // turned: each quad at its own angle; alpha 0 gives each quad its own opacity.
    Frame(bool turned, uint32_t alpha) {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                texture.At(x, y) =
                    ((x * 5 + y * 3) % 11) < 4 ? 0 : static_cast<uint16_t>((x * 131 + y * 71) & 0x7FFF);
        for (int y = 0; y < 362; ++y)
            for (int x = 0; x < 256; ++x)
                backBuffer.At(x, y) = static_cast<uint16_t>((x * 37 + y * 101) & 0x7FFF);
        device.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device.SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, 1);
        device.SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECALALPHA);
        for (int i = 0; i < QuadCount; ++i) {
            // A 22 x 24 sparkle, as the ending's falling ones are, spread over the field and past it.
            const double cx = (i * 61) % 276 - 10;
            const double cy = (i * 97) % 382 - 10;
            const double angle = turned ? i * 0.37 : 0.0;
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            const uint32_t a = alpha != 0 ? alpha : static_cast<uint32_t>(16 + (i * 7) % 230);
            const double corners[4][2] = {{-11, -12}, {11, -12}, {-11, 12}, {11, 12}};
            const float tex[4][2] = {{64, 224}, {86, 224}, {64, 248}, {86, 248}};
            for (int k = 0; k < 4; ++k) {
                const double dx = corners[k][0];
                const double dy = corners[k][1];
                quads.push_back(D3DTLVERTEX{static_cast<float>(cx + dx * c - dy * s),
                                            static_cast<float>(cy + dx * s + dy * c), 1.0f, 0.1f,
                                            a << 24 | 0xFFFFFF, 0, tex[k][0] / 256, tex[k][1] / 256});
            }
        }
    }

    void Draw() {
        device.BeginScene();
        for (int i = 0; i < QuadCount; ++i) {
            device.DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, &quads[static_cast<size_t>(i) * 4], 4,
                                 D3DDP_WAIT);
        }
        device.EndScene();
    }
};

void Run(benchmark::State& state, bool turned, uint32_t alpha) {
    _setplaintriangles(state.range(0) == 0);
    Frame frame(turned, alpha);
    for (auto _ : state) {
        frame.Draw();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * QuadCount);
    _setplaintriangles(false);
}

void BM_TurnedTranslucentSparkles(benchmark::State& state) {
    Run(state, true, 0);
}
BENCHMARK(BM_TurnedTranslucentSparkles)->ArgName("quick")->Arg(0)->Arg(1);

void BM_TurnedOpaqueSparkles(benchmark::State& state) {
    Run(state, true, 255);
}
BENCHMARK(BM_TurnedOpaqueSparkles)->ArgName("quick")->Arg(0)->Arg(1);

void BM_UprightTranslucentSparkles(benchmark::State& state) {
    Run(state, false, 0);
}
BENCHMARK(BM_UprightTranslucentSparkles)->ArgName("quick")->Arg(0)->Arg(1);

}  // namespace
