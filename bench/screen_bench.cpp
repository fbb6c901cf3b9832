// The cost of one whole frame in the heaviest play scene: twenty enemies, 256 bullets and 512
// effects over the star field, drawn into the back buffer.
#include <benchmark/benchmark.h>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/host/headless_host.h"
#include "platform/host/host.h"
#include "platform/random.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"
#include "presentation/screen.h"
#include "presentation/stars.h"

namespace {

// Paints the whole sheet with a varied 16-bit pattern. The final | 1 keeps every pixel nonzero,
// (0, 0) becoming 1, so none has the value 0 that other benchmarks paint as key pixels.
void FillSheet(Surface* s) {
    for (int y = 0; y < s->Height(); ++y)
        for (int x = 0; x < s->Width(); ++x)
            s->At(x, y) = static_cast<uint16_t>(((x * 7 + y * 3) & 0x7FFF) | 1);
}

void HeaviestPlayFrame(benchmark::State& state) {
    // The library may call this function several times while settling the iteration count, so the
    // host is static and the rest is set up and released on each call.
    static HeadlessHost host;
    SetHost(&host);
    _buildtrigtable();
    _srand(1);
    if (!_initdevice()) {
        state.SkipWithError("graphics device set-up failed");
        return;
    }
    FillSheet(SpriteSheet);
    EffectsManager effects;
    BulletManager bullets;
    Effects = &effects;
    Bullets = &bullets;
    _registerbulletclasses(&bullets, SpriteSheet);

    Game = GameState{};
    Game.mode = Playing;
    Game.shipX = 120;
    Game.shipY = 300;
    _seedstars();
    // Twenty slots run diagonally from (0, 10) to (228, 295), all inside the field; only type 5,
    // in slots 5 and 18, is marked as a quad.
    for (int i = 0; i < EnemySlotCount; ++i) {
        EnemySlot& e = EnemySlots[i];
        e = EnemySlot{};
        e.active = 1;
        e.type = i % 13;
        e.kind = e.type;
        e.x = 12 * i;
        e.y = 10 + 15 * i;
        e.quad = e.type == 5;
        e.opacity = 70;
        e.rotation = 30;
    }
    for (int i = 0; i < BulletSlotCount; ++i)
        bullets.FireAngled(128, 100, i * 7, Plain, i % 3 == 0 ? 0 : 4, 1);
    for (int i = 0; i < EffectCount; ++i) effects.Spawn((i * 13) % 256, (i * 29) % 362, 1, 0, 5, 200);

    for (auto _ : state) {
        _drawscreen();
        benchmark::DoNotOptimize(BackBuffer->Pixels()[1000]);
    }
    // Both globals point at locals of this function, so they are cleared before it returns.
    Effects = nullptr;
    Bullets = nullptr;
    _releasedevice();
}
BENCHMARK(HeaviestPlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
