#pragma once
// The pool of 512 short-lived effects: fireballs and embers of explosions, sparks, firework
// shells with their trails, the power-up caption and its light rays, the stars that spiral in
// during the ending and the credit captions they reveal. Game logic only spawns them; the
// manager moves, animates and retires them once per game tick and draws them as translucent
// turning quads from the effect texture.
#include <array>
#include <cstdint>

class Direct3DDevice;
class Surface;
struct D3DTLVERTEX;

// One effect. A kind of 0 marks a free slot.
struct EffectSlot {
    uint32_t kind;  // 1 .. 20; 0 free
    int32_t x;      // pixels, or 1/10000 pixel when fixedPoint is set
    int32_t y;
    int32_t stepsLeft;   // starts at EffectFrames[kind]; the effect ends when it drops below 0
    int32_t stepStamp;   // fineClock at spawn and at each animation step
    int32_t interval;    // a step happens once fineClock is more than interval past stepStamp
    int32_t delay;       // while above 0 the effect is invisible and still
    int32_t vx;          // kind 18 keeps its centre x here
    int32_t vy;          // kind 18 keeps its centre y here
    int32_t frame;       // 0 .. EffectFrames[kind] - 1
    int32_t speed;       // kind 14: speed factor in tenths
    int8_t caption;      // kinds 18 and 20: index into CreditCaptionRects
    int32_t count;       // kinds 18 and 20: ticks since spawn
    uint8_t rotation;    // one full turn is 256; wraps
    uint8_t alpha;       // opacity 0 .. 255; wraps
    uint8_t flicker;     // drawn on a random half of the frames only
    uint8_t fixedPoint;  // x and y are in 1/10000 pixel
};

constexpr int EffectCount = 512;
constexpr uint32_t EffectKindCount = 21;  // kinds 0 .. 20

struct EffectRect {
    int32_t left, top, right, bottom;
};

// Number of animation frames per kind, which is also the starting stepsLeft.
extern const std::array<int32_t, EffectKindCount> EffectFrames;
// Each kind's picture in the effect texture; further frames lie side by side to its right.
extern const std::array<EffectRect, EffectKindCount> EffectRects;
// The caption lines of the credits backdrop, by caption number 0 .. 10.
constexpr int CreditCaptionCount = 11;
extern const std::array<EffectRect, CreditCaptionCount> CreditCaptionRects;

class EffectsManager {
  public:
    EffectsManager();  // clears every slot
    ~EffectsManager() = default;

    // Places a new effect in the first free slot. False when kind is 0, above 20, or no slot
    // is free. param is kind-specific (delay, direction or caption); alpha's low 8 bits become
    // the opacity, except for kind 14, which takes the whole value as its launch direction.
    bool Spawn(int x, int y, uint32_t kind, int param, int interval, int alpha);
    // Once per game tick, after all other game logic of the tick.
    void Update();
    // Draws every visible effect into the BackBuffer through Device3D; always true.
    bool Draw();
    // The same pass on a given device, whose render target is target; the credit captions
    // are copied from backdrop into target.
    bool DrawOn(Direct3DDevice* device, Surface* target, Surface* backdrop);
    // Frees all slots.
    void Clear();
    // The ending's question about the credit effects: no spiralling star alive and every
    // caption at least counted to 256 (level 0), gone (level 1) or fully opened (level 2).
    // Any other level behaves like 0.
    bool CreditsReached(int level) const;

    std::array<EffectSlot, EffectCount> slots;
};

// The caption line of a caption number; numbers outside the table read as the empty line.
const EffectRect& _captionrect(int caption);

// The vertices the pass draws, built from one slot. The general rotated quad, centred on the
// effect (4 vertices, strip order); light ray v = 0 .. 3 (3 vertices); the three copies of the
// power-up caption (3 x 4 vertices, the first copy first).
void _effectquad(const EffectSlot& slot, D3DTLVERTEX* out);
void _effectray(const EffectSlot& slot, int v, D3DTLVERTEX* out);
void _captioncopies(const EffectSlot& slot, D3DTLVERTEX* out);
// The quad's turn in whole degrees: rotation x 359 / 255, so 255 is 359 degrees.
int _effectdegrees(uint8_t rotation);
// A ray's turn: rotation x 360 / 255 plus a quarter turn per ray, so 255 is 0 degrees again.
int _raydegrees(uint8_t rotation, int v);

// Made by start-up, destroyed at exit.
extern EffectsManager* Effects;

// An explosion: three fireballs, five embers and the sound "temp2.wav".
void _explode(int x, int y, int alpha);
// Six sparks.
void _sparkburst(int x, int y);
