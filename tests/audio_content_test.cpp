// The shipped sound effects, music and settings file, checked against what the game needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host/sequencer_fluidsynth.h"
#include "platform/profile.h"
#include "platform/sound_bank.h"

namespace {

// Checks the shipped sounds, music and settings by decoding them and measuring the result.
// LoadSound turns a wave file into float samples through the program's own _parsewave, and Peak
// and Loudness measure them. ParseMidi reads the music's structure on its own, while two tests
// render the same music through FluidSequencer to hear its real level. The limits depend on each
// other: making one effect or the music louder can break the balance tests or the headroom test.
const std::string DataDir = std::string(MOFU_SOURCE_DIR) + "/data/";

// A file that cannot be opened gives an empty vector, which callers treat as missing content.
// Reading stops at the first chunk that returns no bytes.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    uint8_t chunk[8192];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return bytes;
}

struct Sound {
    std::vector<float> samples;
    uint32_t rate;
};

// Uses EXPECT throughout, because ASSERT cannot be used in a function that returns a value. If no
// data is found the result has no samples and a rate of 0, so callers should check for that.
Sound LoadSound(const char* name) {
    const std::vector<uint8_t> image = ReadFile(DataDir + name);
    WAVEFORMATEX format{};
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    Sound sound{{}, 0};
    EXPECT_EQ(_parsewave(image.data(), static_cast<uint32_t>(image.size()), &format, &data, &size), 1)
        << name;
    if (data == nullptr) return sound;
    // The unary plus makes a plain value of each field. EXPECT_EQ takes its arguments by
    // reference, which a field of a packed structure does not allow.
    EXPECT_EQ(+format.wFormatTag, WAVE_FORMAT_PCM) << name;
    EXPECT_EQ(+format.nChannels, 1) << name;
    EXPECT_EQ(+format.wBitsPerSample, 16) << name;
    EXPECT_EQ(+format.nBlockAlign, 2) << name;
    EXPECT_EQ(+format.nAvgBytesPerSec, format.nSamplesPerSec * 2) << name;
    sound.rate = format.nSamplesPerSec;
    // Joins two little-endian bytes into a signed sample and scales it to -1 to just under 1:
    // bytes 00 80 give -32768 / 32768 = -1. An odd byte at the end is ignored.
    for (uint32_t i = 0; i + 1 < size; i += 2) {
        sound.samples.push_back(static_cast<int16_t>(data[i] | (data[i + 1] << 8)) / 32768.0f);
    }
    return sound;
}

float Peak(const Sound& sound) {
    float peak = 0.0f;
    for (float s : sound.samples) peak = std::max(peak, std::fabs(s));
    return peak;
}

// The loudest 50 ms of the sound, as root mean square: how loud it is heard.
float Loudness(const Sound& sound) {
    // A twentieth of a second in samples, 1102 at a rate of 22050. Windows start a quarter of that
    // apart, so a short loud burst is not split between two windows and missed. A sound shorter
    // than one window scores 0.
    const size_t window = sound.rate / 20;
    float loudest = 0.0f;
    for (size_t start = 0; start + window <= sound.samples.size(); start += window / 4) {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i)
            sum += static_cast<double>(sound.samples[i]) * sound.samples[i];
        loudest = std::max(loudest, static_cast<float>(std::sqrt(sum / window)));
    }
    return loudest;
}

TEST(SoundEffects, AreShortCleanPcmThatDoesNotClip) {
    struct Case {
        const char* name;
        double shortest;  // seconds
        double longest;
    };
    // The length limits are in seconds and belong to each sound's role; the limits on rate, peak
    // and offset below are shared.
    const Case cases[] = {
        {"temp.wav", 0.05, 0.25}, {"temp2.wav", 0.3, 1.2},  {"temp3.wav", 0.05, 0.4},
        {"temp4.wav", 0.05, 0.3}, {"temp5.wav", 0.05, 0.4}, {"thunder.wav", 0.8, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sound sound = LoadSound(c.name);
        ASSERT_FALSE(sound.samples.empty());
        EXPECT_GE(sound.rate, 11025u);
        EXPECT_LE(sound.rate, 48000u);
        const double seconds = static_cast<double>(sound.samples.size()) / sound.rate;
        EXPECT_GE(seconds, c.shortest);
        EXPECT_LE(seconds, c.longest);
        const float peak = Peak(sound);
        EXPECT_LT(peak, 0.95f) << "clips";
        EXPECT_GT(peak, 0.15f) << "too quiet to hear";
        // Starts and ends at rest, so a restart or the end makes no click.
        EXPECT_LT(std::fabs(sound.samples.front()), 0.05f);
        // The end is held to a tighter limit than the start, 0.01 against 0.05, so the sound has
        // to have died away by its last sample.
        EXPECT_LT(std::fabs(sound.samples.back()), 0.01f);
        // The mean of all samples should be close to zero. A constant offset would use up headroom
        // and click when the sound starts or stops.
        double sum = 0.0;
        for (float s : sound.samples) sum += s;
        EXPECT_LT(std::fabs(sum / sound.samples.size()), 0.01) << "offset from zero";
    }
}

// Compares Loudness rather than Peak, since a single sharp sample says little about how loud a
// sound seems. The factor 1.05 leaves a little slack: beside a sound at 0.20 the shot may reach
// 0.21.
TEST(SoundEffects, FrequentSoundsSitUnderTheLargeOnes) {
    const float shot = Loudness(LoadSound("temp.wav"));
    const float explosion = Loudness(LoadSound("temp2.wav"));
    const float clink = Loudness(LoadSound("temp3.wav"));
    const float hit = Loudness(LoadSound("temp4.wav"));
    const float shotDown = Loudness(LoadSound("temp5.wav"));
    const float thunder = Loudness(LoadSound("thunder.wav"));
    // The player fires all the time: the shot is the quietest, under every hit sound.
    for (float other : {explosion, clink, hit, shotDown, thunder}) EXPECT_LE(shot, other * 1.05f);
    for (float small : {shot, clink, hit, shotDown}) {
        EXPECT_GT(explosion, small * 1.5f);
        EXPECT_GT(thunder, small * 1.5f);
    }
    // Nothing is so quiet beside the others that it is lost.
    for (float level : {shot, explosion, clink, hit, shotDown, thunder}) EXPECT_GT(level, explosion / 5);
}

// A reader of Standard MIDI Files, enough to check the shipped music's structure.
struct Midi {
    // The defaults mark a file that was not read. An empty error means the parse went through to
    // the end.
    int format = -1;
    int division = 0;
    struct Note {
        uint32_t tick;
        int channel;
        int key;
        bool on;
    };
    // Kept in file order, one track after another, so ticks rise within a track but start again
    // from the beginning at the next.
    std::vector<Note> notes;
    std::vector<uint32_t> trackEnds;
    // Ordered by tick whichever track an event came from, which the length calculation relies on.
    // A later event on the same tick replaces the earlier one.
    std::map<uint32_t, uint32_t> tempos;  // tick -> microseconds per quarter
    std::set<int> programmed;             // channels given a program
    std::string error;
};

// MIDI files store numbers with the high byte first: 01 E0 gives 1 * 256 + 224 = 480. At most four
// bytes fit the result.
uint32_t Big(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | b[at + i];
    return value;
}

// Stops at the first structural error and returns what it has so far, so a caller must look at
// error before using the other fields.
Midi ParseMidi(const std::vector<uint8_t>& b) {
    Midi midi;
    if (b.size() < 14 || Big(b, 0, 4) != 0x4D546864 || Big(b, 4, 4) != 6) {
        midi.error = "no MThd header";
        return midi;
    }
    midi.format = static_cast<int>(Big(b, 8, 2));
    const uint32_t tracks = Big(b, 10, 2);
    midi.division = static_cast<int>(Big(b, 12, 2));
    // The header chunk is 8 bytes of tag and length plus the 6 bytes checked above.
    size_t at = 14;
    for (uint32_t t = 0; t < tracks; ++t) {
        if (at + 8 > b.size() || Big(b, at, 4) != 0x4D54726B) {
            midi.error = "track " + std::to_string(t) + " missing";
            return midi;
        }
        const size_t end = at + 8 + Big(b, at + 4, 4);
        if (end > b.size()) {
            midi.error = "track " + std::to_string(t) + " runs past the file";
            return midi;
        }
        at += 8;
        uint32_t tick = 0;
        // Kept from one event to the next, because a channel event may leave out its status byte
        // when it equals the previous one.
        int status = 0;
        bool ended = false;
        while (at < end && !ended) {
            uint32_t delta = 0;
            int count = 0;
            do {
                // Each byte carries seven bits, and a set high bit says another follows. 83 60
                // gives 3 * 128 + 96 = 480 ticks. The format allows no more than four bytes.
                delta = (delta << 7) | (b[at] & 0x7F);
                ++count;
            } while ((b[at++] & 0x80) != 0 && at < end && count < 4);
            tick += delta;
            if (at >= end) break;
            // A byte with its high bit clear is already data, so the position stays and the
            // earlier status is used again.
            if (b[at] & 0x80) status = b[at++];
            if (status == 0xFF) {
                const int type = b[at++];
                // The length is taken as one byte, which covers meta events of up to 127 bytes.
                const uint32_t size = b[at++];
                // Three bytes of microseconds per quarter note: 07 A1 20 is 500000, or 120
                // quarters a minute.
                if (type == 0x51 && size == 3) midi.tempos[tick] = Big(b, at, 3);
                if (type == 0x2F) {
                    ended = true;
                    midi.trackEnds.push_back(tick);
                }
                at += size;
                // A meta event cancels the running status, so the next channel event has to bring
                // its own.
                status = 0;
            } else if (status == 0xF0 || status == 0xF7) {
                at += b[at] + 1;
            } else {
                const int kind = status & 0xF0;
                const int channel = status & 0x0F;
                // Program change and channel pressure carry one data byte, the other channel
                // events two. A wrong count here would shift every event after it.
                if (kind == 0xC0 || kind == 0xD0) {
                    if (kind == 0xC0) midi.programmed.insert(channel);
                    at += 1;
                } else {
                    if (kind == 0x90 || kind == 0x80) {
                        // A note-on with velocity 0 is by convention a release, so it is stored as
                        // off.
                        midi.notes.push_back({tick, channel, b[at], kind == 0x90 && b[at + 1] != 0});
                    }
                    at += 2;
                }
            }
        }
        // The end event must fall exactly on the chunk's stated end. This catches both a missing
        // end event and bytes left over behind it.
        if (!ended || at != end) {
            midi.error = "track " + std::to_string(t) + " does not end with its end-of-track event";
            return midi;
        }
    }
    if (at != b.size()) midi.error = "bytes after the last track";
    return midi;
}

TEST(Music, IsAWellFormedLoopOfOverAMinute) {
    const Midi midi = ParseMidi(ReadFile(DataDir + "music.mid"));
    ASSERT_EQ(midi.error, "");
    EXPECT_EQ(midi.format, 1);
    ASSERT_GT(midi.division, 0);
    // With the top bit set the field would count fractions of a second instead of ticks per
    // quarter, and the sums below would mean nothing.
    ASSERT_LT(midi.division, 0x8000);
    ASSERT_FALSE(midi.trackEnds.empty());
    // Every track ends on the same tick, so the piece loops in time.
    const uint32_t length = midi.trackEnds.front();
    for (uint32_t end : midi.trackEnds) EXPECT_EQ(end, length);
    // Whole bars of 4/4.
    EXPECT_EQ(length % (4u * midi.division), 0u);
    ASSERT_FALSE(midi.tempos.empty());
    double seconds = 0.0;
    uint32_t lastTick = 0;
    // The format's default until the first tempo event, half a second per quarter.
    uint32_t tempo = 500000;
    for (const auto& [tick, value] : midi.tempos) {
        // Adds the stretch before this event at the tempo in force until then, and only afterwards
        // takes over the new one. 1920 ticks at 480 a quarter and 500000 microseconds make 4
        // quarters, or 2 seconds.
        seconds += (tick - lastTick) * (tempo / 1e6) / midi.division;
        lastTick = tick;
        tempo = value;
    }
    // The loop stops at the last tempo event, so the stretch from there to the end is added here.
    seconds += (length - lastTick) * (tempo / 1e6) / midi.division;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 240.0);
}

TEST(Music, HasMelodyBassChordsAndDrumsThatAllStop) {
    const Midi midi = ParseMidi(ReadFile(DataDir + "music.mid"));
    ASSERT_EQ(midi.error, "");
    std::map<int, int> onsPerChannel;
    // Counts how often each key of a channel is down. Every press must be matched by a release, or
    // the note would be left sounding.
    std::map<std::pair<int, int>, int> held;
    // A set, so keys struck together share one entry. A channel with 300 notes on 100 ticks counts
    // as chords, since 100 * 2 < 300: more than two keys per onset on average.
    std::map<int, std::set<uint32_t>> onTicks;
    std::map<int, int> lowest;
    for (const Midi::Note& note : midi.notes) {
        int& count = held[{note.channel, note.key}];
        if (note.on) {
            ++count;
            ++onsPerChannel[note.channel];
            onTicks[note.channel].insert(note.tick);
            // The right side is evaluated before the left, so count still sees the channel as
            // absent on its first note. If the entry were made first it would start at 0, and min
            // would keep it there.
            lowest[note.channel] =
                lowest.count(note.channel) ? std::min(lowest[note.channel], note.key) : note.key;
        } else {
            EXPECT_GT(count, 0) << "a key released that was not held";
            --count;
        }
    }
    for (const auto& [key, count] : held)
        EXPECT_EQ(count, 0) << "channel " << key.first << " key " << key.second;
    // Drums on channel 10.
    EXPECT_GT(onsPerChannel[9], 200);
    int melodic = 0;
    bool bass = false;
    bool chords = false;
    for (const auto& [channel, count] : onsPerChannel) {
        if (channel == 9) continue;
        ++melodic;
        // Without a program the channel would play whatever instrument the synthesizer happens to
        // have set.
        EXPECT_TRUE(midi.programmed.count(channel)) << "channel " << channel + 1 << " has no instrument";
        // A channel counts as bass when its lowest note lies under key 52, eight semitones below
        // middle C at 60.
        if (lowest[channel] < 52) bass = true;
        // Chords: several keys struck together on most of the channel's onsets.
        if (static_cast<int>(onTicks[channel].size()) * 2 < count) chords = true;
    }
    EXPECT_GE(melodic, 3);
    EXPECT_TRUE(bass);
    EXPECT_TRUE(chords);
}

TEST(Music, SoundsThroughTheSequencer) {
    FluidSequencer sequencer(false);
    const std::string open = "open sequencer!" + DataDir + "music.mid alias Target ";
    char reply[50];
    ASSERT_EQ(sequencer.SendCommand(open.c_str(), reply, sizeof reply, false), 0u);
    ASSERT_EQ(sequencer.SendCommand("play Target from 0", reply, sizeof reply, false), 0u);
    // Two values per frame, left and right, for 512 frames. The peak and the sum below take in
    // both channels.
    std::vector<float> block(2 * 512);
    float peak = 0.0f;
    double sum = 0.0;
    size_t count = 0;
    // Counts frames, not values, so the limit is eight seconds of music. The last block may run
    // slightly past it.
    for (int frames = 0; frames < sequencer.Rate() * 8; frames += 512) {
        sequencer.Render(block.data(), 512);
        for (float s : block) {
            peak = std::max(peak, std::fabs(s));
            sum += static_cast<double>(s) * s;
            ++count;
        }
    }
    const double rms = std::sqrt(sum / count);
    std::printf("music: peak %.3f, rms %.3f\n", peak, rms);
    // Near-silence would mean that the commands were accepted but no notes reached the output.
    EXPECT_GT(rms, 0.02);
    // The music leaves room for the sound effects above it.
    EXPECT_LT(peak, 0.9f);
}

// Effects and music are simply added by the mixer and clipped at full scale, so the shipped
// levels must leave room for each other: the loudest effect over the loudest stretch of the
// music, and the common pile-up of an explosion, a shot and a hit, stay under full scale.
TEST(Music, LeavesRoomForTheEffectsWithoutClipping) {
    FluidSequencer sequencer(false);
    const std::string open = "open sequencer!" + DataDir + "music.mid alias Target ";
    char reply[50];
    ASSERT_EQ(sequencer.SendCommand(open.c_str(), reply, sizeof reply, false), 0u);
    ASSERT_EQ(sequencer.SendCommand("play Target from 0", reply, sizeof reply, false), 0u);
    std::vector<float> block(2 * 512);
    float music = 0.0f;
    // The first thirty seconds hold every part of the score at full strength.
    for (int frames = 0; frames < sequencer.Rate() * 30; frames += 512) {
        sequencer.Render(block.data(), 512);
        for (float s : block) music = std::max(music, std::fabs(s));
    }
    float loudest = 0.0f;
    for (const char* name : {"temp.wav", "temp2.wav", "temp3.wav", "temp4.wav", "temp5.wav", "thunder.wav"}) {
        loudest = std::max(loudest, Peak(LoadSound(name)));
    }
    std::printf("music peak %.3f, loudest effect %.3f\n", music, loudest);
    // Adds the two peaks as if they fell on the same instant, the worst case: 0.5 and 0.4 would
    // make 0.9 and pass.
    EXPECT_LT(music + loudest, 1.0f);
    // A shot that hits and kills in one tick starts all three together.
    Sound pileUp = LoadSound("temp2.wav");
    // Starts from the explosion and adds the others sample by sample from the same start. The sum
    // stays in floats and is not clipped, so Peak can show a value over 1. Whatever outlasts the
    // explosion is left out.
    for (const char* name : {"temp.wav", "temp4.wav"}) {
        const Sound other = LoadSound(name);
        // Equal rates are needed because index i must mean the same moment in both sounds.
        ASSERT_EQ(other.rate, pileUp.rate);
        for (size_t i = 0; i < other.samples.size() && i < pileUp.samples.size(); ++i)
            pileUp.samples[i] += other.samples[i];
    }
    std::printf("explosion, shot and hit together: peak %.3f\n", Peak(pileUp));
    EXPECT_LT(music + Peak(pileUp), 1.0f);
}

TEST(ShippedSettings, SwitchOnSoundAndMusicAndNameTheMusic) {
    const std::string path = DataDir + "mofu.ini";
    const std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_FALSE(bytes.empty());
    // Shift-JIS names, CR LF line ends, as the profile functions of the old platform write them.
    const std::string text(bytes.begin(), bytes.end());
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // file begins with the section line.
    EXPECT_EQ(text.rfind("[\x82\xE0\x82\xD3\x90\xDD\x92\xE8]\r\n", 0), 0u);
    for (size_t i = 0; i < text.size(); ++i) {
        // Looks for line feeds without a carriage return before them; a carriage return standing
        // alone is not reported.
        if (text[i] == '\n') {
            EXPECT_GT(i, 0u);
            EXPECT_EQ(text[i - 1], '\r');
        }
    }
    const char* section = "\x82\xE0\x82\xD3\x90\xDD\x92\xE8";                // もふ設定
    const char* soundKey = "\x8C\xF8\x89\xCA\x89\xB9";                       // 効果音
    const char* musicKey = "\x94\x77\x8C\x69\x89\xB9\x8A\x79";               // 背景音楽
    const char* invincibleKey = "\x96\xB3\x93\x47\x83\x82\x81\x5B\x83\x68";  // 無敵モード
    // The fallback is 0, so a 1 can only come from the file.
    EXPECT_EQ(_getprofileint(section, soundKey, 0, path.c_str()), 1);
    EXPECT_EQ(_getprofileint(section, musicKey, 0, path.c_str()), 1);
    // The fallback is 7 on purpose: a missing key would give 7, so 0 shows that the key is there
    // and switched off.
    EXPECT_EQ(_getprofileint(section, invincibleKey, 7, path.c_str()), 0);
    char name[256];
    ASSERT_GT(_getprofilestring(section, "midifile", "", name, sizeof name, path.c_str()), 0u);
    EXPECT_EQ(std::string(name), "music.mid");
    // The setting holds a bare file name, looked up here in the data directory. An empty result
    // means the file is missing or has no content.
    EXPECT_FALSE(ReadFile(DataDir + name).empty()) << "the named music file is shipped";
}

}  // namespace
