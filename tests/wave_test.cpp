// Reading WAV file images, and the buffers the software mixer makes from their formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/audio_mixer.h"
#include "platform/sound_bank.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the value lowest byte first, the order RIFF files use: 22050 (0x5622) becomes 22 56 00
// 00. Shifting makes the result independent of the byte order of the machine running the test.
void Put32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// A chunk with its id, size and body, padded to an even length as files are.
Bytes Chunk(const char* id, const Bytes& body, bool pad = true) {
    // The size field counts the body alone, never the pad byte. A 3-byte body gives a size of 3
    // but a chunk of 12 bytes: 8 of header, 3 of body, 1 of padding.
    Bytes out(id, id + 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && (body.size() & 1) != 0) out.push_back(0);
    return out;
}

// Builds the 16-byte PCM format body, then cuts or zero-extends it to the size asked for. The bits
// field fills bytes 14 and 15 and the block size bytes 12 and 13, so a size of 14 loses just the
// bits and a size of 12 loses both.
Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
    Bytes out;
    Put16(out, tag);
    Put16(out, channels);
    Put32(out, rate);
    // Bytes per second, then bytes per block: 22050 Hz mono at 16 bits gives 44100 and 2.
    Put32(out, rate * channels * bits / 8);
    Put16(out, static_cast<uint16_t>(channels * bits / 8));
    Put16(out, bits);
    out.resize(size, 0);
    return out;
}

// The RIFF size counts everything after its own field, starting with the WAVE tag, so it is the
// image length less 8. For the plain file that is 4 + 24 + 16 = 44, in an image of 52 bytes.
Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes out{'R', 'I', 'F', 'F'};
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The two bodies start with different values, 1 and 9, so the first byte tells which body the
// parser pointed at.
const Bytes Samples = {1, 2, 3, 4, 5, 6, 7, 8};
const Bytes OddSamples = {9, 8, 7};

// One image and what parsing it must give: the return value, the data size, and the first data
// byte, which is compared only when there is data.
struct ParseCase {
    const char* name;
    Bytes image;
    int expected;
    uint32_t dataSize;
    uint8_t firstSample;
};

std::vector<ParseCase> ParseCases() {
    const Bytes fmt = Chunk("fmt ", FmtBody(1, 1, 22050, 16));
    const Bytes data = Chunk("data", Samples);
    // Where a data chunk comes before fmt, the rows separate two outcomes: one with bytes in it is
    // kept, an empty one gives way to a later chunk. An empty one after fmt still counts as found,
    // with size 0.
    std::vector<ParseCase> cases = {
        {"PlainFile", Riff({fmt, data}), 1, 8, 1},
        {"OddChunkIsPaddedBeforeTheNext", Riff({Chunk("LIST", {'a', 'b', 'c'}), fmt, data}), 1, 8, 1},
        {"OddDataSizeIsKept", Riff({fmt, Chunk("data", OddSamples)}), 1, 3, 9},
        {"DataBeforeFmtIsAccepted", Riff({data, fmt}), 1, 8, 1},
        {"EmptyDataBeforeFmtIsReplacedByALaterOne", Riff({Chunk("data", {}), fmt, data}), 1, 8, 1},
        {"FmtShorterThan14FailsTheWholeParse", Riff({Chunk("fmt ", FmtBody(1, 1, 22050, 16, 12)), data}), 0,
         0, 0},
        {"FmtOf14IsEnough", Riff({Chunk("fmt ", FmtBody(1, 1, 22050, 16, 14)), data}), 1, 8, 1},
        {"SecondFmtIsSkipped", Riff({fmt, Chunk("fmt ", FmtBody(1, 1, 22050, 16, 2)), data}), 1, 8, 1},
        {"NoDataFails", Riff({fmt}), 0, 0, 0},
        {"NoFmtFails", Riff({data}), 0, 0, 0},
        {"OnlyEmptyDataAfterFmtIsStillAFind", Riff({fmt, Chunk("data", {})}), 1, 0, 0},
        {"EmptyFile", Bytes{}, 0, 0, 0},
        {"ShorterThanTheHeader", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, 0, 0, 0},
    };
    Bytes notRiff = Riff({fmt, data});
    // Offset 0 is the first letter of the RIFF tag. The WAVE tag starts at offset 8, after the
    // 4-byte size, and is spoiled the same way in the next case.
    notRiff[0] = 'X';
    cases.push_back({"NotRiff", notRiff, 0, 0, 0});
    Bytes notWave = Riff({fmt, data});
    notWave[8] = 'X';
    cases.push_back({"NotWave", notWave, 0, 0, 0});

    // A data chunk claiming more bytes than the file holds.
    Bytes longData = Riff({fmt, data});
    // The data chunk comes last, so its 4-byte size field lies just before the 8 body bytes: 52 -
    // 8 - 4 = 40. Setting the low byte turns a size of 8 into 200.
    longData[longData.size() - 8 - 4] = 200;
    cases.push_back({"ChunkSizePastTheEndIsRefused", longData, 0, 0, 0});
    // A RIFF size reaching past the end of the file.
    Bytes longRiff = Riff({fmt, data});
    // Byte 4 is the low byte of the RIFF size. 44 + 40 = 84 still fits in it, so no carry into the
    // next byte is needed.
    longRiff[4] = static_cast<uint8_t>(longRiff[4] + 40);
    cases.push_back({"RiffSizePastTheEndIsRefused", longRiff, 0, 0, 0});
    // A chunk size so large that offset arithmetic would wrap in 32 bits.
    Bytes hugeChunk = Riff({Chunk("LIST", {'a', 'b'}), fmt, data});
    // The first chunk's id is at offsets 12 to 15 and its size at 16 to 19. With a size of
    // 0xFFFFFFFF, adding the body offset of 20 in 32 bits would wrap to 19, which looks like a
    // place inside the file.
    hugeChunk[16] = hugeChunk[17] = hugeChunk[18] = hugeChunk[19] = 0xFF;
    cases.push_back({"HugeChunkSizeIsRefused", hugeChunk, 0, 0, 0});
    // Chunks after the RIFF's own end are not part of it.
    Bytes cut = Riff({fmt});
    // The bytes are appended after Riff has written its size, so the header still says 28 while
    // the image has grown from 36 to 52 bytes. The only data chunk then lies outside the RIFF, and
    // the parse fails as if there were none.
    cut.insert(cut.end(), data.begin(), data.end());
    cases.push_back({"DataAfterTheRiffEndIsNotRead", cut, 0, 0, 0});
    return cases;
}

// Runs each image through the parser with outputs that already hold wrong values, so a result the
// parser forgot to write shows up as a mismatch.
TEST(ParseWave, ChunkWalkCases) {
    for (const ParseCase& c : ParseCases()) {
        SCOPED_TRACE(c.name);
        // The image is copied into a buffer of its exact size, so any read past it is caught
        // by the address sanitizer.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.image.size()]);
        // An empty vector may give a null data pointer, which memcpy must not be handed even for
        // zero bytes.
        if (!c.image.empty()) std::memcpy(exact.get(), c.image.data(), c.image.size());
        WAVEFORMATEX format{};
        // 99 channels, a non-null data pointer and a size of 77 are marks that no case expects. A
        // failed parse must replace them with 0, null and 0.
        format.nChannels = 99;
        const uint8_t* data = reinterpret_cast<const uint8_t*>(&format);
        uint32_t dataSize = 77;
        const int result =
            _parsewave(exact.get(), static_cast<uint32_t>(c.image.size()), &format, &data, &dataSize);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(dataSize, c.dataSize);
        if (c.expected == 1) {
            // EXPECT_EQ takes its arguments by reference; the plus makes a promoted temporary, so
            // no reference to the structure's field itself is formed.
            EXPECT_EQ(+format.wFormatTag, 1);
            EXPECT_EQ(+format.nSamplesPerSec, 22050u);
            // An ASSERT, because the lines below compare and read through this pointer.
            ASSERT_NE(data, nullptr);
            EXPECT_GE(data, exact.get());
            // The end may equal the image's end, since the data chunk is the last one in most of
            // these files.
            EXPECT_LE(data + dataSize, exact.get() + c.image.size());
            // With no data there is no first byte to read: in the empty-data case the chunk's
            // header is the last thing in the image.
            if (dataSize > 0) {
                EXPECT_EQ(data[0], c.firstSample);
            }
        } else {
            EXPECT_EQ(data, nullptr);
            // A refused file must leave no half-read format behind, even when its fmt chunk was
            // good and the fault came later.
            EXPECT_EQ(+format.nChannels, 0);
        }
    }
}

// The body is built for 2 channels of 8 bits, but the cut at 14 bytes drops the bits field. The
// block size of 2 is still read, and the bits stay 0 rather than being worked out from it.
TEST(ParseWave, FmtOf14LeavesTheBitsZero) {
    const Bytes image = Riff({Chunk("fmt ", FmtBody(1, 2, 11025, 8, 14)), Chunk("data", Samples)});
    WAVEFORMATEX format{};
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    ASSERT_EQ(_parsewave(image.data(), static_cast<uint32_t>(image.size()), &format, &data, &dataSize), 1);
    EXPECT_EQ(+format.nChannels, 2);
    EXPECT_EQ(+format.nBlockAlign, 2);
    EXPECT_EQ(+format.wBitsPerSample, 0);
}

// Parses a real file instead of a built image. It depends on what the machine has installed, so a
// missing file skips the test rather than failing it.
TEST(ParseWave, ReadsAWavFromTheSystemSounds) {
    const char* path = "/usr/share/sounds/alsa/Front_Center.wav";
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) GTEST_SKIP() << path << " is not installed (package alsa-utils)";
    Bytes image;
    uint8_t chunk[4096];
    size_t got = 0;
    // fread may return less than a full block; the loop adds just the bytes it got and stops when
    // a read brings none.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        image.insert(image.end(), chunk, chunk + got);
    std::fclose(file);
    WAVEFORMATEX format{};
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    ASSERT_EQ(_parsewave(image.data(), static_cast<uint32_t>(image.size()), &format, &data, &dataSize), 1);
    EXPECT_EQ(+format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(+format.nChannels, 1);
    EXPECT_EQ(+format.wBitsPerSample, 16);
    EXPECT_EQ(+format.nSamplesPerSec, 48000u);
    // At 48000 Hz, mono and 16 bits, a second takes 96000 bytes, so this asks for more than half a
    // second of sound.
    EXPECT_GT(dataSize, 48000u);
    EXPECT_LE(data + dataSize, image.data() + image.size());

    // And the mixer takes it as it is.
    SoundDevice* device = nullptr;
    ASSERT_EQ(_createofflinemixerdevice(&device), DS_OK);
    DSBUFFERDESC desc{20, 0x100E2, dataSize, 0, &format};
    SoundBuffer* buffer = nullptr;
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &buffer), DS_OK);
    // The creation check above is an EXPECT and lets the test go on after a failure, so the
    // pointer can still be null here. The buffer is released before the device that made it.
    if (buffer != nullptr) buffer->Release();
    device->Release();
}

// Fills in a format with its derived fields consistent; a test that wants a contradiction changes
// a field afterwards. The block size must be set before the byte rate, which is computed from it.
// Fewer than 8 bits per block round down to 0, as with mono at 4 bits.
WAVEFORMATEX Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    WAVEFORMATEX format{};
    format.wFormatTag = tag;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    format.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    format.nAvgBytesPerSec = rate * format.nBlockAlign;
    return format;
}

// Gives each test a fresh offline device and keeps a list of the buffers made on it, which
// TearDown releases before the device. Sound is drawn by calling the shared AudioMixer instance
// directly, so a test decides exactly how many frames pass.
class MixerBuffers : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(_createofflinemixerdevice(&device), DS_OK); }
    void TearDown() override {
        for (SoundBuffer* buffer : made) buffer->Release();
        device->Release();
    }

    // Creates a buffer the size of the samples and copies them in, or returns null when creation
    // is refused. The fixture owns the result, so a test must not release it.
    SoundBuffer* Make(const WAVEFORMATEX& format, const Bytes& samples) {
        DSBUFFERDESC desc{20, 0x100E2, static_cast<uint32_t>(samples.size()), 0, &format};
        SoundBuffer* buffer = nullptr;
        if (device->CreateSoundBuffer(&desc, &buffer) != DS_OK) return nullptr;
        made.push_back(buffer);
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstBytes = 0;
        uint32_t secondBytes = 0;
        EXPECT_EQ(buffer->Lock(0, desc.dwBufferBytes, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
        // A lock from offset 0 over the whole buffer does not wrap, so the first region takes all
        // the samples and the second stays empty.
        std::memcpy(first, samples.data(), firstBytes);
        buffer->Unlock(first, firstBytes, second, secondBytes);
        return buffer;
    }

    // Returns interleaved stereo: frame n has its left sample at 2n and its right one at 2n + 1.
    std::vector<float> Mix(int frames) {
        std::vector<float> out(2 * static_cast<size_t>(frames));
        AudioMixer::Instance().Mix(out.data(), frames);
        return out;
    }

    SoundDevice* device = nullptr;
    std::vector<SoundBuffer*> made;
};

TEST_F(MixerBuffers, UnconvertibleFormatsAreRefusedAtCreation) {
    struct Case {
        const char* name;
        WAVEFORMATEX format;
        uint32_t bytes;
    };
    WAVEFORMATEX badAlign = Format(1, 2, 22050, 16);
    // Two channels of 16 bits need blocks of 4 bytes, so 3 contradicts the other fields.
    badAlign.nBlockAlign = 3;
    // The byte counts suit the block sizes, so that the format is what gets refused: 60 bytes are
    // five 12-byte blocks of six channels, and 63 are twenty-one 3-byte blocks. The last row is
    // the reverse, a good format with no bytes.
    const Case cases[] = {
        {"FloatSamples", Format(3, 1, 22050, 32), 64}, {"Compressed", Format(2, 1, 22050, 4), 64},
        {"NoChannels", Format(1, 0, 22050, 16), 64},   {"SixChannels", Format(1, 6, 22050, 16), 60},
        {"RateZero", Format(1, 1, 0, 16), 64},         {"TwentyFourBits", Format(1, 1, 22050, 24), 63},
        {"BitsMissing", Format(1, 1, 22050, 0), 64},   {"BlockSizeDoesNotFit", badAlign, 64},
        {"NoSamples", Format(1, 1, 22050, 16), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DSBUFFERDESC desc{20, 0x100E2, c.bytes, 0, &c.format};
        // Any non-null address will do; it is never followed. It proves that a refused creation
        // sets the pointer to null.
        SoundBuffer* buffer = reinterpret_cast<SoundBuffer*>(&desc);
        EXPECT_NE(device->CreateSoundBuffer(&desc, &buffer), DS_OK);
        EXPECT_EQ(buffer, nullptr);
    }
}

TEST_F(MixerBuffers, CommonFormatsAreTaken) {
    const WAVEFORMATEX formats[] = {Format(1, 1, 8000, 8),   Format(1, 2, 11025, 8),
                                    Format(1, 1, 22050, 16), Format(1, 2, 44100, 16),
                                    Format(1, 2, 48000, 16), Format(1, 1, 96000, 16)};
    for (const WAVEFORMATEX& format : formats) {
        SCOPED_TRACE(+format.nSamplesPerSec);
        // A hundred whole blocks in each format, so the size is no reason to refuse. The buffers
        // are never played.
        EXPECT_NE(Make(format, Bytes(format.nBlockAlign * 100u, 0)), nullptr);
    }
}

TEST_F(MixerBuffers, SamplesComeOutAtTheirLevelOnTheRightSides) {
    // 8-bit is unsigned around 128; 16-bit signed. Mono goes to both sides.
    SoundBuffer* mono8 = Make(Format(1, 1, 44100, 8), Bytes(400, 0xC0));
    ASSERT_NE(mono8, nullptr);
    mono8->Play(0, 0, 0);
    std::vector<float> out = Mix(100);
    // 0xC0 is 192, and (192 - 128) / 128 = 0.5. Indexes 100 and 101 are the two sides of frame 50.
    EXPECT_NEAR(out[100], 0.5f, 0.01f);
    EXPECT_NEAR(out[101], 0.5f, 0.01f);
    // Stopped so that it does not add to the stereo buffer mixed next; 300 of its 400 frames are
    // still unplayed.
    mono8->Stop();

    Bytes leftOnly;
    for (int i = 0; i < 400; ++i) {
        // -16384 / 32768 = -0.5 on the left, with silence on the right, so swapped or blended
        // sides would show.
        Put16(leftOnly, static_cast<uint16_t>(-16384));
        Put16(leftOnly, 0);
    }
    SoundBuffer* stereo16 = Make(Format(1, 2, 44100, 16), leftOnly);
    ASSERT_NE(stereo16, nullptr);
    stereo16->Play(0, 0, 0);
    out = Mix(100);
    EXPECT_NEAR(out[50], -0.5f, 0.01f);
    EXPECT_NEAR(out[51], 0.0f, 0.001f);
}

TEST_F(MixerBuffers, APlayEndsAtTheLastSampleAndCanStartOver) {
    // 441 frames at 22050 Hz are 882 frames at the mixer's rate.
    SoundBuffer* buffer = Make(Format(1, 1, 22050, 16), Bytes(882, 0x40));
    ASSERT_NE(buffer, nullptr);
    uint32_t status = 0;
    buffer->GetStatus(&status);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
    buffer->Play(0, 0, 0);
    buffer->GetStatus(&status);
    EXPECT_NE(status & DSBSTATUS_PLAYING, 0u);
    std::vector<float> out = Mix(1000);
    // Frame 881 is the last that sounds and frame 882 the first silent one, which pins the end to
    // the exact frame.
    EXPECT_NE(out[2 * 881], 0.0f);
    EXPECT_EQ(out[2 * 882], 0.0f);
    buffer->GetStatus(&status);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);

    // Restarting from position 0 while it plays sounds it from its beginning again.
    buffer->Play(0, 0, 0);
    // Leaves 82 of the 882 frames unplayed. Without the move back to 0, the next mix would fall
    // silent after those, and its frame 881 would be zero.
    Mix(800);
    buffer->SetCurrentPosition(0);
    out = Mix(882);
    EXPECT_NE(out[2 * 881], 0.0f);
    buffer->GetStatus(&status);
    // The mix asked for exactly the sound's length, so the playing flag must drop on reaching the
    // end, without a further mix.
    EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u);
}

TEST_F(MixerBuffers, PanTakesDecibelsOffTheFarSide) {
    SoundBuffer* buffer = Make(Format(1, 1, 44100, 16), Bytes(800, 0x20));
    ASSERT_NE(buffer, nullptr);
    struct Case {
        int32_t pan;
        float left;
        float right;
    };
    // Pan is in hundredths of a decibel. 2000 is 20 dB, a factor of 10^(-20/20) = 0.1; 10000 is
    // 100 dB, or 0.00001. A positive pan lowers the left side and a negative one the right.
    const Case cases[] = {{0, 1.0f, 1.0f}, {-2000, 1.0f, 0.1f}, {2000, 0.1f, 1.0f}, {10000, 0.00001f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        EXPECT_EQ(buffer->SetPan(c.pan), DS_OK);
        // The case before has played four frames, so each case is set back to the start.
        buffer->SetCurrentPosition(0);
        buffer->Play(0, 0, 0);
        std::vector<float> out = Mix(4);
        // The samples are positive (0x2020), so the larger side is the one left at full level.
        // Dividing by it tests the ratio between the sides, whatever the overall volume.
        const float full = std::fabs(out[2] >= out[3] ? out[2] : out[3]);
        EXPECT_NEAR(std::fabs(out[2]) / full, c.left, 0.001f);
        EXPECT_NEAR(std::fabs(out[3]) / full, c.right, 0.001f);
        buffer->Stop();
    }
    // 10000 is the end of the range; one step more is refused.
    EXPECT_NE(buffer->SetPan(10001), DS_OK);
}

TEST_F(MixerBuffers, LockWrapsPastTheEndIntoASecondRegion) {
    SoundBuffer* buffer = Make(Format(1, 1, 44100, 16), Bytes(100, 0));
    ASSERT_NE(buffer, nullptr);
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    // From offset 60 only 40 of the 100 bytes remain, so the other 10 come from the buffer's
    // start. That is why the first pointer lies 60 bytes after the second.
    ASSERT_EQ(buffer->Lock(60, 50, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    EXPECT_EQ(firstBytes, 40u);
    EXPECT_EQ(secondBytes, 10u);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(first) - static_cast<uint8_t*>(second), 60);
    buffer->Unlock(first, firstBytes, second, secondBytes);

    // Exactly the whole buffer is the largest lock that is taken, and it needs no second region.
    ASSERT_EQ(buffer->Lock(0, 100, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    EXPECT_EQ(firstBytes, 100u);
    EXPECT_EQ(secondBytes, 0u);
    EXPECT_EQ(second, nullptr);
    buffer->Unlock(first, firstBytes, second, secondBytes);

    // One byte more than the buffer holds is refused, and so is an offset equal to its size: valid
    // offsets here are 0 to 99.
    EXPECT_NE(buffer->Lock(0, 101, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
    EXPECT_NE(buffer->Lock(100, 1, &first, &firstBytes, &second, &secondBytes, 0), DS_OK);
}

TEST_F(MixerBuffers, LoudVoicesTogetherAreClampedNotWrapped) {
    Bytes loud;
    // Four voices of 30000 / 32768, about 0.92 each, add up to about 3.66, which must come out as
    // exactly 1.
    for (int i = 0; i < 100; ++i) Put16(loud, 30000);
    for (int i = 0; i < 4; ++i) {
        SoundBuffer* buffer = Make(Format(1, 1, 44100, 16), loud);
        ASSERT_NE(buffer, nullptr);
        buffer->Play(0, 0, 0);
    }
    std::vector<float> out = Mix(10);
    EXPECT_FLOAT_EQ(out[4], 1.0f);
}

// The mixer hands the output block to the music first and does not clear it: whatever the
// block held before (the output's last period) must never be heard.
void SteadyMusic(void* level, float* stereo, int frames) {
    // Overwrites the block instead of adding to it. The level is the pointer given to SetMusic, so
    // it must outlive the time the music is set.
    for (int i = 0; i < 2 * frames; ++i) stereo[i] = *static_cast<float*>(level);
}

TEST_F(MixerBuffers, ABlockHoldsOnlyThisPeriodsMusicAndVoices) {
    AudioMixer& mixer = AudioMixer::Instance();
    std::vector<float> out(2 * 50, 0.75f);
    mixer.Mix(out.data(), 50);
    for (float sample : out) ASSERT_EQ(sample, 0.0f) << "silence replaces what the block held";

    float level = 0.25f;
    mixer.SetMusic(SteadyMusic, &level);
    SoundBuffer* buffer = Make(Format(1, 1, 44100, 8), Bytes(400, 0xC0));
    ASSERT_NE(buffer, nullptr);
    buffer->Play(0, 0, 0);
    // The old content differs from the expected sum: music 0.25 and voice 0.5 make 0.75, while a
    // leftover -0.5 added in would give 0.25.
    std::fill(out.begin(), out.end(), -0.5f);
    mixer.Mix(out.data(), 50);
    // Taken off before the checks, because a failing ASSERT leaves the function and the level is a
    // local variable.
    mixer.SetMusic(nullptr, nullptr);
    for (float sample : out) ASSERT_NEAR(sample, 0.75f, 0.01f) << "the music with the voice added";
}

}  // namespace
