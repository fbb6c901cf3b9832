#include "game/keyboard.h"

#include "game/state.h"
#include "platform/host/host.h"

namespace {
bool Held(const uint8_t snapshot[256], int vk) {
    return (snapshot[vk] & 0x80) != 0;
}
}  // namespace

bool _readkeys() {
    uint8_t snapshot[256];
    TheHost().GetKeyboardState(snapshot);

    Controls.anyKeyPressed = 0;
    for (int k = 0; k < 256; ++k) {
        if (Held(snapshot, k) && Controls.keyDown[k] == 0) {
            Controls.keyPressed[k] = 1;
            Controls.anyKeyPressed = 1;
        } else {
            Controls.keyPressed[k] = 0;
        }
        Controls.keyDown[k] = snapshot[k] & 0x80;
    }

    // Deliberate: each test overrides the one before, so down beats up and right beats left.
    Controls.moveY = 0;
    Controls.moveX = 0;
    if (Held(snapshot, VK_NUMPAD8) || Held(snapshot, VK_UP)) Controls.moveY = -1;
    if (Held(snapshot, VK_NUMPAD2) || Held(snapshot, VK_DOWN)) Controls.moveY = 1;
    if (Held(snapshot, VK_NUMPAD4) || Held(snapshot, VK_LEFT)) Controls.moveX = -1;
    if (Held(snapshot, VK_NUMPAD6) || Held(snapshot, VK_RIGHT)) Controls.moveX = 1;

    if (Game.rapidFire) return Controls.keyDown[FireKeyZ] != 0 || Controls.keyDown[VK_F11] != 0;
    return Controls.keyPressed[FireKeyZ] == 1 || Controls.keyPressed[VK_F11] == 1;
}

void _snapshotkeys() {
    // Deliberate: the table is copied as read, every bit of each byte, as the loop's start does.
    TheHost().GetKeyboardState(Controls.keyDown);
}
