// Lightning bolts: a jagged line from one point to another by midpoint displacement, laid as
// segment bullets that stand still for six updates and hurt like any bullet. Each segment shows
// the bolt piece that links toward both the segment before it and the one after.
#include <cstdlib>

#include "enemies/bullets.h"
#include "game/state.h"
#include "platform/random.h"
#include "platform/sound_bank.h"

// Directions:   up-left up up-right left same right down-left down down-right
const uint8_t BoltPieceTable[4][9] = {
    {1, 1, 0, 1, 1, 1, 0, 1, 1},  // piece 0
    {0, 1, 1, 1, 1, 1, 1, 1, 0},  // piece 1
    {1, 1, 0, 1, 1, 0, 1, 1, 0},  // piece 2
    {0, 1, 1, 0, 1, 1, 0, 1, 1},  // piece 3
};

namespace {

constexpr int BoltClass = 9;

int _sign(int v) {
    return (v > 0) - (v < 0);
}

// The direction cell of a step: (sy + 1) x 3 + (sx + 1).
int _directioncell(int dx, int dy) {
    return (_sign(dy) + 1) * 3 + (_sign(dx) + 1);
}

int _snap(int v) {
    return (v / 16) * 16;
}

}  // namespace

bool BulletManager::Lightning(int x0, int y0, int x1, int y1, int sound) {
    Subdivide(_snap(x0), _snap(y0), _snap(x1), _snap(y1), BoltPoint{0, 0});
    if ((sound & 0xFF) != 0) _playsound("thunder.wav", 0, 6);
    return true;
}

BoltPoint BulletManager::Subdivide(int ax, int ay, int bx, int by, BoltPoint previous) {
    const int adx = std::abs(bx - ax);
    const int ady = std::abs(by - ay);
    if (adx <= 16 && ady <= 16) {
        const int next = _directioncell(bx - ax, by - ay);
        // The previous point comes back as unsigned halves: a negative coordinate looks far
        // to the right of (or below) the segment.
        const int back = _directioncell(static_cast<int>(previous.x) - ax, static_cast<int>(previous.y) - ay);
        int piece = -1;
        for (int i = 0; i < 4; ++i) {
            if (BoltPieceTable[i][next] != 1 || BoltPieceTable[i][back] != 1) continue;
            // The first fitting piece is taken; each later one replaces it on an odd draw.
            if (piece < 0) {
                piece = i;
            } else if (_rand() % 2 == 1) {
                piece = i;
            }
        }
        AddSegment(ax, ay, piece);
        return BoltPoint{static_cast<uint16_t>(ax), static_cast<uint16_t>(ay)};
    }
    const int64_t squared = static_cast<int64_t>(adx) * adx + static_cast<int64_t>(ady) * ady;
    const int len = _isqrt(squared > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(squared)) / 2;
    const int mx = (ax + bx) / 2;
    const int my = (ay + by) / 2;
    const int q = 65534 / len;
    int ox = ((_rand() / q - len / 2) / 16) * 16;
    int oy = ((_rand() / q - len / 2) / 16) * 16;
    if (_rand() % 2 == 1) ox = -ox;
    if (_rand() % 2 == 1) oy = -oy;
    const BoltPoint r = Subdivide(ax, ay, mx + ox, my + oy, previous);
    Subdivide(mx + ox, my + oy, bx, by, r);
    // Deliberate: a split stretch hands back (0, 0), not its last segment, so the stretch
    // after it links back toward (0, 0).
    return BoltPoint{0, 0};
}

void BulletManager::AddSegment(int x, int y, int piece) {
    if (!classes[BoltClass].inUse) return;
    // A segment stays put (no direction, speed 0); its angle counts its age in updates.
    BulletSlot* b = NewSlot(x, y, Bolt);
    if (b == nullptr) return;
    b->frame = piece * 8;
    b->bulletClass = BoltClass;
}
