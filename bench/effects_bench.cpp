// The cost of one tick of the effects pool with every one of its 512 slots live: the update,
// and the drawing pass into a 256 x 362 target through the software 3D device.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/surface.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"

namespace {

struct Scene {
    std::unique_ptr<Surface> texture = std::make_unique<Surface>(256, 256);
    std::unique_ptr<Surface> target = std::make_unique<Surface>(256, 362);
    std::unique_ptr<Surface> backdrop = std::make_unique<Surface>(256, 320);
    std::unique_ptr<Direct3DDevice> device;
    EffectsManager pool;
    std::array<EffectSlot, EffectCount> full{};

    // kinds: the mix to fill the pool with, taken in turn.
    explicit Scene(std::initializer_list<uint32_t> kinds) {
        _buildtrigtable();
        _srand(1);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) texture->At(x, y) = static_cast<uint16_t>(1 + (x ^ y));
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 256; ++x) backdrop->At(x, y) = static_cast<uint16_t>(0x1234 + x);
        device = std::make_unique<Direct3DDevice>(target.get(), texture.get());
        EffectTextureHandle = 1;
        fineClock = 0;
        const std::vector<uint32_t> mix(kinds);
        for (int i = 0; i < EffectCount; ++i) {
            const uint32_t kind = mix[i % mix.size()];
            const int x = 16 + (i * 37) % 224;
            const int y = 16 + (i * 53) % 330;
            const int param = kind == 20 ? 1 + i % 10 : (kind == 16 ? i % 360 : 0);
            const int alpha = kind == 14 ? i % 360 : 255;
            pool.Spawn(x, y, kind, param, 1000, alpha);
        }
        for (EffectSlot& s : pool.slots)
            if (s.kind == 20) s.count = 100;
        full = pool.slots;
    }
};

void Run(benchmark::State& state, Scene& scene) {
    for (auto _ : state) {
        scene.pool.slots = scene.full;  // every slot live again
        fineClock += 4;
        scene.pool.Update();
        scene.pool.DrawOn(scene.device.get(), scene.target.get(), scene.backdrop.get());
        benchmark::DoNotOptimize(scene.target->Pixels()[0]);
    }
}

// The update alone, for the share of the pass that is the game's own arithmetic.
void BM_UpdateOnly(benchmark::State& state) {
    static Scene scene({1, 2, 3, 7, 8, 12, 14, 15, 16, 17, 18, 19, 20});
    for (auto _ : state) {
        scene.pool.slots = scene.full;
        fineClock += 4;
        scene.pool.Update();
        benchmark::DoNotOptimize(scene.pool.slots[0].x);
    }
}
BENCHMARK(BM_UpdateOnly);

// Explosions, sparks and fireworks, as in a busy moment of play.
void BM_UpdateAndDrawPlay(benchmark::State& state) {
    static Scene scene({1, 2, 3, 7, 8, 14, 15, 16, 17});
    Run(state, scene);
}
BENCHMARK(BM_UpdateAndDrawPlay);

// The same with one slot in eight light rays, the largest pictures.
void BM_UpdateAndDrawWithRays(benchmark::State& state) {
    static Scene scene({1, 2, 3, 7, 8, 12, 14, 16});
    Run(state, scene);
}
BENCHMARK(BM_UpdateAndDrawWithRays);

// The ending: spiralling stars, sparkles and credit captions.
void BM_UpdateAndDrawEnding(benchmark::State& state) {
    static Scene scene({18, 19, 19, 20});
    Run(state, scene);
}
BENCHMARK(BM_UpdateAndDrawEnding);

}  // namespace
