#include "game/ship.h"

#include <cstddef>
#include <cstring>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/modes.h"
#include "game/state.h"
#include "platform/host/host.h"
#include "platform/sound_bank.h"
#include "platform/surface.h"
#include "presentation/effects.h"

namespace {

constexpr int KeyZ = 0x5A;  // the fire key's virtual-key code, 'Z'
constexpr int ShipMaskColumns = 8;
constexpr int ShipMaskRows = 12;

int32_t clamp(int32_t value, int32_t low, int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

bool fireHeld() {
    return Controls.keyDown[KeyZ] != 0 || Controls.keyDown[VK_F11] != 0;
}
bool firePressed() {
    return Controls.keyPressed[KeyZ] != 0 || Controls.keyPressed[VK_F11] != 0;
}

// A shot moves up and meets what lies under its square.
void moveShot(ShotSlot& shot) {
    shot.y -= 5;
    if (shot.y < -8) {
        shot.power = 0;
        return;
    }
    int32_t cx = shot.x / 2;
    int32_t cy = shot.y / 2;
    int32_t n = shot.power;
    int32_t last = -1;  // the enemy this shot touched last: its other cells are passed over
    for (int32_t j = 0; j < n; ++j) {
        int32_t row = cy + j;
        if (row < 0) {
            continue;
        }
        if (row > GridHeight - 1) {
            break;
        }
        for (int32_t k = 0; k < n; ++k) {
            int32_t column = cx + k;
            if (column < 0) {
                continue;
            }
            if (column > GridWidth - 1) {
                break;
            }
            int32_t v = CollisionGrid[row * GridWidth + column];
            if (v >= 1 && v <= EnemySlotCount) {
                int32_t index = v - 1;
                EnemySlot& enemy = EnemySlots[index];
                if (index == last || enemy.dying) {
                    continue;
                }
                last = index;
                shot.power -= enemy.armour;
                int32_t t = shot.power;
                if (t < 0) {
                    // The armour stops the shot.
                    shot.power = 0;
                    n = 0;
                    _playsound("temp3.wav", 0, 3);
                    _sparkburst(shot.x, shot.y);
                } else {
                    shot.power = t - enemy.hitPoints;
                    enemy.hitPoints -= t;
                    if (enemy.hitPoints < 1) {
                        // Destroyed; the shot flies on with what power it has left.
                        enemy.dying = 1;
                    } else {
                        _sparkburst(shot.x, shot.y);
                        _playsound("temp4.wav", 0, 4);
                        shot.power = 0;
                        n = 0;
                    }
                }
            } else if (v >= BulletCellBase) {
                // A bullet that can be shot down; the shot is not weakened.
                _sparkburst(shot.x, shot.y);
                Bullets->Destroy(v - BulletCellBase);
            }
        }
    }
}

void shipHit(int r) {
    if (r == 0) {
        return;
    }
    if (r == PowerUp + 1) {
        Game.rapidFire = 1;
        Game.rapidFireTicks = 599;
        Effects->Spawn(Game.shipX - 16, Game.shipY, 9, 0, 48, 255);
        Effects->Spawn(Game.shipX, Game.shipY, 12, 0, 18, 255);
        return;
    }
    if (invincible) {
        // One explosion and one hit a tick, however many bullets touched.
        _explode(Game.shipX, Game.shipY, 255);
        Game.hits += 1;
    } else if (!Game.exploding) {
        Game.exploding = 1;
        Game.explodeTicks = 0;
        Game.hits += 1;
    }
}

void moveShip() {
    int32_t moveX = Controls.moveX;
    if (moveX != 0) {
        inertia = clamp(moveX * 32, -32, 32);
    } else if (inertia > 0) {
        inertia -= 1;
    } else if (inertia < 0) {
        inertia += 1;
    }
    Game.shipX = clamp(Game.shipX + 2 * moveX, 0, 240);
    Game.shipY = clamp(Game.shipY + Controls.moveY, 0, 338);
    Game.recoil = Game.recoil - 1 < 0 ? 0 : Game.recoil - 1;
    int32_t p = _shotpower();
    if ((Game.rapidFire && fireHeld()) || firePressed()) {
        for (ShotSlot& shot : shots) {
            if (shot.power <= 0) {
                shot.power = p;
                shot.y = Game.shipY - 8;
                shot.x = Game.shipX + 12 - p;  // the square is centred on shipX + 12
                Game.recoil = 3;
                break;
            }
        }
        // With every slot busy no shot is made, but it still sounds and flashes.
        _playsound("temp.wav", 0, 1);
        Effects->Spawn(Game.shipX + 12, Game.shipY - 8, 3, 0, 4, 255);
        Effects->Spawn(Game.shipX + 12, Game.shipY, 12, 0, 1, 224);
    }
}

// Writes value into the w x h block of cells at corner (cx, cy), cut to the grid; where mask is
// given only its non-zero cells are written.
void stamp(int32_t cx, int32_t cy, int32_t w, int32_t h, int16_t value, const uint8_t* mask) {
    for (int32_t j = 0; j < h; ++j) {
        int32_t row = cy + j;
        if (row < 0) {
            continue;
        }
        if (row > GridHeight - 1) {
            break;
        }
        for (int32_t k = 0; k < w; ++k) {
            int32_t column = cx + k;
            if (column < 0) {
                continue;
            }
            if (column > GridWidth - 1) {
                break;
            }
            if (mask == nullptr || mask[j * w + k] != 0) {
                CollisionGrid[row * GridWidth + column] = value;
            }
        }
    }
}

}  // namespace

int32_t _shotpower() {
    return clamp(fireMeter / 22 + 1, 1, 4);
}

void _playstep() {
    if (Game.rapidFire) {
        Game.rapidFireTicks -= 1;
        if (Game.rapidFireTicks < 1) {
            Game.rapidFire = 0;
        }
    }
    _buildgrid();
    shipHit(Bullets->Update(CollisionGrid, ShipCell));
    for (ShotSlot& shot : shots) {
        if (shot.power >= 1) {
            moveShot(shot);
        }
    }
    if (Game.exploding) {
        // The ship sinks a pixel and explodes on every other tick, 25 times; the game ends
        // 301 ticks after the hit.
        Game.explodeTicks += 1;
        if (Game.explodeTicks < 50 && Game.explodeTicks % 2 == 1) {
            Game.shipY = Game.shipY > 362 ? 362 : Game.shipY + 1;
            _explode(Game.shipX + 8, Game.shipY, 255);
        } else if (Game.explodeTicks > 300) {
            _setmode(NameEntry);
        }
        _moveenemies();
        return;
    }
    moveShip();
    _moveenemies();
}

void _buildgrid() {
    for (int16_t& cell : CollisionGrid) {
        cell = 0;
    }
    for (int i = 0; i < EnemySlotCount; ++i) {
        const EnemySlot& e = EnemySlots[i];
        if (!e.active || e.hidden != 0 || e.type < 0 || e.type >= EnemyTypeCount) {
            continue;
        }
        const RECT& r = EnemyTypeRects[static_cast<size_t>(e.type)];
        // Later slots overwrite earlier ones.
        stamp(e.x / 2, e.y / 2, (r.right - r.left) / 2, (r.bottom - r.top) / 2, static_cast<int16_t>(i + 1),
              nullptr);
    }
    // The ship last, over any enemy, whether or not it is exploding.
    if (playerMask != nullptr) {
        stamp(Game.shipX / 2, Game.shipY / 2, ShipMaskColumns, ShipMaskRows, ShipCell, playerMask);
    }
}

void _buildplayermask(Surface* surface, uint8_t* mask, RECT rect) {
    if (surface == nullptr || mask == nullptr) {
        return;
    }
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (surface->Lock(&rect, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK) {
        return;  // the mask stays empty: the ship cannot be hit
    }
    // Never past the locked rectangle, should it be smaller than the picture.
    int rows = clamp(rect.bottom - rect.top, 0, 2 * ShipMaskRows);
    int columns = clamp(rect.right - rect.left, 0, 2 * ShipMaskColumns);
    const uint8_t* base = static_cast<const uint8_t*>(desc.lpSurface);
    for (int i = 0; i < rows; ++i) {
        const uint8_t* row = base + static_cast<std::ptrdiff_t>(i) * desc.lPitch;
        for (int j = 0; j < columns; ++j) {
            uint16_t pixel;
            std::memcpy(&pixel, row + 2 * j, sizeof pixel);
            // Deliberate: only the low byte of the pixel counts, so a pixel whose low byte is
            // zero (pure bright red, say) is not solid.
            if ((pixel & 0xFF) != 0) {
                mask[ShipMaskColumns * (i / 2) + j / 2] = 1;
            }
        }
    }
    surface->Unlock(nullptr);
}
