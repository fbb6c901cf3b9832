#pragma once
// Recording a run into a replay file and playing one back. Both stand between the game and its
// host: the recorder notes the key table every tick reads, the player hands the game the
// recorded one. Each also needs the loop's tick watchers called at the start and the end of
// every tick and once after the loop, before the teardown.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/replay_file.h"
#include "platform/host/forwarding_host.h"

// The exit codes of a replay that cannot be played to its end or does not play as recorded.
constexpr int ExitReplayBad = 2;
constexpr int ExitReplayDesync = 5;

// The data files whose bytes the rules read, by their names in the game folder.
int ReplayDataFileNames(const char* const** names);

class ReplayRecorder : public ForwardingHost {
  public:
    // Starts a recording into path, written through a side file (path + ".part") that is flushed
    // at every checkpoint and put in place by Finish. False, with one line on standard error,
    // when the side file cannot be made.
    bool Begin(const char* path, Host& inner);
    void TickStart();
    void TickEnd();
    void LoopEnd();
    // Writes the end mark and puts the file in place. False, with one line, when it cannot.
    bool Finish();
    // A game that never started leaves no recording: the side file goes.
    void Abandon();

    void GetKeyboardState(uint8_t state[256]) override;

  private:
    void WriteHeader();
    void Drain();

    ReplayEncoder encoder;
    std::string finalPath;
    std::string sidePath;
    std::FILE* file = nullptr;
    bool failed = false;
    bool headerWritten = false;
    uint8_t keys[256] = {};
    uint8_t launchKeys[256] = {};
    int32_t previousFine = 0;
    int32_t fineAtTickEnd = 0;
    uint32_t steps = 0;
    ReplayHeader header;
    ReplayCheckpoint last;
    bool haveLast = false;
};

class ReplayPlayer : public ForwardingHost {
  public:
    struct Options {
        bool verify = false;       // compare every checkpoint, stop at the first difference
        bool force = false;        // play even when the data files differ
        bool escapeEnds = false;   // Escape (the real keyboard's) ends the playback
        bool backToTitle = false;  // at the end the game goes on from the title instead of quitting
        std::string titleSuffix;   // added to the window title while the replay plays
    };

    // Reads and checks the replay and the data files beside the game; sets the start-up seed and
    // the invincibility. False, with one line on standard error naming the fault, when the replay
    // cannot be played at all.
    bool Load(const char* path, const Options& options, Host& inner);
    void TickStart();
    void TickEnd();
    void LoopEnd();

    // True while the recorded ticks are being played.
    bool Playing() const { return playing; }
    // True once the last recorded tick has been played (or the playback stopped).
    bool Done() const { return done; }
    uint32_t RecordedTicks() const { return goodTicks; }
    // 0, ExitReplayBad when the file stops before its end or is damaged, ExitReplayDesync when a
    // checkpoint differed under verification.
    int ExitCode() const { return exitCode; }

    bool CreateMainWindow(const char* title, int clientWidth, int clientHeight, WindowProc proc) override;
    bool PeekMessage(Message& out, uint32_t first, uint32_t last) override;
    void GetKeyboardState(uint8_t state[256]) override;

  private:
    void Stop();
    bool Compare(const ReplayCheckpoint& recorded, int number);

    Options options;
    std::string path;
    std::vector<uint8_t> bytes;
    ReplayHeader header;
    ReplayDecoder decoder;
    std::string problem;  // why the stream stops before its end mark, if it does
    uint32_t goodTicks = 0;
    uint32_t played = 0;
    int checkpoints = 0;
    bool ended = false;  // the stream has its end mark
    bool desyncSeen = false;
    bool escapePressed = false;
    bool playing = false;
    bool done = false;
    int exitCode = 0;
    uint8_t keys[256] = {};
    int32_t fine = 0;
    std::string windowTitle;
};

// The recorder and the player as the programs stack them on their host: the player nearer the
// host and the recorder above it, so a replay played while recording is recorded as played.
class ReplaySession {
  public:
    // Loads the replay and begins the recording, each when its path is not null. False, with the
    // one line said, when either cannot be done; failCode is then the program's exit code.
    bool Open(Host& host, const char* replayPath, const ReplayPlayer::Options& options,
              const char* recordPath, int& failCode);
    // What the game is to run on.
    Host& Top() { return *top; }
    // The loop's watchers, in the order the two need them.
    void TickStart();
    void TickEnd();
    void LoopEnd();
    // After the game: a recording is put in place, or left out when the game never started.
    // The game's exit code, or 1 when a recording of a game that ended well was lost.
    int Close(int gameCode);

    bool Replaying() const { return replaying; }
    const ReplayPlayer& Player() const { return player; }

  private:
    ReplayRecorder recorder;
    ReplayPlayer player;
    Host* top = nullptr;
    bool recording = false;
    bool replaying = false;
};
