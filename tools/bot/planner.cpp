/*
 * Tries key plans on copies of the running game and reports how each one turns out. TryPlans
 * snapshots the live state and sends it down pipes with the plans to forked workers; each worker
 * puts the state back before every plan, plays it tick by tick through the game's own code and
 * returns the outcomes. The live game is never moved, because the plans run in other processes.
 * PlannerInit has to come before the first TryPlans, which forks the workers and so fixes the hit
 * boxes they see, and StopPlanner ends them.
 */
#include "tools/bot/planner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/keyboard.h"
#include "game/modes.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/host/headless_host.h"
#include "platform/random.h"
#include "platform/trig_table.h"
#include "platform/wrapping.h"
#include "presentation/effects.h"
#include "presentation/stars.h"

// Becomes true only inside a worker. The bot's mode-change hook tests it, so that an ending or a
// title reached in a trial is neither printed nor counted.
bool InLookAhead = false;

namespace {

constexpr int32_t MeterMax = 88;         // the playing field's drawing holds the meter here
constexpr int32_t FineStepsPerTick = 3;  // the headless clock's 15 ms tick holds three 4 ms steps

// Extent of a hit mask in grid cells, half-open; empty when minX >= maxX.
struct CellBox {
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
};
// Filled by PlannerInit in the parent and read in the workers, which see the values as they stood
// at the fork; a later change would not reach them.
CellBox ShipBox;
std::array<CellBox, BulletClassCount> ClassBoxes;

// The cast is unchecked, so the host in use has to be a HeadlessHost, as the bot's main sets it.
HeadlessHost* Runner() {
    return static_cast<HeadlessHost*>(&TheHost());
}

// Everything a play tick can change, copied whole.
struct Snapshot {
    // The struct crosses the pipe as raw bytes, so members must be plainly copyable, and a pointer
    // in one only means something if its target existed at the fork. State added here needs a line
    // in both Take and Restore; state left out would carry over from one plan to the next inside a
    // worker.
    GameState game;
    EnemySlot enemies[EnemySlotCount];
    BulletSlot bullets[BulletSlotCount];
    std::array<EffectSlot, EffectCount> effects;
    std::array<ShotSlot, ShotCount> shotSlots;
    ControlState controls;
    Star stars[StarCount];
    int32_t fineClock, fireMeter, scorePop, randomSeed, inertia;
    uint32_t rand;
};

void Take(Snapshot& s) {
    s.game = Game;
    std::memcpy(s.enemies, EnemySlots, sizeof s.enemies);
    std::memcpy(s.bullets, Bullets->slots, sizeof s.bullets);
    s.effects = Effects->slots;
    s.shotSlots = shots;
    s.controls = Controls;
    std::memcpy(s.stars, Stars, sizeof s.stars);
    s.fineClock = fineClock;
    s.fireMeter = fireMeter;
    s.scorePop = scorePop;
    s.randomSeed = randomSeed;
    s.inertia = inertia;
    // The generator's state is part of the game: without it, a trial would draw other numbers than
    // the real tick.
    s.rand = _randstate();
}

// Called only in workers, before each plan. The parent never restores, since nothing is tried on
// its own state.
void Restore(const Snapshot& s) {
    Game = s.game;
    std::memcpy(EnemySlots, s.enemies, sizeof s.enemies);
    std::memcpy(Bullets->slots, s.bullets, sizeof s.bullets);
    Effects->slots = s.effects;
    shots = s.shotSlots;
    Controls = s.controls;
    std::memcpy(Stars, s.stars, sizeof s.stars);
    fineClock = s.fineClock;
    fireMeter = s.fireMeter;
    scorePop = s.scorePop;
    randomSeed = s.randomSeed;
    inertia = s.inertia;
    _srand(s.rand);
}

// Sets every key both ways, so a key held by the plan tried before is let go.
void PressKeys(const KeySet& keys) {
    HeadlessHost* host = Runner();
    host->SetKey(VK_LEFT, keys.left != 0);
    host->SetKey(VK_RIGHT, keys.right != 0);
    host->SetKey(VK_UP, keys.up != 0);
    host->SetKey(VK_DOWN, keys.down != 0);
    host->SetKey(FireKeyZ, keys.fire != 0);
}

bool InPlay() {
    return Game.mode == Playing || Game.mode == StageStart;
}

// What drawing a playing frame changes in the game's state, without the pictures: the stars
// fall (each draws from the star generator, each that wraps from the game's), the meter is held
// to its bar, and each flickering effect draws a number.
void DrawingShare() {
    // With no sideways movement the stars glide on with the inertia: a table value of 10000 gives
    // the full 16 and 5000 gives 8. Multiplying before dividing keeps the fraction from being cut
    // to zero.
    int32_t scroll = Controls.moveX * 16;
    if (Controls.moveX == 0) {
        const int32_t sign = (inertia > 0) - (inertia < 0);
        scroll = sign * 16 * TrigSin[std::abs(inertia) % 360] / 10000;
    }
    Game.starScroll = WrappingSub(Game.starScroll, scroll);
    for (Star& star : Stars) {
        (void)_random();
        // Higher layers fall faster: layer 0 moves one pixel every tenth tick, layer 9 every tick.
        // The layer has to stay below 10, or the divisor reaches zero.
        if (Game.tick % (10 - star.layer) == 0) star.y += 1;
        if (star.y > FieldHeight) {
            // This number comes from the generator the game itself uses, so a missed or extra wrap
            // would shift every later draw in the trial.
            star.baseX = _rand() / 127;
            star.y = -16;
        }
    }
    // The stars move in every mode; the meter and the effects belong to the stage alone.
    if (!InPlay()) return;
    if (fireMeter > MeterMax) fireMeter = MeterMax;
    if (Device3D == nullptr) return;
    for (const EffectSlot& s : Effects->slots) {
        // Empty slots and effects still waiting on their delay draw no number, so they must not
        // use one up here.
        if (s.kind == 0 || s.delay >= 1) continue;
        if (s.flicker) (void)_rand();
    }
}

// One tick as the loop runs it, from the keys on: the fine clock has already moved.
void SimTick(const KeySet& keys, LoopCarry& carry) {
    // The order matters: the drawing's random draws and its cap on the meter come before the keys
    // are read and the game moves. Swapping them would hand the same random numbers to different
    // users.
    PressKeys(keys);
    DrawingShare();
    FireMeterStep(_readkeys(), carry.ticksSinceFire, true);
    _movegame();
    carry.held = keys;
    carry.tick += 1;
}

// Distance between two half-open ranges on one axis, 0 when they touch or overlap. [0,4) and [6,8)
// are 2 apart; [0,4) and [4,8) give 0.
int Gap(int a0, int a1, int b0, int b1) {
    if (b0 >= a1) return b0 - a1;
    if (a0 >= b1) return a0 - b1;
    return 0;
}

// Clearance in pixels between the ship's hit box and the nearest harmful bullet's, capped.
int Clearance() {
    // Positions are halved to the two-pixel cells of the hit masks, and the distance is doubled
    // again at the end.
    const int sx = Game.shipX / 2;
    const int sy = Game.shipY / 2;
    const int s0x = sx + ShipBox.minX, s1x = sx + ShipBox.maxX;
    const int s0y = sy + ShipBox.minY, s1y = sy + ShipBox.maxY;
    int best = GapCap;
    for (const BulletSlot& b : Bullets->slots) {
        if (!b.active || b.carried || b.kind == PowerUp) continue;
        // The class indexes ClassBoxes, so a value outside the table is passed over.
        if (b.bulletClass < 0 || b.bulletClass >= BulletClassCount) continue;
        const CellBox& c = ClassBoxes[static_cast<size_t>(b.bulletClass)];
        if (c.minX >= c.maxX) continue;
        const int bx = b.x / 2;
        const int by = b.y / 2;
        // Boxes meet only when they overlap on both axes, so the larger axis distance is the one
        // that keeps them apart. 3 cells across and 1 down give 3 cells, or 6 pixels.
        const int gap =
            std::max(Gap(s0x, s1x, bx + c.minX, bx + c.maxX), Gap(s0y, s1y, by + c.minY, by + c.maxY));
        best = std::min(best, 2 * gap);
        // Nothing can be lower than 0, so the rest need not be looked at. With no harmful bullet
        // the result stays at GapCap.
        if (best == 0) break;
    }
    return best;
}

// Hit points of the enemies now, by slot, with their types, for the damage count.
struct EnemyLedger {
    int32_t type[EnemySlotCount];
    int32_t hp[EnemySlotCount];
    int32_t score;
};

void Ledger(EnemyLedger& l) {
    for (int i = 0; i < EnemySlotCount; ++i) {
        // -1 marks a slot that was empty at the start, which Damage then leaves out.
        l.type[i] = EnemySlots[i].active ? EnemySlots[i].type : -1;
        l.hp[i] = EnemySlots[i].hitPoints;
    }
    l.score = Game.score;
}

// Adds eight times the score gained to the hit points lost by enemies still in their slots. An
// enemy that is gone, or replaced by another type, counts only through the score. A gain of 10
// with one enemy going from 50 to 42 gives 80 + 8 = 88.
int32_t Damage(const EnemyLedger& before) {
    int32_t total = (Game.score - before.score) * 8;
    for (int i = 0; i < EnemySlotCount; ++i) {
        if (before.type[i] < 0 || !EnemySlots[i].active || EnemySlots[i].type != before.type[i]) continue;
        // A rise in hit points counts as nothing rather than cancelling damage done elsewhere.
        total += std::max(0, before.hp[i] - EnemySlots[i].hitPoints);
    }
    return total;
}

// Plays one plan from the current global state for up to horizon ticks, stopping early at the
// ending or at a loss. It leaves that state changed, so the caller must restore it before the next
// plan.
PlanOutcome RunPlan(const Plan& plan, const LoopCarry& start, int horizon) {
    PlanOutcome out;
    LoopCarry carry = start;
    EnemyLedger ledger;
    Ledger(ledger);
    out.gapNear = GapCap;
    out.gapAll = GapCap;
    int64_t aimSum = 0;
    const bool rapidBefore = Game.rapidFire != 0;
    std::array<bool, BulletSlotCount> chasing{};
    // Marks the bullets that are homing at the start; only those still active and homing at the
    // finish are counted.
    for (int i = 0; i < BulletSlotCount; ++i) {
        chasing[static_cast<size_t>(i)] = Bullets->slots[i].active && Bullets->slots[i].kind == Homing;
    }
    for (int h = 0; h < horizon; ++h) {
        // The snapshot is taken with the first tick's clock step already made, so only later ticks
        // add theirs.
        if (h > 0) fineClock = WrappingAdd(fineClock, FineStepsPerTick);
        const Move move = PlanMove(plan, h);
        // Rapid fire is read anew each tick, as it can change in the middle of a plan.
        SimTick(KeysFor(move, FireWanted(carry.tick, Game.rapidFire != 0)), carry);
        out.ticks = h + 1;
        // Digest of the state after one tick, the only tick whose real result can be compared
        // before the next choice.
        if (h == 0) out.firstHash = StateDigest();
        // Tested before the loss, because the ending is also outside play and would otherwise be
        // recorded as a death.
        if (Game.mode == Ending) {
            out.ended = 1;
            break;
        }
        if (Game.exploding || !InPlay()) {
            // Counted from 0: a ship lost in the first tick gives 0. The break skips the
            // clearance, so the gaps cover only ticks that were survived.
            out.death = h;
            break;
        }
        const int gap = Clearance();
        if (h < NearTicks) out.gapNear = std::min(out.gapNear, gap);
        out.gapAll = std::min(out.gapAll, gap);
        int32_t gx = 0, gy = 0;
        SeekGoal(gx, gy);
        // Being off sideways weighs twice as much as being off vertically: 40 across and 20 down
        // add 40 + 10 = 50.
        aimSum += std::abs(gx - Game.shipX) + std::abs(gy - Game.shipY) / 2;
    }
    // The last tick counts in the divisor even when it ended the run and added no error. The floor
    // of 1 covers a horizon of 0.
    out.aimError = static_cast<int32_t>(aimSum / std::max(1, out.ticks));
    out.damage = Damage(ledger);
    out.caught = !rapidBefore && Game.rapidFire ? 1 : 0;
    for (int i = 0; i < BulletSlotCount; ++i) {
        const BulletSlot& b = Bullets->slots[i];
        if (chasing[static_cast<size_t>(i)] && b.active && b.kind == Homing) out.homing += 1;
    }
    return out;
}

// A pipe may deliver fewer bytes than asked, so this reads on until the block is whole. An
// interrupted call is repeated; end of file or an error gives false, and a size of 0 succeeds
// without reading.
bool ReadAll(int fd, void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The counterpart for writing, which goes on after a partial write.
bool WriteAll(int fd, const void* buffer, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    size_t put = 0;
    while (put < size) {
        const ssize_t n = write(fd, bytes + put, size - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

// The look-ahead workers: forked once the stage is loaded, each is sent the state of a tick
// with the plans to try and answers with their outcomes.
constexpr int MaxWorkers = 8;
struct Worker {
    pid_t pid = -1;
    int request = -1;  // the parent writes here
    int reply = -1;    // and reads the outcomes here
};
std::array<Worker, MaxWorkers> Pool;
bool PoolStarted = false;

// Sent first and as raw bytes, followed by the whole plan list and then the snapshot; Serve reads
// them in that order.
struct RequestHeader {
    LoopCarry carry;
    int32_t plans;  // in the whole list
    int32_t first;  // this worker tries plans first, first + stride, ...
    int32_t stride;
    int32_t horizon;
};

// The parent fills its copy to send; each worker has its own after the fork and receives into it.
Snapshot Sent;

// How many plans a worker gets, rounded up. With 10 plans and a stride of 4, worker 1 tries 1, 5
// and 9, and worker 3 tries 3 and 7. It must match the loop in Serve, or the parent would wait for
// bytes that never come.
size_t Share(int32_t plans, int32_t first, int32_t stride) {
    return first >= plans ? 0 : static_cast<size_t>((plans - first + stride - 1) / stride);
}

// A worker's whole life: read a request, run its share, answer, repeat. It leaves through _exit,
// so the exit handlers and stdio buffers inherited from the parent are not run or flushed a second
// time.
[[noreturn]] void Serve(int requestFd, int replyFd) {
    InLookAhead = true;
    std::vector<Plan> plans;
    std::vector<PlanOutcome> outcomes;
    for (;;) {
        RequestHeader header;
        if (!ReadAll(requestFd, &header, sizeof header)) _exit(0);  // the bot has finished
        plans.resize(static_cast<size_t>(header.plans));
        const bool whole = ReadAll(requestFd, plans.data(), plans.size() * sizeof(Plan)) &&
                           ReadAll(requestFd, &Sent, sizeof Sent);
        if (!whole) _exit(1);
        outcomes.clear();
        for (int32_t i = header.first; i < header.plans; i += header.stride) {
            // Each plan has changed the globals, so the next one starts from the snapshot again.
            Restore(Sent);
            outcomes.push_back(RunPlan(plans[static_cast<size_t>(i)], header.carry, header.horizon));
        }
        if (!WriteAll(replyFd, outcomes.data(), outcomes.size() * sizeof(PlanOutcome))) _exit(1);
    }
}

void StartPool() {
    PoolStarted = true;
    // Empties the stdio buffers before forking, so no child carries a copy of text still waiting
    // to be written, such as the key script.
    std::fflush(nullptr);
    for (int w = 0; w < MaxWorkers; ++w) {
        int toWorker[2];
        int fromWorker[2];
        if (pipe(toWorker) != 0 || pipe(fromWorker) != 0) {
            std::perror("mofu-bot: pipe");
            std::exit(1);
        }
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("mofu-bot: fork");
            std::exit(1);
        }
        if (pid == 0) {
            close(toWorker[1]);
            close(fromWorker[0]);
            // A worker also inherits the parent's ends for the workers forked before it. If it
            // kept them, closing a request pipe would not give the earlier worker its end of file,
            // and StopPlanner would wait forever.
            for (int v = 0; v < w; ++v) {
                close(Pool[static_cast<size_t>(v)].request);
                close(Pool[static_cast<size_t>(v)].reply);
            }
            Serve(toWorker[0], fromWorker[1]);
        }
        // With the parent's copies closed, a worker that dies shows up as end of file on its reply
        // pipe.
        close(toWorker[0]);
        close(fromWorker[1]);
        Pool[static_cast<size_t>(w)] = Worker{pid, toWorker[1], fromWorker[0]};
    }
}

}  // namespace

// Shrinks each hit mask to the smallest box around its set cells, for Clearance to measure
// between. The masks must be loaded by then; without a player mask the ship's box stays at zero.
void PlannerInit() {
    if (playerMask != nullptr) {
        // Starts inside out, so the first set cell fixes all four sides. The maxima are one past
        // the cell: columns 3 and 4 give 3 and 5.
        CellBox box{8, 12, 0, 0};
        for (int j = 0; j < 12; ++j) {
            for (int k = 0; k < 8; ++k) {
                if (playerMask[8 * j + k] == 0) continue;
                box.minX = std::min(box.minX, k);
                box.maxX = std::max(box.maxX, k + 1);
                box.minY = std::min(box.minY, j);
                box.maxY = std::max(box.maxY, j + 1);
            }
        }
        ShipBox = box;
    }
    for (int i = 0; i < BulletClassCount; ++i) {
        const BulletClass& c = Bullets->classes[i];
        CellBox box{1 << 20, 1 << 20, 0, 0};
        if (c.inUse && c.mask != nullptr) {
            const int w2 = c.frameWidth / 2;
            const int h2 = c.height / 2;
            // The hit test reads the first frame's columns of every row.
            for (int r = 0; r < h2; ++r) {
                for (int k = 0; k < w2; ++k) {
                    // A mask row holds all frames side by side. With 4 frames of 8 cells, row 2,
                    // column 3 is at 4 * 8 * 2 + 3 = 67.
                    if (c.mask[c.frames * w2 * r + k] != 1) continue;
                    box.minX = std::min(box.minX, k);
                    box.maxX = std::max(box.maxX, k + 1);
                    box.minY = std::min(box.minY, r);
                    box.maxY = std::max(box.maxY, r + 1);
                }
            }
        }
        // No cell was found, since a single one makes maxX at least 1. The zero box is what
        // Clearance skips as empty.
        if (box.maxX == 0) box = CellBox{};
        ClassBoxes[static_cast<size_t>(i)] = box;
    }
}

// Returns one outcome per plan, in the order of the plans, and waits until all are in. If a pipe
// read or write fails, the whole program exits instead of choosing keys from partial results.
std::vector<PlanOutcome> TryPlans(const std::vector<Plan>& plans, const LoopCarry& carry, int workers,
                                  int horizon) {
    if (!PoolStarted) StartPool();
    const auto count = static_cast<int32_t>(plans.size());
    // No more workers are used than there are plans: 3 plans with 8 workers make 3 shares. An
    // empty list still gives a stride of 1, which keeps the division in Share valid.
    const int32_t stride = std::max(1, std::min<int32_t>({workers, MaxWorkers, count}));
    Take(Sent);
    bool failed = false;
    // All requests go out before any answer is read, so the workers compute side by side. Each
    // reads its request whole before it starts.
    for (int32_t w = 0; w < stride && !failed; ++w) {
        const RequestHeader header{carry, count, w, stride, horizon};
        const int fd = Pool[static_cast<size_t>(w)].request;
        failed = !WriteAll(fd, &header, sizeof header) ||
                 !WriteAll(fd, plans.data(), plans.size() * sizeof(Plan)) ||
                 !WriteAll(fd, &Sent, sizeof Sent);
    }
    std::vector<PlanOutcome> outcomes(plans.size());
    std::vector<PlanOutcome> part;
    for (int32_t w = 0; w < stride && !failed; ++w) {
        part.resize(Share(count, w, stride));
        failed = !ReadAll(Pool[static_cast<size_t>(w)].reply, part.data(), part.size() * sizeof(PlanOutcome));
        // Puts the shares back in place: with a stride of 4, the third outcome of worker 1 goes to
        // 1 + 2 * 4 = 9.
        for (size_t j = 0; j < part.size(); ++j)
            outcomes[static_cast<size_t>(w) + j * static_cast<size_t>(stride)] = part[j];
    }
    if (failed) {
        std::fprintf(stderr, "mofu-bot: a look-ahead worker failed\n");
        std::exit(1);
    }
    return outcomes;
}

void StopPlanner() {
    if (!PoolStarted) return;
    // Closing the request pipe is the signal to stop: the worker waiting for a header reads end of
    // file and exits. All pipes are closed before the first wait.
    for (Worker& w : Pool) {
        close(w.request);
        close(w.reply);
    }
    for (Worker& w : Pool) {
        int status = 0;
        // Collects each child so none is left as a zombie, repeating a wait that a signal
        // interrupted.
        while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    PoolStarted = false;
}
