/*
 * Boils the live game state down to a 64-bit digest and a few plain values, which TakeCheckpoint
 * packs together for the recorder to store and the player to compare. GameStateDigest chains the
 * globals, slot tables and managers' tables through one running value, so the order, width and
 * choice of fields are all part of the result. Changing any of them makes recordings made before
 * report a desync, even when the game plays the same.
 */
#include "game/replay_state.h"

#include <bit>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/state.h"
#include "platform/random.h"
#include "presentation/effects.h"
#include "presentation/stars.h"

static_assert(std::endian::native == std::endian::little, "the digest takes each value's bytes as they lie");

namespace {
// Values are taken one by one, each as its own little-endian bytes, so the holes a compiler
// leaves between a record's fields never count.
struct Digest {
    // Each Add starts from the value the last one left, so the same fields in another order give
    // another digest.
    uint64_t value = ReplayDigestStart;
    template <typename T>
    void Add(const T& field) {
        // The field's width counts too: a 2 held in 16 bits and a 2 held in 32 feed different
        // bytes. Pass plain values only; a whole struct would bring in its holes, and a pointer
        // its address, which can change from run to run.
        value = ReplayDigest(value, &field, sizeof field);
    }
    // Arrays of bytes and of plain integers have no holes.
    template <typename T, std::size_t N>
    void Add(const T (&fields)[N]) {
        value = ReplayDigest(value, fields, sizeof fields);
    }
};

void AddGame(Digest& d, const GameState& g) {
    d.Add(g.mode);
    d.Add(g.stage);
    d.Add(g.tick);
    d.Add(g.scroll);
    d.Add(g.finalBossPresent);
    d.Add(g.finalBossDefeated);
    d.Add(g.stageBossPresent);
    d.Add(g.shipX);
    d.Add(g.shipY);
    d.Add(g.recoil);
    d.Add(g.rapidFire);
    d.Add(g.rapidFireTicks);
    d.Add(g.exploding);
    d.Add(g.explodeTicks);
    d.Add(g.hits);
    d.Add(g.score);
    d.Add(g.powerUpDropped);
    d.Add(g.phase);
    d.Add(g.entryRow);
    d.Add(g.progress);
    d.Add(g.phaseTicks);
    d.Add(g.highScores.names);
    d.Add(g.highScores.scores);
    d.Add(g.highScores.hits);
    d.Add(g.wheelStep);
    d.Add(g.boltInterval);
    d.Add(g.boltBurst);
    d.Add(g.starScroll);
}

void AddEnemy(Digest& d, const EnemySlot& e) {
    d.Add(e.active);
    d.Add(e.state);
    d.Add(e.kind);
    d.Add(e.type);
    d.Add(e.x);
    d.Add(e.y);
    d.Add(e.hidden);
    d.Add(e.work1);
    d.Add(e.work2);
    d.Add(e.work3);
    d.Add(e.work4);
    d.Add(e.counter);
    d.Add(e.work5);
    d.Add(e.work6);
    d.Add(e.quad);
    d.Add(e.opacity);
    d.Add(e.rotation);
    d.Add(e.dying);
    d.Add(e.hitPoints);
    d.Add(e.armour);
    // Coordinates are added singly, not the corner as a whole, which keeps any holes out.
    for (const EnemyCorner& corner : e.corners) {
        d.Add(corner.x);
        d.Add(corner.y);
    }
    d.Add(e.isFinalBoss);
    d.Add(e.isStageBoss);
}

void AddBullet(Digest& d, const BulletSlot& b) {
    d.Add(b.active);
    d.Add(b.kind);
    d.Add(b.x);
    d.Add(b.y);
    d.Add(b.originX);
    d.Add(b.originY);
    d.Add(b.dirX);
    d.Add(b.dirY);
    d.Add(b.bulletClass);
    d.Add(b.angle);
    d.Add(b.speed);
    d.Add(b.startTime);
    d.Add(b.frame);
    d.Add(b.spin);
    d.Add(b.spriteLeft);
    d.Add(b.spriteTop);
    d.Add(b.spriteWidth);
    d.Add(b.spriteHeight);
    d.Add(b.carried);
}

void AddEffect(Digest& d, const EffectSlot& e) {
    d.Add(e.kind);
    d.Add(e.x);
    d.Add(e.y);
    d.Add(e.stepsLeft);
    d.Add(e.stepStamp);
    d.Add(e.interval);
    d.Add(e.delay);
    d.Add(e.vx);
    d.Add(e.vy);
    d.Add(e.frame);
    d.Add(e.speed);
    d.Add(e.caption);
    d.Add(e.count);
    d.Add(e.rotation);
    d.Add(e.alpha);
    d.Add(e.flicker);
    d.Add(e.fixedPoint);
}
}  // namespace

uint64_t GameStateDigest() {
    Digest d;
    AddGame(d, Game);
    d.Add(fineClock);
    d.Add(fireMeter);
    d.Add(scorePop);
    d.Add(randomSeed);
    d.Add(inertia);
    d.Add(invincible);
    // With the generator's state included, one draw too many shows at the next checkpoint, even if
    // nothing visible has changed yet.
    d.Add(_randstate());
    for (const ShotSlot& shot : shots) {
        d.Add(shot.power);
        d.Add(shot.x);
        d.Add(shot.y);
    }
    d.Add(Controls.keyDown);
    d.Add(Controls.keyPressed);
    d.Add(Controls.anyKeyPressed);
    d.Add(Controls.moveY);
    d.Add(Controls.moveX);
    d.Add(CollisionGrid);
    for (const Star& star : Stars) {
        d.Add(star.layer);
        d.Add(star.baseX);
        d.Add(star.y);
    }
    // Every slot is taken, active or not, so values left behind in a free slot count as well. Code
    // that starts or stops clearing a freed slot therefore changes the digest.
    for (const EnemySlot& enemy : EnemySlots) AddEnemy(d, enemy);
    // The managers exist from start-up to the teardown; a digest taken outside that time
    // counts their tables as absent.
    const uint8_t managers =
        static_cast<uint8_t>((Bullets != nullptr ? 1 : 0) | (Effects != nullptr ? 2 : 0));
    // Both managers give 3, the bullets alone 1, the effects alone 2 and neither 0, so a missing
    // table leaves its own mark in the digest.
    d.Add(managers);
    if (Bullets != nullptr) {
        for (const BulletSlot& bullet : Bullets->slots) AddBullet(d, bullet);
    }
    if (Effects != nullptr) {
        for (const EffectSlot& effect : Effects->slots) AddEffect(d, effect);
    }
    return d.value;
}

// Each table marks a free slot in its own way: enemies and bullets by active, effects by a kind of
// 0, shots by a power of 0 or less. A dying enemy still counts while its slot is active.
LiveCounts CountLiveObjects() {
    LiveCounts live;
    for (const EnemySlot& slot : EnemySlots) live.enemies += slot.active != 0 ? 1 : 0;
    if (Bullets != nullptr) {
        for (const BulletSlot& slot : Bullets->slots) live.bullets += slot.active != 0 ? 1 : 0;
    }
    if (Effects != nullptr) {
        for (const EffectSlot& slot : Effects->slots) live.effects += slot.kind != 0 ? 1 : 0;
    }
    for (const ShotSlot& shot : shots) live.shots += shot.power > 0 ? 1 : 0;
    return live;
}

// Only reads the state, so it can be taken at any tick without changing the run. The plain values
// add nothing the digest does not cover; they let ReplayPlayer::Compare name what differs.
ReplayCheckpoint TakeCheckpoint() {
    ReplayCheckpoint c;
    c.digest = GameStateDigest();
    c.mode = Game.mode;
    c.tick = Game.tick;
    c.scroll = Game.scroll;
    c.score = Game.score;
    c.hits = Game.hits;
    c.shipX = Game.shipX;
    c.shipY = Game.shipY;
    const LiveCounts live = CountLiveObjects();
    c.enemies = live.enemies;
    c.bullets = live.bullets;
    c.effects = live.effects;
    c.shots = live.shots;
    return c;
}
