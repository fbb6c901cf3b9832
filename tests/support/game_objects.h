// The game's process-wide objects as start-up leaves them, without a window or a device: the
// headless host, the two managers, a backdrop, and a fresh game with the default table. Tests
// of the modes, name entry and the ending build on it.
#pragma once

#include <gtest/gtest.h>

#include "enemies/bullets.h"
#include "game/keyboard.h"
#include "game/names.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/host/headless_host.h"
#include "platform/surface.h"
#include "presentation/effects.h"

namespace test_support {

class GameObjects : public ::testing::Test {
  protected:
    void SetUp() override {
        SetHost(&host);
        Effects = new EffectsManager();
        Bullets = new BulletManager();
        BackdropSurface = new Surface(256, 320);
        Game = GameState{};
        Controls = ControlState{};
        _resethighscores();
        fineClock = 0;
    }
    void TearDown() override {
        delete Effects;
        Effects = nullptr;
        delete Bullets;
        Bullets = nullptr;
        delete BackdropSurface;
        BackdropSurface = nullptr;
        SetHost(nullptr);
        fineClock = 0;
    }

    HeadlessHost host;
};

}  // namespace test_support
