// The music player's command sequence, over a recording sequencer.
#include "platform/music.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/state.h"
#include "platform/sequencer.h"

namespace {

// One recorded call. The directory takes part in the comparison because the open command carries
// only a file name, so the place it was sent from decides which file is meant.
struct Sent {
    std::string command;
    uint32_t replySize;
    bool notify;
    std::string directory;  // the current directory when it was sent

    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << '"' << sent.command << "\" reply " << sent.replySize << (sent.notify ? " notify" : "")
               << " in " << sent.directory;
}

std::string CurrentDirectory() {
    char path[4096];
    return getcwd(path, sizeof path) != nullptr ? path : "";
}

// Logs every command before choosing its result, so failing ones are recorded too. mode scripts
// the status reply and failOpen makes open commands fail; other commands succeed.
class RecordingSequencer final : public Sequencer {
  public:
    uint32_t SendCommand(const char* command, char* reply, uint32_t replySize, bool notifyWindow) override {
        sent.push_back({command, replySize, notifyWindow, CurrentDirectory()});
        const std::string text(command);
        if (text.rfind("status", 0) == 0 && replySize > 0) {
            // The reply is cut to leave room for the terminator: a size of 50 keeps at most 49
            // characters. An empty mode acts as a failed status query, giving an empty reply and
            // an error code.
            const std::string answer = mode.substr(0, replySize - 1);
            answer.copy(reply, answer.size());
            reply[answer.size()] = '\0';
            return mode.empty() ? MCIERR_INVALID_DEVICE_NAME : 0;
        }
        if (text.rfind("open", 0) == 0 && failOpen) return MCIERR_FILE_NOT_FOUND;
        return 0;
    }
    bool GetErrorString(uint32_t, char* text, uint32_t size) override {
        if (size > 0) text[0] = '\0';
        return false;
    }

    std::vector<Sent> sent;
    std::string mode = "stopped";
    bool failOpen = false;
};

class MusicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        here = CurrentDirectory();
        MusicPlayer = MusicPlayerState{};
        musicOn = 1;
        SetSequencer(&sequencer);
    }
    // The sequencer is a fixture member and dies with the test, so it is unregistered here. The
    // directory is put back in case a test ended in another one.
    void TearDown() override {
        SetSequencer(nullptr);
        musicOn = 0;
        MusicPlayer = MusicPlayerState{};
        EXPECT_EQ(chdir(here.c_str()), 0);
    }

    // Builds an expected command sent from the starting directory, so each comparison also checks
    // that the player had not moved elsewhere.
    Sent At(const char* command, uint32_t size, bool notify = false) { return {command, size, notify, here}; }

    RecordingSequencer sequencer;
    std::string here;
};

TEST_F(MusicTest, FirstPlayOpensUnderTheAliasAndStartsFromTheBeginning) {
    _playmusic("music.mid", false);
    // A close goes out first even though nothing is open yet, so the alias is free when open
    // claims it. Only play asks for notification.
    const std::vector<Sent> expected = {
        At("close Target ", 50),
        At("open sequencer!music.mid alias Target ", 50),
        At("status Target mode", 50),
        At("play Target from 0 Notify", 256, true),
    };
    EXPECT_EQ(sequencer.sent, expected);
    EXPECT_STREQ(MusicPlayer.lastPath, "music.mid");
}

TEST_F(MusicTest, StatusReplyChoosesTheNextCommand) {
    struct Case {
        const char* mode;
        const char* next;  // null: nothing follows the status query
    };
    const Case cases[] = {
        {"stopped", "play Target from 0 Notify"},
        {"seeking", "play Target from 0 Notify"},
        {"paused", "play Target Notify"},
        {"playing", nullptr},
        {"open", nullptr},
        {"not ready", nullptr},
        {"", nullptr},
        {"p", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Emptying lastPath makes each case send close, open and status again, which puts the
        // status query at index 2. The mode "p" shows that sharing a first letter with "paused" is
        // not enough.
        MusicPlayer = MusicPlayerState{};
        sequencer.sent.clear();
        sequencer.mode = c.mode;
        _playmusic("music.mid", false);
        ASSERT_GE(sequencer.sent.size(), 3u);
        EXPECT_EQ(sequencer.sent[2], At("status Target mode", 50));
        if (c.next == nullptr) {
            EXPECT_EQ(sequencer.sent.size(), 3u);
        } else {
            ASSERT_EQ(sequencer.sent.size(), 4u);
            EXPECT_EQ(sequencer.sent[3], At(c.next, 256, true));
        }
    }
}

TEST_F(MusicTest, SamePathAgainSendsNoSecondOpen) {
    _playmusic("music.mid", false);
    sequencer.sent.clear();
    sequencer.mode = "playing";
    _playmusic("music.mid", false);
    EXPECT_EQ(sequencer.sent, (std::vector<Sent>{At("status Target mode", 50)}));
}

TEST_F(MusicTest, EndNotificationAndReactivationResumeTheLastPath) {
    _playmusic("music.mid", false);
    sequencer.sent.clear();
    // The window procedure's restart after a successful end finds it stopped.
    _playmusic(nullptr, true);
    EXPECT_EQ(sequencer.sent,
              (std::vector<Sent>{At("status Target mode", 50), At("play Target from 0 Notify", 256, true)}));
    sequencer.sent.clear();
    _pausemusic();
    sequencer.mode = "paused";
    // On resume the path argument is ignored, so no open is sent for it. Paused music is played
    // without "from 0" and goes on where it stopped, whereas stopped music starts over.
    _playmusic("ignored.mid", true);
    EXPECT_EQ(sequencer.sent, (std::vector<Sent>{At("pause Target ", 256), At("status Target mode", 50),
                                                 At("play Target Notify", 256, true)}));
}

TEST_F(MusicTest, SwitchedOffPlaySendsNothingWhilePauseAndCloseStillSend) {
    musicOn = 0;
    _playmusic("music.mid", false);
    _playmusic(nullptr, true);
    EXPECT_TRUE(sequencer.sent.empty());
    // The refused play leaves lastPath empty, so a later play of the same file still counts as new
    // and opens it.
    EXPECT_STREQ(MusicPlayer.lastPath, "");
    _pausemusic();
    _closemusic();
    EXPECT_EQ(sequencer.sent, (std::vector<Sent>{At("pause Target ", 256), At("close Target ", 256)}));
}

TEST_F(MusicTest, NothingToPlayWithoutAName) {
    struct Case {
        const char* name;
        const char* path;
        bool resume;
    };
    // The player is not reset between cases. The resume cases rely on lastPath still being empty,
    // so no case before them may open a file.
    const Case cases[] = {
        {"EmptyMidiFile", "", false},
        {"NullPath", nullptr, false},
        {"ResumeBeforeAnyOpen", "music.mid", true},
        {"ResumeAfterAnEmptyName", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _playmusic(c.path, c.resume);
        EXPECT_TRUE(sequencer.sent.empty());
        EXPECT_STREQ(MusicPlayer.lastPath, "");
    }
}

TEST_F(MusicTest, DirectoryPartIsEnteredForTheCallAndLeftAfterwards) {
    char pattern[] = "/tmp/mofu_music_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string path = folder + "/theme.mid";
    _playmusic(path.c_str(), false);
    ASSERT_EQ(sequencer.sent.size(), 4u);
    EXPECT_EQ(sequencer.sent[1].command, "open sequencer!theme.mid alias Target ");
    // All four commands are sent from inside the folder, not just the open, and the player is back
    // in the starting directory when the call returns.
    for (const Sent& sent : sequencer.sent) EXPECT_EQ(sent.directory, folder);
    EXPECT_EQ(CurrentDirectory(), here);
    EXPECT_EQ(MusicPlayer.lastPath, path);

    // A back-slash separates too; the last separator of either kind ends the directory. The
    // text differs from the last path, so the file is opened again.
    sequencer.sent.clear();
    const std::string windowsPath = folder + "\\theme.mid";
    _playmusic(windowsPath.c_str(), false);
    ASSERT_EQ(sequencer.sent.size(), 4u);
    EXPECT_EQ(sequencer.sent[1].command, "open sequencer!theme.mid alias Target ");
    EXPECT_EQ(sequencer.sent[1].directory, folder);
    EXPECT_EQ(CurrentDirectory(), here);

    // A file at the root keeps the root as its directory.
    sequencer.sent.clear();
    _playmusic("/theme.mid", false);
    ASSERT_EQ(sequencer.sent.size(), 4u);
    EXPECT_EQ(sequencer.sent[1].directory, "/");
    EXPECT_EQ(CurrentDirectory(), here);
    rmdir(folder.c_str());
}

TEST_F(MusicTest, DirectoryThatCannotBeEnteredLeavesTheCurrentOneForTheCall) {
    const std::string path = "/nonexistent-mofu-music-folder/theme.mid";
    _playmusic(path.c_str(), false);
    // The failed directory change does not stop the play: the bare file name is opened from the
    // starting directory, and lastPath still holds the full path as given.
    ASSERT_EQ(sequencer.sent.size(), 4u);
    EXPECT_EQ(sequencer.sent[1], At("open sequencer!theme.mid alias Target ", 50));
    for (const Sent& sent : sequencer.sent) EXPECT_EQ(sent.directory, here);
    EXPECT_EQ(CurrentDirectory(), here);
    EXPECT_EQ(MusicPlayer.lastPath, path);
}

TEST_F(MusicTest, FailedOpenStillSetsLastPathSoLaterCallsOnlyAskTheStatus) {
    sequencer.failOpen = true;
    sequencer.mode = "";
    _playmusic("broken.mid", false);
    // These are close, open and status: the failed open does not end the call, and the failed
    // status query stops it before play. Since lastPath then matches, each later call sends one
    // status query.
    EXPECT_EQ(sequencer.sent.size(), 3u);
    EXPECT_STREQ(MusicPlayer.lastPath, "broken.mid");
    sequencer.sent.clear();
    _playmusic("broken.mid", false);
    _playmusic(nullptr, true);
    EXPECT_EQ(sequencer.sent,
              (std::vector<Sent>{At("status Target mode", 50), At("status Target mode", 50)}));
}

TEST_F(MusicTest, PathOf256CharactersIsNotPlayed) {
    // 5 + 247 + 4 characters make 256, which is refused before any command is sent. Dropping the
    // leading slash gives 255, which is played and held whole in lastPath.
    const std::string tooLong = "/tmp/" + std::string(247, 'a') + ".mid";
    ASSERT_EQ(tooLong.size(), 256u);
    _playmusic(tooLong.c_str(), false);
    EXPECT_TRUE(sequencer.sent.empty());
    EXPECT_STREQ(MusicPlayer.lastPath, "");
    EXPECT_EQ(CurrentDirectory(), here);

    const std::string longest = tooLong.substr(1);
    _playmusic(longest.c_str(), false);
    ASSERT_EQ(sequencer.sent.size(), 4u);
    EXPECT_EQ(MusicPlayer.lastPath, longest);
}

TEST_F(MusicTest, CloseLeavesLastPath) {
    _playmusic("music.mid", false);
    _closemusic();
    // An explicit close passes a reply size of 256, unlike the 50 of the close sent ahead of an
    // open.
    EXPECT_EQ(sequencer.sent.back(), At("close Target ", 256));
    EXPECT_STREQ(MusicPlayer.lastPath, "music.mid");
    // So the same file again is not reopened.
    sequencer.sent.clear();
    _playmusic("music.mid", false);
    EXPECT_EQ(sequencer.sent.front(), At("status Target mode", 50));
}

}  // namespace
