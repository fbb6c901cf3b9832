#include "presentation/stars.h"

#include <cstdlib>

#include "game/modes.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/trig_table.h"
#include "platform/wrapping.h"
#include "presentation/blit.h"

Star Stars[StarCount];

namespace {
// The star field keeps its sideways scroll in the game record; it is never reset, and after
// weeks of steering one way it wraps round the 32-bit range instead of overflowing. The scroll
// after this frame's step.
int32_t ScrollStarsSideways(int32_t step) {
    Game.starScroll = WrappingSub(Game.starScroll, step);
    return Game.starScroll;
}
}  // namespace

void _seedstars() {
    for (Star& star : Stars) {
        star.baseX = _rand() / 127;
        star.y = _rand() / 90;
        star.layer = _rand() % 10;
    }
}

void _drawstars() {
    // Steering scrolls the stars; while the ship coasts its inertia still does.
    int32_t scroll = Controls.moveX * 16;
    if (Controls.moveX == 0) {
        const int32_t sign = (inertia > 0) - (inertia < 0);
        scroll = sign * 16 * TrigSin[std::abs(inertia) % 360] / 10000;
    }
    const int64_t shift = ScrollStarsSideways(scroll) / 32;

    for (Star& star : Stars) {
        // A new picture every frame, so the stars twinkle; always 100 draws of _random a frame.
        const int picture = _random() % 6;
        if (Game.tick % (10 - star.layer) == 0) star.y += 1;
        if (star.y > FieldHeight) {
            star.baseX = _rand() / 127;
            star.y = -16;
            continue;
        }
        // The nearer the layer, the farther the slide; the remainder keeps the sign of the slide.
        const int32_t slide = static_cast<int32_t>((star.layer + 1) * shift / 6 % 256);
        int32_t x = slide + star.baseX;
        if (x < 0) {
            x += 256;
        } else if (x > 255) {
            x -= 256;
        }
        const RECT cell = {2 * picture, 112, 2 * picture + 2, 114};
        _blitclipped(BackBuffer, x, star.y, SpriteSheet, cell, DDBLTFAST_SRCCOLORKEY);
    }
}
