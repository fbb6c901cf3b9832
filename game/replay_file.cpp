/*
 * Packs a run into a compact byte stream and reads such a stream back one event at a time. The
 * encoder is driven as Header, then Tick with a Checkpoint after every sixtieth one, then End; the
 * decoder is opened once and stepped with Next until it reports an end or a failure. A tick record
 * holds only differences from the key table, the step count and the last changed key, so both
 * sides must update these in the same way. A change to one side needs its match in the other, or
 * later ticks decode wrongly.
 */
#include "game/replay_file.h"

#include <cstring>

namespace {
// Tick records: 0x00 .. 0x7F a run of 1 .. 128 ticks that changed nothing (no key, the same
// fine-clock steps as the tick before). Otherwise one byte 1sssvcccc: sss... is two bits ss of
// the steps (00 as the tick before, 01 one more, 10 one fewer, 11 the count follows), v set if
// each changed key's new byte follows (else each changed key only turned its 0x80 bit over),
// cccc the changed keys: 0 .. 12 that many, each by its code; 13 one, the key that changed last
// (no code); 14 as many as the next byte says, plus 14; 15 is no record, and 0xFF the end mark.
constexpr uint8_t LongestRun = 0x7F;
constexpr uint8_t TickRecord = 0x80;
constexpr uint8_t StepsShift = 5;
constexpr uint8_t StepsSame = 0;
constexpr uint8_t StepsMore = 1;
constexpr uint8_t StepsFewer = 2;
constexpr uint8_t StepsFollow = 3;
constexpr uint8_t ValuesFollow = 0x10;
constexpr uint8_t CountMask = 0x0F;
constexpr uint8_t LargestCount = 12;
constexpr uint8_t SameKeyAgain = 13;
constexpr uint8_t CountInNextByte = 14;
constexpr uint8_t NoCount = 15;
// No tick record can equal this byte: 0x80 | 3 << 5 | 0x10 | 15 gives 0xFF, and a count of 15 is
// never written.
constexpr uint8_t EndMark = 0xFF;
constexpr uint8_t HeldBit = 0x80;
constexpr uint8_t CheckpointMark = 'C';
constexpr std::size_t BufferRoom = 64 * 1024;

// Folds the sign into the lowest bit so that small negative numbers stay short as varints: 0, -1,
// 1, -2 become 0, 1, 2, 3. Unconverted, -1 would take five bytes.
uint32_t ZigZag(int32_t value) {
    return (static_cast<uint32_t>(value) << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u);
}
int32_t UnZigZag(uint32_t value) {
    return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1u)));
}

// The order here is the order of the values in the file, shared by encoder and decoder, so moving
// an entry changes the format. The index is not checked; callers stay below CheckpointValueCount,
// which must match the array.
int32_t* CheckpointValues(ReplayCheckpoint& c, int index) {
    int32_t* values[] = {&c.mode,  &c.tick,    &c.scroll,  &c.score,   &c.hits, &c.shipX,
                         &c.shipY, &c.enemies, &c.bullets, &c.effects, &c.shots};
    return values[index];
}
constexpr int CheckpointValueCount = 11;

bool IsFileName(const char* name) {
    if (name[0] == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* c = name; *c != '\0'; ++c) {
        // The cast matters where char is signed: a byte of 0x80 or more would be negative there
        // and count as a control character.
        if (*c == '/' || *c == '\\' || static_cast<unsigned char>(*c) < 0x20) return false;
    }
    return true;
}
}  // namespace

// The result can be passed back in as digest, so hashing two blocks in turn gives the same value
// as hashing them joined. A count of 0 returns digest unchanged.
uint64_t ReplayDigest(uint64_t digest, const void* bytes, std::size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i) {
        digest ^= p[i];
        digest *= 0x100000001B3ull;
    }
    return digest;
}

ReplayEncoder::ReplayEncoder() {
    bytes.reserve(BufferRoom);
}

// Seven bits a byte, lowest first, with the top bit set on all but the last. 300 becomes 0xAC
// 0x02: the low seven bits are 0x2C, plus 0x80, and 300 >> 7 is 2.
void ReplayEncoder::Varint(uint32_t value) {
    while (value >= 0x80) {
        bytes.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(value));
}

void ReplayEncoder::Header(const ReplayHeader& header) {
    bytes.insert(bytes.end(), ReplayMagic, ReplayMagic + sizeof ReplayMagic);
    bytes.push_back(static_cast<uint8_t>(header.formatVersion));
    bytes.push_back(static_cast<uint8_t>(header.formatVersion >> 8));
    auto text = [this](const char* value) {
        // Cut to 63 bytes, so that the decoder's buffer of the same size has room for the
        // terminator, which is not stored.
        const std::size_t length = strnlen(value, ReplayNameSize - 1);
        bytes.push_back(static_cast<uint8_t>(length));
        bytes.insert(bytes.end(), value, value + length);
    };
    auto u32 = [this](uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    text(header.gameVersion);
    bytes.push_back(static_cast<uint8_t>(header.dataFileCount));
    for (int i = 0; i < header.dataFileCount && i < ReplayMaxDataFiles; ++i) {
        const ReplayDataFile& file = header.dataFiles[i];
        text(file.name);
        bytes.push_back(file.present);
        for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<uint8_t>(file.digest >> (8 * b)));
    }
    bytes.push_back(header.invincible);
    u32(header.seed);
    u32(static_cast<uint32_t>(header.firstFineClock));
    int held = 0;
    for (uint8_t value : header.launchKeys) held += value != 0 ? 1 : 0;
    // Two bytes, since all 256 keys may be non-zero and 256 does not fit in one.
    bytes.push_back(static_cast<uint8_t>(held));
    bytes.push_back(static_cast<uint8_t>(held >> 8));
    for (int k = 0; k < 256; ++k) {
        if (header.launchKeys[k] == 0) continue;
        bytes.push_back(static_cast<uint8_t>(k));
        bytes.push_back(header.launchKeys[k]);
    }
    // The first tick is written as a difference from the launch keys, so they become the table to
    // compare with.
    std::memcpy(keys, header.launchKeys, sizeof keys);
}

// Writes the waiting idle ticks, each byte holding the length less one: a run of 130 gives 0x7F
// for 128 and 0x01 for 2. It has to come before any other record, or the idle ticks would land
// after it in the stream.
void ReplayEncoder::FlushRun() {
    while (run > 0) {
        const uint32_t part = run > LongestRun + 1u ? LongestRun + 1u : run;
        bytes.push_back(static_cast<uint8_t>(part - 1));
        run -= part;
    }
}

// A tick that changes nothing only lengthens the run and writes no byte yet. Otherwise, with
// unchanged steps, a key going from 0x00 to 0x80 gives 0x81 and its code, and its release on the
// next tick gives the single byte 0x8D, as it is the key that changed last.
void ReplayEncoder::Tick(const uint8_t table[256], uint32_t fineSteps) {
    ++ticks;
    int changes = 0;
    for (int k = 0; k < 256; ++k) changes += table[k] != keys[k] ? 1 : 0;
    if (changes == 0 && fineSteps == lastSteps) {
        ++run;
        return;
    }
    FlushRun();
    bool togglesOnly = true;
    int changed = -1;
    for (int k = 0; k < 256; ++k) {
        if (table[k] == keys[k]) continue;
        // One key that changed in another way makes the whole record carry values, for the
        // toggling keys too.
        if (table[k] != (keys[k] ^ HeldBit)) togglesOnly = false;
        changed = k;
    }
    uint8_t steps = StepsFollow;
    if (fineSteps == lastSteps) steps = StepsSame;
    // The extra tests here and below stop a wrapped sum from passing as one more or one fewer.
    // Going from 0xFFFFFFFF to 0 is written out in full, since the decoder refuses to step past
    // either end.
    if (fineSteps == lastSteps + 1 && lastSteps != 0xFFFFFFFFu) steps = StepsMore;
    if (fineSteps + 1 == lastSteps && lastSteps != 0) steps = StepsFewer;
    uint8_t count = CountInNextByte;
    if (changes <= LargestCount) count = static_cast<uint8_t>(changes);
    if (changes == 1 && changed == lastKey) count = SameKeyAgain;
    bytes.push_back(
        static_cast<uint8_t>(TickRecord | steps << StepsShift | (togglesOnly ? 0 : ValuesFollow) | count));
    if (count == CountInNextByte) bytes.push_back(static_cast<uint8_t>(changes - CountInNextByte));
    if (steps == StepsFollow) Varint(fineSteps);
    // Keys go out in ascending order, each code directly followed by its value if there is one.
    // lastKey ends as the highest changed key, the same one the decoder reads last.
    for (int k = 0; k < 256; ++k) {
        if (table[k] == keys[k]) continue;
        if (count != SameKeyAgain) bytes.push_back(static_cast<uint8_t>(k));
        if (!togglesOnly) bytes.push_back(table[k]);
        keys[k] = table[k];
        lastKey = k;
    }
    lastSteps = fineSteps;
}

void ReplayEncoder::CheckpointRecord(const ReplayCheckpoint& checkpoint) {
    bytes.push_back(CheckpointMark);
    for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<uint8_t>(checkpoint.digest >> (8 * b)));
    ReplayCheckpoint copy = checkpoint;
    for (int i = 0; i < CheckpointValueCount; ++i) Varint(ZigZag(*CheckpointValues(copy, i)));
}

void ReplayEncoder::Checkpoint(const ReplayCheckpoint& checkpoint) {
    // Also keeps a run from spanning the checkpoint, which the decoder would reject as damage.
    FlushRun();
    CheckpointRecord(checkpoint);
}

// If the last tick is a sixtieth one, its ordinary Checkpoint must still be written first, because
// the decoder asks for that before it looks for the end mark. The tick total lets the decoder
// cross-check its own count.
void ReplayEncoder::End(const ReplayCheckpoint& last) {
    FlushRun();
    bytes.push_back(EndMark);
    Varint(ticks);
    CheckpointRecord(last);
}

bool ReplayDecoder::Byte(uint8_t& value) {
    // at never passes size, which is what lets the other readers compute size - at without
    // wrapping.
    if (at >= size) return false;
    value = data[at++];
    return true;
}

// A false return has two meanings: problem is set when the number is too large and left alone when
// the bytes run out. Callers that must tell these apart clear problem first.
bool ReplayDecoder::Varint(uint32_t& value) {
    uint32_t result = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        uint8_t b = 0;
        if (!Byte(b)) return false;
        // The fifth byte holds the top four bits only.
        if (shift == 28 && b > 0x0F) {
            problem = "a number too large for 32 bits";
            return false;
        }
        result |= static_cast<uint32_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            value = result;
            return true;
        }
    }
    return false;
}

bool ReplayDecoder::U64(uint64_t& value) {
    if (size - at < 8) return false;
    value = 0;
    for (int b = 0; b < 8; ++b)
        value |= static_cast<uint64_t>(data[at + static_cast<std::size_t>(b)]) << (8 * b);
    at += 8;
    return true;
}

bool ReplayDecoder::Text(char* out, std::size_t room, bool fileName) {
    uint8_t length = 0;
    if (!Byte(length)) return false;
    if (length >= room || size - at < length) {
        // An empty problem lets Open supply its own message for a header that is cut short.
        problem = length >= room ? "a name longer than 63 bytes" : "";
        return false;
    }
    std::memcpy(out, data + at, length);
    out[length] = '\0';
    at += length;
    // A zero inside the text would make the C string shorter than its stored length, so it is
    // refused.
    if (std::memchr(out, '\0', length) != nullptr || (fileName && !IsFileName(out))) {
        problem = "a data file name that is not a plain file name";
        return false;
    }
    return true;
}

// Keeps the pointer and does not copy the bytes, so they must outlive the calls to Next. The
// position and tick state is reset, so one decoder can open several replays in turn.
bool ReplayDecoder::Open(const uint8_t* bytes, std::size_t count, ReplayHeader& header) {
    data = bytes;
    size = count;
    at = 0;
    ticks = 0;
    run = 0;
    lastSteps = 0;
    lastKey = 0;
    checkpointDue = false;
    stopped = Event::Tick;
    problem.clear();
    header = ReplayHeader{};
    auto fail = [this](const char* why) {
        // A more exact reason already set by Text or the version check is kept. Setting stopped
        // makes Next answer Damaged after a failed Open.
        if (problem.empty()) problem = why;
        stopped = Event::Damaged;
        return false;
    };
    if (size < sizeof ReplayMagic || std::memcmp(data, ReplayMagic, sizeof ReplayMagic) != 0) {
        return fail("not a replay (it does not begin with MOFURPLY)");
    }
    at = sizeof ReplayMagic;
    uint8_t low = 0;
    uint8_t high = 0;
    if (!Byte(low) || !Byte(high)) return fail("the header is cut short");
    header.formatVersion = static_cast<uint16_t>(low | high << 8);
    if (header.formatVersion == 0 || header.formatVersion > ReplayFormatVersion) {
        problem = "a replay of format version " + std::to_string(header.formatVersion) +
                  ", which this game does not read (it reads version " + std::to_string(ReplayFormatVersion) +
                  ")";
        return fail("");
    }
    if (!Text(header.gameVersion, sizeof header.gameVersion, false)) return fail("the header is cut short");
    uint8_t files = 0;
    if (!Byte(files)) return fail("the header is cut short");
    if (files > ReplayMaxDataFiles) return fail("more data files than a replay names");
    header.dataFileCount = files;
    for (int i = 0; i < files; ++i) {
        ReplayDataFile& file = header.dataFiles[i];
        if (!Text(file.name, sizeof file.name, true)) return fail("the header is cut short");
        if (!Byte(file.present) || !U64(file.digest)) return fail("the header is cut short");
        if (file.present > 1) return fail("a data file marked neither present nor missing");
    }
    if (!Byte(header.invincible)) return fail("the header is cut short");
    if (header.invincible > 1) return fail("an invincibility switch that is neither 0 nor 1");
    uint8_t word[8] = {};
    for (uint8_t& b : word) {
        if (!Byte(b)) return fail("the header is cut short");
    }
    // The fourth byte is widened before its shift, since 0x80 or more shifted by 24 would not fit
    // in an int.
    header.seed =
        static_cast<uint32_t>(word[0] | word[1] << 8 | word[2] << 16) | static_cast<uint32_t>(word[3]) << 24;
    header.firstFineClock = static_cast<int32_t>(
        static_cast<uint32_t>(word[4] | word[5] << 8 | word[6] << 16) | static_cast<uint32_t>(word[7]) << 24);
    if (!Byte(low) || !Byte(high)) return fail("the header is cut short");
    const int held = low | high << 8;
    if (held > 256) return fail("more keys held at launch than there are keys");
    // Covers all the pairs at once; the loop below reads without further checks.
    if (size - at < static_cast<std::size_t>(held) * 2) return fail("the header is cut short");
    for (int i = 0; i < held; ++i) {
        const uint8_t key = data[at++];
        header.launchKeys[key] = data[at++];
    }
    return true;
}

ReplayDecoder::Event ReplayDecoder::Fail(Event kind, const std::string& why) {
    if (kind == Event::Cut) {
        problem = "the recording stops after tick " + std::to_string(ticks) + ", before its end mark";
    } else {
        // why may refer to problem itself; the new text is built in full before it is assigned, so
        // the old reason survives inside it.
        problem =
            "damaged at byte " + std::to_string(at) + ", after tick " + std::to_string(ticks) + ": " + why;
    }
    stopped = kind;
    return kind;
}

ReplayDecoder::Event ReplayDecoder::CheckpointRecord(Event success) {
    uint8_t mark = 0;
    if (!Byte(mark)) return Fail(Event::Cut, "");
    if (mark != CheckpointMark) return Fail(Event::Damaged, "no checkpoint where one is due");
    // Filled aside and copied only when complete, so a failure leaves LastCheckpoint() at the
    // previous one.
    ReplayCheckpoint read;
    if (!U64(read.digest)) return Fail(Event::Cut, "");
    for (int i = 0; i < CheckpointValueCount; ++i) {
        uint32_t value = 0;
        problem.clear();
        if (!Varint(value)) return problem.empty() ? Fail(Event::Cut, "") : Fail(Event::Damaged, problem);
        *CheckpointValues(read, i) = UnZigZag(value);
    }
    checkpoint = read;
    return success;
}

// Before the first call keys must hold the header's launchKeys, because toggles are applied to
// what is already there.
ReplayDecoder::Event ReplayDecoder::Next(uint8_t keys[256]) {
    if (stopped != Event::Tick) return stopped;
    // Tested before the next record is read, so a missing checkpoint is noticed right after its
    // sixtieth tick.
    if (checkpointDue) {
        checkpointDue = false;
        return CheckpointRecord(Event::Checkpoint);
    }
    auto counted = [this]() {
        if (ticks >= ReplayMaxTicks) return Fail(Event::Damaged, "more ticks than a replay holds");
        ++ticks;
        if (ticks % ReplayCheckpointInterval == 0) checkpointDue = true;
        return Event::Tick;
    };
    if (run > 0) {
        --run;
        return counted();
    }
    uint8_t op = 0;
    if (!Byte(op)) return Fail(Event::Cut, "");
    if (op <= LongestRun) {
        const uint32_t length = op + 1u;
        // A run may end on a checkpoint but not cross it: after 50 ticks a run of 10 is accepted
        // and one of 11 is damage.
        if (ticks % ReplayCheckpointInterval + length > static_cast<uint32_t>(ReplayCheckpointInterval)) {
            return Fail(Event::Damaged, "a run of ticks passes a checkpoint");
        }
        // This call delivers the first tick of the run; later calls hand out the rest, with keys
        // and steps unchanged.
        run = length - 1;
        return counted();
    }
    if (op == EndMark) {
        uint32_t total = 0;
        problem.clear();
        if (!Varint(total)) return problem.empty() ? Fail(Event::Cut, "") : Fail(Event::Damaged, problem);
        if (total != ticks) {
            return Fail(Event::Damaged, "the end mark counts " + std::to_string(total) +
                                            " ticks, the file holds " + std::to_string(ticks));
        }
        const Event end = CheckpointRecord(Event::End);
        if (end != Event::End) return end;
        if (at != size) return Fail(Event::Damaged, "bytes after the end mark");
        stopped = Event::End;
        return Event::End;
    }
    uint32_t count = op & CountMask;
    if (count == NoCount) return Fail(Event::Damaged, "an unknown record");
    if (count == CountInNextByte) {
        uint8_t extra = 0;
        if (!Byte(extra)) return Fail(Event::Cut, "");
        count += extra;
    }
    const bool sameKey = count == SameKeyAgain;
    if (sameKey) count = 1;
    uint32_t steps = lastSteps;
    switch ((op >> StepsShift) & 3) {
        case StepsMore:
            if (lastSteps == 0xFFFFFFFFu) return Fail(Event::Damaged, "a step count too large for 32 bits");
            steps = lastSteps + 1;
            break;
        case StepsFewer:
            if (lastSteps == 0) return Fail(Event::Damaged, "a step count below 0");
            steps = lastSteps - 1;
            break;
        case StepsFollow:
            problem.clear();
            if (!Varint(steps)) return problem.empty() ? Fail(Event::Cut, "") : Fail(Event::Damaged, problem);
            break;
        default:
            break;
    }
    const bool values = (op & ValuesFollow) != 0;
    const std::size_t entry = (sameKey ? 0 : 1) + (values ? 1 : 0);
    // Checked before any key is touched, so a record cut short leaves the table as it was. Three
    // keys with values need 6 bytes; the same key toggled again needs none.
    if (size - at < static_cast<std::size_t>(count) * entry) return Fail(Event::Cut, "");
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t key = sameKey ? lastKey : data[at++];
        keys[key] = values ? data[at++] : static_cast<uint8_t>(keys[key] ^ HeldBit);
        lastKey = key;
    }
    lastSteps = steps;
    return counted();
}
