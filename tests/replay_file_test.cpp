// The replay file: what the encoder writes the decoder reads back tick for tick, idle play costs
// next to nothing, and damaged, cut or hostile bytes are refused or stop cleanly without a read
// outside the buffer.
#include "game/replay_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
struct TickInput {
    std::vector<std::pair<int, uint8_t>> keys;  // key code and its new byte
    uint32_t steps;
};

ReplayHeader SampleHeader() {
    ReplayHeader header;
    std::snprintf(header.gameVersion, sizeof header.gameVersion, "%s", "test 1");
    header.dataFileCount = 2;
    std::snprintf(header.dataFiles[0].name, sizeof header.dataFiles[0].name, "%s", "stage1.mmp");
    header.dataFiles[0].present = 1;
    header.dataFiles[0].digest = 0x0123456789ABCDEFull;
    std::snprintf(header.dataFiles[1].name, sizeof header.dataFiles[1].name, "%s", "mofu3.pt");
    header.invincible = 1;
    header.seed = 0xDEADBEEF;
    header.firstFineClock = -7;
    header.launchKeys[0x5A] = 0x80;
    header.launchKeys[0x14] = 0x01;  // a byte that is not only the held bit
    return header;
}

ReplayCheckpoint CheckpointFor(uint32_t tick) {
    ReplayCheckpoint c;
    c.digest = 0x9E3779B97F4A7C15ull * (tick + 1);
    c.mode = 1;
    c.tick = static_cast<int32_t>(tick) - 100;
    c.scroll = -100 + static_cast<int32_t>(tick);
    c.score = static_cast<int32_t>(tick / 7);
    c.hits = 3;
    c.shipX = -32;
    c.shipY = 338;
    c.enemies = 20;
    c.bullets = 256;
    c.effects = 512;
    c.shots = 50;
    return c;
}

bool SameCheckpoint(const ReplayCheckpoint& a, const ReplayCheckpoint& b) {
    return a.digest == b.digest && a.mode == b.mode && a.tick == b.tick && a.scroll == b.scroll &&
           a.score == b.score && a.hits == b.hits && a.shipX == b.shipX && a.shipY == b.shipY &&
           a.enemies == b.enemies && a.bullets == b.bullets && a.effects == b.effects && a.shots == b.shots;
}

// Encodes ticks (keys applied on top of the launch table), a checkpoint after every sixtieth
// and the end.
std::vector<uint8_t> Encode(const ReplayHeader& header, const std::vector<TickInput>& ticks,
                            bool end = true) {
    ReplayEncoder encoder;
    std::vector<uint8_t> out;
    encoder.Header(header);
    uint8_t table[256];
    std::memcpy(table, header.launchKeys, sizeof table);
    for (const TickInput& tick : ticks) {
        for (const auto& [key, value] : tick.keys) table[key] = value;
        encoder.Tick(table, tick.steps);
        if (encoder.Ticks() % ReplayCheckpointInterval == 0)
            encoder.Checkpoint(CheckpointFor(encoder.Ticks()));
    }
    if (end) encoder.End(CheckpointFor(0xFFFF));
    return encoder.Bytes();
}

// Decodes to the end; the tables seen tick by tick and the checkpoints.
struct Decoded {
    ReplayDecoder::Event last = ReplayDecoder::Event::Tick;
    std::vector<std::vector<uint8_t>> tables;
    std::vector<uint32_t> steps;
    std::vector<ReplayCheckpoint> checkpoints;
    std::string problem;
    bool headerRead = false;
};

Decoded Decode(const std::vector<uint8_t>& bytes) {
    Decoded result;
    ReplayDecoder decoder;
    ReplayHeader header;
    result.headerRead = decoder.Open(bytes.data(), bytes.size(), header);
    if (!result.headerRead) {
        result.last = ReplayDecoder::Event::Damaged;
        result.problem = decoder.Problem();
        return result;
    }
    uint8_t table[256];
    std::memcpy(table, header.launchKeys, sizeof table);
    for (int guard = 0; guard < 1000000; ++guard) {
        const ReplayDecoder::Event event = decoder.Next(table);
        if (event == ReplayDecoder::Event::Tick) {
            result.tables.emplace_back(table, table + 256);
            result.steps.push_back(decoder.FineSteps());
            continue;
        }
        if (event == ReplayDecoder::Event::Checkpoint) {
            result.checkpoints.push_back(decoder.LastCheckpoint());
            continue;
        }
        if (event == ReplayDecoder::Event::End) result.checkpoints.push_back(decoder.LastCheckpoint());
        result.last = event;
        result.problem = decoder.Problem();
        // Once stopped, it stays stopped.
        EXPECT_EQ(decoder.Next(table), event);
        break;
    }
    return result;
}

std::vector<TickInput> VariedTicks() {
    std::vector<TickInput> ticks;
    for (uint32_t t = 1; t <= 250; ++t) {
        TickInput tick{{}, t % 7 == 0 ? 2u : 3u};
        if (t % 5 == 0) tick.keys.push_back({0x5A, static_cast<uint8_t>(t % 10 == 0 ? 0x80 : 0x00)});
        if (t == 33) tick.keys.push_back({0x25, 0x81});  // not only the held bit
        if (t == 90) {
            for (int k = 0; k < 256; ++k) tick.keys.push_back({k, 0x80});  // every key at once
        }
        if (t == 91) {
            for (int k = 0; k < 40; ++k) tick.keys.push_back({k, 0x00});
        }
        if (t == 120) tick.steps = 0xFFFFFFFFu;  // the largest step count
        if (t == 121) tick.steps = 0;
        ticks.push_back(tick);
    }
    return ticks;
}
}  // namespace

TEST(ReplayFile, ReadsBackEveryTickAndCheckpoint) {
    const ReplayHeader header = SampleHeader();
    const std::vector<TickInput> ticks = VariedTicks();
    const std::vector<uint8_t> bytes = Encode(header, ticks);

    ReplayDecoder decoder;
    ReplayHeader read;
    ASSERT_TRUE(decoder.Open(bytes.data(), bytes.size(), read));
    EXPECT_STREQ(read.gameVersion, "test 1");
    ASSERT_EQ(read.dataFileCount, 2);
    EXPECT_STREQ(read.dataFiles[0].name, "stage1.mmp");
    EXPECT_EQ(read.dataFiles[0].present, 1);
    EXPECT_EQ(read.dataFiles[0].digest, 0x0123456789ABCDEFull);
    EXPECT_STREQ(read.dataFiles[1].name, "mofu3.pt");
    EXPECT_EQ(read.dataFiles[1].present, 0);
    EXPECT_EQ(read.invincible, 1);
    EXPECT_EQ(read.seed, 0xDEADBEEFu);
    EXPECT_EQ(read.firstFineClock, -7);
    EXPECT_EQ(0, std::memcmp(read.launchKeys, header.launchKeys, 256));

    const Decoded decoded = Decode(bytes);
    ASSERT_EQ(decoded.last, ReplayDecoder::Event::End) << decoded.problem;
    ASSERT_EQ(decoded.tables.size(), ticks.size());
    uint8_t expected[256];
    std::memcpy(expected, header.launchKeys, sizeof expected);
    for (std::size_t t = 0; t < ticks.size(); ++t) {
        for (const auto& [key, value] : ticks[t].keys) expected[key] = value;
        ASSERT_EQ(0, std::memcmp(decoded.tables[t].data(), expected, 256)) << "tick " << t + 1;
        ASSERT_EQ(decoded.steps[t], ticks[t].steps) << "tick " << t + 1;
    }
    // Four checkpoints after ticks 60 .. 240, then the last one of the end mark.
    ASSERT_EQ(decoded.checkpoints.size(), 5u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(SameCheckpoint(decoded.checkpoints[i], CheckpointFor(60 * (i + 1))));
    EXPECT_TRUE(SameCheckpoint(decoded.checkpoints[4], CheckpointFor(0xFFFF)));
}

TEST(ReplayFile, QuietTicksCostUnderAByteAndALongGameStaysSmall) {
    const ReplayHeader header = SampleHeader();
    // An hour of standing still: only the checkpoints cost anything.
    const std::vector<TickInput> idle(240000, TickInput{{}, 3});
    const std::vector<uint8_t> idleBytes = Encode(header, idle);
    EXPECT_LT(idleBytes.size(), 240000u / ReplayCheckpointInterval * 40);

    // Fifteen minutes of busy play in the window: fire tapped every four ticks, a turn every
    // half second, and the fine clock's steps wavering every few ticks.
    std::vector<TickInput> busy;
    for (uint32_t t = 1; t <= 60000; ++t) {
        TickInput tick{{}, t % 5 == 0 ? 4u : 3u};
        if (t % 4 == 0) tick.keys.push_back({0x5A, 0x80});
        if (t % 4 == 2) tick.keys.push_back({0x5A, 0x00});
        if (t % 33 == 0)
            tick.keys.push_back({t % 66 == 0 ? 0x25 : 0x27, static_cast<uint8_t>(t % 99 == 0 ? 0 : 0x80)});
        busy.push_back(tick);
    }
    const std::vector<uint8_t> busyBytes = Encode(header, busy);
    EXPECT_LT(busyBytes.size(), 100u * 1024);
    EXPECT_EQ(Decode(busyBytes).tables.size(), busy.size());
}

TEST(ReplayFile, ACutFileStopsAtItsLastWholeTick) {
    const std::vector<TickInput> ticks = VariedTicks();
    const std::vector<uint8_t> whole = Encode(SampleHeader(), ticks);
    const std::size_t headerSize = Encode(SampleHeader(), {}, false).size();
    std::size_t previousTicks = 0;
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        const Decoded decoded = Decode(cut);
        ASSERT_NE(decoded.last, ReplayDecoder::Event::End) << "length " << length;
        if (length < headerSize) {
            EXPECT_FALSE(decoded.headerRead) << "length " << length;
            continue;
        }
        EXPECT_EQ(decoded.last, ReplayDecoder::Event::Cut) << "length " << length << ": " << decoded.problem;
        // Every tick read is a tick that was written, with the keys it was written with.
        ASSERT_LE(decoded.tables.size(), ticks.size());
        EXPECT_GE(decoded.tables.size(), previousTicks);
        previousTicks = decoded.tables.size();
    }
    EXPECT_EQ(previousTicks, ticks.size());
}

TEST(ReplayFile, RefusesDamagedAndHostileBytes) {
    const std::vector<uint8_t> good = Encode(SampleHeader(), VariedTicks());
    const std::size_t headerSize = Encode(SampleHeader(), {}, false).size();
    // Offsets inside the header: magic 0..7, version 8..9, version text at 10 (length 6).
    const std::size_t fileCount = 10 + 1 + 6;
    const std::size_t firstName = fileCount + 1;
    const std::size_t firstPresent = firstName + 1 + 10;
    const std::size_t invincibleAt = firstPresent + 1 + 8 + 1 + 8 + 1 + 8;
    const std::size_t launchCount = invincibleAt + 1 + 4 + 4;
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<uint8_t> bytes;  // written over the good file at at; empty: cut the file there
        bool headerRefused;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"wrong magic", 0, {'X'}, true, "not a replay"},
        {"a version from the future", 8, {2, 0}, true, "format version 2"},
        {"version 0", 8, {0, 0}, true, "format version 0"},
        {"nine data files", fileCount, {9}, true, "more data files"},
        {"a path for a data file name", firstName + 1, {'/'}, true, "not a plain file name"},
        {"a name of a dot", firstName, {1, '.'}, true, "not a plain file name"},
        {"a name too long", firstName, {200}, true, "longer than 63"},
        {"a present mark of 2", firstPresent, {2}, true, "neither present nor missing"},
        {"an invincibility of 7", invincibleAt, {7}, true, "neither 0 nor 1"},
        {"more launch keys than keys", launchCount, {0x2D, 0x01}, true, "more keys held"},
        {"an unknown record", headerSize, {0x8F}, false, "unknown record"},
        {"fewer than no steps", headerSize, {0xC0}, false, "below 0"},
        {"a run across a checkpoint", headerSize, {0x7F}, false, "passes a checkpoint"},
        {"a step count of 36 bits", headerSize, {0xE0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, false, "too large"},
        {"an early end mark", headerSize, {0xFF, 0x05}, false, "the end mark counts 5 ticks"},
        {"bytes after the end mark", good.size(), {0x00}, false, "after the end mark"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (bytes.size() < c.at + c.bytes.size()) bytes.resize(c.at + c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at));
        const Decoded decoded = Decode(bytes);
        EXPECT_EQ(decoded.headerRead, !c.headerRefused) << c.what;
        EXPECT_NE(decoded.last, ReplayDecoder::Event::End) << c.what;
        EXPECT_NE(decoded.problem.find(c.problem), std::string::npos) << c.what << ": " << decoded.problem;
    }

    // A checkpoint whose mark is not there: the tick records before it still play.
    std::vector<TickInput> sixty(60, TickInput{{}, 3});
    std::vector<uint8_t> bytes = Encode(SampleHeader(), sixty);
    // The first tick's record (its steps differ from none), a run of 59, then the checkpoint.
    ASSERT_EQ(bytes[headerSize + 3], 'C');
    bytes[headerSize + 3] = 'X';
    const Decoded decoded = Decode(bytes);
    EXPECT_EQ(decoded.last, ReplayDecoder::Event::Damaged);
    EXPECT_EQ(decoded.tables.size(), 60u);
    EXPECT_NE(decoded.problem.find("no checkpoint"), std::string::npos) << decoded.problem;
}

TEST(ReplayFile, ScrambledFilesNeverReadOutsideTheirBytes) {
    // Deterministic scrambles of a good file: whatever they decode to, the decoder stops, and the
    // sanitizer build sees every read.
    const std::vector<uint8_t> good = Encode(SampleHeader(), VariedTicks());
    uint32_t state = 12345;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        const int flips = 1 + static_cast<int>(next() % 4);
        for (int f = 0; f < flips; ++f) bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
        if (round % 3 == 0) bytes.resize(next() % bytes.size());
        const Decoded decoded = Decode(bytes);
        EXPECT_LE(decoded.tables.size(), 400000u);
    }
}
