// The game without a window: the same start-up and loop on the headless host, run from a game
// folder, with a virtual clock, keys from a script, frames saved as PNG and the final state
// written as JSON.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/loop.h"
#include "game/modes.h"
#include "game/replay_session.h"
#include "game/replay_state.h"
#include "game/startup.h"
#include "game/state.h"
#include "game/window.h"
#include "platform/host/headless_host.h"
#include "platform/sound_bank.h"

namespace {
// One key going down or up as a tick starts. ReadKeyScript lets in ticks 0 .. 2^30 and keys that
// ParseKey knows.
struct KeyEvent {
    long tick;
    int vk;
    bool down;
};

// A picture to save as that tick ends. Several requests may name the same tick, and each is
// written.
struct PngRequest {
    long tick;
    std::string path;
};

// What the run looked like after its last tick (the managers are gone once the loop ends).
struct FinalState {
    int32_t mode = 0;
    int32_t tick = 0;
    int32_t stage = 0;
    int32_t scroll = 0;
    int32_t score = 0;
    int32_t hits = 0;
    int32_t shipX = 0;
    int32_t shipY = 0;
    int32_t exploding = 0;
    int32_t rapidFire = 0;
    int32_t fireMeter = 0;
    int32_t fineClock = 0;
    int enemies = 0;
    int bullets = 0;
    int effects = 0;
    int shots = 0;
    HighScoreTable highScores = {};
};

HeadlessHost* Runner = nullptr;
long TickLimit = -1;  // -1: no limit
// Ticks started so far, the first being 1. Key events and picture requests are matched against
// this count, not against Game.tick.
long TicksRun = 0;
// Keeps the exit command from being posted twice, should both the tick limit and the replay's end
// ask for it.
bool QuitPosted = false;
std::vector<KeyEvent> KeyScript;
// The first event not yet applied. It only moves forward, so the script has to be complete and
// sorted before the first ApplyKeys.
std::size_t NextKeyEvent = 0;
std::vector<PngRequest> PngRequests;
// A picture that cannot be written does not stop the run; main turns this into exit code 1 at the
// end.
bool PngFailed = false;
FinalState Final;
ReplaySession Replay;

struct KeyName {
    const char* name;
    int vk;
};
// ParseKey compares these after raising the text to capitals and dropping a leading VK_, so an
// entry must be in capitals and without that prefix. Two names may mean one key, as RETURN and
// ENTER do.
constexpr KeyName KeyNames[] = {
    {"LBUTTON", VK_LBUTTON}, {"RBUTTON", VK_RBUTTON}, {"MBUTTON", VK_MBUTTON}, {"BACK", VK_BACK},
    {"TAB", VK_TAB},         {"RETURN", VK_RETURN},   {"ENTER", VK_RETURN},    {"SHIFT", VK_SHIFT},
    {"CONTROL", VK_CONTROL}, {"MENU", VK_MENU},       {"ALT", VK_MENU},        {"ESCAPE", VK_ESCAPE},
    {"SPACE", VK_SPACE},     {"LEFT", VK_LEFT},       {"UP", VK_UP},           {"RIGHT", VK_RIGHT},
    {"DOWN", VK_DOWN},
};

// Takes the text only if the whole of it is a number within low .. high, and leaves value alone
// otherwise. Base 0 reads C notation: 0x10 is 16, and 010 is 8.
bool ParseNumber(const char* text, long low, long high, long& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    // strtol tells of an overflow through errno and never clears it, so an older error would look
    // like one.
    errno = 0;
    const long parsed = std::strtol(text, &end, 0);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// A virtual-key name (Z, F11, LEFT, NUMPAD2, RETURN, ...) or a number 0 .. 255.
bool ParseKey(const std::string& text, int& vk) {
    std::string name;
    for (char c : text) name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (name.size() > 3 && name.compare(0, 3, "VK_") == 0) name.erase(0, 3);
    // The virtual key of a letter or digit is its character code: Z is 90. A single digit thus
    // means the digit key, 5 being 53; key number 5 has to be written as 0x05.
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
        vk = name[0];
        return true;
    }
    for (const KeyName& entry : KeyNames) {
        if (name == entry.name) {
            vk = entry.vk;
            return true;
        }
    }
    long number = 0;
    // F alone was taken as a letter above. F11 becomes VK_F1 + 10, and F25 is out of range and
    // ends up refused.
    if (name.size() >= 2 && name[0] == 'F' && ParseNumber(name.c_str() + 1, 1, 24, number)) {
        vk = VK_F1 + static_cast<int>(number) - 1;
        return true;
    }
    if (name.size() == 7 && name.compare(0, 6, "NUMPAD") == 0 && name[6] >= '0' && name[6] <= '9') {
        vk = VK_NUMPAD0 + (name[6] - '0');
        return true;
    }
    // Reads the text as it was given, prefix and all: 0x25 is key 37, while VK_0x25 is no key.
    if (ParseNumber(text.c_str(), 0, 255, number)) {
        vk = static_cast<int>(number);
        return true;
    }
    return false;
}

// One event a line: "TICK KEY down" or "TICK KEY up"; '#' starts a comment. Events of tick 0
// hold keys before the loop starts (held at launch, so no press).
bool ReadKeyScript(const char* path) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        std::fprintf(stderr, "mofu-headless: cannot open the key script %s: %s\n", path,
                     std::strerror(errno));
        return false;
    }
    char line[1024];
    int lineNumber = 0;
    bool ok = true;
    while (ok && std::fgets(line, sizeof line, file) != nullptr) {
        ++lineNumber;
        // Cutting the line at the mark leaves a line of pure comment with no fields, which is
        // skipped like a blank one.
        if (char* comment = std::strchr(line, '#')) *comment = '\0';
        char tickText[64] = {};
        char keyText[64] = {};
        char actionText[64] = {};
        char extra[2] = {};
        // Each width is one less than its buffer, for the closing zero. The fourth field is there
        // to catch a surplus word: it makes the count 4, and the line is refused.
        const int fields = std::sscanf(line, "%63s %63s %63s %1s", tickText, keyText, actionText, extra);
        if (fields <= 0) continue;
        KeyEvent event{};
        const bool down = std::strcmp(actionText, "down") == 0;
        const bool up = std::strcmp(actionText, "up") == 0;
        // The first wrong line ends the reading. Events read before it stay in the list, but main
        // stops on the false result.
        if (fields != 3 || !ParseNumber(tickText, 0, 1L << 30, event.tick) || !ParseKey(keyText, event.vk) ||
            !(down || up)) {
            std::fprintf(stderr, "mofu-headless: %s line %d: expected \"TICK KEY down\" or \"TICK KEY up\"\n",
                         path, lineNumber);
            ok = false;
            break;
        }
        event.down = down;
        // Events are applied in tick order, and in file order within a tick.
        std::size_t at = KeyScript.size();
        while (at > 0 && KeyScript[at - 1].tick > event.tick) --at;
        // Goes in behind events of the same tick: lines for ticks 5, 3, 5 end up as 3, 5, 5 with
        // the two fives in file order. A second --keys file is merged into the same list.
        KeyScript.insert(KeyScript.begin() + static_cast<std::ptrdiff_t>(at), event);
    }
    std::fclose(file);
    return ok;
}

// Applies what is due up to and including this tick. A key that goes down and up within one tick
// ends up as up, since no tick runs between the two.
void ApplyKeys(long tick) {
    while (NextKeyEvent < KeyScript.size() && KeyScript[NextKeyEvent].tick <= tick) {
        Runner->SetKey(KeyScript[NextKeyEvent].vk, KeyScript[NextKeyEvent].down);
        ++NextKeyEvent;
    }
}

// Overwrites the copy as each tick ends, so the last tick's values are left. When no tick runs,
// the zeros from the start are what WriteState prints.
void RecordState() {
    Final.mode = Game.mode;
    Final.tick = Game.tick;
    Final.stage = Game.stage;
    Final.scroll = Game.scroll;
    Final.score = Game.score;
    Final.hits = Game.hits;
    Final.shipX = Game.shipX;
    Final.shipY = Game.shipY;
    Final.exploding = Game.exploding;
    Final.rapidFire = Game.rapidFire;
    Final.fireMeter = fireMeter;
    Final.fineClock = fineClock;
    const LiveCounts live = CountLiveObjects();
    Final.enemies = live.enemies;
    Final.bullets = live.bullets;
    Final.effects = live.effects;
    Final.shots = live.shots;
    Final.highScores = Game.highScores;
}

// Counts first, so that the first tick is 1 when its keys are looked up. The script's keys are in
// the host before the replay session has its turn.
void TickStarts() {
    ++TicksRun;
    ApplyKeys(TicksRun);
    Replay.TickStart();
}

// Quit as the menu's exit command does: the window goes, and with it the loop.
void PostExit() {
    // Goes straight to the headless host, not through the replay's host on top. It is merely
    // queued: the loop acts on it when it takes the message.
    Message exitCommand;
    exitCommand.message = WM_COMMAND;
    exitCommand.wParam = CommandExit;
    Runner->PostMessage(exitCommand);
    QuitPosted = true;
}

// The exit command comes last, so the picture and the state of the final tick are taken before
// anything is torn down.
void TickEnds() {
    Replay.TickEnd();
    for (const PngRequest& request : PngRequests) {
        // Saves the frame presented last by the end of this tick. If none has been presented yet,
        // SavePng returns false and that counts as a failure too.
        if (request.tick == TicksRun && !Runner->SavePng(request.path.c_str())) {
            std::fprintf(stderr, "mofu-headless: cannot write the frame of tick %ld to %s\n", request.tick,
                         request.path.c_str());
            PngFailed = true;
        }
    }
    RecordState();
    // With a limit of 3 the command is posted as tick 3 ends.
    if (TickLimit >= 0 && TicksRun >= TickLimit && !QuitPosted) PostExit();
    // The replay's last tick ends the run, as the exit command does.
    if (Replay.Replaying() && Replay.Player().Done() && !QuitPosted) PostExit();
}

void LoopEnds() {
    Replay.LoopEnd();
}

void ModeChanged(int before, int after) {
    // One line a change: the tick, the old mode, the new mode. A change before the first tick
    // shows tick 0.
    if (before != after) std::printf("%ld %d %d\n", TicksRun, before, after);
}

bool WriteState(const char* path) {
    FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        std::fprintf(stderr, "mofu-headless: cannot write the state to %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::fprintf(
        file,
        "{\"mode\": %d, \"tick\": %d, \"ticksRun\": %ld, \"stage\": %d, \"scroll\": %d, \"score\": %d, "
        "\"hits\": %d, \"shipX\": %d, \"shipY\": %d, \"exploding\": %d, \"rapidFire\": %d, "
        "\"fireMeter\": %d, \"fineClock\": %d, \"enemies\": %d, \"bullets\": %d, \"effects\": %d, "
        "\"shots\": %d, \"highScores\": [",
        Final.mode, Final.tick, TicksRun, Final.stage, Final.scroll, Final.score, Final.hits, Final.shipX,
        Final.shipY, Final.exploding, Final.rapidFire, Final.fireMeter, Final.fineClock, Final.enemies,
        Final.bullets, Final.effects, Final.shots);
    // The table's rows, best first; a name as its glyphs up to the end mark or the tenth.
    for (int row = 0; row < 5; ++row) {
        std::fprintf(file, "%s{\"score\": %d, \"hits\": %d, \"name\": [", row == 0 ? "" : ", ",
                     Final.highScores.scores[row], Final.highScores.hits[row]);
        // The count is tested before the glyph, so a name that fills all ten places without an end
        // mark is not read past its end.
        for (int word = 0; word < 10 && Final.highScores.names[row][word] != -1; ++word) {
            std::fprintf(file, "%s%d", word == 0 ? "" : ", ", Final.highScores.names[row][word]);
        }
        std::fprintf(file, "]}");
    }
    std::fprintf(file, "]}\n");
    // The text may be written out only by the close, so its result decides whether the state was
    // saved.
    return std::fclose(file) == 0;
}

// Returns 2, the exit code for a wrong command line, so that main can return the call itself.
int Usage(const char* problem) {
    std::fprintf(
        stderr,
        "mofu-headless: %s\n"
        "usage: mofu-headless [--ticks N] [--keys FILE] [--seed N] [--png TICK:PATH]... [--state PATH]\n"
        "                     [--record FILE] [--replay FILE [--verify] [--force]]\n",
        problem);
    return 2;
}
}  // namespace

// Reads the whole command line before the game starts. It ends with 2 for a bad option or key
// script and with 1 for a state or picture that could not be written; otherwise the replay
// session, the game or the replay's player decides the code.
int main(int argc, char** argv) {
    const char* statePath = nullptr;
    const char* recordPath = nullptr;
    const char* replayPath = nullptr;
    ReplayPlayer::Options replayOptions;
    bool keysGiven = false;
    bool seedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // These two take no value, so they are dealt with before the tests that ask for one.
        if (option == "--verify" || option == "--force") {
            (option == "--verify" ? replayOptions.verify : replayOptions.force) = true;
            continue;
        }
        if (option == "--record" || option == "--replay") {
            if (value == nullptr) return Usage((option + " needs a value").c_str());
            // Steps over the value, or the next turn would read it as an option.
            ++i;
            (option == "--record" ? recordPath : replayPath) = value;
            continue;
        }
        if (option == "--ticks" || option == "--keys" || option == "--seed" || option == "--png" ||
            option == "--state") {
            if (value == nullptr) return Usage((option + " needs a value").c_str());
            ++i;
        } else {
            return Usage(("unknown option " + option).c_str());
        }
        long number = 0;
        if (option == "--ticks") {
            if (!ParseNumber(value, 0, 1L << 30, number)) return Usage("--ticks needs a count 0 .. 2^30");
            TickLimit = number;
        } else if (option == "--keys") {
            if (!ReadKeyScript(value)) return 2;
            keysGiven = true;
        } else if (option == "--seed") {
            if (!ParseNumber(value, 0, 0xFFFFFFFFL, number))
                return Usage("--seed needs a number 0 .. 4294967295");
            Startup.fixedSeed = true;
            Startup.seed = static_cast<uint32_t>(number);
            seedGiven = true;
        } else if (option == "--png") {
            const char* colon = std::strchr(value, ':');
            // Split at the first colon, so the path may hold more: 120:out/a:b.png is tick 120 and
            // out/a:b.png. Tick 0 is refused because pictures are taken as a tick ends, and the
            // first is 1.
            if (colon == nullptr || colon[1] == '\0' ||
                !ParseNumber(std::string(value, colon).c_str(), 1, 1L << 30, number)) {
                return Usage("--png needs TICK:PATH with TICK from 1");
            }
            PngRequests.push_back({number, colon + 1});
        } else {
            statePath = value;
        }
    }

    // No window and no audio at all: the sound rules and the music commands still run, on an
    // offline device and a sequencer with no output, so a run is the same on every machine.
    _usesilentaudio();
    // Checked after the loop, so the order of the options does not matter.
    if (replayPath != nullptr && (keysGiven || seedGiven)) {
        return Usage("a replay brings its own keys and seed: --keys and --seed go without --replay");
    }
    if (replayPath == nullptr && (replayOptions.verify || replayOptions.force)) {
        return Usage("--verify and --force go with --replay");
    }
    // Static, so that the pointer in Runner stays valid until the program ends.
    static HeadlessHost host;
    Runner = &host;
    int failCode = 0;
    if (!Replay.Open(host, replayPath, replayOptions, recordPath, failCode)) return failCode;
    // The game talks to the session's top host, while Runner still reaches the headless host
    // beneath for keys, messages and frames.
    SetHost(&Replay.Top());
    ApplyKeys(0);
    // The hooks have to be in place before RunGame, which runs the whole loop.
    OnTickStart = TickStarts;
    OnTickEnd = TickEnds;
    OnLoopEnd = LoopEnds;
    OnModeChange = ModeChanged;
    // Line by line even into a file or pipe, where stdout is otherwise written in large blocks, so
    // that each mode change shows at once.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // No tick at all: start-up only, then the exit command before the first tick.
    if (TickLimit == 0 || (Replay.Replaying() && Replay.Player().Done())) PostExit();

    int result = Replay.Close(RunGame());
    // The state is written even after a failed run, since WriteState is called before the result
    // is looked at. An error code from the run is kept; 1 replaces only a 0.
    if (statePath != nullptr && !WriteState(statePath) && result == 0) return 1;
    if (PngFailed && result == 0) return 1;
    // The replay's own verdict counts last, when nothing else has gone wrong.
    if (Replay.Replaying() && result == 0) result = Replay.Player().ExitCode();
    return result;
}
