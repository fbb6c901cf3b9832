// The FluidSynth sequencer, rendered offline: no audio device is opened.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/host/audio_mixer.h"
#include "platform/host/headless_host.h"
#include "platform/host/host.h"
#include "platform/host/sequencer_fluidsynth.h"
#include "platform/music.h"
#include "platform/sound_bank.h"

namespace {

struct Notification {
    uint32_t code;
    uint32_t device;
};

// The context pointer is cast back without a check, so SetNotifier must be given the address of a
// Notification vector that is still alive when a code arrives. Codes are appended in order of
// arrival, which lets tests check the sequence by index.
void Record(void* context, uint32_t code, uint32_t device) {
    static_cast<std::vector<Notification>*>(context)->push_back({code, device});
}

// A one-track file: a tempo of 120 (half a second a beat), then the notes, one beat each.
std::vector<uint8_t> ShortMidi(const std::vector<uint8_t>& keys) {
    // Delta time 0, then the tempo event: 0x07A120 is 500000 microseconds a beat. The last three
    // bytes select program 0 on channel 0, again with no delay.
    std::vector<uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x00};
    for (uint8_t key : keys) {
        // The note starts at once with velocity 100. The bytes 0x83 0x60 are a variable-length
        // delta, 3 * 128 + 96 = 480 ticks, which is one beat at the division set in the header.
        // Each note ends before the next begins, so three keys last 1.5 seconds.
        const uint8_t on[] = {0x00, 0x90, key, 100, 0x83, 0x60, 0x80, key, 0};
        track.insert(track.end(), on, on + sizeof on);
    }
    const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
    track.insert(track.end(), end, end + sizeof end);
    // Header of 6 bytes: format 0, one track, and 0x01E0 = 480 ticks a beat. Changing the division
    // without the note-off delta above would change every note's length and upset the frame counts
    // the tests expect.
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const uint32_t size = static_cast<uint32_t>(track.size());
    // The chunk length is stored high byte first. Three keys give 10 + 3 * 9 + 4 = 41 bytes,
    // written as 0, 0, 0, 41.
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(size >> shift));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

class SequencerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // created.
        char pattern[] = "/tmp/mofu_sequencer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        Write("tune.mid", ShortMidi({60, 64, 67}));
        sequencer.SetNotifier(Record, &notes);
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so a new file name written by a test has to be added
        // to this list. Names a test did not create just make remove fail, which is ignored.
        for (const char* name : {"tune.mid", "notmidi.mid", "broken.mid"}) std::remove(Path(name).c_str());
        rmdir(folder.c_str());
    }

    std::string Path(const char* name) const { return folder + "/" + name; }
    void Write(const char* name, const std::vector<uint8_t>& bytes) const {
        std::FILE* file = std::fopen(Path(name).c_str(), "wb");
        // A fatal assertion returns from this helper only; the calling test records the failure
        // but carries on.
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    // Each call reuses the one reply buffer, so a test must read an answer before sending again.
    // The final true does not by itself ask for a notification: the command also needs the word
    // Notify.
    uint32_t Send(const std::string& command) {
        return sequencer.SendCommand(command.c_str(), reply, sizeof reply, true);
    }
    std::string Mode() {
        Send("status Target mode");
        return reply;
    }

    // Renders blocks until a notification arrives or seconds of music have passed; returns
    // the frames rendered and the loudest sample.
    struct Rendered {
        int frames;
        float peak;
    };
    // Stops on any notification added since the call, whatever its code, so callers check the code
    // themselves. On a timeout it returns normally, and the caller's check of the size of notes
    // catches it.
    Rendered RenderUntilNotified(double seconds) {
        Rendered result{0, 0.0f};
        // Two interleaved channels: a block of 256 frames holds 512 samples.
        std::vector<float> block(2 * Block);
        const size_t before = notes.size();
        while (notes.size() == before && result.frames < seconds * sequencer.Rate()) {
            sequencer.Render(block.data(), Block);
            for (float sample : block) result.peak = std::max(result.peak, std::fabs(sample));
            // The block in which the notification came is counted whole, so the result is a
            // multiple of Block and can overshoot the true end by up to a block.
            result.frames += Block;
        }
        return result;
    }

    static constexpr int Block = 256;
    // Googletest builds a new fixture for each test, so every test starts with nothing open, no
    // notes, and device numbers beginning again at 1.
    FluidSequencer sequencer{false};
    std::vector<Notification> notes;
    std::string folder;
    char reply[256] = {};
};

TEST_F(SequencerTest, PlaysToTheEndAudiblyAndNotifiesSuccess) {
    ASSERT_EQ(Send("open sequencer!" + Path("tune.mid") + " alias Target "), 0u)
        << "soundfont: " << FluidSequencer::ChooseSoundFont();
    EXPECT_EQ(Mode(), "stopped");
    ASSERT_EQ(Send("play Target from 0 Notify"), 0u);
    EXPECT_EQ(Mode(), "playing");
    const Rendered played = RenderUntilNotified(5.0);
    // Fatal rather than EXPECT, since indexing an empty vector on the next line would be
    // undefined.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, MCI_NOTIFY_SUCCESSFUL_CODE);
    EXPECT_EQ(notes[0].device, 1u);
    EXPECT_GT(played.peak, 0.01f);
    // Three beats of half a second, and not much more.
    EXPECT_GE(played.frames, sequencer.Rate() * 3 / 2 - Block);
    // The quarter second allows for block rounding and a short delay after the last note. At a
    // rate of 44100, for example, the accepted range is 65894 to 77175 frames.
    EXPECT_LE(played.frames, sequencer.Rate() * 3 / 2 + sequencer.Rate() / 4);
    EXPECT_EQ(Mode(), "stopped");

    // Started again from the beginning it plays the whole file once more.
    ASSERT_EQ(Send("play Target from 0 Notify"), 0u);
    const Rendered again = RenderUntilNotified(5.0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].code, MCI_NOTIFY_SUCCESSFUL_CODE);
    // A second run that resumed from the end would finish almost at once, and one that kept
    // leftover time would differ by more than a block.
    EXPECT_NEAR(again.frames, played.frames, Block);
    EXPECT_EQ(Send("close Target "), 0u);
}

TEST_F(SequencerTest, PauseHoldsThePlaceAndPlayResumesFromIt) {
    ASSERT_EQ(Send("open sequencer!" + Path("tune.mid") + " alias Target "), 0u);
    ASSERT_EQ(Send("play Target from 0 Notify"), 0u);
    std::vector<float> block(2 * Block);
    int played = 0;
    // Stops at the first whole block past half a second, about the end of the first note. At 44100
    // that is 87 blocks, or 22272 frames. The count is kept for the sum at the end of the test.
    for (; played < sequencer.Rate() / 2; played += Block) sequencer.Render(block.data(), Block);
    EXPECT_EQ(Send("pause Target "), 0u);
    EXPECT_EQ(Mode(), "paused");
    // The pause cancels the pending notification; the window ignores this code.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, MCI_NOTIFY_ABORTED);
    // While paused nothing sounds and nothing advances, however long it lasts.
    for (int i = 0; i < 400; ++i) {
        sequencer.Render(block.data(), Block);
        for (float sample : block) ASSERT_EQ(sample, 0.0f);
    }
    // Without "from 0" the play continues at the held position.
    ASSERT_EQ(Send("play Target Notify"), 0u);
    EXPECT_EQ(Mode(), "playing");
    const Rendered rest = RenderUntilNotified(5.0);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].code, MCI_NOTIFY_SUCCESSFUL_CODE);
    // The two parts together must make one 1.5 second tune. A restart from the beginning would add
    // the first half second again, far outside two blocks.
    EXPECT_NEAR(played + rest.frames, sequencer.Rate() * 3 / 2, 2 * Block);
}

// The mixer does not clear the output block before the music renders into it, so every
// render writes every sample, silence included, whatever the block held before.
TEST_F(SequencerTest, EveryRenderWritesTheWholeBlock) {
    std::vector<float> block(2 * Block);
    auto Stale = [&] {
        // NaN marks samples left untouched, and it also survives addition, so a render that mixed
        // into the block instead of overwriting it would be caught too.
        std::fill(block.begin(), block.end(), std::nanf(""));
        sequencer.Render(block.data(), Block);
        return std::count_if(block.begin(), block.end(), [](float s) { return std::isnan(s); });
    };
    EXPECT_EQ(Stale(), 0) << "before anything is open";
    ASSERT_EQ(Send("open sequencer!" + Path("tune.mid") + " alias Target "), 0u);
    EXPECT_EQ(Stale(), 0) << "open, not yet played";
    ASSERT_EQ(Send("play Target from 0"), 0u);
    // Twenty blocks are 5120 frames, so at ordinary audio rates this stays inside the first note.
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Stale(), 0) << "playing, block " << i;
    ASSERT_EQ(Send("pause Target "), 0u);
    EXPECT_EQ(Stale(), 0) << "paused";
    for (float sample : block) EXPECT_EQ(sample, 0.0f);
    ASSERT_EQ(Send("close Target "), 0u);
    EXPECT_EQ(Stale(), 0) << "closed";
}

TEST_F(SequencerTest, ANewerNotifyingPlaySupersedesTheOlder) {
    ASSERT_EQ(Send("open sequencer!" + Path("tune.mid") + " alias Target "), 0u);
    ASSERT_EQ(Send("play Target from 0 Notify"), 0u);
    ASSERT_EQ(Send("play Target from 0 Notify"), 0u);
    // The older play is answered while the second command is being handled, with no block rendered
    // in between. Closing then cancels the newer one in the same way, so each notifying play gets
    // exactly one code.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, MCI_NOTIFY_SUPERSEDED);
    EXPECT_EQ(Send("close Target "), 0u);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].code, MCI_NOTIFY_ABORTED);
}

TEST_F(SequencerTest, ErrorsAreNumberedAndLeaveNothingOpen) {
    // The file exists but begins with another format's header, which separates the invalid file
    // error from the file not found error.
    Write("notmidi.mid", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0});
    struct Case {
        std::string command;
        uint32_t error;
    };
    // These run in order with nothing open. A failed open that still registered Target would
    // change the result of the later "dance Target" case, which expects an unknown device.
    const std::vector<Case> cases = {
        {"status Target mode", MCIERR_INVALID_DEVICE_NAME},
        {"play Target from 0 Notify", MCIERR_INVALID_DEVICE_NAME},
        {"pause Target ", MCIERR_INVALID_DEVICE_NAME},
        {"close Target ", MCIERR_INVALID_DEVICE_NAME},
        {"open sequencer!" + Path("missing.mid") + " alias Target ", MCIERR_FILE_NOT_FOUND},
        {"open sequencer!" + Path("notmidi.mid") + " alias Target ", MCIERR_INVALID_FILE},
        {"open " + Path("tune.mid") + " alias Target ", MCIERR_UNRECOGNIZED_KEYWORD},
        {"", MCIERR_MISSING_COMMAND_STRING},
        {"dance Target", MCIERR_INVALID_DEVICE_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Send(c.command), c.error);
        EXPECT_STREQ(reply, "");
    }
    char text[128];
    EXPECT_TRUE(sequencer.GetErrorString(MCIERR_FILE_NOT_FOUND, text, sizeof text));
    EXPECT_GT(std::string(text).size(), 0u);
    EXPECT_FALSE(sequencer.GetErrorString(12345, text, sizeof text));

    ASSERT_EQ(Send("open sequencer!" + Path("tune.mid") + " alias Target "), 0u);
    EXPECT_EQ(Send("open sequencer!" + Path("tune.mid") + " alias Target "), MCIERR_DUPLICATE_ALIAS);
    EXPECT_EQ(Send("status Other mode"), MCIERR_INVALID_DEVICE_NAME);
    // The same command gave a device error above. The device name is checked before the verb, so
    // the unknown verb is reported only once Target is open.
    EXPECT_EQ(Send("dance Target"), MCIERR_UNRECOGNIZED_COMMAND);
    // Alias and keyword are matched without regard to case.
    EXPECT_EQ(Send("status target MODE"), 0u);
    EXPECT_STREQ(reply, "stopped");
    EXPECT_TRUE(notes.empty());
}

TEST_F(SequencerTest, ReplyIsCutToItsBuffer) {
    ASSERT_EQ(Send("open sequencer!" + Path("tune.mid") + " alias Target "), 0u);
    // Filled with letters so that the terminating zero has to come from the reply: three
    // characters of "stopped" and the zero fill the four bytes. Cutting the text is not an error,
    // and the command still returns 0.
    char tiny[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(sequencer.SendCommand("status Target mode", tiny, sizeof tiny, false), 0u);
    EXPECT_STREQ(tiny, "sto");
}

TEST_F(SequencerTest, FileThatPlaysNothingEndsInFailureNotALoop) {
    // A header and a track chunk that claims more than the file holds.
    Write("broken.mid",
          {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0x40, 0});
    // The file may be refused at open, refused at play, or accepted and then reported as a failure
    // within a second of rendering. Any of the three passes; a silent endless play does not.
    const uint32_t opened = Send("open sequencer!" + Path("broken.mid") + " alias Target ");
    if (opened != 0) {
        EXPECT_EQ(opened, MCIERR_INVALID_FILE);
        return;
    }
    const uint32_t played = Send("play Target from 0 Notify");
    if (played != 0) {
        EXPECT_EQ(played, MCIERR_INVALID_FILE);
        return;
    }
    RenderUntilNotified(1.0);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].code, MCI_NOTIFY_FAILURE);
}

TEST_F(SequencerTest, EndIsPostedToTheMainWindowAsAMessage) {
    HeadlessHost host;
    SetHost(&host);
    // No notifier is set here, so the notifications go to the current host as messages.
    FluidSequencer posting(false);
    char answer[50];
    ASSERT_EQ(posting.SendCommand(("open sequencer!" + Path("tune.mid") + " alias Target ").c_str(), answer,
                                  sizeof answer, false),
              0u);
    ASSERT_EQ(posting.SendCommand("play Target from 0 Notify", answer, sizeof answer, true), 0u);
    std::vector<float> block(2 * Block);
    Message message;
    bool posted = false;
    for (int frames = 0; frames < posting.Rate() * 5 && !posted; frames += Block) {
        posting.Render(block.data(), Block);
        // The same message number as lower and upper bound lets only this kind through. A found
        // message is also taken off the queue, which the empty check at the end of the test relies
        // on.
        posted = host.PeekMessage(message, MM_MCINOTIFY, MM_MCINOTIFY);
    }
    // The assertion below returns at once on failure, so the global pointer to this local host is
    // cleared first.
    if (!posted) SetHost(nullptr);
    ASSERT_TRUE(posted);
    EXPECT_EQ(message.wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(message.lParam, 1);
    // A play sent without the window asked to be told posts nothing at its end.
    ASSERT_EQ(posting.SendCommand("play Target from 0", answer, sizeof answer, true), 0u);
    // Three seconds is twice the length of the tune, leaving ample time for an unwanted message to
    // appear.
    for (int frames = 0; frames < posting.Rate() * 3; frames += Block) posting.Render(block.data(), Block);
    posting.SendCommand("status Target mode", answer, sizeof answer, false);
    EXPECT_STREQ(answer, "stopped");
    EXPECT_FALSE(host.PeekMessage(message, 0, 0));
    SetHost(nullptr);
}

TEST(SequencerSoundFont, EnvironmentChoosesTheSoundFont) {
    ASSERT_EQ(setenv("MOFU_SOUNDFONT", "/nowhere/none.sf2", 1), 0);
    // The variable's value is returned as it stands, with no check that the file exists; the
    // failure comes later, at open.
    EXPECT_EQ(FluidSequencer::ChooseSoundFont(), "/nowhere/none.sf2");
    // A soundfont that cannot be loaded leaves the music silent: the open fails.
    char pattern[] = "/tmp/mofu_sequencer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/tune.mid";
    // A valid file in a real folder, so the open cannot fail for the file's sake and the error
    // must come from the soundfont.
    const std::vector<uint8_t> bytes = ShortMidi({60});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    FluidSequencer sequencer(false);
    char reply[50];
    EXPECT_EQ(sequencer.SendCommand(("open sequencer!" + path + " alias Target ").c_str(), reply,
                                    sizeof reply, false),
              MCIERR_CANNOT_LOAD_DRIVER);
    EXPECT_EQ(sequencer.SendCommand("status Target mode", reply, sizeof reply, false),
              MCIERR_INVALID_DEVICE_NAME);
    // The environment belongs to the whole process. It is cleared here so that the search below,
    // and later tests, fall back to an installed soundfont.
    unsetenv("MOFU_SOUNDFONT");
    std::remove(path.c_str());
    rmdir(pattern);
    const std::string chosen = FluidSequencer::ChooseSoundFont();
    EXPECT_NE(chosen.find(".sf2"), std::string::npos) << "no General MIDI soundfont installed";
}

// With no output the sequencer still opens and checks the file and follows every command,
// but loads no soundfont and plays nothing, so no time passes and no play ends.
TEST_F(SequencerTest, WithoutOutputCommandsAreAnsweredButNothingSoundsOrEnds) {
    Write("notmidi.mid", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0});
    // A soundfont that cannot be loaded does not matter: none is read.
    ASSERT_EQ(setenv("MOFU_SOUNDFONT", "/nowhere/none.sf2", 1), 0);
    FluidSequencer silent(FluidSequencer::Output::None);
    silent.SetNotifier(Record, &notes);
    struct Step {
        std::string command;
        uint32_t error;
        const char* mode;                // the status reply afterwards; null: no device is open
        std::vector<uint32_t> notified;  // every notification so far
    };
    // Each step starts from the state the previous one left, so their order matters. A pause while
    // stopped succeeds but changes nothing and notifies nobody; a pause while playing cancels the
    // pending notification.
    const std::vector<Step> steps = {
        {"open sequencer!" + Path("missing.mid") + " alias Target ", MCIERR_FILE_NOT_FOUND, nullptr, {}},
        {"open sequencer!" + Path("notmidi.mid") + " alias Target ", MCIERR_INVALID_FILE, nullptr, {}},
        {"open sequencer!" + Path("tune.mid") + " alias Target ", 0, "stopped", {}},
        {"pause Target ", 0, "stopped", {}},
        {"play Target from 0 Notify", 0, "playing", {}},
        {"play Target Notify", 0, "playing", {MCI_NOTIFY_SUPERSEDED}},
        {"pause Target ", 0, "paused", {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_ABORTED}},
        {"play Target Notify", 0, "playing", {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_ABORTED}},
        {"close Target ", 0, nullptr, {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_ABORTED, MCI_NOTIFY_ABORTED}},
    };
    // Starts at 1 so that the first silence check proves the zeros were written by Render.
    std::vector<float> block(2 * Block, 1.0f);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        EXPECT_EQ(silent.SendCommand(step.command.c_str(), reply, sizeof reply, true), step.error);
        // Ten seconds "rendered": silence, and the play is still where it was.
        for (int frames = 0; frames < silent.Rate() * 10; frames += Block) silent.Render(block.data(), Block);
        for (float sample : block) ASSERT_EQ(sample, 0.0f);
        const uint32_t status = silent.SendCommand("status Target mode", reply, sizeof reply, false);
        if (step.mode == nullptr) {
            EXPECT_EQ(status, MCIERR_INVALID_DEVICE_NAME);
        } else {
            EXPECT_EQ(status, 0u);
            EXPECT_STREQ(reply, step.mode);
        }
        std::vector<uint32_t> codes;
        for (const Notification& note : notes) codes.push_back(note.code);
        EXPECT_EQ(codes, step.notified);
    }
    unsetenv("MOFU_SOUNDFONT");
}

// The set-up a run with no audio at all makes before start-up: the bank and the music player
// keep every rule, and no audio output is opened.
TEST(SilentAudio, BankAndMusicFollowTheirRulesWithNoOutputOpened) {
    HeadlessHost host;
    SetHost(&host);
    // Comes before _initsound, so that the bank and the music player are set up on the silent
    // devices.
    _usesilentaudio();
    soundOn = 1;
    musicOn = 1;
    // The player state is global and outlives a test, so it is reset both here and at the end.
    MusicPlayer = MusicPlayerState{};
    ASSERT_TRUE(_initsound());
    const std::string data = std::string(MOFU_SOURCE_DIR) + "/data/";
    const std::string shot = data + "temp.wav";
    EXPECT_EQ(_playsound(shot.c_str(), 0, 1), 1);
    // Nothing mixes it, so it still sounds: the next play restarts it, one voice per id.
    uint32_t status = 0;
    ASSERT_NE(SoundBank.slots[0].buffer, nullptr);
    SoundBank.slots[0].buffer->GetStatus(&status);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, DSBSTATUS_PLAYING);
    // The result is 1 when a voice starts fresh and 2 when the id was already sounding. A
    // different id starts fresh in the next slot, as the following call shows.
    EXPECT_EQ(_playsound(shot.c_str(), 0, 1), 2);
    EXPECT_EQ(_playsound((data + "temp2.wav").c_str(), 0, 2), 1);
    EXPECT_EQ(SoundBank.slots[1].channelId, 2);

    char mode[50];
    const auto Mode = [&mode]() {
        // Cleared first so that a failed query gives an empty string, which is how the closed
        // device is recognised below.
        mode[0] = '\0';
        TheSequencer().SendCommand("status Target mode", mode, sizeof mode, false);
        return std::string(mode);
    };
    _playmusic((data + "music.mid").c_str(), false);
    EXPECT_EQ(MusicPlayer.lastPath, data + "music.mid");
    EXPECT_EQ(Mode(), "playing");
    _pausemusic();
    EXPECT_EQ(Mode(), "paused");
    // A null path with true resumes the paused tune instead of opening a file.
    _playmusic(nullptr, true);
    EXPECT_EQ(Mode(), "playing");
    _closemusic();
    EXPECT_EQ(Mode(), "");
    EXPECT_FALSE(AudioMixer::Instance().IsOpen());
    // Only the notifications cancelled by the pause and the close reached the window; no
    // play ended.
    Message message;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(host.PeekMessage(message, MM_MCINOTIFY, MM_MCINOTIFY));
        EXPECT_EQ(message.wParam, MCI_NOTIFY_ABORTED);
    }
    EXPECT_FALSE(host.PeekMessage(message, MM_MCINOTIFY, MM_MCINOTIFY));

    // The bank is released while the device factory and host are still in place. The rest puts the
    // process-wide settings back for later tests, and the host pointer must be cleared before the
    // local host is destroyed.
    _releasesound();
    SetSoundDeviceFactory(nullptr);
    SetSequencer(nullptr);
    MusicPlayer = MusicPlayerState{};
    soundOn = 0;
    musicOn = 0;
    SetHost(nullptr);
}

}  // namespace
