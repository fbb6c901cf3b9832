#include "enemies/bullets.h"

#include <cstring>
#include <new>

#include "game/state.h"
#include "platform/device3d.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/sound_bank.h"
#include "platform/trig_table.h"
#include "platform/wrapping.h"
#include "presentation/blit.h"
#include "presentation/effect_pass.h"
#include "presentation/effects.h"

BulletManager* Bullets = nullptr;

namespace {

// Angles are reduced to 0 .. 359 before every table lookup.
int _degrees(int angle) {
    int a = angle % 360;
    if (a < 0) a += 360;
    return a;
}

// Effect kinds spawned by bullets.
constexpr uint32_t EffectFlash = 2;
constexpr uint32_t EffectSparkle = 8;
constexpr uint32_t EffectSpark = 14;

}  // namespace

int _isqrt(int a) {
    if (a <= 0) return 0;
    // Bit-by-bit root: exact for every non-negative int.
    uint32_t value = static_cast<uint32_t>(a);
    uint32_t root = 0;
    uint32_t bit = 1u << 30;
    while (bit > value) bit >>= 2;
    while (bit != 0) {
        if (value >= root + bit) {
            value -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return static_cast<int>(root);
}

void _aimdirection(int x, int y, int targetX, int targetY, int32_t* dirX, int32_t* dirY) {
    // Wide enough that a target off the field cannot overflow the squares.
    const int64_t dx = static_cast<int64_t>(targetX) - x;
    const int64_t dy = static_cast<int64_t>(targetY) - y;
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 == 0) {
        *dirX = 1;
        *dirY = 1;
        return;
    }
    int32_t ax = _isqrt(static_cast<int>(dx * 10000 * dx / d2));
    int32_t ay = _isqrt(static_cast<int>(dy * 10000 * dy / d2));
    if (dx < 0) ax = -ax;
    if (dy < 0) ay = -ay;
    *dirX = ax;
    *dirY = ay;
}

BulletManager::BulletManager() : classes{}, slots{} {}

BulletManager::~BulletManager() {
    FreeMasks();
}

void BulletManager::Clear() {
    for (BulletSlot& b : slots) b = BulletSlot{};
}

void BulletManager::FreeMasks() {
    for (BulletClass& c : classes) {
        if (!c.inUse) continue;
        delete[] c.mask;
        c.mask = nullptr;
    }
}

void BulletManager::RegisterBulletClass(int index, RECT rect, int frames, Surface* surface) {
    if (index < 0 || index >= BulletClassCount || frames < 1) return;
    BulletClass& c = classes[index];
    if (c.inUse) return;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // A reversed rectangle has no mask to allocate; a missing surface cannot be locked.
    if (width < 0 || height < 0 || surface == nullptr) return;
    const std::size_t rowBytes = static_cast<std::size_t>(width / 2);
    const std::size_t maskBytes = rowBytes * static_cast<std::size_t>(height / 2);
    uint8_t* mask = new (std::nothrow) uint8_t[maskBytes ? maskBytes : 1]();
    if (mask == nullptr) return;
    c.left = rect.left;
    c.top = rect.top;
    c.width = width;
    c.height = height;
    c.frameWidth = width / frames;
    c.frames = frames;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (surface->Lock(&rect, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        delete[] mask;
        return;
    }
    const uint8_t* first = static_cast<const uint8_t*>(desc.lpSurface);
    for (int r = 0; r < height; ++r) {
        const uint16_t* row =
            reinterpret_cast<const uint16_t*>(first + static_cast<std::ptrdiff_t>(r) * desc.lPitch);
        for (int k = 0; k < width; ++k) {
            // Solid means a non-zero low byte: a pixel such as 0xF800 is drawn but not felt.
            if ((row[k] & 0xFF) == 0) continue;
            const std::size_t at =
                rowBytes * static_cast<std::size_t>(r / 2) + static_cast<std::size_t>(k / 2);
            // The last row of an odd-height strip has no bytes of its own: it is not written.
            if (at < maskBytes) mask[at] = 1;
        }
    }
    surface->Unlock(nullptr);
    c.mask = mask;
    c.inUse = 1;
}

int BulletManager::FreeSlot() const {
    for (int i = 0; i < BulletSlotCount; ++i) {
        if (!slots[i].active) return i;
    }
    return -1;
}

BulletSlot* BulletManager::NewSlot(int x, int y, int kind) {
    const int i = FreeSlot();
    if (i < 0) return nullptr;
    BulletSlot& b = slots[i];
    b = BulletSlot{};
    b.active = 1;
    b.kind = kind;
    b.x = b.originX = x;
    b.y = b.originY = y;
    b.startTime = fineClock;
    return &b;
}

BulletSlot* BulletManager::AimedSlot(int x, int y, int targetX, int targetY, int kind, int speed) {
    BulletSlot* b = NewSlot(x, y, kind);
    if (b == nullptr) return nullptr;
    _aimdirection(x, y, targetX, targetY, &b->dirX, &b->dirY);
    b->speed = speed != 0 ? speed : 1;
    return b;
}

void BulletManager::FireAimed(int x, int y, int targetX, int targetY, int kind, int classIndex, int speed) {
    if (classIndex < 0 || classIndex >= BulletClassCount || !classes[classIndex].inUse) return;
    BulletSlot* b = AimedSlot(x, y, targetX, targetY, kind, speed);
    if (b == nullptr) return;
    b->bulletClass = classIndex;
}

void BulletManager::FireAngled(int x, int y, int angle, int kind, int classIndex, int speed) {
    const int a = _degrees(angle);
    if (classIndex < 0 || classIndex >= BulletClassCount || !classes[classIndex].inUse) return;
    BulletSlot* slot = NewSlot(x, y, kind);
    if (slot == nullptr) return;
    BulletSlot& b = *slot;
    b.dirX = TrigCos[a] / 100;
    b.dirY = TrigSin[a] / 100;
    b.speed = speed != 0 ? speed : 1;
    b.bulletClass = classIndex;
    if (kind == Needle) {
        // A needle's picture is its heading; its angle field counts its age.
        b.frame = (a % 180) / 10;
        b.angle = 0;
    } else {
        b.frame = 0;
        b.angle = a;
    }
}

void BulletManager::FireFan(int x, int y, int targetX, int targetY, int classIndex, int count, int step,
                            int speed) {
    // Wide, so that no count and step can overflow; a span below -360 fires nothing, as -360 does.
    int64_t span = (static_cast<int64_t>(count) - 1) * step;
    if (span > 360) span = 360;
    if (span < -360) span = -360;
    const int dx = targetX - x;
    const int dy = targetY - y;
    for (int64_t k = -span / 2; k <= span / 2; k += step) {
        const int m = _degrees(static_cast<int>(k));
        const int64_t tx =
            x + (static_cast<int64_t>(TrigCos[m]) * dx - static_cast<int64_t>(TrigSin[m]) * dy) / 10000;
        const int64_t ty =
            y + (static_cast<int64_t>(TrigSin[m]) * dx + static_cast<int64_t>(TrigCos[m]) * dy) / 10000;
        FireAimed(x, y, static_cast<int>(tx), static_cast<int>(ty), Plain, classIndex, speed);
        // A step of 0 or less never carries k past the fan's end: its first bullet is the only
        // one, instead of filling the table and turning for ever.
        if (step <= 0) break;
    }
}

void BulletManager::FireCarried(int x, int y, int targetX, int targetY, int kind, int frames, RECT rect,
                                int speed) {
    BulletSlot* slot = AimedSlot(x, y, targetX, targetY, kind, speed);
    if (slot == nullptr) return;
    BulletSlot& b = *slot;
    b.bulletClass = frames;
    b.carried = 1;
    b.spriteLeft = rect.left;
    b.spriteTop = rect.top;
    b.spriteWidth = rect.right - rect.left;
    b.spriteHeight = rect.bottom - rect.top;
}

int BulletManager::Update(int16_t grid[], int key) {
    int result = 0;
    for (int i = 0; i < BulletSlotCount; ++i) {
        BulletSlot& b = slots[i];
        if (!b.active) continue;

        if (b.kind == Homing) {
            // Restarts from where it is, but keeps its start time: its travel keeps growing,
            // so it creeps at first and keeps accelerating.
            b.originX = b.x;
            b.originY = b.y;
            if (b.x == Game.shipX && b.y == Game.shipY) {
                b.dirX = 1;
                b.dirY = 1;
            } else {
                int32_t dx = 0;
                int32_t dy = 0;
                _aimdirection(b.x, b.y, Game.shipX, Game.shipY, &dx, &dy);
                // A tenth of the aimed direction (truncated toward zero, so taken of the size).
                b.dirX = dx / 10;
                b.dirY = dy / 10;
            }
        }
        if (b.kind == Bolt) {
            if (b.angle++ > 4) {
                b.active = 0;
                continue;
            }
        }
        if (b.kind == Needle) {
            if (b.angle++ > 20) {
                b.active = 0;
                continue;
            }
        }
        if (b.kind == Spinner) {
            FireAngled(b.x, b.y, b.angle, Needle, 4, 0);
            b.originX = b.x;
            b.originY = b.y;
            // Slots turn by 0, +1, -2 or +3 degrees an update.
            b.angle += (i % 4) * ((i % 2) ? 1 : -1);
            const int a = _degrees((b.angle / 10) * 10);
            b.dirX = TrigCos[a] / 100;
            b.dirY = TrigSin[a] / 100;
            b.frame = (a % 180) / 10;
        }

        // The clock wraps after about 99 days: the time since the start is taken modulo 2^32,
        // so a stretch begun before the wrap still measures its true few units.
        const int64_t e = static_cast<int64_t>(WrappingSub(fineClock, b.startTime)) * b.speed / 10;
        b.x = static_cast<int32_t>(b.originX + b.dirX * e / 100);
        b.y = static_cast<int32_t>(b.originY + b.dirY * e / 100);

        if (b.kind == Bomb && e > 128) {
            for (int j = 0; j < 128; ++j) {
                int direction;
                int interval;
                if (j < 36) {
                    interval = _rand() / 819 + 20;
                    direction = 10 * j;
                } else {
                    direction = _rand() / 91;
                    interval = _rand() / 819 + 20;
                }
                if (Effects) Effects->Spawn(b.x, b.y, EffectSpark, 0, interval, direction);
            }
            b.active = 0;
            continue;
        }
        if (b.kind == PowerUp && e > 200) {
            FireFan(b.x, b.y, Game.shipX, Game.shipY, 0, 18, 20, 7);
            b.active = 0;
            continue;
        }

        int width;
        int height;
        if (b.carried) {
            width = b.spriteWidth;
            height = b.spriteHeight;
        } else {
            width = classes[b.bulletClass].frameWidth;
            height = classes[b.bulletClass].height;
        }

        if (b.kind == Bomb) {
            b.spin += 45;
            if (b.spin > 359) b.spin = 0;
        }
        if (b.kind == Spinner || b.kind == Needle || b.kind == Bolt) {
            b.startTime = fineClock;
        } else {
            b.frame = (b.frame + 1) % 32;
        }

        if (b.x <= -width || b.x >= FieldWidth || b.y <= -height || b.y >= FieldHeight) {
            b.active = 0;
            continue;
        }
        if (b.carried) continue;

        const BulletClass& c = classes[b.bulletClass];
        if (c.mask == nullptr) continue;
        const int w2 = c.frameWidth / 2;
        const int h2 = c.height / 2;
        const int cx = b.x / 2;
        const int cy = b.y / 2;
        const bool marks = b.kind == Breakable || b.kind == Homing || b.kind == Bomb;
        for (int r = 0; r < h2; ++r) {
            const int gy = cy + r;
            if (gy < 0) continue;
            if (gy >= GridHeight) break;
            for (int k = 0; k < w2; ++k) {
                const int gx = cx + k;
                if (gx < 0) continue;
                if (gx >= GridWidth) break;
                // The hit test always reads the first frame's mask columns, whatever frame is shown.
                if (c.mask[c.frames * w2 * r + k] != 1) continue;
                int16_t& cell = grid[gx + GridWidth * gy];
                if (cell == key) {
                    // The rest of this bullet's test still runs.
                    result = b.kind + 1;
                    b.active = 0;
                } else if (cell == 0 && marks) {
                    cell = static_cast<int16_t>(i + BulletCellBase);
                }
            }
        }
    }
    return result;
}

void BulletManager::Destroy(int index) {
    if (index < 0 || index >= BulletSlotCount || !slots[index].active) return;
    BulletSlot& b = slots[index];
    b.active = 0;
    if (Effects) {
        Effects->Spawn(b.x, b.y, EffectFlash, 0, 5, 255);
        for (int n = 0; n < 5; ++n) Effects->Spawn(b.x, b.y, EffectSparkle, 0, 20, 255);
    }
    _playsound("temp5.wav", 0, 5);
    if (b.kind == Bomb) FireFan(b.x, b.y, Game.shipX, Game.shipY, 0, 18, 20, 7);
}

void BulletManager::Draw(Surface* destination, Surface* source) {
    Direct3DDevice* device = Device3D;
    if (device) {
        _openeffectpass(device, FillModeState::Left);
    }
    for (const BulletSlot& b : slots) {
        if (!b.active) continue;
        if (b.kind == Bomb) {
            if (device == nullptr) continue;
            // The bomb is a turned 24 x 24 quad centred on its position.
            static constexpr int Offsets[4][2] = {{-12, -12}, {12, -12}, {-12, 12}, {12, 12}};
            static constexpr int Corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            const int s = _degrees(b.spin);
            const float cs = static_cast<float>(TrigCos[s]);
            const float sn = static_cast<float>(TrigSin[s]);
            D3DTLVERTEX quad[4];
            for (int v = 0; v < 4; ++v) {
                const float ox = static_cast<float>(Offsets[v][0]);
                const float oy = static_cast<float>(Offsets[v][1]);
                quad[v].sx = static_cast<float>(b.x) + (ox * cs - oy * sn) / 10000.0f;
                quad[v].sy = static_cast<float>(b.y) + (ox * sn + oy * cs) / 10000.0f;
                quad[v].sz = 1.0f;
                quad[v].rhw = 0.1f;
                quad[v].color = 0xFFFFFFFFu;
                quad[v].specular = 0;
                quad[v].tu = static_cast<float>(80 + 24 * Corners[v][0]) / 256.0f;
                quad[v].tv = static_cast<float>(80 + 24 * Corners[v][1]) / 256.0f;
            }
            device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DVT_TLVERTEX, quad, 4, D3DDP_WAIT);
            continue;
        }
        RECT rect;
        if (b.carried) {
            const int n = b.bulletClass;
            if (n < 1 || n > 32) continue;
            const int shown = (b.frame / (32 / n)) % n;
            rect.left = b.spriteLeft + shown * b.spriteWidth;
            rect.top = b.spriteTop;
            rect.right = rect.left + b.spriteWidth;
            rect.bottom = rect.top + b.spriteHeight;
        } else {
            const BulletClass& c = classes[b.bulletClass];
            const int n = c.frames;
            if (n < 1 || n > 32) continue;
            // Remainder with the dividend's sign: a bolt segment with no fitting piece shows
            // frame -1, the empty block just left of the strip.
            const int shown = (b.frame / (32 / n)) % n;
            rect.left = c.left + shown * c.frameWidth;
            rect.top = c.top;
            rect.right = rect.left + c.frameWidth;
            rect.bottom = rect.top + c.height;
        }
        // A spinner's and a needle's picture sits 6 pixels right of and below its mask.
        const int offset = (b.kind == Spinner || b.kind == Needle) ? 6 : 0;
        _blitclipped(destination, b.x + offset, b.y + offset, source, rect, DDBLTFAST_SRCCOLORKEY);
    }
    if (device) device->EndScene();
}

void _registerbulletclasses(BulletManager* manager, Surface* sheet) {
    if (manager == nullptr || sheet == nullptr) return;
    manager->RegisterBulletClass(0, RECT{0, 64, 64, 72}, 8, sheet);
    manager->RegisterBulletClass(1, RECT{24, 72, 32, 88}, 1, sheet);
    manager->RegisterBulletClass(2, RECT{0, 88, 64, 104}, 4, sheet);
    manager->RegisterBulletClass(3, RECT{0, 128, 128, 144}, 8, sheet);
    // The needle's eighteen headings are not in the bitmap: they are turned from the one
    // picture into the strip that class 4 is then made from.
    for (int k = 0; k < 18; ++k) _rotatesprite(sheet, 12 * k + 6, 150, sheet, RECT{0, 160, 10, 172}, 10 * k);
    manager->RegisterBulletClass(4, RECT{0, 144, 216, 156}, 18, sheet);
    manager->RegisterBulletClass(6, RECT{0, 72, 16, 88}, 1, sheet);
    manager->RegisterBulletClass(7, RECT{64, 88, 128, 104}, 4, sheet);
    manager->RegisterBulletClass(8, RECT{152, 80, 176, 104}, 1, sheet);
    manager->RegisterBulletClass(9, RECT{192, 232, 256, 248}, 4, sheet);
    manager->RegisterBulletClass(10, RECT{64, 64, 256, 80}, 12, sheet);
}
