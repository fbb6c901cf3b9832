/*
 * Checks how the key reader turns the host's key table into presses, held directions and a fire
 * signal. Each read compares the table with the one kept in Controls from the read before, so a
 * press is a key that is down now and was up then. A snapshot stores the table without reporting
 * presses. The tests change keys on a headless host between reads, each read standing for one game
 * tick.
 */
#include "game/keyboard.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/state.h"
#include "platform/host/headless_host.h"

namespace {
class KeyboardTest : public ::testing::Test {
  protected:
    // Controls and Game are globals that outlive a test, so both are reset; otherwise keys held in
    // one test would still count as down in the next.
    void SetUp() override {
        SetHost(&host);
        Controls = ControlState{};
        Game = GameState{};
    }
    // The host is a member and dies with the fixture, so the global pointer to it is cleared
    // first.
    void TearDown() override { SetHost(nullptr); }

    HeadlessHost host;
};

TEST_F(KeyboardTest, HoldingFireWithoutRapidFireSignalsOnlyOnTheTickItWentDown) {
    // Stores a table with no keys down, so Z going down afterwards counts as a press on the first
    // read and as merely held on the next three.
    _snapshotkeys();
    host.SetKey('Z', true);
    std::vector<bool> signals;
    for (int tick = 0; tick < 4; ++tick) signals.push_back(_readkeys());
    EXPECT_EQ(signals, (std::vector<bool>{true, false, false, false}));
}

TEST_F(KeyboardTest, DuringRapidFireEitherHeldFireKeySignalsEveryTick) {
    const int keys[] = {'Z', VK_F11};
    for (int vk : keys) {
        SCOPED_TRACE(vk);
        Controls = ControlState{};
        Game.rapidFire = 1;
        host.SetKey(vk, true);
        for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(_readkeys());
        // Rapid fire is still on here, so the signal depends on the key being held as well.
        host.SetKey(vk, false);
        EXPECT_FALSE(_readkeys());
    }
}

TEST_F(KeyboardTest, PressingZWhileF11IsHeldStillFires) {
    host.SetKey(VK_F11, true);
    EXPECT_TRUE(_readkeys());
    EXPECT_FALSE(_readkeys());
    // F11 has stopped signalling because it is only held. The signal now comes from Z alone, which
    // is why F11 shows no press below.
    host.SetKey('Z', true);
    EXPECT_TRUE(_readkeys());
    EXPECT_EQ(Controls.keyPressed[FireKeyZ], 1);
    EXPECT_EQ(Controls.keyPressed[VK_F11], 0);
}

TEST_F(KeyboardTest, AKeyPressedAndReleasedBetweenSnapshotsIsNeverSeen) {
    _readkeys();
    // Both changes fall between two reads. The table is only looked at during a read, so it looks
    // the same each time.
    host.SetKey('Z', true);
    host.SetKey('Z', false);
    EXPECT_FALSE(_readkeys());
    EXPECT_EQ(Controls.anyKeyPressed, 0);
}

TEST_F(KeyboardTest, HeldDirections) {
    struct Case {
        std::vector<int> held;
        // Left and up are -1, right and down are 1, and 0 is no movement.
        int moveX;
        int moveY;
    };
    const Case cases[] = {
        {{}, 0, 0},
        {{VK_UP}, 0, -1},
        {{VK_NUMPAD8}, 0, -1},
        {{VK_DOWN}, 0, 1},
        {{VK_NUMPAD2}, 0, 1},
        {{VK_LEFT}, -1, 0},
        {{VK_NUMPAD4}, -1, 0},
        {{VK_RIGHT}, 1, 0},
        {{VK_NUMPAD6}, 1, 0},
        // A later test overrides an earlier one: down beats up, right beats left.
        {{VK_UP, VK_DOWN}, 0, 1},
        {{VK_NUMPAD8, VK_DOWN}, 0, 1},
        {{VK_LEFT, VK_RIGHT}, 1, 0},
        {{VK_NUMPAD4, VK_NUMPAD6}, 1, 0},
        {{VK_UP, VK_LEFT}, -1, -1},
        {{'Z', 'X'}, 0, 0},
    };
    for (const Case& c : cases) {
        // A new host starts with no keys down, so no case inherits keys from the one before.
        // Controls is not reset, which also shows that each read works the directions out afresh.
        HeadlessHost fresh;
        SetHost(&fresh);
        for (int vk : c.held) fresh.SetKey(vk, true);
        _readkeys();
        EXPECT_EQ(Controls.moveX, c.moveX)
            << "case with " << c.held.size() << " keys, first " << (c.held.empty() ? 0 : c.held[0]);
        EXPECT_EQ(Controls.moveY, c.moveY)
            << "case with " << c.held.size() << " keys, first " << (c.held.empty() ? 0 : c.held[0]);
        // Directions are held, not pressed: they stay while the keys stay down.
        _readkeys();
        EXPECT_EQ(Controls.moveX, c.moveX);
        EXPECT_EQ(Controls.moveY, c.moveY);
    }
    // The last fresh host is gone by now, so the fixture's own host is put back.
    SetHost(&host);
}

TEST_F(KeyboardTest, AKeyHeldAtLaunchIsNoPressUntilPressedAgain) {
    host.SetKey('Z', true);
    host.SetKey(VK_SPACE, true);
    _snapshotkeys();
    EXPECT_FALSE(_readkeys());
    EXPECT_EQ(Controls.anyKeyPressed, 0);
    // The key is recorded as down although no press was reported.
    EXPECT_EQ(Controls.keyDown[FireKeyZ], 0x80);
    host.SetKey('Z', false);
    // This read has to see the key up; without it, Z would look held throughout and the next press
    // would be missed.
    EXPECT_FALSE(_readkeys());
    host.SetKey('Z', true);
    EXPECT_TRUE(_readkeys());
}

TEST_F(KeyboardTest, AnyKeyIncludesTheMouseButtons) {
    const int keys[] = {VK_LBUTTON, VK_RBUTTON, VK_RETURN, 'A', 0xFF};
    for (int vk : keys) {
        SCOPED_TRACE(vk);
        Controls = ControlState{};
        host.SetKey(vk, true);
        // None of these keys fires, so the result is false even though a press is recorded.
        EXPECT_FALSE(_readkeys());
        EXPECT_EQ(Controls.anyKeyPressed, 1);
        EXPECT_EQ(Controls.keyPressed[vk], 1);
        EXPECT_EQ(Controls.keyDown[vk], 0x80);
        _readkeys();
        EXPECT_EQ(Controls.anyKeyPressed, 0);
        EXPECT_EQ(Controls.keyPressed[vk], 0);
        // Released before the next key is tried, so that each key is tested alone.
        host.SetKey(vk, false);
        _readkeys();
        EXPECT_EQ(Controls.keyDown[vk], 0);
    }
}
}  // namespace
