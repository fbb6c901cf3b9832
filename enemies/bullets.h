#pragma once
// Enemy bullets: the twenty bullet classes with their collision masks, the 256 bullet slots,
// the firing patterns, the per-tick motion and hit test on the 4 ms clock, shooting bullets
// down, drawing them, and lightning bolts made of segment bullets.
#include <cstdint>

#include "platform/surface.h"

// How a bullet moves and ends.
enum BulletKind : int32_t {
    Plain = 0,      // flies straight
    Spinner = 1,    // turns every update and leaves a needle behind
    PowerUp = 2,    // flies straight; caught, it gives rapid fire; bursts into a ring
    Breakable = 3,  // flies straight; shots can destroy it
    Needle = 4,     // a spinner's trail: stays put, lives 21 updates
    Homing = 5,     // turns toward the ship and speeds up; shots can destroy it
    Bomb = 6,       // flies straight, spinning; bursts into sparks; shot down it releases a ring
    Bolt = 7,       // one segment of a lightning bolt: stays put, lives 6 updates
};

// A strip of equally wide frames in the sprite sheet with its mask at grid resolution: one
// byte per 2 x 2 block of the whole strip, width / 2 bytes a row, height / 2 rows, 1 where any
// pixel of the block is solid.
struct BulletClass {
    uint8_t inUse;
    uint8_t* mask;  // owned by the manager
    int32_t left, top;
    int32_t frameWidth;  // width / frames
    int32_t width;
    int32_t height;
    int32_t frames;
};

// One bullet. The slot index + 101 is its id in the collision grid.
struct BulletSlot {
    uint8_t active;
    int32_t kind;              // BulletKind
    int32_t x, y;              // top-left of sprite and mask (a bomb is drawn centred on it)
    int32_t originX, originY;  // where the current stretch of motion began
    int32_t dirX, dirY;        // length about 100 (about 10 for a homing bullet)
    int32_t bulletClass;       // class index; for a carried bullet its sprite's frame count
    int32_t angle;             // spinner: heading; needle and bolt: age in updates
    int32_t speed;             // at least 1 (a bolt has 0)
    int32_t startTime;         // fineClock when the current stretch began
    int32_t frame;             // animation counter 0 .. 31; needle/spinner: orientation; bolt: piece x 8
    int32_t spin;              // bomb: rotation 0 .. 315 in steps of 45
    int32_t spriteLeft, spriteTop, spriteWidth, spriteHeight;  // a carried bullet's own sprite
    uint8_t carried;  // carries its own sprite and is never hit-tested
};

constexpr int BulletClassCount = 20;
constexpr int BulletSlotCount = 256;
// Grid id of bullet slot 0.
constexpr int BulletCellBase = 101;

// The previous point handed from one stretch of a bolt to the next, carried as two unsigned
// 16-bit halves: a negative coordinate reads back as 65536 plus its value. (0, 0) stands for
// no previous point.
struct BoltPoint {
    uint16_t x;
    uint16_t y;
};

// BoltPieceTable[piece][cell]: 1 if the bolt piece links toward a neighbour in direction
// cell = (sy + 1) x 3 + (sx + 1), with sx, sy the signs of the step (y grows downward).
extern const uint8_t BoltPieceTable[4][9];

class BulletManager {
  public:
    BulletManager();   // zeroes every class and every slot
    ~BulletManager();  // frees the masks

    // Frees every bullet; the classes stay registered.
    void Clear();
    // Registers class index from rect of surface, divided into frames frames, and builds its
    // mask. Does nothing for an index outside 0 .. 19, frames below 1, or a class in use; a
    // failed allocation or lock leaves the class unregistered.
    void RegisterBulletClass(int index, RECT rect, int frames, Surface* surface);
    // Frees the mask of every registered class.
    void FreeMasks();

    // One bullet from (x, y) toward (targetX, targetY). Nothing for an unregistered class.
    void FireAimed(int x, int y, int targetX, int targetY, int kind, int classIndex, int speed);
    // One bullet heading angle degrees (clockwise, 90 is down).
    void FireAngled(int x, int y, int angle, int kind, int classIndex, int speed);
    // count Plain bullets spread step degrees apart, symmetrically about the target's direction.
    void FireFan(int x, int y, int targetX, int targetY, int classIndex, int count, int step, int speed);
    // Like FireAimed, but the bullet carries rect (a strip of frames frames, each as large as
    // rect) of the surface Draw is given, and is never hit-tested.
    void FireCarried(int x, int y, int targetX, int targetY, int kind, int frames, RECT rect, int speed);

    // Moves every bullet, ends those that expire, marks breakable ones in grid and tests all
    // against it. Returns 0, or kind + 1 of the last bullet in slot order that touched a cell
    // equal to key (such bullets are removed).
    int Update(int16_t grid[], int key);
    // Shoots bullet index down, with sparks and sound; a bomb releases an 18-bullet ring.
    void Destroy(int index);
    // Draws every bullet into destination, sprites from source, bombs as quads on Device3D.
    void Draw(Surface* destination, Surface* source);

    // A lightning bolt from (x0, y0) to (x1, y1), both snapped to multiples of 16, made of
    // segment bullets; plays the thunder when the low byte of sound is not zero. Always true.
    bool Lightning(int x0, int y0, int x1, int y1, int sound);
    // Lays segments from (ax, ay) toward (bx, by) by midpoint displacement.
    BoltPoint Subdivide(int ax, int ay, int bx, int by, BoltPoint previous);
    // One segment bullet showing bolt piece piece (0 .. 3, or -1 for none that fits).
    void AddSegment(int x, int y, int piece);

    BulletClass classes[BulletClassCount];
    BulletSlot slots[BulletSlotCount];

  private:
    int FreeSlot() const;
    // The first free slot, cleared and taken by a bullet of kind at (x, y) from now on; null
    // when all are busy.
    BulletSlot* NewSlot(int x, int y, int kind);
    // The first free slot, taken by a bullet from (x, y) toward (targetX, targetY) from now on;
    // null when all are busy.
    BulletSlot* AimedSlot(int x, int y, int targetX, int targetY, int kind, int speed);
};

// Made by start-up, destroyed at exit.
extern BulletManager* Bullets;

// The largest b >= 0 with b x b <= a, for a >= 0 (0 for a negative a).
int _isqrt(int a);

// The direction from (x, y) toward (targetX, targetY) as a vector of length about 100;
// (1, 1) when the two points are the same.
void _aimdirection(int x, int y, int targetX, int targetY, int32_t* dirX, int32_t* dirY);

// Draws the eighteen turned needle frames into sheet and registers the fixed bullet classes
// 0 .. 4 and 6 .. 10 from it on manager, in start-up order.
void _registerbulletclasses(BulletManager* manager, Surface* sheet);
