// The sound bank's slots, eviction and restart rules, over a recording sound device.
#include "platform/sound_bank.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/trace.h"

namespace {

std::vector<std::string> Log;
std::vector<std::string> TraceLines;
// Buffers are numbered from 1 in the order they are made. A refused creation takes no number, so
// after ten loads and one refusal the next buffer is number 11.
int NextBufferNumber = 1;
// Works once: CreateSoundBuffer clears it as it refuses. The other switches stay on until a test
// or SetUp resets them.
bool RefuseNextBuffer = false;
bool FailLocks = false;
bool SplitLocks = false;
bool DeviceFails = false;
bool LevelFails = false;

// A sound buffer held in memory that writes its calls to Log. Playback does not end by itself:
// playing stays true until Stop is called or a test clears it, so a test decides whether the bank
// finds a sound still running.
class RecordingBuffer final : public SoundBuffer {
  public:
    // The memory starts as 0xEE, a value none of the test waves contain, so bytes the bank did not
    // write stand out in a comparison.
    explicit RecordingBuffer(uint32_t bytes) : number(NextBufferNumber++), bytes(bytes, 0xEE) {}

    HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) override {
        Note("play " + std::to_string(reserved) + " " + std::to_string(priority) + " " +
             std::to_string(flags));
        playing = true;
        return DS_OK;
    }
    HRESULT Stop() override {
        Note("stop");
        playing = false;
        return DS_OK;
    }
    HRESULT GetStatus(uint32_t* status) override {
        *status = playing ? DSBSTATUS_PLAYING : 0;
        return DS_OK;
    }
    // Leaves playing as it is, so restarting a sounding buffer shows in Log as a position line
    // with no play line.
    HRESULT SetCurrentPosition(uint32_t position) override {
        Note("position " + std::to_string(position));
        return DS_OK;
    }
    HRESULT SetPan(int32_t pan) override {
        Note("pan " + std::to_string(pan));
        return DS_OK;
    }
    // With SplitLocks on and a size of 7, region 1 is the 3 bytes from index 4 and region 2 the 4
    // bytes from index 0. Sizes of 3 or less are not split. The offset is only logged, so the
    // regions assume a lock from the start of the buffer.
    HRESULT Lock(uint32_t offset, uint32_t size, void** region1, uint32_t* bytes1, void** region2,
                 uint32_t* bytes2, uint32_t) override {
        Note("lock " + std::to_string(offset) + " " + std::to_string(size));
        // The call is logged before it fails, and the region pointers and sizes are left unset, so
        // the caller must not read them after an error.
        if (FailLocks) return DSERR_GENERIC;
        // A split lock hands out the last three bytes first, then the rest from the start,
        // as a lock that wraps around the buffer's end does.
        const uint32_t first = SplitLocks && size > 3 ? 3 : size;
        *region1 = bytes.data() + (SplitLocks && size > 3 ? size - 3 : 0);
        *bytes1 = first;
        *region2 = first < size ? bytes.data() : nullptr;
        *bytes2 = size - first;
        return DS_OK;
    }
    HRESULT Unlock(void*, uint32_t bytes1, void*, uint32_t bytes2) override {
        Note("unlock " + std::to_string(bytes1) + " " + std::to_string(bytes2));
        return DS_OK;
    }
    // There is no reference count: a single Release deletes the object, and a slot still pointing
    // to it must be cleared before its next use.
    uint32_t Release() override {
        Note("release");
        delete this;
        return 0;
    }

    void Note(const std::string& what) { Log.push_back("buffer " + std::to_string(number) + " " + what); }

    int number;
    std::vector<uint8_t> bytes;
    bool playing = false;
};

class RecordingDevice final : public SoundDevice {
  public:
    HRESULT SetCooperativeLevel(uint32_t level) override {
        Log.push_back("level " + std::to_string(level));
        return LevelFails ? DSERR_GENERIC : DS_OK;
    }
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, SoundBuffer** out) override {
        *out = nullptr;
        // The line shows the descriptor's size, flags and byte count, then the sample rate. It is
        // logged before any refusal, so a refused request still leaves its create line.
        Log.push_back("create " + std::to_string(desc->dwSize) + " " + std::to_string(desc->dwFlags) + " " +
                      std::to_string(desc->dwBufferBytes) + " rate " +
                      std::to_string(desc->lpwfxFormat->nSamplesPerSec));
        if (RefuseNextBuffer) {
            RefuseNextBuffer = false;
            return DSERR_BADFORMAT;
        }
        *out = new RecordingBuffer(desc->dwBufferBytes);
        return DS_OK;
    }
    uint32_t Release() override {
        Log.push_back("device release");
        delete this;
        return 0;
    }
};

// The factory handed to the bank. A failed attempt still logs "device create", but makes no device
// and leaves the out pointer untouched.
HRESULT MakeRecordingDevice(SoundDevice** out) {
    Log.push_back("device create");
    if (DeviceFails) return DSERR_NODRIVER;
    *out = new RecordingDevice;
    return DS_OK;
}

void ListenToTrace(const char* line) {
    TraceLines.emplace_back(line);
}

// A tiny valid WAV whose samples are the given bytes and whose rate tells files apart.
void WriteWave(const char* name, uint32_t rate, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> out;
    // WAV numbers are stored low byte first. Shifting the bytes out one by one gives that order on
    // any host.
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&out](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const char* riff = "RIFF";
    out.insert(out.end(), riff, riff + 4);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk, 8 for
    // the data header, then the samples. Six samples give 42 in a file of 50 bytes.
    put32(static_cast<uint32_t>(4 + 24 + 8 + samples.size()));
    const char* head = "WAVEfmt ";
    out.insert(out.end(), head, head + 8);
    put32(16);
    // PCM, one channel, 8 bits: a sample frame is one byte, so the bytes per second equal the rate
    // and the block size is 1.
    put16(1);
    put16(1);
    put32(rate);
    put32(rate);
    put16(1);
    put16(8);
    const char* data = "data";
    out.insert(out.end(), data, data + 4);
    put32(static_cast<uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    std::FILE* file = std::fopen(name, "wb");
    // A failed ASSERT returns from this function only, and the caller carries on. It also requires
    // the function to return void.
    ASSERT_NE(file, nullptr);
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

std::string Name(int i) {
    return "s" + std::to_string(i) + ".wav";
}

class SoundBankTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/mofu_sound_bank_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // The old directory is saved before the change, because the tests open their waves by bare
        // name and TearDown must find its way back.
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(folder.c_str()), 0);
        // Ten files fill the ten slots; numbers 11 and 12 are left as newcomers that force an
        // eviction.
        for (int i = 1; i <= 12; ++i)
            WriteWave(Name(i).c_str(), 8000 + static_cast<uint32_t>(i), {1, 2, 3, 4, 5, 6});
        Log.clear();
        TraceLines.clear();
        NextBufferNumber = 1;
        RefuseNextBuffer = FailLocks = SplitLocks = DeviceFails = LevelFails = false;
        soundOn = 1;
        SetTraceListener(ListenToTrace);
        // The factory must be in place before _initsound, which creates the device through it.
        // Clearing Log afterwards drops the set-up calls, so each test starts from an empty list.
        SetSoundDeviceFactory(MakeRecordingDevice);
        ASSERT_TRUE(_initsound());
        Log.clear();
    }
    void TearDown() override {
        // The bank lets go of its recording objects while the fixture still stands. The directory
        // can only be removed once it is empty, so the waves go first, by full path since the
        // working directory is home again.
        _releasesound();
        SetSoundDeviceFactory(nullptr);
        SetTraceListener(nullptr);
        soundOn = 0;
        EXPECT_EQ(chdir(home), 0);
        for (int i = 1; i <= 12; ++i) std::remove((folder + "/" + Name(i)).c_str());
        std::remove((folder + "/bad.wav").c_str());
        rmdir(folder.c_str());
    }

    // The cast holds because the recording device creates no other kind of buffer. An empty slot
    // gives null.
    static RecordingBuffer* BufferOf(int slot) {
        return static_cast<RecordingBuffer*>(SoundBank.slots[slot].buffer);
    }
    // Uses the file's number as the sound's id, with pan 0. The result is the id's play count, or
    // -1 when nothing could be played.
    static int Play(int i) { return _playsound(Name(i).c_str(), 0, i); }
    static void FinishAll() {
        for (SoundSlot& slot : SoundBank.slots) {
            if (slot.buffer != nullptr) static_cast<RecordingBuffer*>(slot.buffer)->playing = false;
        }
    }

    std::string folder;
    char home[4096] = {};
};

TEST_F(SoundBankTest, FirstPlayLoadsTheFileIntoAStaticBufferAndPlaysItOnce) {
    // With pan 0 no pan line appears, and the last 0 of the play line is the flags without
    // looping. Six samples fit one region, hence "unlock 6 0".
    EXPECT_EQ(Play(1), 1);
    const std::vector<std::string> expected = {"create 20 65762 6 rate 8001", "buffer 1 lock 0 6",
                                               "buffer 1 unlock 6 0", "buffer 1 play 0 0 0"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(SoundBank.slots[0].channelId, 1);
    EXPECT_EQ(SoundBank.slots[0].playCount, 1);
    EXPECT_EQ(BufferOf(0)->bytes, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(SoundBank.busy, 0);
}

TEST_F(SoundBankTest, PlayingAnIdStillSoundingRestartsItInsteadOfASecondVoice) {
    EXPECT_EQ(Play(1), 1);
    Log.clear();
    // A restart counts as a play, so the result rises to 2. Once the buffer has stopped, the bank
    // calls play again and does not set the position.
    EXPECT_EQ(Play(1), 2);
    EXPECT_EQ(Log, (std::vector<std::string>{"buffer 1 position 0"}));
    Log.clear();
    BufferOf(0)->playing = false;
    EXPECT_EQ(Play(1), 3);
    EXPECT_EQ(Log, (std::vector<std::string>{"buffer 1 play 0 0 0"}));
}

TEST_F(SoundBankTest, TheIdAloneNamesTheSound) {
    Play(1);
    Log.clear();
    // Id 1 is already loaded, so the name of file 2 is not looked at: no buffer is created, and
    // sound 1 restarts with its count at 2.
    EXPECT_EQ(_playsound(Name(2).c_str(), 0, 1), 2);
    EXPECT_EQ(Log, (std::vector<std::string>{"buffer 1 position 0"}));
}

TEST_F(SoundBankTest, PanIsSetOnlyWhenNotZero) {
    Play(1);
    Log.clear();
    // Without this the buffer would still be sounding, and the bank would log a position line in
    // place of the play line.
    FinishAll();
    _playsound(Name(1).c_str(), -600, 1);
    EXPECT_EQ(Log, (std::vector<std::string>{"buffer 1 pan -600", "buffer 1 play 0 0 0"}));
}

TEST_F(SoundBankTest, EleventhSoundAfterTenSinglePlaysReplacesSlotZero) {
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(Play(i), 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(SoundBank.slots[i].channelId, i + 1);
    Log.clear();
    EXPECT_EQ(Play(11), 1);
    EXPECT_EQ(SoundBank.slots[0].channelId, 11);
    // The old buffer is released before the new one is created. The newcomer's count starts again
    // at 0, so its first play returns 1.
    EXPECT_EQ(Log.front(), "buffer 1 release");
    EXPECT_EQ(Log[1], "create 20 65762 6 rate 8011");
    // The replaced id is loaded again on its next play. Every slot has one play, so the tie
    // goes to slot 0 once more, and the newcomer is the one evicted.
    Log.clear();
    EXPECT_EQ(Play(1), 1);
    EXPECT_EQ(SoundBank.slots[0].channelId, 1);
    EXPECT_EQ(Log.front(), "buffer 11 release");
    // Once slot 0 has been played more, slot 1 is the least played.
    Play(1);
    // Slot 0 now has two plays and slots 1 to 9 have one each, so the lowest of those, slot 1,
    // gives way.
    EXPECT_EQ(Play(11), 1);
    EXPECT_EQ(SoundBank.slots[1].channelId, 11);
}

TEST_F(SoundBankTest, VictimIsTheStrictlyLeastPlayedLowestSlot) {
    struct Case {
        const char* name;
        std::vector<int32_t> counts;
        int victim;
    };
    // The search acts as if it began with slot 0 and a bound of 100000, and took a slot only when
    // its count is strictly below the best so far. A count of 99999 in slot 3 is therefore chosen,
    // while counts that all reach the bound leave slot 0.
    const std::vector<Case> cases = {
        {"SmallestCountWins", {5, 4, 3, 9, 9, 9, 9, 9, 2, 9}, 8},
        {"TiesGoToTheLowestSlot", {7, 3, 9, 3, 9, 9, 9, 9, 9, 3}, 1},
        {"NewlyLoadedCountsZero", {4, 4, 4, 4, 0, 4, 4, 4, 4, 4}, 4},
        {"AllAtTheBoundOrAboveGiveSlotZero",
         {100000, 100001, 200000, 100000, 100000, 100000, 100000, 100000, 100000, 100000},
         0},
        {"JustUnderTheBoundIsFound",
         {100000, 100000, 100000, 99999, 100000, 100000, 100000, 100000, 100000, 100000},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 1; i <= 10; ++i) Play(i);
        for (int i = 0; i < 10; ++i) SoundBank.slots[i].playCount = c.counts[i];
        // _findsound loads the sound without playing it, so the new slot's count is 0; the play
        // itself adds the one.
        EXPECT_EQ(_findsound(Name(12).c_str(), 12), c.victim);
        EXPECT_EQ(SoundBank.slots[c.victim].channelId, 12);
        EXPECT_EQ(SoundBank.slots[c.victim].playCount, 0);
        _forgetsound(12);
        // Setting up again empties the bank, so the next case's ten plays load into slots 0 to 9
        // in order.
        ASSERT_TRUE(_initsound());
    }
}

TEST_F(SoundBankTest, SwitchedOffNoFileIsOpenedAndNothingPlays) {
    soundOn = 0;
    // A file that could not be opened would leave a trace line, so the empty TraceLines below
    // shows that the switch is tested before the file.
    _playsound("missing.wav", 0, 3);
    Play(1);
    EXPECT_TRUE(TraceLines.empty());
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(SoundBank.slots[0].channelId, 0);
    // The switch is tested on every play, not only at the first.
    soundOn = 1;
    // The result is 1, not 2: the play made while sound was off was not counted.
    EXPECT_EQ(Play(1), 1);
    soundOn = 0;
    Log.clear();
    Play(1);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(SoundBank.slots[0].playCount, 1);
}

TEST_F(SoundBankTest, IdZeroAndEmptyNameAreRefusedAndNeverStored) {
    // An empty slot holds id 0, so a sound stored under that id could not be told from a free
    // slot.
    EXPECT_EQ(_playsound(Name(1).c_str(), 0, 0), -1);
    EXPECT_EQ(_playsound("", 0, 4), -1);
    EXPECT_EQ(_playsound(nullptr, 0, 4), -1);
    EXPECT_EQ(_findsound("", 4), -1);
    EXPECT_TRUE(Log.empty());
    for (const SoundSlot& slot : SoundBank.slots) EXPECT_EQ(slot.channelId, 0);
}

TEST_F(SoundBankTest, MissingFileIsTracedAndTriedAgainOnTheNextPlay) {
    EXPECT_EQ(_playsound("missing.wav", 0, 7), -1);
    ASSERT_EQ(TraceLines.size(), 1u);
    EXPECT_EQ(TraceLines[0], "missing.wav のWAVEﾌｧｲﾙをｵｰﾌﾟﾝできませんでした\n");
    EXPECT_TRUE(Log.empty());
    for (const SoundSlot& slot : SoundBank.slots) EXPECT_EQ(slot.channelId, 0);
    // The failed first try stored no id, so the second one opens the file again and adds a second
    // trace line.
    EXPECT_EQ(_playsound("missing.wav", 0, 7), -1);
    EXPECT_EQ(TraceLines.size(), 2u);
}

TEST_F(SoundBankTest, FileThatIsNoWaveChangesNoSlot) {
    std::FILE* file = std::fopen("bad.wav", "wb");
    std::fputs("RIFF but not really a wave file", file);
    std::fclose(file);
    for (int i = 1; i <= 10; ++i) Play(i);
    Log.clear();
    // The bank is full and slot 0 would be the victim, yet it keeps its id, count and buffer: the
    // file is read and checked before anything is evicted.
    EXPECT_EQ(_playsound("bad.wav", 0, 11), -1);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(SoundBank.slots[0].channelId, 1);
    EXPECT_EQ(SoundBank.slots[0].playCount, 1);
    EXPECT_NE(SoundBank.slots[0].buffer, nullptr);
}

TEST_F(SoundBankTest, RefusedBufferLeavesTheOldIdWhichReloadsItsOwnFileWhenPlayed) {
    for (int i = 1; i <= 10; ++i) Play(i);
    FinishAll();
    Log.clear();
    RefuseNextBuffer = true;
    // Here the file is good, so the old buffer is already released and the count set to 0 when the
    // device refuses. The id is written only after success, which is why slot 0 still says 1.
    EXPECT_EQ(Play(11), -1);
    EXPECT_EQ(SoundBank.slots[0].channelId, 1);
    EXPECT_EQ(SoundBank.slots[0].playCount, 0);
    EXPECT_EQ(SoundBank.slots[0].buffer, nullptr);
    // The missing buffer is never used: the id's next play makes it again from its file.
    Log.clear();
    EXPECT_EQ(Play(1), 1);
    EXPECT_EQ(Log.front(), "create 20 65762 6 rate 8001");
    EXPECT_EQ(Log.back(), "buffer 11 play 0 0 0");
    // When that fails too, nothing plays.
    BufferOf(0)->Release();
    SoundBank.slots[0].buffer = nullptr;
    // The slot again has an id but no buffer, as after a refusal. The bank must return -1 here and
    // not play through the null pointer.
    RefuseNextBuffer = true;
    EXPECT_EQ(Play(1), -1);
}

TEST_F(SoundBankTest, SamplesAreCopiedIntoBothRegionsOfASplitLock) {
    SplitLocks = true;
    // No sound is loaded before its first play, so rewriting the file here still takes effect.
    // Seven samples split into 3 and 4.
    WriteWave(Name(1).c_str(), 8001, {10, 20, 30, 40, 50, 60, 70});
    EXPECT_EQ(Play(1), 1);
    EXPECT_EQ(Log[2], "buffer 1 unlock 3 4");
    // The first region (the buffer's last three bytes) takes the first samples, the second
    // region (its start) the rest.
    EXPECT_EQ(BufferOf(0)->bytes, (std::vector<uint8_t>{40, 50, 60, 70, 10, 20, 30}));
}

TEST_F(SoundBankTest, FailedLockLeavesTheBufferSilentButLoaded) {
    FailLocks = true;
    // A failed lock does not count as a failed play: no unlock follows, the buffer is still
    // played, and busy must be back at 0.
    EXPECT_EQ(Play(1), 1);
    EXPECT_EQ(Log, (std::vector<std::string>{"create 20 65762 6 rate 8001", "buffer 1 lock 0 6",
                                             "buffer 1 play 0 0 0"}));
    EXPECT_EQ(SoundBank.busy, 0);
}

TEST_F(SoundBankTest, ForgottenIdKeepsItsBufferUntilItsSlotIsReused) {
    Play(1);
    Play(2);
    Play(2);
    // Only the id is cleared. The count of 1 stays and still weighs in the choice of a victim, so
    // slot 0 loses to the unplayed slot 2 although it has no id.
    _forgetsound(1);
    EXPECT_EQ(SoundBank.slots[0].channelId, 0);
    EXPECT_NE(SoundBank.slots[0].buffer, nullptr);
    EXPECT_EQ(SoundBank.slots[0].playCount, 1);
    // Slots 2 .. 9 are unplayed, so the forgotten sound loads into slot 2.
    Log.clear();
    EXPECT_EQ(Play(1), 1);
    EXPECT_EQ(SoundBank.slots[2].channelId, 1);
}

TEST_F(SoundBankTest, ReleaseLetsGoOfEveryBufferThenTheDevice) {
    Play(1);
    Play(2);
    Log.clear();
    // Buffers go in slot order, and the device last. TearDown calls _releasesound once more, so a
    // repeated call has to work.
    _releasesound();
    EXPECT_EQ(Log, (std::vector<std::string>{"buffer 1 release", "buffer 2 release", "device release"}));
    EXPECT_EQ(SoundBank.directSound, nullptr);
    // Without a device nothing loads or plays.
    Log.clear();
    EXPECT_EQ(Play(1), -1);
    EXPECT_TRUE(Log.empty());
}

TEST_F(SoundBankTest, SetUpFailureSilencesTheBank) {
    struct Case {
        const char* name;
        bool deviceFails;
        bool levelFails;
        std::vector<std::string> log;
    };
    // Each log opens with the release of the device from the successful set-up before it. When
    // creation fails there is nothing more to release; when the level is refused, the new device
    // must be let go again.
    const std::vector<Case> cases = {
        {"NoDevice", true, false, {"device release", "device create"}},
        {"PriorityRefused", false, true, {"device release", "device create", "level 2", "device release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The failure flags are off at this point, so every case starts from a working bank.
        ASSERT_TRUE(_initsound());
        Log.clear();
        DeviceFails = c.deviceFails;
        LevelFails = c.levelFails;
        EXPECT_FALSE(_initsound());
        EXPECT_EQ(Log, c.log);
        EXPECT_EQ(SoundBank.directSound, nullptr);
        EXPECT_EQ(Play(1), -1);
        DeviceFails = LevelFails = false;
    }
}

TEST_F(SoundBankTest, SetUpEmptiesEverySlot) {
    Play(1);
    Play(2);
    Log.clear();
    // Set-up on a bank in use first releases the buffers and then the old device, as _releasesound
    // does, before it asks for a new one.
    ASSERT_TRUE(_initsound());
    EXPECT_EQ(Log, (std::vector<std::string>{"buffer 1 release", "buffer 2 release", "device release",
                                             "device create", "level 2"}));
    for (const SoundSlot& slot : SoundBank.slots) {
        EXPECT_EQ(slot.channelId, 0);
        EXPECT_EQ(slot.playCount, 0);
        EXPECT_EQ(slot.buffer, nullptr);
    }
}

}  // namespace
