// mofu-bot: plays the stage on the headless host, in this process, and writes the keys it
// pressed as a key script for mofu-headless --keys. It starts the game from the title, dodges
// by trying key plans ahead on copies of the game, taps the fire key, spells a short name and
// rolls the high scores back to the title.
//
//     mofu-bot --seed S --keys-out PATH [--ticks LIMIT]
//
// Run from a game folder. Exit code 0 when the ending was reached, 1 otherwise, 2 on bad
// arguments. Mode changes are printed as mofu-headless prints them; the last line on standard
// error gives the ticks run, which mofu-headless --ticks takes to replay the same game. The
// run stops when the ship is lost, when the title comes back, or after LIMIT ticks (100000).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/keyboard.h"
#include "game/loop.h"
#include "game/modes.h"
#include "game/names.h"
#include "game/startup.h"
#include "game/state.h"
#include "game/window.h"
#include "platform/host/headless_host.h"
#include "platform/sound_bank.h"
#include "tools/bot/planner.h"
#include "tools/bot/tactics.h"

namespace {

// A game that neither ends nor is lost stops here unless --ticks says otherwise.
constexpr long DefaultTickLimit = 100000;

HeadlessHost* Runner = nullptr;
FILE* Script = nullptr;
long TickLimit = DefaultTickLimit;
long TicksRun = 0;
bool QuitPosted = false;
bool EndingReached = false;
bool ShipLost = false;
bool BackAtTitle = false;
bool PlannerReady = false;
LoopCarry Carry;
bool RapidAtRead = false;

// What the look-ahead said the tick would leave behind.
bool HavePrediction = false;
uint64_t Predicted = 0;
long Mismatches = 0;

// Name entry and the roll.
int EntryStep = 0;
long EntryWait = 0;
long LastTap = -100;

void Press(int vk, const char* name, uint8_t& held, bool down) {
    if ((held != 0) == down) return;
    held = down ? 1 : 0;
    Runner->SetKey(vk, down);
    std::fprintf(Script, "%ld %s %s\n", TicksRun, name, down ? "down" : "up");
}

void Hold(const KeySet& keys) {
    Press(VK_LEFT, "LEFT", Carry.held.left, keys.left != 0);
    Press(VK_RIGHT, "RIGHT", Carry.held.right, keys.right != 0);
    Press(VK_UP, "UP", Carry.held.up, keys.up != 0);
    Press(VK_DOWN, "DOWN", Carry.held.down, keys.down != 0);
    Press(FireKeyZ, "Z", Carry.held.fire, keys.fire != 0);
}

// Name entry: take the glyph under the pointer, turn one glyph on and take that, then turn
// back past the first glyph to the last one, done.
KeySet NameKeys() {
    KeySet k;
    if (Game.phase != 0) return k;
    const int wheel = Game.shipY;
    auto tap = [&](int nextStep) {
        if (Carry.held.fire) return;  // released first, so the press is new
        k.fire = 1;
        EntryStep = nextStep;
        EntryWait = TicksRun + 6;
    };
    if (TicksRun < EntryWait) return k;
    switch (EntryStep) {
        case 0:
            tap(1);
            break;
        case 1:
            if (wheel != 4)
                k.right = 1;
            else
                tap(2);
            break;
        case 2:
            if (wheel / 4 != GlyphDone)
                k.left = 1;
            else
                tap(3);
            break;
        default:
            break;
    }
    return k;
}

// The roll: one press skips it to its end, the next goes back to the title.
KeySet RollKeys() {
    KeySet k;
    if (TicksRun - LastTap >= 8) {
        k.fire = 1;
        LastTap = TicksRun;
    }
    return k;
}

void TickStarts() {
    ++TicksRun;
    Carry.tick = TicksRun;
    RapidAtRead = Game.rapidFire != 0;
    HavePrediction = false;
    if (!PlannerReady) {
        PlannerInit();
        PlannerReady = true;
        if (invincible) std::fprintf(stderr, "mofu-bot: the settings file switches invincibility on\n");
    }
    KeySet keys;
    switch (Game.mode) {
        case Title:
            keys.fire = TicksRun == 5;
            break;
        case StageStart:
        case Playing:
            if (!Game.exploding) {
                const PlayChoice choice = ChoosePlayKeys(Carry);
                keys = choice.keys;
                Predicted = choice.predicted;
                HavePrediction = true;
            }
            break;
        case NameEntry:
            if (EntryWait == 0) EntryWait = TicksRun + 20;
            keys = NameKeys();
            break;
        case HighScores:
            keys = RollKeys();
            break;
        default:
            break;
    }
    Hold(keys);
}

void PostExit() {
    Message exitCommand;
    exitCommand.message = WM_COMMAND;
    exitCommand.wParam = CommandExit;
    Runner->PostMessage(exitCommand);
    QuitPosted = true;
}

void TickEnds() {
    // The loop's tap window count, kept as the loop keeps it: the fire signal is a new press,
    // or the key held while rapid fire was on when the keys were read.
    const bool fire = RapidAtRead ? (Controls.keyDown[FireKeyZ] != 0 || Controls.keyDown[VK_F11] != 0)
                                  : (Controls.keyPressed[FireKeyZ] == 1 || Controls.keyPressed[VK_F11] == 1);
    FireMeterStep(fire, Carry.ticksSinceFire, false);
    if (HavePrediction && StateDigest() != Predicted) ++Mismatches;
    if (Game.exploding && (Game.mode == Playing || Game.mode == StageStart)) ShipLost = true;
    const bool stop = ShipLost || BackAtTitle || TicksRun >= TickLimit;
    if (stop && !QuitPosted) PostExit();
}

void ModeChanged(int before, int after) {
    if (InLookAhead) return;
    if (before != after) std::printf("%ld %d %d\n", TicksRun, before, after);
    if (after == Ending) EndingReached = true;
    if (after == Title && before != Title) BackAtTitle = true;
}

bool ParseNumber(const char* text, long low, long high, long& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 0);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

int Usage(const char* problem) {
    std::fprintf(stderr,
                 "mofu-bot: %s\n"
                 "usage: mofu-bot --seed S --keys-out PATH [--ticks LIMIT]   (run from a game folder)\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* keysOut = nullptr;
    bool seedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option != "--seed" && option != "--keys-out" && option != "--ticks") {
            return Usage(("unknown option " + option).c_str());
        }
        if (value == nullptr) return Usage((option + " needs a value").c_str());
        ++i;
        long number = 0;
        if (option == "--seed") {
            if (!ParseNumber(value, 0, 0xFFFFFFFFL, number))
                return Usage("--seed needs a number 0 .. 4294967295");
            Startup.fixedSeed = true;
            Startup.seed = static_cast<uint32_t>(number);
            seedGiven = true;
        } else if (option == "--ticks") {
            if (!ParseNumber(value, 1, 1L << 30, number)) return Usage("--ticks needs a count 1 .. 2^30");
            TickLimit = number;
        } else {
            keysOut = value;
        }
    }
    if (!seedGiven) return Usage("--seed is needed: the script replays only with the same seed");
    if (keysOut == nullptr) return Usage("--keys-out is needed");
    Script = std::fopen(keysOut, "w");
    if (Script == nullptr) {
        std::fprintf(stderr, "mofu-bot: cannot write %s: %s\n", keysOut, std::strerror(errno));
        return 2;
    }
    std::fprintf(Script, "# mofu-bot --seed %u\n", Startup.seed);

    // The same set-up as mofu-headless, in the same order, so that the script replays this game.
    _usesilentaudio();
    static HeadlessHost host;
    Runner = &host;
    SetHost(&host);
    OnTickStart = TickStarts;
    OnTickEnd = TickEnds;
    OnModeChange = ModeChanged;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const int result = RunGame();
    StopPlanner();
    std::fclose(Script);
    std::fprintf(stderr,
                 "mofu-bot: %ld ticks, %s, score %d, %ld wide, %ld long and %ld homing searches, %ld "
                 "look-ahead misses\n",
                 TicksRun, EndingReached ? "ending reached" : (ShipLost ? "ship lost" : "no ending"),
                 Game.score, Searches.wide, Searches.longer, Searches.homing, Mismatches);
    if (result != 0) return 1;
    return EndingReached ? 0 : 1;
}
