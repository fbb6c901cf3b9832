#pragma once
// The replay file: what a run consumed, tick by tick, and nothing the game could work out again.
// A header (the seed, the fine clock at the first tick, the keys held at launch, digests of the
// data files the rules read), then one record a tick (the key-table bytes that changed since the
// tick before and the fine-clock steps taken since then), a checkpoint of the game's state after
// every sixtieth tick, and an end mark with a last checkpoint. docs/replay-format.md describes
// the bytes. Everything is little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char ReplayMagic[8] = {'M', 'O', 'F', 'U', 'R', 'P', 'L', 'Y'};
constexpr uint16_t ReplayFormatVersion = 1;
constexpr int ReplayCheckpointInterval = 60;
constexpr int ReplayMaxDataFiles = 8;
constexpr std::size_t ReplayNameSize = 64;  // names and the version text, terminator included
// A replay holds at most this many ticks (about a year of play), so every count fits an int32.
constexpr uint32_t ReplayMaxTicks = 0x7FFFFFFF;

// A data file the rules read, by its name in the game folder, and the digest of its bytes.
struct ReplayDataFile {
    char name[ReplayNameSize];
    uint8_t present;  // 0: the file was missing when the run started
    uint64_t digest;  // of the file's bytes; 0 when missing
};

struct ReplayHeader {
    uint16_t formatVersion = ReplayFormatVersion;
    char gameVersion[ReplayNameSize] = {};
    int dataFileCount = 0;
    ReplayDataFile dataFiles[ReplayMaxDataFiles] = {};
    uint8_t invincible = 0;        // the settings switch that changes play
    uint32_t seed = 0;             // what start-up seeded the random numbers with
    int32_t firstFineClock = 0;    // the fine clock when the first tick began
    uint8_t launchKeys[256] = {};  // the key table read as the loop started
};

// The state after a tick: a digest of everything, and the plain values that name a difference.
struct ReplayCheckpoint {
    uint64_t digest = 0;
    int32_t mode = 0;
    int32_t tick = 0;
    int32_t scroll = 0;
    int32_t score = 0;
    int32_t hits = 0;
    int32_t shipX = 0;
    int32_t shipY = 0;
    int32_t enemies = 0;
    int32_t bullets = 0;
    int32_t effects = 0;
    int32_t shots = 0;
};

// Writes a replay into a byte buffer; the caller moves the bytes to a file and clears the buffer
// after each checkpoint. The buffer's room is kept, so a run allocates nothing once it is under
// way.
class ReplayEncoder {
  public:
    ReplayEncoder();
    void Header(const ReplayHeader& header);
    // One tick: the key table it read and the fine-clock steps since the tick before.
    void Tick(const uint8_t keys[256], uint32_t fineSteps);
    // After every sixtieth tick.
    void Checkpoint(const ReplayCheckpoint& checkpoint);
    // The end mark and the state after the last tick.
    void End(const ReplayCheckpoint& last);

    uint32_t Ticks() const { return ticks; }
    std::vector<uint8_t>& Bytes() { return bytes; }

  private:
    void FlushRun();
    void Varint(uint32_t value);
    void CheckpointRecord(const ReplayCheckpoint& checkpoint);

    std::vector<uint8_t> bytes;
    uint8_t keys[256] = {};
    uint32_t lastSteps = 0;
    int lastKey = 0;   // the key that changed last
    uint32_t run = 0;  // idle ticks not yet written
    uint32_t ticks = 0;
};

// Reads a replay held in memory, checking every count against the bytes there are; nothing is
// read outside them and nothing is allocated from a count in the file.
class ReplayDecoder {
  public:
    enum class Event {
        Tick,        // one tick: the key table is updated, FineSteps() holds its steps
        Checkpoint,  // the checkpoint after a sixtieth tick, in LastCheckpoint()
        End,         // the end mark; LastCheckpoint() holds the state after the last tick
        Cut,         // the bytes stop before the end mark (a recording that was cut short)
        Damaged,     // bytes that cannot be a replay; Problem() says what
    };

    // False, with Problem() saying why, when the header cannot be read.
    bool Open(const uint8_t* data, std::size_t size, ReplayHeader& header);
    // The next event. After Cut or Damaged every call gives the same again. keys holds the table
    // of the last tick and is changed in place.
    Event Next(uint8_t keys[256]);

    uint32_t FineSteps() const { return lastSteps; }
    uint32_t TicksRead() const { return ticks; }
    const ReplayCheckpoint& LastCheckpoint() const { return checkpoint; }
    // The offset of the byte being read.
    std::size_t Offset() const { return at; }
    const std::string& Problem() const { return problem; }

  private:
    bool Byte(uint8_t& value);
    bool Varint(uint32_t& value);
    bool U64(uint64_t& value);
    bool Text(char* out, std::size_t size, bool fileName);
    // A checkpoint record; Cut or Damaged on failure.
    Event CheckpointRecord(Event success);
    Event Fail(Event kind, const std::string& why);

    const uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    uint32_t ticks = 0;
    uint32_t run = 0;
    uint32_t lastSteps = 0;
    uint8_t lastKey = 0;
    bool checkpointDue = false;
    Event stopped = Event::Tick;  // Cut, Damaged or End once the stream has stopped
    ReplayCheckpoint checkpoint;
    std::string problem;
};

// The 64-bit FNV-1a digest of bytes, continuing from digest (start with ReplayDigestStart).
constexpr uint64_t ReplayDigestStart = 0xCBF29CE484222325ull;
uint64_t ReplayDigest(uint64_t digest, const void* bytes, std::size_t count);
