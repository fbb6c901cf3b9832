#include "enemies/behaviours.h"

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/random.h"
#include "platform/trig_table.h"
#include "platform/wrapping.h"
#include "presentation/effects.h"

namespace {

// Heading h (whole degrees, any sign) as a table index 0 .. 359.
size_t degree(int32_t h) {
    int32_t a = h % 360;
    return static_cast<size_t>(a < 0 ? a + 360 : a);
}

// The point `steps` along heading h from (originX, originY), one pixel per step.
int32_t alongX(int32_t originX, int32_t steps, int32_t h) {
    return originX + static_cast<int32_t>(static_cast<int64_t>(steps) * TrigCos[degree(h)] / 10000);
}
int32_t alongY(int32_t originY, int32_t steps, int32_t h) {
    return originY + static_cast<int32_t>(static_cast<int64_t>(steps) * TrigSin[degree(h)] / 10000);
}

// origin + direction x counter / 20: a leg at five pixels a tick for a direction of length 100.
int32_t leg(int32_t origin, int32_t direction, int32_t counter) {
    return origin + static_cast<int32_t>(static_cast<int64_t>(direction) * counter / 20);
}

void fireAtShip(const EnemySlot& e, int kind, int classIndex, int speed) {
    Bullets->FireAimed(e.x, e.y, Game.shipX, Game.shipY, kind, classIndex, speed);
}

}  // namespace

bool _onfield(const EnemySlot& e) {
    return !(e.y > 362 || e.x < -32 || e.x > 256);
}

bool _enemy0(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
        return true;
    }
    e.y += 2;
    if (e.y > 362) {
        return false;
    }
    // The chance to fire falls as it descends (rand()/163 is 0 .. 201); it fires at most once.
    if (e.y > 10 && e.counter == 0 && e.y < _rand() / 163) {
        e.counter = 1;
        fireAtShip(e, Plain, 0, 7);
    }
    if (e.y > 0 && e.y < 365) {
        size_t i = static_cast<size_t>((e.y + 1) % 360);
        e.x += TrigSin[i] / 5000 - TrigCos[i] / 3000;
    }
    return true;
}

bool _enemy1(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
        return true;
    }
    // Down for 50 counts, hover while 50 .. 100, then back up and away.
    if (e.counter < 50) {
        e.y += 2;
    } else if (e.counter > 100) {
        e.y -= 2;
    }
    if (e.counter > 100 && e.y < -32) {
        return false;
    }
    if (e.y > 1 && e.work2 > 30) {
        Bullets->FireFan(e.x, e.y, Game.shipX, Game.shipY, 0, 5, 10, 7);
        e.work2 = 0;
    }
    if (e.y > -31) {
        e.counter += 1;
    }
    e.work2 += 1;
    return true;
}

bool _enemy2(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
        return true;
    }
    if (e.y > 20) {
        e.y += 1;
        e.x += e.x > 128 ? 1 : -1;
        if (e.x < -32 || e.x > 256) {
            return false;
        }
        e.counter += 1;
    } else {
        e.y += 2;
    }
    if (e.counter > 20) {
        // Straight down: the target keeps the enemy's x.
        Bullets->FireAimed(e.x, e.y, e.x, 320, Plain, 1, 20);
        e.counter = 0;
    }
    return true;
}

bool _enemy3(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
        return true;
    }
    if (e.state == 1) {
        e.y += 2;
        if (e.y > -41) {
            // Reappears at the bottom edge and rises from there.
            e.state = 2;
            e.y = 362;
            e.work1 = _rand() / 4682 - 3;
            e.counter = _rand() / 273 + 64;
        }
        return true;
    }
    e.x += e.work1;
    int32_t v = (64 - e.work2) / 2;
    v = v < -4 ? -4 : (v > 4 ? 4 : v);
    e.y -= v;
    e.work2 += 1;
    if (!_onfield(e)) {
        return false;
    }
    e.counter -= 1;
    // The counter runs on below 0 afterwards, so each riser fires once. The first to fire in a
    // stage carries the power-up unless the final boss is here; the random number is drawn only
    // once a power-up has been dropped.
    if (e.counter == 0) {
        if (!Game.finalBossPresent && (!Game.powerUpDropped || (_rand() & 1) != 0)) {
            Game.powerUpDropped = 1;
            fireAtShip(e, PowerUp, 2, 7);
        } else {
            fireAtShip(e, Plain, 0, 7);
        }
    }
    return true;
}

bool _enemy4(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
        return true;
    }
    e.y += 4;
    if (e.y > 362) {
        return false;
    }
    // The heading is its own y, so it turns by 40 degrees from one shot to the next.
    if (e.counter % 10 == 0) {
        Bullets->FireAngled(e.x, e.y, e.y, Breakable, 3, 6);
    }
    e.counter += 1;
    return true;
}

bool _enemy5(EnemySlot& e) {
    if (e.state == 0) {
        e.x = _rand() / 256 + 64;
        e.y = _rand() / 182 + 90;
        e.opacity = 0;
        e.counter = 0;
        e.rotation = 0;
        e.quad = 1;
        e.hidden = 360;
        e.state = 1;
        return true;
    }
    if (e.state == 1) {
        // Materialising for 180 ticks: a spinning quad fading in, out of reach of shots.
        e.hidden -= 2;
        e.rotation += 4;
        e.opacity = (360 - e.hidden) * 100 / 360;
        if (e.hidden < 1) {
            e.opacity = 0;
            e.hidden = 0;
            e.quad = 0;
            e.state = 2;
            e.work5 = _rand() / 92;
            e.work1 = e.x;
            e.work2 = e.y;
            e.counter = 0;
        }
        return true;
    }
    // The count can run for ever (an orbiter circling a ship that stays put): it wraps after
    // more than a year instead of overflowing.
    e.counter = WrappingAdd(e.counter, 1);
    if (e.counter % 99 == 0) {
        fireAtShip(e, Homing, 7, 1);
    }
    // Deliberate: with no top edge to the exit test, one heading straight up keeps its slot.
    e.x = alongX(e.work1, e.counter, e.work5);
    e.y = alongY(e.work2, e.counter, e.work5);
    return _onfield(e);
}

bool _enemy6(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
        e.work5 = _rand() / 183;
        e.work6 = _rand() / 655 + 100;
        e.work1 = e.x;
        e.work2 = e.y;
        return true;
    }
    if (e.state == 2) {
        // The pause between legs: 12 ticks.
        int32_t old = e.counter;
        e.counter += 1;
        if (old > 10) {
            e.state = 1;
            e.counter = 0;
        }
        return true;
    }
    e.counter += 2;
    if (e.counter > e.work6) {
        e.state = 2;
        e.counter = 0;
        // Down-right legs and down-left legs take turns.
        e.work5 = _rand() / 365 + 90 * (1 - e.work5 / 90);
        Bullets->FireFan(e.x, e.y, Game.shipX, Game.shipY, 0, 3, 20, 7);
        e.work1 = e.x;
        e.work2 = e.y;
        return true;
    }
    e.x = alongX(e.work1, e.counter, e.work5);
    e.y = alongY(e.work2, e.counter, e.work5);
    return _onfield(e);
}

bool _enemy7(EnemySlot& e) {
    if (e.state == 0) {
        e.y += 1;
        if (e.y > 30) {
            e.state = 1;
        }
    } else {
        // One degree a tick about the ship, both coordinates from the old position.
        int64_t px = Game.shipX;
        int64_t py = Game.shipY;
        int64_t dx = e.x - px;
        int64_t dy = e.y - py;
        e.x = static_cast<int32_t>(px + (dx * TrigCos[1] - dy * TrigSin[1]) / 10000);
        e.y = static_cast<int32_t>(py + (dx * TrigSin[1] + dy * TrigCos[1]) / 10000);
    }
    // This count too runs for as long as the enemy stays on the field, and wraps the same way.
    e.counter = WrappingAdd(e.counter, 1);
    if (e.counter % 20 == 0) {
        for (int angle = 0; angle < 360; angle += 20) {
            Bullets->FireAngled(e.x, e.y, angle, Spinner, 4, 30);
        }
    }
    return _onfield(e);
}

bool _enemy8(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
    }
    if (e.state == 1) {
        // A new leg: solid and intangible legs take turns, the first one intangible.
        e.hidden = 1 - e.hidden;
        e.quad = e.quad ? 0 : 1;
        e.opacity = 50;
        int32_t tx = _rand() / 127;
        int32_t ty = _rand() / 102;
        _aimdirection(e.x, e.y, tx, ty, &e.work1, &e.work2);
        e.work3 = e.x;
        e.work4 = e.y;
        e.state = 2;
        e.counter = 0;
        return true;
    }
    e.x = leg(e.work3, e.work1, e.counter);
    e.y = leg(e.work4, e.work2, e.counter);
    e.counter += 1;
    if (e.counter > 50) {
        e.state = 1;
    }
    if (e.quad && e.counter % 3 == 0) {
        Effects->Spawn(e.x, e.y, 5, 0, 20, 128);
    }
    return _onfield(e);
}

bool _enemy9(EnemySlot& e) {
    if (e.state == 0) {
        int32_t edge = _rand() / 8192;
        if (edge < 2) {
            // The top edge, or the middle line.
            e.work3 = _rand() / 128;
            e.work4 = edge * 181;
        } else {
            // The left or the right edge.
            e.work3 = (edge - 2) * 256;
            e.work4 = _rand() / 91;
        }
        int32_t tx = _rand() / 127;
        int32_t ty = _rand() / 102;
        _aimdirection(e.work3, e.work4, tx, ty, &e.work1, &e.work2);
        e.x = e.work3;
        e.y = e.work4;
        e.state = 1;
        return true;
    }
    if (e.state == 1) {
        e.x = leg(e.work3, e.work1, e.counter);
        e.y = leg(e.work4, e.work2, e.counter);
        e.counter += 1;
        if (e.counter > 30) {
            e.state = 2;
            e.counter = 0;
        }
        if (!_onfield(e)) {
            return false;
        }
    }
    if (e.state == 2) {
        e.y += 1;
        e.counter = (e.counter + 1) % 360;
        if (e.counter % 20 == 0) {
            Bullets->FireAngled(e.x, e.y, e.counter, Plain, 0, 7);
        }
        return _onfield(e);
    }
    return true;
}

bool _enemy10(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
        return true;
    }
    if (e.state > 2) {
        if (e.state == 3) {
            e.x -= 3;
        } else if (e.state == 4) {
            e.x += 3;
        }
    } else {
        e.y += 3;
    }
    e.counter += 1;
    if (e.counter > 50) {
        e.state = e.state + 1 > 4 ? 4 : e.state + 1;
        fireAtShip(e, Plain, 0, 7);
        e.counter = 0;
    }
    return _onfield(e);
}

bool _enemy11(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
        e.x = (_rand() & 1) != 0 ? 240 : 0;
        return true;
    }
    switch (e.state) {
        case 1:
            e.y += 3;
            break;
        case 2:
            e.x -= 3;
            break;
        case 3:
            e.y -= 3;
            break;
        case 4:
            e.x += 3;
            break;
        default:
            break;
    }
    e.counter += 1;
    // Deliberate: the first turn sends it off the side it walks down, so the later turns are
    // never reached.
    if (e.counter % 80 == 0 && e.counter < 320) {
        if (e.state == 1 || e.state == 3) {
            e.state = e.x > 128 ? 4 : 2;
        } else {
            e.state = e.y > 181 ? 3 : 1;
        }
    }
    // Deliberate: this exit test has a top edge, so one that comes in with a row at y = -48
    // is gone in its first tick.
    if (e.y < -32 || e.y > 362 || e.x < -32 || e.x > 256) {
        return false;
    }
    if (e.counter % 20 == 0) {
        fireAtShip(e, Plain, 0, 7);
    }
    return true;
}

bool _enemy12(EnemySlot& e) {
    if (e.state == 0) {
        e.state = 1;
        int32_t r = _rand() % 2;
        e.x = 256 * r;
        e.work1 = r == 1 ? -1 : 1;
        e.y = -48;
        e.work5 = r;
        return true;
    }
    if (e.state == 1) {
        // Across the top, speeding up on odd 4 ms counts, until the far side.
        e.y += 2;
        int32_t s = e.work1 > 0 ? 1 : (e.work1 < 0 ? -1 : 0);
        e.x += 2 * s;
        if ((fineClock & 1) != 0) {
            e.work1 += s;
        }
        if ((e.x < 8 && s == -1) || (e.x > 208 && s == 1)) {
            e.work5 = 1 - e.work5;
            e.state = 2;
            e.counter = 0;
            Bullets->FireAimed(e.x, e.y, 128, _rand() / 606, Bomb, 8, 8);
        }
    }
    if (e.state == 2) {
        int32_t old = e.counter;
        e.counter += 1;
        if (old > 20) {
            e.state = 3;
            e.work5 = 1 - e.work5;
        }
    }
    if (e.state == 3) {
        e.y += 8;
        e.x += e.work1;
    }
    return !(e.y < -48 || e.y > 362 || e.x < -48 || e.x > 256);
}
