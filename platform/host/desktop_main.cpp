// The game on the desktop: a real window through the SDL2 host.
//
//   mofu                  plays
//   mofu --record FILE    plays and records the run into FILE
//   mofu --replay FILE    shows a recorded run at its own pace; Escape ends it
#include <cstdio>
#include <cstring>

#include "game/loop.h"
#include "game/replay_session.h"
#include "platform/host/desktop_host.h"
#include "platform/host/host.h"

namespace {
ReplaySession Replay;

void TickStarts() {
    Replay.TickStart();
}
void TickEnds() {
    Replay.TickEnd();
}
void LoopEnds() {
    Replay.LoopEnd();
}

int Usage(const char* problem) {
    std::fprintf(stderr, "mofu: %s\nusage: mofu [--record FILE] [--replay FILE [--force]]\n", problem);
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    const char* recordPath = nullptr;
    const char* replayPath = nullptr;
    ReplayPlayer::Options replayOptions;
    // Keys are the player's again once the replay ends, by Escape or at its last tick.
    replayOptions.escapeEnds = true;
    replayOptions.backToTitle = true;
    replayOptions.titleSuffix = " - replay";
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        if (std::strcmp(option, "--force") == 0) {
            replayOptions.force = true;
        } else if (std::strcmp(option, "--record") == 0 || std::strcmp(option, "--replay") == 0) {
            if (i + 1 >= argc) return Usage("--record and --replay need a file");
            (std::strcmp(option, "--record") == 0 ? recordPath : replayPath) = argv[++i];
        } else {
            return Usage("unknown option");
        }
    }
    if (replayPath == nullptr && replayOptions.force) return Usage("--force goes with --replay");

    int code = 0;
    {
        DesktopHost host;
        int failCode = 0;
        if (!Replay.Open(host, replayPath, replayOptions, recordPath, failCode)) return failCode;
        SetHost(&Replay.Top());
        OnTickStart = TickStarts;
        OnTickEnd = TickEnds;
        OnLoopEnd = LoopEnds;
        code = Replay.Close(RunGame());
        SetHost(nullptr);
    }
    return code;
}
