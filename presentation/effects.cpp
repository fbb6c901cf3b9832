#include "presentation/effects.h"

#include "game/state.h"
#include "platform/random.h"
#include "platform/sound_bank.h"
#include "platform/trig_table.h"
#include "platform/wrapping.h"

EffectsManager* Effects = nullptr;

const std::array<int32_t, EffectKindCount> EffectFrames = {
    0,  // 0: free
    6,  // 1: large fireball
    5,  // 2: medium fireball
    3,  // 3: small fireball (muzzle flash)
    1,  // 4: power-up caption
    1,  // 5: broom glow
    1,  // 6: figure with fans
    4,  // 7: ember
    3,  // 8: spark
    1,  // 9: power-up caption, first copy
    1,  // 10: power-up caption, second copy
    1,  // 11: power-up caption, third copy
    1,  // 12: light rays
    4,  // 13: rising point caption
    4,  // 14: firework shell
    4,  // 15: shell trail
    4,  // 16: firework spark
    1,  // 17: small star
    1,  // 18: spiralling star
    1,  // 19: falling sparkle
    1,  // 20: credit caption
};

const std::array<EffectRect, EffectKindCount> EffectRects = {{
    {0, 0, 0, 0},         // 0: free
    {0, 0, 32, 32},       // 1: large fireball
    {0, 32, 24, 56},      // 2: medium fireball
    {0, 112, 16, 128},    // 3: small fireball (muzzle flash)
    {0, 144, 48, 160},    // 4: power-up caption
    {0, 64, 32, 96},      // 5: broom glow
    {32, 64, 80, 112},    // 6: figure with fans
    {80, 120, 88, 128},   // 7: ember
    {80, 112, 88, 120},   // 8: spark
    {0, 144, 48, 160},    // 9: power-up caption, first copy
    {48, 144, 96, 160},   // 10: power-up caption, second copy
    {96, 144, 144, 160},  // 11: power-up caption, third copy
    {0, 160, 256, 176},   // 12: light rays
    {0, 176, 24, 192},    // 13: rising point caption
    {0, 192, 8, 200},     // 14: firework shell
    {0, 200, 8, 208},     // 15: shell trail
    {0, 208, 8, 216},     // 16: firework spark
    {0, 240, 16, 256},    // 17: small star
    {64, 224, 86, 248},   // 18: spiralling star
    {64, 224, 86, 248},   // 19: falling sparkle
    {0, 0, 0, 0},         // 20: credit caption, drawn from the backdrop instead
}};

const std::array<EffectRect, CreditCaptionCount> CreditCaptionRects = {{
    {0, 0, 0, 0},        // 0: none
    {0, 0, 208, 32},     // 1
    {120, 40, 240, 72},  // 2
    {0, 0, 0, 0},        // 3: none
    {0, 32, 112, 72},    // 4
    {0, 72, 80, 104},    // 5
    {0, 104, 152, 144},  // 6
    {0, 144, 160, 184},  // 7
    {0, 184, 256, 224},  // 8
    {0, 248, 256, 288},  // 9
    {0, 288, 256, 320},  // 10
}};

const EffectRect& _captionrect(int caption) {
    // A caption number outside the table has no line on the backdrop: it reads as empty.
    if (caption < 0 || caption >= CreditCaptionCount) return CreditCaptionRects[0];
    return CreditCaptionRects[caption];
}

namespace {

// Directions index the trig table after reduction to 0 .. 359.
int _degrees(int64_t angle) {
    int64_t d = angle % 360;
    if (d < 0) d += 360;
    return static_cast<int>(d);
}

int32_t _captionhalf(int caption) {
    const EffectRect& r = _captionrect(caption);
    return (r.right - r.left) / 2;
}

}  // namespace

EffectsManager::EffectsManager() {
    Clear();
}

bool EffectsManager::Spawn(int x, int y, uint32_t kind, int param, int interval, int alpha) {
    // Kinds above 20 have no picture and no rules: they are refused like kind 0.
    if (kind == 0 || kind >= EffectKindCount) return false;
    EffectSlot* slot = nullptr;
    for (EffectSlot& s : slots) {
        if (s.kind == 0) {
            slot = &s;
            break;
        }
    }
    if (slot == nullptr) return false;

    EffectSlot& s = *slot;
    s = EffectSlot{};
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.stepsLeft = EffectFrames[kind];
    s.interval = interval;
    s.stepStamp = fineClock;
    s.alpha = static_cast<uint8_t>(alpha);

    switch (kind) {
        case 1:
            s.vy = 1;
            break;
        case 7:
        case 8:
            s.vx = _rand() / 4095 - 4;
            s.vy = _rand() / 4095 - 1;
            break;
        case 9:
            s.vy = -8;
            break;
        case 12:
            s.rotation = static_cast<uint8_t>(_rand() / 128);
            break;
        case 13:
            s.vy = 24;
            break;
        case 14: {
            // The shell reads its whole alpha argument as the launch direction.
            s.flicker = 1;
            s.fixedPoint = 1;
            s.alpha = 255;
            s.delay = param;
            const int d = _degrees(alpha);
            s.vx = TrigCos[d];
            s.vy = TrigSin[d];
            s.speed = (_rand() / 2047) * 2 + 4;
            if (_rand() % 4 == 0) s.speed /= 2;
            s.x = static_cast<int32_t>(int64_t{x} * 10000);
            s.y = static_cast<int32_t>(int64_t{y} * 10000);
            break;
        }
        case 16: {
            s.flicker = 1;
            s.rotation = static_cast<uint8_t>(int64_t{param} * 360 / 255 % 256);
            s.x = static_cast<int32_t>(int64_t{x} * 10000);
            s.y = static_cast<int32_t>(int64_t{y} * 10000);
            s.fixedPoint = 1;
            const int d = _degrees(param);
            s.vx = TrigCos[d];
            s.vy = TrigSin[d];
            break;
        }
        case 18:
            // The star starts 199 pixels straight above the centre it will spiral into.
            s.count = 0;
            s.vx = x;
            s.vy = y;
            s.x = x + TrigCos[270] * 200 / 10000;
            s.y = y + TrigSin[270] * 200 / 10000;
            s.caption = static_cast<int8_t>(param);
            s.interval = 999999;
            break;
        case 19:
            s.rotation = static_cast<uint8_t>(_rand() / 128);
            s.alpha = static_cast<uint8_t>(_rand() / 511 + 191);
            break;
        case 20:
            s.interval = 999999;
            s.caption = static_cast<int8_t>(param);
            s.count = 0;
            s.vy = 0;
            break;
        default:
            break;
    }
    return true;
}

void EffectsManager::Update() {
    // Slots are taken in index order; an effect spawned here into a higher slot is updated in
    // this same pass, one in a lower slot waits for the next tick.
    for (int i = 0; i < EffectCount; ++i) {
        EffectSlot& s = slots[i];
        if (s.kind == 0) continue;

        // Taken modulo 2^32, so a step begun before the clock wraps still measures its few counts.
        const int32_t elapsed = WrappingSub(fineClock, s.stepStamp);
        if (s.delay > 0) {
            // The stamp is not renewed: once the interval has passed, the delay runs down by
            // one per tick.
            if (elapsed > s.interval) s.delay -= 1;
            continue;
        }
        if (elapsed > s.interval) {
            s.stepsLeft -= 1;
            if (s.stepsLeft < 0) {
                s.kind = 0;
                continue;
            }
            // Deliberate: with an interval of 0 the stamp is never renewed, so the frame stays
            // put and one step is taken every tick.
            if (s.interval != 0) {
                s.stepStamp = fineClock;
                s.frame += 1;
                if (s.frame > EffectFrames[s.kind] - 1) s.frame = EffectFrames[s.kind] - 1;
            }
        }

        switch (s.kind) {
            case 1:
            case 7:
            case 8:
                s.x += s.vx;
                s.y += s.vy;
                break;
            case 5: {
                // The broom glow fades with the time left. An interval of 0 would have nothing to
                // divide by; such a glow keeps its opacity.
                s.frame = 0;
                const int64_t span = int64_t{EffectFrames[5]} * s.interval;
                if (span != 0) {
                    int64_t a = 64 + 64 * (int64_t{s.stepsLeft} * s.interval + elapsed) / span;
                    if (a < 0) a = 0;
                    if (a > 255) a = 255;
                    s.alpha = static_cast<uint8_t>(a);
                }
                break;
            }
            case 6:
                s.rotation = static_cast<uint8_t>(s.rotation + 2);
                break;
            case 9:
                s.alpha = static_cast<uint8_t>(s.alpha - 2);
                if (s.vy > 0) s.y -= s.vy / 8;
                s.vy += 1;
                break;
            case 12:
                s.rotation = static_cast<uint8_t>(_rand() / 128);
                break;
            case 13:
                s.frame = 0;
                s.alpha = static_cast<uint8_t>(s.alpha - 2);
                s.y -= s.vy / 8;
                s.vy -= 1;
                break;
            case 14: {
                // Positions and velocities in 1/10000 pixel; gravity pulls, the air slows.
                s.y = static_cast<int32_t>(s.y + int64_t{s.vy} * s.speed / 10);
                s.x = static_cast<int32_t>(s.x + int64_t{s.vx} * s.speed / 10);
                s.vy += 100;
                s.vx = static_cast<int32_t>(int64_t{s.vx} * 98 / 100);
                s.vy = static_cast<int32_t>(int64_t{s.vy} * 98 / 100);
                if (fineClock % 2 != 0) {
                    const int px = s.x / 10000;
                    const int py = s.y / 10000;
                    if (s.stepsLeft >= 2) {
                        Spawn(px, py, 15, 0, 6, 255);
                    } else {
                        // The shell's last two steps burst into sparks.
                        const int a = _rand() / 327 + 155;
                        const int d = _rand() / 91;
                        Spawn(px, py, 16, d, 2, a);
                    }
                }
                break;
            }
            case 16:
                s.alpha = static_cast<uint8_t>(s.alpha - 5);
                s.x = static_cast<int32_t>(s.x + int64_t{s.vx} * 15 / 10);
                s.y = static_cast<int32_t>(s.y + int64_t{s.vy} * 15 / 10);
                break;
            case 17:
                s.alpha = static_cast<uint8_t>(s.alpha - 2);
                if (s.alpha < 4)
                    s.kind = 0;
                else
                    s.rotation = static_cast<uint8_t>(s.rotation + 45);
                break;
            case 18: {
                // Twice round the centre in 361 ticks, clockwise, the radius shrinking from 200 to
                // 0; on the 362nd update the star becomes its caption.
                s.rotation = static_cast<uint8_t>(s.rotation + 1);
                const int32_t n = s.count;
                s.count += 1;
                if (n > 360) {
                    const int cx = s.vx;
                    const int cy = s.vy;
                    const int caption = s.caption;
                    s.kind = 0;
                    Spawn(cx, cy, 20, caption, 0, 255);
                    break;
                }
                const int a = _degrees(int64_t{2} * s.count + 270);
                const int32_t r = 200 - s.count * 20 / 36;
                s.x = s.vx + r * TrigCos[a] / 10000;
                s.y = s.vy + r * TrigSin[a] / 10000;
                const int sy = _rand() % 5;
                const int tx = _rand() % 5;
                Spawn(s.x + tx - 2, s.y + sy, 19, 0, 128, 255);
                break;
            }
            case 19:
                s.y += 1;
                s.rotation = static_cast<uint8_t>(s.rotation + 1);
                s.alpha = static_cast<uint8_t>(s.alpha - 2);
                if (s.alpha < 4) s.kind = 0;
                break;
            case 20: {
                const int32_t half = _captionhalf(s.caption);
                s.count += 1;
                if (s.count <= half) {
                    // Opening: a sparkle at each edge of the widening caption, left then right.
                    for (int side = -1; side <= 1; side += 2) {
                        const int sy = _rand() % 5;
                        const int tx = _rand() % 5;
                        Spawn(s.x + side * s.count + tx - 2, s.y + sy, 19, 0, 128, 255);
                    }
                } else if (s.count > 256) {
                    // Leaving: rising ever faster, up to 4 pixels a tick.
                    s.y -= s.vy / 8;
                    if (s.y < -32) s.kind = 0;
                    s.vy += 1;
                    if (s.vy > 32) s.vy = 32;
                }
                break;
            }
            default:
                break;
        }
    }
}

void EffectsManager::Clear() {
    slots = {};
}

bool EffectsManager::CreditsReached(int level) const {
    for (const EffectSlot& s : slots) {
        if (s.kind == 18) return false;
        if (s.kind != 20) continue;
        switch (level) {
            case 1:
                return false;
            case 2:
                if (s.count <= _captionhalf(s.caption)) return false;
                break;
            default:
                if (s.count < 256) return false;
                break;
        }
    }
    return true;
}

void _explode(int x, int y, int alpha) {
    // The three fireballs lie 0 .. 20, 0 .. 6 and 0 .. 4 pixels right of and below the point,
    // and the farther ones step faster.
    for (int i = 0; i < 3; ++i) {
        const int r1 = _rand();
        const int r2 = _rand();
        const int spread = 3276 * i + 1638;
        if (Effects != nullptr) Effects->Spawn(x + r2 / spread, y + r1 / spread, 1, 0, 5 + 2 * i, alpha);
    }
    if (Effects != nullptr) {
        for (int i = 0; i < 5; ++i) Effects->Spawn(x, y, 7, 0, 20, alpha);
    }
    _playsound("temp2.wav", 0, 2);
}

void _sparkburst(int x, int y) {
    if (Effects == nullptr) return;
    for (int i = 0; i < 6; ++i) Effects->Spawn(x, y, 8, 0, 20, 255);
}
