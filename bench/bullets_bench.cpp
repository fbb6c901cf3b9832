// The cost of one tick of the bullet table with all 256 slots live, in a mix of every kind:
// the update with its hit test against the grid, and the drawing pass into a 256 x 362 back
// buffer (bombs through the software 3D device). Restore measures the copying that puts the
// full table and the grid back before each update, to be taken off the update's figure.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "enemies/bullets.h"
#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/surface.h"
#include "platform/trig_table.h"
#include "presentation/effects.h"

namespace {

struct Scene {
    std::unique_ptr<Surface> sheet = std::make_unique<Surface>(512, 256);
    std::unique_ptr<Surface> texture = std::make_unique<Surface>(256, 256);
    std::unique_ptr<Surface> back = std::make_unique<Surface>(256, 362);
    std::unique_ptr<Direct3DDevice> device;
    std::unique_ptr<BulletManager> manager = std::make_unique<BulletManager>();
    std::array<BulletSlot, BulletSlotCount> full{};
    std::vector<int16_t> emptyGrid = std::vector<int16_t>(GridWidth * GridHeight, 0);
    std::vector<int16_t> grid = emptyGrid;

    Scene() {
        _buildtrigtable();
        _srand(1);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 512; ++x) sheet->At(x, y) = static_cast<uint16_t>((x + y) % 3 ? 0x3DEF : 0);
        }
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) texture->At(x, y) = static_cast<uint16_t>(1 + (x ^ y));
        }
        device = std::make_unique<Direct3DDevice>(back.get(), texture.get());
        EffectTextureHandle = 1;
        _registerbulletclasses(manager.get(), sheet.get());
        Game = GameState{};
        Game.shipX = 120;
        Game.shipY = 300;
        fineClock = 1000;
        // The ship's cells, and a band of enemy cells across the top.
        for (int cy = 150; cy < 162; ++cy) {
            for (int cx = 60; cx < 68; ++cx) emptyGrid[static_cast<std::size_t>(cx + GridWidth * cy)] = 21;
        }
        for (int cy = 10; cy < 30; ++cy) {
            for (int cx = 0; cx < GridWidth; cx += 3)
                emptyGrid[static_cast<std::size_t>(cx + GridWidth * cy)] = 5;
        }
        for (int i = 0; i < BulletSlotCount; ++i) {
            const int x = 8 + (i * 37) % 232;
            const int y = 8 + (i * 53) % 330;
            switch (i % 8) {
                case 0:
                    manager->FireAimed(x, y, Game.shipX, Game.shipY, Plain, 0, 7);
                    break;
                case 1:
                    manager->FireAngled(x, y, i, Spinner, 4, 30);
                    break;
                case 2:
                    manager->FireAimed(x, y, Game.shipX, Game.shipY, PowerUp, 2, 10);
                    break;
                case 3:
                    manager->FireAngled(x, y, i * 7, Breakable, 3, 6);
                    break;
                case 4:
                    manager->FireAngled(x, y, i * 11, Needle, 4, 0);
                    break;
                case 5:
                    manager->FireAimed(x, y, Game.shipX, Game.shipY, Homing, 7, 1);
                    break;
                case 6:
                    manager->FireAimed(x, y, 128, 300, Bomb, 8, 8);
                    break;
                default:
                    manager->AddSegment(x / 16 * 16, y / 16 * 16, i % 4);
                    break;
            }
        }
        for (int i = 0; i < BulletSlotCount; ++i) full[static_cast<std::size_t>(i)] = manager->slots[i];
    }

    void Restore() {
        for (int i = 0; i < BulletSlotCount; ++i) manager->slots[i] = full[static_cast<std::size_t>(i)];
        grid = emptyGrid;
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_Restore(benchmark::State& state) {
    Scene& scene = TheScene();
    for (auto _ : state) {
        scene.Restore();
        benchmark::DoNotOptimize(scene.grid.data());
    }
}
BENCHMARK(BM_Restore);

int LiveSlots(const BulletManager& manager) {
    int n = 0;
    for (const BulletSlot& b : manager.slots) n += b.active;
    return n;
}

void BM_Update(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.Restore();
    state.counters["live"] = LiveSlots(*scene.manager);
    EffectsManager* savedEffects = Effects;
    Effects = nullptr;  // nothing bursts in one tick of travel
    for (auto _ : state) {
        scene.Restore();
        fineClock = 1004;  // one tick after they were all made
        benchmark::DoNotOptimize(scene.manager->Update(scene.grid.data(), 21));
    }
    Effects = savedEffects;
}
BENCHMARK(BM_Update);

void BM_Draw(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.Restore();
    state.counters["live"] = LiveSlots(*scene.manager);
    Direct3DDevice* savedDevice = Device3D;
    Device3D = scene.device.get();
    for (auto _ : state) {
        scene.manager->Draw(scene.back.get(), scene.sheet.get());
        benchmark::DoNotOptimize(scene.back->Pixels()[0]);
    }
    Device3D = savedDevice;
}
BENCHMARK(BM_Draw);

}  // namespace
