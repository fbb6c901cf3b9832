/*
 * Runs the game's start-up and shutdown-facing parts without a real window or sound device: name
 * strings, settings file, window procedure, music commands, the whole _startup call and the about
 * box. A headless host takes the platform's place through a global set by SetHost; it records
 * windows, dialogs and queued messages, which the tests then read back. That global, like the
 * switches, the managers and the current directory, outlives a single test, so whatever sets one
 * must restore it before its own objects go away.
 */
#include "game/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "enemies/bullets.h"
#include "enemies/path.h"
#include "game/names.h"
#include "game/state.h"
#include "game/window.h"
#include "platform/graphics.h"
#include "platform/host/headless_host.h"
#include "platform/music.h"
#include "platform/profile.h"
#include "platform/random.h"
#include "platform/sequencer.h"
#include "platform/sound_bank.h"
#include "platform/trace.h"
#include "presentation/effects.h"
#include "presentation/stars.h"

namespace {
// Binary mode keeps the \r\n pairs visible to the comparisons. A missing file reads as an empty
// string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces whatever the file held, so a case does not inherit keys that an earlier load wrote
// back.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh folder for one test's settings file.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // Xs in place.
        char pattern[] = "/tmp/mofu-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/mofu.ini";
        // 7 is neither of the values a switch can take after loading, and the name is filled
        // without a terminator. A setting that the loader failed to assign would therefore show.
        soundOn = invincible = musicOn = 7;
        std::memset(midiFile, 'x', sizeof midiFile);
    }
    void TearDown() override {
        // The file goes first because rmdir removes only an empty folder.
        std::remove(path.c_str());
        rmdir(folder.c_str());
    }

    std::string folder;
    std::string path;
};

// The names are spelled as byte escapes so that the comparison does not depend on the encoding of
// this source file.
const std::string Section = "\x82\xe0\x82\xd3\x90\xdd\x92\xe8";
const std::string Sound = "\x8c\xf8\x89\xca\x89\xb9";
const std::string Invincible = "\x96\xb3\x93\x47\x83\x82\x81\x5b\x83\x68";
const std::string Music = "\x94\x77\x8c\x69\x89\xb9\x8a\x79";

TEST(StartupStrings, TitleAndClassNameAreTheGamesName) {
    char buffer[100];
    // The result is the length without the terminator.
    EXPECT_EQ(_loadstring(TitleStringId, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "mofu^2");
    EXPECT_EQ(_loadstring(ClassStringId, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "mofu^2");
    // An id with no string gives length 0 and an empty buffer, not leftover text from the call
    // before.
    EXPECT_EQ(_loadstring(104, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    // Room for four bytes means three characters and a terminator. The fill of q would expose a
    // cut that left the terminator out.
    char small[4] = {'q', 'q', 'q', 'q'};
    EXPECT_EQ(_loadstring(TitleStringId, small, sizeof small), 3);
    EXPECT_STREQ(small, "mof");
}

TEST(StartupStrings, TheSettingsNamesAreShiftJis) {
    EXPECT_EQ(std::string(SettingsSection), Section);
    EXPECT_EQ(std::string(SettingsSound), Sound);
    EXPECT_EQ(std::string(SettingsInvincible), Invincible);
    EXPECT_EQ(std::string(SettingsMusic), Music);
}

TEST_F(SettingsTest, AMissingFileGivesASilentMortalGameAndIsWrittenWithTheThreeSwitches) {
    _loadsettings(path.c_str());
    EXPECT_EQ(soundOn, 0);
    EXPECT_EQ(invincible, 0);
    EXPECT_EQ(musicOn, 0);
    EXPECT_STREQ(midiFile, "");
    // The write-back order is music, sound, invincible, and no midifile line is added.
    const std::string expected =
        "[" + Section + "]\r\n" + Music + "=0\r\n" + Sound + "=0\r\n" + Invincible + "=0\r\n";
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(SettingsTest, SwitchesAreOnForAnyNonZeroIntegerAndWrittenBackAsRead) {
    struct Case {
        std::string value;
        int on;
        std::string writtenBack;
    };
    // The leading number is read and the rest ignored, so "3x" is 3 and "abc" is 0. The file gets
    // that number back, not the 1 that the switch holds. 256 has a zero low byte and would read as
    // off if the value were narrowed to a byte before the test.
    const std::vector<Case> cases = {
        {"0", 0, "0"},     {"1", 1, "1"},   {"2", 1, "2"},  {"-1", 1, "-1"},
        {"256", 1, "256"}, {"abc", 0, "0"}, {"3x", 1, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteFile(path, "[" + Section + "]\r\n" + Invincible + "=" + c.value + "\r\n" + Sound + "=" +
                            c.value + "\r\n" + Music + "=" + c.value + "\r\n");
        _loadsettings(path.c_str());
        EXPECT_EQ(invincible, c.on);
        EXPECT_EQ(soundOn, c.on);
        EXPECT_EQ(musicOn, c.on);
        char text[32];
        // The "?" is returned if the key is missing, so a value that was never written back cannot
        // pass as 0.
        _getprofilestring(SettingsSection, SettingsInvincible, "?", text, sizeof text, path.c_str());
        EXPECT_EQ(std::string(text), c.writtenBack);
    }
}

TEST_F(SettingsTest, TheMidiFileIsReadButNeverWritten) {
    WriteFile(path, "[" + Section + "]\r\nmidifile=music\\song.mid\r\n");
    _loadsettings(path.c_str());
    EXPECT_STREQ(midiFile, "music\\song.mid");
    // The existing line stays in place and unchanged, and the three missing switches are added
    // after it.
    const std::string expected = "[" + Section + "]\r\nmidifile=music\\song.mid\r\n" + Music + "=0\r\n" +
                                 Sound + "=0\r\n" + Invincible + "=0\r\n";
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(SettingsTest, AnOverlongMidiFileNameIsCutToFit) {
    WriteFile(path, "[" + Section + "]\r\nmidifile=" + std::string(400, 'm') + "\r\n");
    _loadsettings(path.c_str());
    // 400 characters are cut to 255, which with the terminator makes 256 bytes.
    EXPECT_EQ(std::strlen(midiFile), 255u);
}

TEST_F(SettingsTest, KeysOfOtherSectionsAreNotSettings) {
    WriteFile(path, "[other]\r\n" + Invincible + "=1\r\n");
    _loadsettings(path.c_str());
    EXPECT_EQ(invincible, 0);
}

TEST_F(SettingsTest, ThePathIsMofuIniInTheCurrentDirectory) {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // The directory is asked for again after the change because the system may report it
    // differently from the name in folder, for instance when /tmp is a symbolic link.
    char directory[4096];
    ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
    const std::string expected = std::string(directory) + "/mofu.ini";

    char built[4096];
    EXPECT_TRUE(_settingspath(built, sizeof built));
    EXPECT_EQ(std::string(built), expected);

    // Exactly enough room, and one byte short.
    std::vector<char> exact(expected.size() + 1, 'q');
    EXPECT_TRUE(_settingspath(exact.data(), exact.size()));
    EXPECT_EQ(std::string(exact.data()), expected);
    // The buffer is larger than the room passed on, so a write past the stated end would still
    // land in memory the test owns. A path that does not fit is not shortened: the call fails and
    // leaves an empty string.
    std::vector<char> shortRoom(expected.size() + 8, 'q');
    EXPECT_FALSE(_settingspath(shortRoom.data(), expected.size()));
    EXPECT_STREQ(shortRoom.data(), "");
    // A directory longer than the room: nothing is written beyond it.
    std::vector<char> tiny(8 + 4, 'q');
    EXPECT_FALSE(_settingspath(tiny.data(), 8));
    EXPECT_EQ(tiny[0], '\0');
    for (std::size_t i = 8; i < tiny.size(); ++i) EXPECT_EQ(tiny[i], 'q');
    // Leaves the folder before TearDown removes it, so that later tests do not run in a deleted
    // directory.
    ASSERT_EQ(chdir(saved), 0);
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The order counts: the host must be in place before the window calls reach it, and the
        // title and class are prepared before the window is created from them.
        SetHost(&host);
        _loadstring(TitleStringId, WindowTitle, sizeof WindowTitle);
        _registerwindowclass();
        ASSERT_TRUE(_createwindow());
        appActive = 1;
    }
    void TearDown() override { SetHost(nullptr); }

    // Empties the queue and returns the message numbers in order. Tests also call it for the side
    // effect, to drop what creating the window queued before they look at what a single message
    // causes.
    std::vector<uint32_t> Queued() {
        std::vector<uint32_t> messages;
        Message message;
        while (host.PeekMessage(message, 0, 0)) messages.push_back(message.message);
        return messages;
    }

    HeadlessHost host;
};

TEST_F(WindowTest, TheWindowIsTitledAndItsClientAreaIsTheField) {
    EXPECT_TRUE(host.WindowExists());
    EXPECT_STREQ(host.WindowTitle(), "mofu^2");
    EXPECT_EQ(host.ClientWidth(), 256);
    EXPECT_EQ(host.ClientHeight(), 362);
}

TEST_F(WindowTest, ActivationSetsTheFlag) {
    struct Case {
        uint64_t wParam;
        uint8_t active;
    };
    // Any non-zero wParam is stored as 1, as the 2 shows. The second 0 checks that the flag also
    // falls again after having been set.
    const Case cases[] = {{0, 0}, {1, 1}, {0, 0}, {2, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(_windowproc(WM_ACTIVATEAPP, c.wParam, 0), 0);
        EXPECT_EQ(appActive, c.active);
    }
}

TEST_F(WindowTest, ExitDestroysTheWindowAndQuits) {
    Queued();
    EXPECT_EQ(_windowproc(WM_COMMAND, CommandExit, 0), 0);
    EXPECT_FALSE(host.WindowExists());
    const std::vector<uint32_t> messages = Queued();
    ASSERT_FALSE(messages.empty());
    // Just the last message is checked, since destroying the window may queue others before the
    // quit.
    EXPECT_EQ(messages.back(), WM_QUIT);
}

TEST_F(WindowTest, DestroyPostsTheQuitMessage) {
    Queued();
    EXPECT_EQ(_windowproc(WM_DESTROY, 0, 0), 0);
    EXPECT_EQ(Queued(), std::vector<uint32_t>{WM_QUIT});
}

TEST_F(WindowTest, AboutOpensDialog103AndTheHighWordOfTheCommandDoesNotMatter) {
    // The bit at 16 lies in the high word of wParam, so the command is recognised only if the low
    // word alone is compared.
    EXPECT_EQ(_windowproc(WM_COMMAND, CommandAbout | (1u << 16), 0), 0);
    EXPECT_EQ(host.DialogCount(), 1);
    EXPECT_EQ(host.LastDialogId(), 103);
    EXPECT_TRUE(host.WindowExists());
}

TEST_F(WindowTest, OtherCommandsAndMessagesLeaveTheGameAlone) {
    Queued();
    const uint32_t messages[] = {WM_PAINT, MM_MCINOTIFY, WM_SIZE};
    for (uint32_t message : messages) EXPECT_EQ(_windowproc(message, 0, 0), 0);
    EXPECT_EQ(_windowproc(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0), 0);
    _windowproc(WM_COMMAND, 106, 0);
    EXPECT_TRUE(host.WindowExists());
    EXPECT_EQ(host.DialogCount(), 0);
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(Queued(), std::vector<uint32_t>{});
}

// Records the music commands the window procedure causes; status answers with mode.
class RecordingSequencer final : public Sequencer {
  public:
    // Keeps each command in the order sent and reports success with 0. Only commands that begin
    // with "status" get a reply, cut to the caller's buffer; for the others the buffer is left as
    // it was.
    uint32_t SendCommand(const char* command, char* reply, uint32_t replySize, bool) override {
        sent.emplace_back(command);
        if (std::string(command).rfind("status", 0) == 0 && replySize > 0) {
            std::snprintf(reply, replySize, "%s", mode.c_str());
        }
        return 0;
    }
    bool GetErrorString(uint32_t, char* text, uint32_t size) override {
        if (size > 0) text[0] = '\0';
        return false;
    }

    std::vector<std::string> sent;
    std::string mode;
};

// The music is open under its alias, as after the first play.
class WindowMusicTest : public WindowTest {
  protected:
    // Sets the player up as if a file had been opened, by giving it a last path, without sending a
    // command. The recording is therefore still empty when the test sends its first message.
    void SetUp() override {
        WindowTest::SetUp();
        SetSequencer(&sequencer);
        musicOn = 1;
        MusicPlayer = MusicPlayerState{};
        _strcopy(MusicPlayer.lastPath, "music.mid");
    }
    void TearDown() override {
        // Undone in reverse: the music side lets go of the sequencer before the base class
        // detaches the host.
        SetSequencer(nullptr);
        musicOn = 0;
        MusicPlayer = MusicPlayerState{};
        WindowTest::TearDown();
    }

    RecordingSequencer sequencer;
};

TEST_F(WindowMusicTest, DeactivationPausesTheMusicAndReactivationResumesIt) {
    sequencer.mode = "playing";
    _windowproc(WM_ACTIVATEAPP, 0, 0);
    // The pause goes out without asking for the mode first. The space at its end is part of the
    // expected command.
    EXPECT_EQ(sequencer.sent, std::vector<std::string>{"pause Target "});
    sequencer.sent.clear();
    sequencer.mode = "paused";
    _windowproc(WM_ACTIVATEAPP, 1, 0);
    // Resuming asks for the mode first, and the play command has no "from 0", so a paused song
    // goes on from where it stopped.
    EXPECT_EQ(sequencer.sent, (std::vector<std::string>{"status Target mode", "play Target Notify"}));
}

TEST_F(WindowMusicTest, OnlyASuccessfulEndStartsTheMusicAgain) {
    struct Case {
        uint64_t code;
        std::vector<std::string> sent;
    };
    // A song that has ended is started with "from 0", since it stands at its end. The other three
    // codes must send nothing, not even the status question; otherwise a song that was replaced or
    // failed would be started again.
    const Case cases[] = {
        {MCI_NOTIFY_SUCCESSFUL, {"status Target mode", "play Target from 0 Notify"}},
        {MCI_NOTIFY_SUPERSEDED, {}},
        {MCI_NOTIFY_ABORTED, {}},
        {MCI_NOTIFY_FAILURE, {}},
    };
    sequencer.mode = "stopped";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        sequencer.sent.clear();
        EXPECT_EQ(_windowproc(MM_MCINOTIFY, c.code, 0), 0);
        EXPECT_EQ(sequencer.sent, c.sent);
    }
}

TEST_F(WindowTest, ClosingByTheFrameEndsTheGameLikeExit) {
    Queued();
    _windowproc(WM_CLOSE, 0, 0);
    EXPECT_FALSE(host.WindowExists());
    const std::vector<uint32_t> messages = Queued();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), WM_QUIT);
}

// _startup on the headless host, from the game folder with its data files.
class StartupRun : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
        // _startup opens its data files by relative name, so the game folder has to be the current
        // directory for the whole run.
        ASSERT_EQ(chdir(MOFU_GAME_DIR), 0);
        SetHost(&host);
        // The options are global; without this the fixed seed of one test would reach the next.
        Startup = StartupOptions{};
    }
    void TearDown() override {
        // The mask is an array that start-up leaves to the caller to free. After a failed start it
        // may still be null, which delete[] accepts. The host is detached last, once the managers,
        // the device and the sound are gone.
        delete[] playerMask;
        playerMask = nullptr;
        _destroymanagers();
        _releasedevice();
        _releasesound();
        SetHost(nullptr);
        ASSERT_EQ(chdir(saved), 0);
    }

    char saved[4096];
    HeadlessHost host;
};

TEST_F(StartupRun, EndsOnTheTitleWithAFreshGameAndTheDefaultTable) {
    // Puts in values that start-up has to replace. A star layer is a remainder of 10, so 77 cannot
    // come from the generator.
    Game.score = 55;
    Game.stage = 3;
    Game.highScores.scores[0] = 1;
    Stars[5].layer = 77;
    ASSERT_TRUE(_startup());
    EXPECT_EQ(Game.mode, Title);
    EXPECT_EQ(Game.score, 0);
    EXPECT_EQ(Game.stage, 0);
    EXPECT_EQ(Game.highScores.scores[0], 128);
    EXPECT_LT(Stars[5].layer, 10);
    ASSERT_NE(Effects, nullptr);
    ASSERT_NE(Bullets, nullptr);
    EXPECT_GT(TrajectoryPath.count, 0);
    EXPECT_STREQ(_startuperror(), "");
}

TEST_F(StartupRun, SeedsTheGeneratorWithTheClockBeforeTheTitleSeedsTheStars) {
    host.SetTime(123456);
    ASSERT_TRUE(_startup());
    // Seeds the generator again and repeats the draws in the order the first star takes them:
    // baseX, y, layer. This matches only if nothing draws a random number between the seeding in
    // _startup and the stars.
    _srand(123456);
    EXPECT_EQ(Stars[0].baseX, _rand() / 127);
    EXPECT_EQ(Stars[0].y, _rand() / 90);
    EXPECT_EQ(Stars[0].layer, _rand() % 10);
}

TEST_F(StartupRun, AFixedSeedReplacesTheClock) {
    Startup.fixedSeed = true;
    Startup.seed = 42;
    ASSERT_TRUE(_startup());
    _srand(42);
    EXPECT_EQ(Stars[0].baseX, _rand() / 127);
}

TEST_F(StartupRun, RegistersEveryBulletClassButFive) {
    ASSERT_TRUE(_startup());
    for (int index = 0; index <= 10; ++index) {
        // Class 5 has to stay unregistered; comparing both sides as truth values checks the ten
        // that are in use and the one that is not in the same line.
        EXPECT_EQ(Bullets->classes[index].inUse != 0, index != 5) << "class " << index;
    }
    EXPECT_EQ(Bullets->classes[4].frames, 18);
    EXPECT_EQ(Bullets->classes[10].frames, 12);
}

TEST_F(StartupRun, BuildsTheShipsHitMaskFromTheSprite) {
    ASSERT_TRUE(_startup());
    ASSERT_NE(playerMask, nullptr);
    int solid = 0;
    for (int cell = 0; cell < 96; ++cell) solid += playerMask[cell] != 0 ? 1 : 0;
    // Both ends are excluded: an empty mask could never be hit, and a full one would mean that the
    // sprite's transparent cells were not told apart.
    EXPECT_GT(solid, 0);
    EXPECT_LT(solid, 96);
}

TEST_F(StartupRun, WithoutTheTrajectoryFileStartUpFailsAndSaysWhereItLooked) {
    char pattern[] = "/tmp/mofu-empty-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    // Static because the listener is a lambda without captures, which can reach a local variable
    // only if it is static. It keeps its content between runs and so is cleared first.
    static std::vector<std::string> traced;
    traced.clear();
    SetTraceListener([](const char* line) { traced.emplace_back(line); });
    EXPECT_FALSE(_startup());
    SetTraceListener(nullptr);
    // After the device set-up's two viewport lines, the one line naming the missing file.
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced.back(), "軌道ファイルが見つからない\n");
    const std::string error = _startuperror();
    EXPECT_NE(error.find("mofu3.pt"), std::string::npos) << error;
    // By now pattern holds the real folder name that mkdtemp filled in, so the message must give
    // the directory that was searched as well as the file.
    EXPECT_NE(error.find(pattern), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // The managers were made; the failure path destroys them.
    EXPECT_NE(Effects, nullptr);
    _destroymanagers();
    EXPECT_EQ(Effects, nullptr);
    EXPECT_EQ(Bullets, nullptr);
    // Returns to the starting directory here because the temporary folder is removed on the next
    // line.
    ASSERT_EQ(chdir(saved), 0);
    rmdir(pattern);
}

TEST_F(StartupRun, TheFailureNamesACurrentDirectoryOfAnyLength) {
    char pattern[] = "/tmp/mofu-deep-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string directory = pattern;
    // Three levels of 200 characters with their slashes, after the 21 of the base, make a path of
    // 624 characters. That is beyond a buffer of 256 or 512 bytes, while each single name stays
    // within the usual limit of 255.
    const std::string part(200, 'd');
    std::vector<std::string> made;
    for (int level = 0; level < 3; ++level) {
        directory += "/" + part;
        ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
        made.push_back(directory);
    }
    ASSERT_EQ(chdir(directory.c_str()), 0);
    EXPECT_FALSE(_startup());
    const std::string error = _startuperror();
    EXPECT_NE(error.find("mofu3.pt"), std::string::npos) << error;
    EXPECT_NE(error.find(directory), std::string::npos) << error;
    _destroymanagers();
    ASSERT_EQ(chdir(saved), 0);
    // Removes the deepest folder first, since a folder that still holds another cannot be removed.
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
    rmdir(pattern);
}

TEST(AboutBox, ClosesOnEnterOrEscapeOnly) {
    struct Case {
        uint32_t message;
        uint64_t wParam;
        int64_t result;
    };
    // The result is 1 for a message that the box handles. OK with 5 in the high word still closes
    // it, command 3 does not, and WM_PAINT carrying IDOK shows that the message is checked before
    // the id.
    const Case cases[] = {
        {WM_INITDIALOG, 0, 1},     {WM_COMMAND, IDOK, 1},
        {WM_COMMAND, IDCANCEL, 1}, {WM_COMMAND, IDOK | (5u << 16), 1},
        {WM_COMMAND, 3, 0},        {WM_PAINT, IDOK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        HeadlessHost host;
        SetHost(&host);
        EXPECT_EQ(_aboutproc(c.message, c.wParam, 0), c.result);
        SetHost(nullptr);
    }
}

TEST(AboutBox, TheModalBoxReturnsTheIdThatClosedIt) {
    HeadlessHost host;
    SetHost(&host);
    // No key is simulated: the headless host itself brings the box to its end, and the id that
    // closed it comes back as the result.
    EXPECT_EQ(host.DialogBox(103, _aboutproc), IDOK);
    SetHost(nullptr);
}
}  // namespace
