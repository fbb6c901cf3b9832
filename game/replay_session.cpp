/*
 * Puts a recorder, a player or both between the game and its host, so that a run is saved as key
 * tables and clock steps per tick and can be played again from them. Open builds the stack,
 * TickStart and TickEnd enclose each tick, LoopEnd follows the loop and Close comes last. When
 * recording, the tables the game reads go through the encoder into a side file; when playing, the
 * decoder fills the table the game is given and sets fineClock. Both sides meet in TakeCheckpoint:
 * the recorder stores its result, and the player takes it again at the same tick and compares.
 */
#include "game/replay_session.h"

#include <cerrno>
#include <cstring>

#include "enemies/path.h"
#include "enemies/stage.h"
#include "game/loop.h"
#include "game/modes.h"
#include "game/replay_state.h"
#include "game/startup.h"
#include "game/state.h"
#include "game/version.h"
#include "platform/wrapping.h"

namespace {
// Play reads only stage 1's map; the trajectory is read once at start-up.
const char* const DataFileNames[] = {StageFileNames[1], TrajectoryFileName};
constexpr int DataFileCount = 2;
// A replay of a year's play stays far below this; anything larger is not a replay.
constexpr long LargestReplay = 256L * 1024 * 1024;

// The digest of a file's bytes; present false when it cannot be opened.
ReplayDataFile DigestFile(const char* name) {
    ReplayDataFile file{};
    std::snprintf(file.name, sizeof file.name, "%s", name);
    std::FILE* in = std::fopen(name, "rb");
    if (in == nullptr) return file;
    uint64_t digest = ReplayDigestStart;
    uint8_t chunk[16384];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) digest = ReplayDigest(digest, chunk, got);
    // fread returns 0 at the end of the file and on an error alike, so ferror tells them apart; a
    // file read halfway counts as absent instead of getting the digest of its first part.
    const bool readWell = std::ferror(in) == 0;
    std::fclose(in);
    if (!readWell) return file;
    file.present = 1;
    file.digest = digest;
    return file;
}

// Load asks this before it digests a name found in a replay, so the names listed above are the
// only ones it opens on the replay's word.
bool KnownDataFile(const char* name) {
    for (const char* known : DataFileNames) {
        if (std::strcmp(known, name) == 0) return true;
    }
    return false;
}

// The whole file, or false with errorText set.
bool ReadWhole(const char* path, std::vector<uint8_t>& bytes, std::string& errorText) {
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        errorText = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) {
        // Checked before the chunk is added, so bytes never passes 268,435,456: a file of exactly
        // that size is accepted, one byte more is refused.
        if (bytes.size() + got > static_cast<std::size_t>(LargestReplay)) {
            std::fclose(in);
            errorText = "is larger than a replay can be (256 MiB)";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool readWell = std::ferror(in) == 0;
    std::fclose(in);
    if (!readWell) {
        errorText = "cannot be read";
        return false;
    }
    return true;
}
}  // namespace

int ReplayDataFileNames(const char* const** names) {
    if (names != nullptr) *names = DataFileNames;
    return DataFileCount;
}

// The recorder.

bool ReplayRecorder::Begin(const char* path, Host& host) {
    SetInner(host);
    finalPath = path;
    sidePath = finalPath + ".part";
    file = std::fopen(sidePath.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "mofu: cannot write the recording to %s: %s\n", sidePath.c_str(),
                     std::strerror(errno));
        return false;
    }
    // Only half of the header is filled here. The seed, invincibility, launch keys and first fine
    // clock are added by WriteHeader, which reads them as they stand at the first tick.
    std::snprintf(header.gameVersion, sizeof header.gameVersion, "%s", GameVersion);
    header.dataFileCount = DataFileCount;
    for (int i = 0; i < DataFileCount; ++i) header.dataFiles[i] = DigestFile(DataFileNames[i]);
    return true;
}

void ReplayRecorder::GetKeyboardState(uint8_t state[256]) {
    // With a player below, the table noted is the replayed one the game gets. A second read in a
    // tick overwrites the first, and a tick without a read is encoded with the table of the tick
    // before.
    Inner().GetKeyboardState(state);
    // The read before the first tick is the table of keys held at launch.
    std::memcpy(headerWritten ? keys : launchKeys, state, 256);
}

void ReplayRecorder::WriteHeader() {
    header.invincible = invincible;
    header.seed = Startup.seedUsed;
    header.firstFineClock = fineClock;
    std::memcpy(header.launchKeys, launchKeys, sizeof launchKeys);
    std::memcpy(keys, launchKeys, sizeof keys);
    encoder.Header(header);
    // TickStart subtracts this same clock right after, so the first tick counts 0 steps; the
    // player likewise starts from firstFineClock.
    previousFine = fineClock;
    headerWritten = true;
    Drain();
}

void ReplayRecorder::Drain() {
    std::vector<uint8_t>& bytes = encoder.Bytes();
    if (file != nullptr && !failed && !bytes.empty()) {
        // Flushed at every checkpoint, so a crash or a kill leaves a prefix that plays.
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
            std::fprintf(stderr, "mofu: cannot write the recording to %s: %s\n", sidePath.c_str(),
                         std::strerror(errno));
            failed = true;
        }
    }
    // Emptied even after a failed write, so the buffer does not grow for the rest of the run; the
    // failed flag later makes Finish return false.
    bytes.clear();
}

void ReplayRecorder::TickStart() {
    if (!headerWritten) WriteHeader();
    // Steps run from one tick start to the next, the wait between them included. Starts at clock
    // 1000, 1016 and 1049 give 0, 16 and 33, which the player adds up to the same clocks.
    steps = static_cast<uint32_t>(WrappingSub(fineClock, previousFine));
    previousFine = fineClock;
}

void ReplayRecorder::TickEnd() {
    fineAtTickEnd = fineClock;
    // The tick goes in before its checkpoint, the order in which ReplayPlayer::TickEnd expects
    // them.
    encoder.Tick(keys, steps);
    if (encoder.Ticks() % ReplayCheckpointInterval == 0) {
        encoder.Checkpoint(TakeCheckpoint());
        Drain();
    }
}

void ReplayRecorder::LoopEnd() {
    // The last checkpoint is the state the last tick left. Between ticks only the fine clock
    // moves (the loop steps it while it waits and while the quit is on its way), so it is read
    // as that tick left it.
    const int32_t now = fineClock;
    // Without a tick fineAtTickEnd is still 0 and means nothing, so the live clock stands.
    if (encoder.Ticks() > 0) fineClock = fineAtTickEnd;
    last = TakeCheckpoint();
    fineClock = now;
    haveLast = true;
}

bool ReplayRecorder::Finish() {
    if (file == nullptr) return false;
    if (!headerWritten) WriteHeader();
    // LoopEnd's checkpoint comes first because the managers' tables still stood when it was taken;
    // after the teardown the digest would count them as absent.
    encoder.End(haveLast ? last : TakeCheckpoint());
    Drain();
    // Closing can still fail on buffered bytes, so its result is checked before the rename. The
    // final name appears once everything is written; until then the side file stays where it is.
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (failed || !closed) {
        if (!failed) std::fprintf(stderr, "mofu: cannot finish the recording %s\n", sidePath.c_str());
        return false;
    }
    if (std::rename(sidePath.c_str(), finalPath.c_str()) != 0) {
        std::fprintf(stderr, "mofu: cannot put the recording in place as %s: %s (it stays in %s)\n",
                     finalPath.c_str(), std::strerror(errno), sidePath.c_str());
        return false;
    }
    return true;
}

void ReplayRecorder::Abandon() {
    if (file == nullptr) return;
    std::fclose(file);
    file = nullptr;
    std::remove(sidePath.c_str());
}

// The player.

bool ReplayPlayer::Load(const char* replayPath, const Options& chosen, Host& host) {
    SetInner(host);
    options = chosen;
    path = replayPath;
    std::string why;
    if (!ReadWhole(replayPath, bytes, why)) {
        std::fprintf(stderr, "mofu: the replay %s %s\n", replayPath, why.c_str());
        return false;
    }
    if (!decoder.Open(bytes.data(), bytes.size(), header)) {
        std::fprintf(stderr, "mofu: the replay %s cannot be played: %s\n", replayPath,
                     decoder.Problem().c_str());
        return false;
    }

    // A first pass finds how many ticks the file holds whole, so the playback knows its end.
    uint8_t scratch[256];
    std::memcpy(scratch, header.launchKeys, sizeof scratch);
    for (bool reading = true; reading;) {
        switch (decoder.Next(scratch)) {
            case ReplayDecoder::Event::Tick:
            case ReplayDecoder::Event::Checkpoint:
                break;
            case ReplayDecoder::Event::End:
                ended = true;
                reading = false;
                break;
            case ReplayDecoder::Event::Cut:
            case ReplayDecoder::Event::Damaged:
                // Not a refusal: the whole ticks before the fault are still played, and Stop then
                // reports the problem with ExitReplayBad.
                problem = decoder.Problem();
                reading = false;
                break;
        }
    }
    goodTicks = decoder.TicksRead();

    for (int i = 0; i < header.dataFileCount; ++i) {
        const ReplayDataFile& recorded = header.dataFiles[i];
        if (!KnownDataFile(recorded.name)) {
            std::fprintf(stderr, "mofu: the replay %s names a data file the game does not read: %s\n",
                         replayPath, recorded.name);
            return false;
        }
        const ReplayDataFile here = DigestFile(recorded.name);
        // Presence is compared as well as the digest, so a file missing on one side only is a
        // difference.
        if (here.present == recorded.present && here.digest == recorded.digest) continue;
        if (!options.force) {
            std::fprintf(
                stderr,
                "mofu: the replay %s was recorded with another %s than the one here (--force plays it "
                "anyway)\n",
                replayPath, recorded.name);
            return false;
        }
        std::fprintf(stderr, "mofu: the replay %s was recorded with another %s; playing it anyway\n",
                     replayPath, recorded.name);
    }
    if (std::strcmp(header.gameVersion, GameVersion) != 0) {
        std::fprintf(stderr, "mofu: the replay %s was recorded by game version \"%s\"\n", replayPath,
                     header.gameVersion);
    }

    // Written after every check has passed, so a refused replay leaves Startup as it was. Load has
    // to run before the game's start-up reads these.
    Startup.fixedSeed = true;
    Startup.seed = header.seed;
    Startup.invincibleOverride = header.invincible;
    ReplayHeader again;
    // The scan left the decoder at the end, so the same bytes are opened again to play from the
    // first tick. They opened well before, so neither the result nor the second header is looked
    // at.
    decoder.Open(bytes.data(), bytes.size(), again);
    std::memcpy(keys, header.launchKeys, sizeof keys);
    fine = header.firstFineClock;
    playing = true;
    // With nothing to play the playback is over at once, yet Load succeeds; if the file was cut or
    // damaged, the exit code is already ExitReplayBad.
    if (goodTicks == 0) Stop();
    return true;
}

bool ReplayPlayer::CreateMainWindow(const char* title, int clientWidth, int clientHeight, WindowProc proc) {
    windowTitle = title != nullptr ? title : "";
    const std::string shown = playing ? windowTitle + options.titleSuffix : windowTitle;
    return Inner().CreateMainWindow(shown.c_str(), clientWidth, clientHeight, proc);
}

bool ReplayPlayer::PeekMessage(Message& out, uint32_t first, uint32_t last) {
    if (!Inner().PeekMessage(out, first, last)) return false;
    // A press too quick for any tick to see it held still ends the playback.
    if (playing && out.message == WM_KEYDOWN && out.wParam == static_cast<uint64_t>(VK_ESCAPE))
        escapePressed = true;
    return true;
}

void ReplayPlayer::GetKeyboardState(uint8_t state[256]) {
    if (!playing) {
        Inner().GetKeyboardState(state);
        return;
    }
    // The size is that of the member array, 256 bytes; state is a pointer here, and its sizeof
    // would copy just a few.
    std::memcpy(state, keys, sizeof keys);
}

void ReplayPlayer::Stop() {
    const bool wasPlaying = playing;
    playing = false;
    done = true;
    // Callers that end the run for another reason clear problem first, so this is reached with a
    // text when the good ticks ran out at a fault. An exit code set earlier is kept.
    if (!problem.empty() && exitCode == 0) {
        std::fprintf(stderr, "mofu: the replay %s: %s; played %u ticks\n", path.c_str(), problem.c_str(),
                     played);
        exitCode = ExitReplayBad;
    }
    if (wasPlaying && options.backToTitle) {
        Inner().SetWindowTitle(windowTitle.c_str());
        // Before the first tick the game stands at the title already (and may not be set up).
        if (played > 0) _setmode(Title);
    }
}

void ReplayPlayer::TickStart() {
    if (!playing) return;
    if (options.escapeEnds) {
        uint8_t live[256];
        // This class's own GetKeyboardState would give the recorded keys while playing, so the
        // keyboard is read through Inner. The high bit of an entry means the key is down.
        Inner().GetKeyboardState(live);
        if (escapePressed || (live[VK_ESCAPE] & 0x80) != 0) {
            // Ended by the player: what is left unplayed is no fault of the file.
            problem.clear();
            Stop();
            return;
        }
    }
    if (decoder.Next(keys) != ReplayDecoder::Event::Tick) {
        Stop();
        return;
    }
    fine = WrappingAdd(fine, static_cast<int32_t>(decoder.FineSteps()));
    // Overwrites whatever the loop stepped while it waited, so the tick sees the recorded clock
    // however fast the playback runs.
    fineClock = fine;
    ++played;
}

bool ReplayPlayer::Compare(const ReplayCheckpoint& recorded, int number) {
    const ReplayCheckpoint now = TakeCheckpoint();
    struct Value {
        const char* name;
        int32_t recorded;
        int32_t now;
    };
    const Value values[] = {
        {"mode", recorded.mode, now.mode},          {"tick", recorded.tick, now.tick},
        {"scroll", recorded.scroll, now.scroll},    {"score", recorded.score, now.score},
        {"hits", recorded.hits, now.hits},          {"shipX", recorded.shipX, now.shipX},
        {"shipY", recorded.shipY, now.shipY},       {"enemies", recorded.enemies, now.enemies},
        {"bullets", recorded.bullets, now.bullets}, {"effects", recorded.effects, now.effects},
        {"shots", recorded.shots, now.shots},
    };
    std::string differences;
    for (const Value& value : values) {
        if (value.recorded == value.now) continue;
        if (!differences.empty()) differences += ", ";
        differences += std::string(value.name) + " " + std::to_string(value.recorded) + " recorded, " +
                       std::to_string(value.now) + " now";
    }
    // The named values serve the message; the digest covers far more state. Equal values with
    // another digest are still a desync, told as "digest differs" alone.
    if (differences.empty() && recorded.digest == now.digest) return true;
    if (!differences.empty()) differences += "; ";
    differences += recorded.digest == now.digest ? "digest the same" : "digest differs";
    // Only the first difference is told: after it the run has gone its own way.
    if (!desyncSeen)
        std::fprintf(stderr, "desync at tick %u (checkpoint %d): %s\n", played, number, differences.c_str());
    return false;
}

void ReplayPlayer::TickEnd() {
    if (!playing) return;
    bool same = true;
    // An event is taken from the stream only on ticks where the recorder wrote a checkpoint.
    // Reading on any other tick would swallow the next tick's keys.
    if (played % ReplayCheckpointInterval == 0 && decoder.Next(keys) == ReplayDecoder::Event::Checkpoint) {
        ++checkpoints;
        same = Compare(decoder.LastCheckpoint(), checkpoints);
    }
    // The last tick can have both a checkpoint and the end mark, taken in that order. If the
    // checkpoint already differed, the end mark is left unread, since the run is known to be off.
    if (same && played == goodTicks && ended && decoder.Next(keys) == ReplayDecoder::Event::End) {
        ++checkpoints;
        same = Compare(decoder.LastCheckpoint(), checkpoints);
    }
    if (!same && !desyncSeen) {
        desyncSeen = true;
        // Without verify the playback goes on after a desync and the exit code does not change.
        if (options.verify) {
            exitCode = ExitReplayDesync;
            problem.clear();
            Stop();
            return;
        }
    }
    // For a cut or damaged file goodTicks is the last whole tick, so the stop comes before the
    // decoder meets the fault again.
    if (played == goodTicks) Stop();
}

void ReplayPlayer::LoopEnd() {}

// The session.

bool ReplaySession::Open(Host& host, const char* replayPath, const ReplayPlayer::Options& options,
                         const char* recordPath, int& failCode) {
    top = &host;
    if (replayPath != nullptr) {
        if (!player.Load(replayPath, options, *top)) {
            failCode = ExitReplayBad;
            return false;
        }
        replaying = true;
        top = &player;
    }
    if (recordPath != nullptr) {
        // top is the player here when a replay is loaded, which makes it the recorder's inner
        // host.
        if (!recorder.Begin(recordPath, *top)) {
            failCode = 1;
            return false;
        }
        recording = true;
        top = &recorder;
    }
    return true;
}

void ReplaySession::TickStart() {
    // The player sets the tick's fine clock and keys first; the recorder notes them.
    if (replaying) player.TickStart();
    if (recording) recorder.TickStart();
}

void ReplaySession::TickEnd() {
    if (replaying) player.TickEnd();
    if (recording) recorder.TickEnd();
}

void ReplaySession::LoopEnd() {
    if (replaying) player.LoopEnd();
    if (recording) recorder.LoopEnd();
}

int ReplaySession::Close(int gameCode) {
    if (!recording) return gameCode;
    if (gameCode == ExitWindowFailed || gameCode == ExitStartupFailed) {
        recorder.Abandon();
        return gameCode;
    }
    // Finish is called whatever the game's code is, as it stands first in the condition. Code 0
    // with a lost recording gives 1; code 3 stays 3 either way.
    return !recorder.Finish() && gameCode == 0 ? 1 : gameCode;
}
