// The large enemies: the stage boss, the still figure and the final boss. Both bosses hold the
// scroll while they are on the field.
#include "enemies/bosses.h"

#include "enemies/bullets.h"
#include "enemies/path.h"
#include "game/state.h"
#include "platform/random.h"
#include "presentation/effects.h"

namespace {

// The split body's corners in the order top-left, top-right, bottom-left, bottom-right.
constexpr int CornerOffsets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

constexpr uint32_t EffectTrail = 17;

// Stage boss states.
enum StageBossState : int32_t {
    SetUp = 0,
    Rising = 1,
    Entering = 2,
    Sliding = 4,
    Splitting = 5,
    MovingCorner = 6,
    ChoosingCorner = 7,
    LightningColumn = 8,
};

void _choosecorner(EnemySlot& e) {
    int best = -1;
    int64_t bestDistance = 0;
    int targetX = 0;
    int targetY = 0;
    for (int i = 0; i < 4; ++i) {
        const int tx = e.work3 + 64 * CornerOffsets[i][0] - 32;
        const int ty = e.work4 + 64 * CornerOffsets[i][1] - 32;
        const int64_t dx = static_cast<int64_t>(tx) - e.corners[i].x;
        const int64_t dy = static_cast<int64_t>(ty) - e.corners[i].y;
        const int64_t d = dx * dx + dy * dy;
        // The nearest corner not yet in place; the lowest index on a tie.
        if (d != 0 && (best < 0 || d < bestDistance)) {
            best = i;
            bestDistance = d;
            targetX = tx;
            targetY = ty;
        }
    }
    if (best < 0) {
        // All four are in place: the body is whole again around the target centre.
        e.x = e.work3 - 32;
        e.y = e.work4 - 32;
        e.work5 = 0;
        e.state = Sliding;
        e.hidden = 0;
        e.counter = 0;
        return;
    }
    e.work6 = best;
    e.counter = 0;
    e.state = MovingCorner;
    e.x = e.corners[best].x;
    e.y = e.corners[best].y;
    e.work1 = targetX - e.x;
    e.work2 = targetY - e.y;
}

}  // namespace

bool _enemy13(EnemySlot& e) {
    switch (e.state) {
        case SetUp:
            // Its spawn position is ignored: it rises from below the field.
            e.y = FieldHeight;
            e.x = _rand() / 127;
            e.state = Rising;
            e.counter = 0;
            e.isStageBoss = 1;
            Game.stageBossPresent = 1;
            e.work5 = 0;
            // Deliberate: the corners stay at (0, 0) while it rises, so nothing of it shows.
            e.hidden = 1;
            break;
        case Rising:
            e.y -= 8;
            if (e.y < -80) {
                e.state = Entering;
                e.hidden = 0;
            }
            break;
        case Entering:
            e.y += 1;
            if (e.y > 16) {
                e.state = Sliding;
                e.counter = 0;
                e.work5 = 0;
            }
            break;
        case Sliding: {
            e.counter += 1;
            if (e.work5 == 0) {
                e.work3 = _rand() / 171;
                e.work1 = 8;
                e.work5 = 1;
                break;
            }
            int step = (e.work3 - e.x) / 4;
            if (step < -8) step = -8;
            if (step > 8) step = 8;
            e.work1 = step;
            if (step != 0) {
                e.x += step;
            } else if (e.counter > 64) {
                // Only time spent sliding counts toward the split.
                e.state = Splitting;
                e.counter = 0;
                e.work5 = 1;
            } else {
                e.state = LightningColumn;
                e.work5 = e.y + 64;
            }
            break;
        }
        case LightningColumn:
            e.work5 += 8;
            if (e.work5 > FieldHeight) {
                e.state = Sliding;
                e.work5 = 0;
            } else if (Game.tick % 3 == 0 && Bullets) {
                Bullets->Lightning(e.x + 32, e.y + 32, e.x + 32, e.work5, 1);
            }
            break;
        case Splitting:
            e.hidden = 1;
            e.work3 = _rand() / 128;
            e.work4 = e.y + 48;
            if (e.work4 > 234) e.work4 = 234;
            e.state = ChoosingCorner;
            for (int i = 0; i < 4; ++i) {
                e.corners[i].x = e.x + 64 * CornerOffsets[i][0];
                e.corners[i].y = e.y + 64 * CornerOffsets[i][1];
            }
            _choosecorner(e);
            break;
        case ChoosingCorner:
            _choosecorner(e);
            break;
        case MovingCorner:
            e.corners[e.work6].x = e.x + e.counter * e.work1 / 8;
            e.corners[e.work6].y = e.y + e.counter * e.work2 / 8;
            // A corner reaches its target exactly on the ninth tick.
            e.counter += 1;
            if (e.counter > 8) {
                e.state = ChoosingCorner;
                e.counter = 0;
            }
            break;
        default:
            break;
    }
    return true;
}

bool _enemy14(EnemySlot& e) {
    switch (e.state) {
        case 0:
            e.x = 104;
            e.y = 24;
            e.hidden = 1;
            e.state = 1;
            e.counter = 0;
            break;
        case 1:
            // The drawing reveals the figure during this state.
            if (e.counter++ > 40) {
                e.counter = 0;
                e.hidden = 0;
                e.state = 2;
            }
            break;
        case 2:
            if (e.counter++ > 50) {
                e.counter = 0;
                e.state = 3;
            }
            break;
        default:
            // It never moves, fires or leaves: once solid it is an unseen target.
            break;
    }
    return true;
}

bool _enemy15(EnemySlot& e) {
    if (e.dying) {
        // Burns until its own behaviour frees the slot, 130 ticks after the death.
        if (Game.finalBossDefeated) {
            if (e.counter++ > 128) e.active = 0;
        }
        return true;
    }
    switch (e.state) {
        case 0: {
            // A second final boss is turned away, and again on its next call, which frees it.
            if (Game.finalBossPresent) return false;
            e.isFinalBoss = 1;
            Game.finalBossPresent = 1;
            const RECT& r = EnemyTypeRects[static_cast<std::size_t>(e.kind)];
            e.x = (FieldWidth - (r.right - r.left)) / 2;
            e.y = -(r.bottom - r.top);
            e.work3 = 32;
            e.work4 = 64;
            e.state = 1;
            e.work5 = 1;
            break;
        }
        case 1:
            e.y += 4;
            if (e.y > 64) {
                e.state = 2;
                e.counter = 0;
            }
            break;
        case 2: {
            if (Game.tick % 25 == 0) {
                // Escorts: the type's random number is drawn first.
                const int type = _rand() / 3277;
                const int x = _rand() / 127;
                _spawnenemy(x, 0, type);
            }
            const int32_t count = TrajectoryPath.count;
            const PathPoint* points = TrajectoryPath.points;
            PathPoint p{0, 0};
            if (e.counter < count) {
                // Advance to the first recorded point at least sqrt(8) pixels from where it
                // stands: dense stretches of the recording are run through faster.
                const PathPoint base = points[e.counter];
                int64_t d = 0;
                while (e.counter < count && d < 8) {
                    p = points[e.counter];
                    if (p.x == PathMarker || p.y == PathMarker) {
                        e.work5 = 1 - e.work5;
                    } else {
                        // Wide and clamped so that any recorded values compare safely with 8.
                        int64_t dx = static_cast<int64_t>(p.x) - base.x;
                        int64_t dy = static_cast<int64_t>(p.y) - base.y;
                        if (dx > 65536) dx = 65536;
                        if (dx < -65536) dx = -65536;
                        if (dy > 65536) dy = 65536;
                        if (dy < -65536) dy = -65536;
                        d = dx * dx + dy * dy;
                    }
                    e.counter += 1;
                }
            }
            if (e.counter == count) {
                // The path is used up: back to its start, with the trail on.
                e.x = e.work3;
                e.y = e.work4;
                e.counter = 0;
                e.work5 = 1;
            } else {
                e.x = static_cast<int32_t>(static_cast<int64_t>(e.work3) + p.x - points[0].x);
                e.y = static_cast<int32_t>(static_cast<int64_t>(e.work4) + p.y - points[0].y);
            }
            if (e.work5 == 1 && (fineClock & 1) != 0 && Effects) {
                Effects->Spawn(e.x + 2, e.y + 36, EffectTrail, 0, 128, 255);
            }
            break;
        }
        default:
            break;
    }
    return true;
}
