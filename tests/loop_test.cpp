/*
 * Runs the whole game loop against a simulated clock and checks when ticks happen, how the fine
 * clock and fire meter move, and how the game starts and ends. Play installs a scripted host and
 * two hooks, then calls RunGame. The hooks record each tick and let a test change keys, globals or
 * messages at its start or end. After the chosen number of ticks an exit command is posted, and
 * RunGame returns through its normal message handling. Only one run can be active at a time, since
 * the hooks find it through a global pointer.
 */
#include "game/loop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "enemies/bullets.h"
#include "game/keyboard.h"
#include "game/startup.h"
#include "game/state.h"
#include "game/window.h"
#include "platform/host/headless_host.h"
#include "presentation/effects.h"

namespace {
// The headless host with a few scripted habits: frames that take time to draw, and messages
// that arrive while the loop waits with the window inactive.
class ScriptedHost : public HeadlessHost {
  public:
    // The time is added after the frame has been taken, so the loop sees a slow drawing as time
    // already gone when Present returns.
    void Present(const uint16_t* pixels, int width, int height, int pitch) override {
        HeadlessHost::Present(pixels, width, height, pitch);
        if (drawMilliseconds > 0) SetTime(timeGetTime() + drawMilliseconds);
    }
    // The base class advances the clock by one millisecond when nothing is queued, so the number
    // of waits is also the milliseconds spent inactive. The count is raised before it is compared,
    // so it starts at 1 and a setting of -1 never matches.
    void WaitMessage() override {
        HeadlessHost::WaitMessage();
        ++waits;
        if (waits == activateAfterWaits) PostMessage(Message{WM_ACTIVATEAPP, 1, 0});
        if (waits == quitAfterWaits) PostQuitMessage(quitCode);
    }

    // Sleeps as the headless host does, but a message may arrive while it sleeps, ending the
    // sleep early: a repaint every wakeEveryMilliseconds, or once the About command at
    // aboutArrivesAt.
    void WaitUntil(uint32_t dueTime) override {
        // Counts every call, including sleeps that a message cuts short.
        ++sleeps;
        // The loop sleeps only once the queue is empty.
        const uint32_t now = timeGetTime();
        // The differences are taken as signed, so the order stays right when the clock wraps. The
        // command must fall strictly between now and the due time; one that arrives exactly at the
        // due time does not cut the sleep short.
        if (aboutArrivesAt != 0 && static_cast<int32_t>(aboutArrivesAt - now) > 0 &&
            static_cast<int32_t>(dueTime - aboutArrivesAt) > 0) {
            SetTime(aboutArrivesAt);
            // Cleared so that the command arrives only once.
            aboutArrivesAt = 0;
            PostMessage(Message{WM_COMMAND, CommandAbout, 0});
            return;
        }
        if (wakeEveryMilliseconds > 0) {
            // The next multiple of the period strictly after now. With a period of 5, a time of 12
            // gives 12 + 5 - 2 = 15, and 15 gives 20, so a wake never lands on the present moment
            // and time moves on each call.
            const uint32_t arrival = now + wakeEveryMilliseconds - now % wakeEveryMilliseconds;
            if (static_cast<int32_t>(dueTime - arrival) > 0) {
                SetTime(arrival);
                PostMessage(Message{WM_PAINT, 0, 0});
                return;
            }
        }
        HeadlessHost::WaitUntil(dueTime);
    }

    bool CreateMainWindow(const char* title, int clientWidth, int clientHeight, WindowProc proc) override {
        // Fails before the base class is reached, so no window exists afterwards.
        if (refuseWindow) return false;
        return HeadlessHost::CreateMainWindow(title, clientWidth, clientHeight, proc);
    }

    // The About box's own loop: the player reads it for a while before closing it.
    int64_t DialogBox(int dialogId, DialogProc proc) override {
        // The whole reading time passes in one jump, before the base class runs the dialog and
        // closes it.
        SetTime(timeGetTime() + dialogMilliseconds);
        return HeadlessHost::DialogBox(dialogId, proc);
    }

    int sleeps = 0;
    uint32_t wakeEveryMilliseconds = 0;
    uint32_t aboutArrivesAt = 0;
    uint32_t dialogMilliseconds = 0;
    bool refuseWindow = false;
    uint32_t drawMilliseconds = 0;
    int waits = 0;
    int activateAfterWaits = -1;
    int quitAfterWaits = -1;
    int quitCode = 0;
};

// What the loop showed at the start and the end of each tick.
struct TickRecord {
    uint32_t startTime;
    int32_t startFineClock;
    int32_t endFireMeter;
    int32_t endMode;
    uint8_t zPressed;
};

// One play-through: the host, the ticks recorded so far and the test's own callbacks. Tick numbers
// passed to the callbacks start at 1, so tick n is ticks[n - 1].
struct LoopRun {
    ScriptedHost host;
    std::vector<TickRecord> ticks;
    int tickLimit = 10;  // the exit command after this many ticks
    std::function<void(int tick)> atStart;
    std::function<void(int tick)> atEnd;
};
// The hooks take no arguments, so this is how they find the run. It is set only while Play is
// running.
LoopRun* Current = nullptr;

void TickStarts() {
    LoopRun& run = *Current;
    // Recorded before the callback runs, so a fine clock changed in atStart first shows in the
    // next tick's record. The end fields stay 0 until TickEnds fills them.
    run.ticks.push_back(TickRecord{run.host.timeGetTime(), fineClock, 0, 0, 0});
    if (run.atStart) run.atStart(static_cast<int>(run.ticks.size()));
}

void TickEnds() {
    LoopRun& run = *Current;
    const int tick = static_cast<int>(run.ticks.size());
    run.ticks.back().endFireMeter = fireMeter;
    run.ticks.back().endMode = Game.mode;
    run.ticks.back().zPressed = Controls.keyPressed[FireKeyZ];
    // Called after the values are stored, so whatever it changes does not alter this tick's
    // record.
    if (run.atEnd) run.atEnd(tick);
    // Posted as a message, so the tick finishes normally and the loop leaves when it next handles
    // its queue.
    if (tick == run.tickLimit) run.host.PostMessage(Message{WM_COMMAND, CommandExit, 0});
}

// The host and hooks must be in place before RunGame, which uses them from the start. They are
// cleared afterwards because the run belongs to the calling test and will not outlive it.
int Play(LoopRun& run) {
    Current = &run;
    SetHost(&run.host);
    OnTickStart = TickStarts;
    OnTickEnd = TickEnds;
    const int result = RunGame();
    OnTickStart = nullptr;
    OnTickEnd = nullptr;
    SetHost(nullptr);
    Current = nullptr;
    return result;
}

// Runs from a folder of its own holding the game's data files, so the settings file it
// writes stays there.
class LoopTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mofu-loop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
        const char* files[] = {"mofu3.pt",  "stage1.mmp", "temp.wav",  "temp2.wav",
                               "temp3.wav", "temp4.wav",  "temp5.wav", "thunder.wav"};
        for (const char* file : files) {
            const std::string from = std::string(MOFU_GAME_DIR) + "/" + file;
            ASSERT_EQ(symlink(from.c_str(), (Folder + "/" + file).c_str()), 0) << file;
        }
        // The links are made first; from here on, file names without a path resolve inside this
        // folder.
        ASSERT_EQ(chdir(Folder.c_str()), 0);
        // A fixed seed makes every run draw the same random numbers, so the results can be
        // repeated.
        Startup.fixedSeed = true;
        Startup.seed = 1;
    }
    static void TearDownTestSuite() {
        const char* files[] = {"mofu3.pt",  "stage1.mmp", "temp.wav",    "temp2.wav", "temp3.wav",
                               "temp4.wav", "temp5.wav",  "thunder.wav", "mofu.ini"};
        // Removing a link leaves the game's own file alone. The list also names mofu.ini, which
        // the runs create; rmdir below works only on an empty folder.
        for (const char* file : files) std::remove((Folder + "/" + file).c_str());
        ASSERT_EQ(chdir("/"), 0);
        rmdir(Folder.c_str());
    }
    static std::string Folder;
};
std::string LoopTest::Folder;

TEST_F(LoopTest, TheFirstTickComesAfter29MsAndTheNextOnesEvery15) {
    LoopRun run;
    EXPECT_EQ(Play(run), 0);
    ASSERT_EQ(run.ticks.size(), 10u);
    for (std::size_t i = 0; i < run.ticks.size(); ++i) {
        // The ticks begin at 29, 44, 59 and so on, the tenth at 164 ms.
        EXPECT_EQ(run.ticks[i].startTime - HeadlessClockStart, 29 + 15 * i) << "tick " << i + 1;
    }
}

TEST_F(LoopTest, TheFineClockStepsEveryFiveMilliseconds) {
    LoopRun run;
    run.tickLimit = 40;
    Play(run);
    for (std::size_t i = 0; i < run.ticks.size(); ++i) {
        const uint32_t elapsed = run.ticks[i].startTime - HeadlessClockStart;
        // More than 4 ms past the previous step: 5, 10, 15, ... ms after the loop began.
        EXPECT_EQ(run.ticks[i].startFineClock, static_cast<int32_t>(elapsed / 5)) << "tick " << i + 1;
    }
}

TEST_F(LoopTest, TheFineClockWrapsAtItsTopInsteadOfOverflowing) {
    LoopRun run;
    run.tickLimit = 4;
    run.atStart = [](int tick) {
        // Set at 44 ms. The steps at 45, 50 and 55 ms take it to INT32_MIN, then + 1, then + 2
        // before the third tick at 59 ms.
        if (tick == 2) fineClock = INT32_MAX;
    };
    Play(run);
    // Three steps fall between two ticks 15 ms apart.
    EXPECT_EQ(run.ticks[2].startFineClock, INT32_MIN + 2);
    // The steps at 60, 65 and 70 ms add three more before the tick at 74 ms.
    EXPECT_EQ(run.ticks[3].startFineClock, INT32_MIN + 5);
}

TEST_F(LoopTest, BetweenTicksTheLoopSleepsOnceStraightToTheNextTick) {
    LoopRun run;
    run.tickLimit = 40;
    Play(run);
    ASSERT_EQ(run.ticks.size(), 40u);
    // The fine clock keeps its five-millisecond steps without waking the loop for each.
    EXPECT_EQ(run.host.sleeps, 40);
    // The last tick begins at 614 ms, which is 122 whole steps.
    EXPECT_EQ(run.ticks.back().startFineClock, static_cast<int32_t>((29 + 15 * 39) / 5));
}

TEST_F(LoopTest, MessagesArrivingWhileTheLoopSleepsLeaveTheFineClockOnItsSteps) {
    // Most of these periods do not line up with the 5 ms step or the 15 ms tick, so wakes fall
    // before, on and between them. Each early wake must leave the remainder of a step uncounted
    // but not lost.
    const uint32_t periods[] = {1, 3, 5, 7, 11};
    for (uint32_t period : periods) {
        SCOPED_TRACE(period);
        LoopRun run;
        run.tickLimit = 40;
        run.host.wakeEveryMilliseconds = period;
        Play(run);
        ASSERT_EQ(run.ticks.size(), 40u);
        for (std::size_t i = 0; i < run.ticks.size(); ++i) {
            const uint32_t elapsed = run.ticks[i].startTime - HeadlessClockStart;
            EXPECT_EQ(elapsed, 29 + 15 * i) << "tick " << i + 1;
            EXPECT_EQ(run.ticks[i].startFineClock, static_cast<int32_t>(elapsed / 5)) << "tick " << i + 1;
        }
    }
}

TEST_F(LoopTest, ASlowFrameDelaysTheNextTickAndTheFineClockStepsOncePerPass) {
    LoopRun run;
    run.host.drawMilliseconds = 20;
    run.tickLimit = 8;
    Play(run);
    ASSERT_EQ(run.ticks.size(), 8u);
    for (std::size_t i = 2; i < run.ticks.size(); ++i) {
        // A tick begins at least 15 ms after the previous one began; here drawing took 20.
        EXPECT_EQ(run.ticks[i].startTime - run.ticks[i - 1].startTime, 20u) << "tick " << i + 1;
        // Four steps of 5 ms would fit into the 20 ms, but the next tick is already overdue when
        // drawing ends, so there is a single pass and a single step.
        EXPECT_EQ(run.ticks[i].startFineClock - run.ticks[i - 1].startFineClock, 1) << "tick " << i + 1;
    }
}

TEST_F(LoopTest, NoTickRunsWhileTheWindowIsInactiveAndTheFineClockStandsStill) {
    LoopRun run;
    run.tickLimit = 5;
    // After tick 3 the window goes inactive and the loop waits a millisecond at a time; the
    // hundredth wait brings the message that activates it again.
    run.host.activateAfterWaits = 100;
    run.atEnd = [&run](int tick) {
        if (tick == 3) run.host.PostMessage(Message{WM_ACTIVATEAPP, 0, 0});
    };
    EXPECT_EQ(Play(run), 0);
    ASSERT_EQ(run.ticks.size(), 5u);
    EXPECT_EQ(run.host.waits, 100);
    // The fourth tick comes at once on reactivation, the tick time being long past.
    EXPECT_EQ(run.ticks[3].startTime - run.ticks[2].startTime, 100u);
    // One step for the pass that resumes play. The 100 ms spent inactive are not made up.
    EXPECT_EQ(run.ticks[3].startFineClock, run.ticks[2].startFineClock + 1);
    EXPECT_EQ(run.ticks[4].startTime - run.ticks[3].startTime, 15u);
}

TEST_F(LoopTest, TheQuitMessageEndsTheLoopWhileInactive) {
    LoopRun run;
    // Far above what is reached, so the exit command cannot be what ends this run.
    run.tickLimit = 1000;
    run.host.quitAfterWaits = 50;
    run.host.quitCode = 9;
    run.atEnd = [&run](int tick) {
        if (tick == 2) run.host.PostMessage(Message{WM_ACTIVATEAPP, 0, 0});
    };
    // The code given to PostQuitMessage comes back as the result of RunGame.
    EXPECT_EQ(Play(run), 9);
    EXPECT_EQ(run.ticks.size(), 2u);
}

TEST_F(LoopTest, KeysHeldAtLaunchAreNoPresses) {
    LoopRun run;
    run.tickLimit = 3;
    // Set before Play, so the key is already down when the loop takes its first look at the
    // keyboard.
    run.host.SetKey('Z', true);
    Play(run);
    ASSERT_EQ(run.ticks.size(), 3u);
    for (const TickRecord& tick : run.ticks) {
        EXPECT_EQ(tick.zPressed, 0);
        // A fire press would have left the title, so staying there shows that none was seen.
        EXPECT_EQ(tick.endMode, Title);
    }
}

TEST_F(LoopTest, AFirePressLiftsANegativeMeterFromZero) {
    LoopRun run;
    run.tickLimit = 4;
    run.atStart = [&run](int tick) {
        if (tick == 3) {
            fireMeter = -500;
            run.host.SetKey('Z', true);
        }
    };
    Play(run);
    // The negative meter counts as 0 before the signal is added; otherwise it would still be near
    // -489. The tick nets 11, and the same press starts the stage.
    EXPECT_EQ(run.ticks[2].endFireMeter, 11);
    EXPECT_EQ(run.ticks[2].endMode, StageStart);
}

TEST_F(LoopTest, AFireSignalNearTheInt32CeilingStopsThereInsteadOfOverflowing) {
    LoopRun run;
    run.tickLimit = 4;
    run.atStart = [&run](int tick) {
        if (tick == 3) {
            fireMeter = INT32_MAX - 5;
            run.host.SetKey('Z', true);
        }
    };
    Play(run);
    // A net gain of 11 would pass the top by 6. The sum stops at INT32_MAX, and the tick's usual
    // fall of 1 then leaves one less.
    EXPECT_EQ(run.ticks[2].endFireMeter, INT32_MAX - 1);
}

TEST_F(LoopTest, TappingEveryFiveTicksAddsSevenPerTap) {
    LoopRun run;
    run.tickLimit = 40;
    run.atStart = [&run](int tick) {
        if (tick % 5 == 0) run.host.SetKey('Z', true);
        // The key must be seen up before the next tap, or the second one would count as holding
        // and give no signal.
        if (tick % 5 == 1) run.host.SetKey('Z', false);
    };
    Play(run);
    for (int tap = 15; tap <= 35; tap += 5) {
        // From one tap to the next there are four ticks that lose 1 and one that nets 11, so 11 -
        // 4 = 7. Taps five ticks apart never reach the faster fall.
        EXPECT_EQ(run.ticks[tap - 1].endFireMeter - run.ticks[tap - 6].endFireMeter, 7)
            << "tap at tick " << tap;
    }
}

TEST_F(LoopTest, HoldingFireDuringRapidFireAddsElevenPerTickUpToTheDrawnCap) {
    LoopRun run;
    run.tickLimit = 30;
    run.atStart = [&run](int tick) {
        if (tick == 2) run.host.SetKey('Z', true);  // starts the stage
        if (tick == 3) run.host.SetKey('Z', false);
        if (tick == 10) {
            fireMeter = 0;
            run.host.SetKey('Z', true);
        }
        // Set again on every tick, so rapid fire cannot run out before the end of the run.
        if (tick >= 10) {
            Game.rapidFire = 1;
            Game.rapidFireTicks = 599;
        }
    };
    Play(run);
    for (int tick = 10; tick <= 17; ++tick) {
        // Tick 10 ends at 11 and tick 17 at 88, the last value the drawing leaves alone.
        EXPECT_EQ(run.ticks[tick - 1].endFireMeter, 11 * (tick - 9)) << "tick " << tick;
    }
    // From then on the field's drawing holds it at 88 before the tick adds its 11.
    for (int tick = 18; tick <= 30; ++tick)
        EXPECT_EQ(run.ticks[tick - 1].endFireMeter, 99) << "tick " << tick;
}

TEST_F(LoopTest, TheMeterFallsByTwoFromThe21stTickAfterTheLastSignalIntoNegativeValues) {
    LoopRun run;
    run.tickLimit = 120;
    run.atStart = [&run](int tick) {
        if (tick == 5) run.host.SetKey('Z', true);
        if (tick == 6) run.host.SetKey('Z', false);
    };
    Play(run);
    for (int tick = 6; tick <= 120; ++tick) {
        const int fall = run.ticks[tick - 2].endFireMeter - run.ticks[tick - 1].endFireMeter;
        // The tap is on tick 5, so ticks 6 to 25 lose 1 each and tick 26 is the first to lose 2.
        EXPECT_EQ(fall, tick - 5 > 20 ? 2 : 1) << "tick " << tick;
    }
    // The tap leaves 11. Twenty falls of 1 and 95 falls of 2 then bring tick 120 to 11 - 20 - 190
    // = -199, so the fall does not stop at zero.
    EXPECT_LT(run.ticks.back().endFireMeter, 0);
}

TEST_F(LoopTest, BeforeAnyFireTheMeterFallsByTwoAtOnce) {
    LoopRun run;
    run.tickLimit = 3;
    Play(run);
    // With no signal yet there is no slow stretch to wait out: the ticks end at -2, -4 and -6.
    EXPECT_EQ(run.ticks[0].endFireMeter, -2);
    EXPECT_EQ(run.ticks[2].endFireMeter, -6);
}

TEST_F(LoopTest, TheExitCommandEndsTheGameWithCodeZeroAndTheTeardownEmptiesTheManagers) {
    LoopRun run;
    run.tickLimit = 2;
    EXPECT_EQ(Play(run), 0);
    // Checked after RunGame has returned, so these see what its teardown leaves behind.
    EXPECT_EQ(playerMask, nullptr);
    EXPECT_FALSE(run.host.WindowExists());
}

TEST_F(LoopTest, EveryTickPresentsOneFrame) {
    LoopRun run;
    run.tickLimit = 6;
    Play(run);
    // The last tick counts too: the exit command takes effect only after its frame was shown.
    EXPECT_EQ(run.host.PresentCount(), 6u);
    EXPECT_EQ(run.host.FrameWidth(), 256);
    EXPECT_EQ(run.host.FrameHeight(), 362);
}

TEST_F(LoopTest, AMissingTrajectoryFileEndsStartUpWithAnErrorCode) {
    const std::string path = Folder + "/mofu3.pt";
    // Moves only the link aside, so start-up finds no such file in the folder.
    ASSERT_EQ(std::rename(path.c_str(), (path + ".away").c_str()), 0);
    LoopRun run;
    testing::internal::CaptureStderr();
    const int result = Play(run);
    const std::string error = testing::internal::GetCapturedStderr();
    // Put back before the other checks, so a failing one cannot leave the later tests without the
    // file.
    ASSERT_EQ(std::rename((path + ".away").c_str(), path.c_str()), 0);
    EXPECT_EQ(result, ExitStartupFailed);
    EXPECT_TRUE(run.ticks.empty());
    // The message has to name both the file and the folder it was looked for in.
    EXPECT_NE(error.find("mofu3.pt"), std::string::npos) << error;
    EXPECT_NE(error.find(Folder), std::string::npos) << error;
}
TEST_F(LoopTest, AWindowThatCannotBeMadeEndsTheGameWithAnErrorCodeBeforeStartUp) {
    LoopRun run;
    run.host.refuseWindow = true;
    EXPECT_EQ(Play(run), ExitWindowFailed);
    EXPECT_TRUE(run.ticks.empty());
    // Both are still null, so the window is tried before any of the game's objects are made.
    EXPECT_EQ(Effects, nullptr);
    EXPECT_EQ(Bullets, nullptr);
}
TEST_F(LoopTest, TheAboutBoxStopsTheGameAndPlayResumesAtOnceWhenItCloses) {
    LoopRun run;
    run.tickLimit = 5;
    run.host.dialogMilliseconds = 500;
    run.atEnd = [&run](int tick) {
        if (tick == 3) run.host.PostMessage(Message{WM_COMMAND, CommandAbout, 0});
    };
    EXPECT_EQ(Play(run), 0);
    ASSERT_EQ(run.ticks.size(), 5u);
    EXPECT_EQ(run.host.DialogCount(), 1);
    // Tick 4 was due 15 ms after tick 3, long before the box closed, so it begins as soon as the
    // loop is back.
    EXPECT_EQ(run.ticks[3].startTime - run.ticks[2].startTime, 500u);
    EXPECT_EQ(run.ticks[3].startFineClock, run.ticks[2].startFineClock + 1);
    // The delay is not caught up with extra ticks; the usual spacing counts from the late one.
    EXPECT_EQ(run.ticks[4].startTime - run.ticks[3].startTime, 15u);
}
TEST_F(LoopTest, TheFineClockStandsStillInAnAboutBoxOpenedWhileTheLoopSlept) {
    LoopRun run;
    run.tickLimit = 4;
    run.host.dialogMilliseconds = 500;
    // The third tick begins at 59 ms with the clock at 11; the box opens at 62 ms.
    run.host.aboutArrivesAt = HeadlessClockStart + 62;
    EXPECT_EQ(Play(run), 0);
    ASSERT_EQ(run.ticks.size(), 4u);
    ASSERT_EQ(run.ticks[2].startTime - HeadlessClockStart, 59u);
    ASSERT_EQ(run.ticks[2].startFineClock, 11);
    // The step at 60 ms, none while the box stood, one on the pass after it closed.
    EXPECT_EQ(run.ticks[3].startTime - HeadlessClockStart, 562u);
    // 11 at the third tick, 12 from the step at 60 ms and 13 from the pass after closing. Counting
    // the time in the box would have added about a hundred more.
    EXPECT_EQ(run.ticks[3].startFineClock, 13);
}

TEST_F(LoopTest, TheTimingHoldsAcrossTheClocksWrap) {
    LoopRun run;
    run.tickLimit = 40;
    const uint32_t start = 0xFFFFFF00u;  // the 32-bit count wraps 256 ms into the run
    // Set before Play, so the loop takes this as its starting time.
    run.host.SetTime(start);
    Play(run);
    ASSERT_EQ(run.ticks.size(), 40u);
    for (std::size_t i = 0; i < run.ticks.size(); ++i) {
        // Unsigned subtraction gives the true distance across the wrap. Tick 17 is the first
        // beyond it: the clock reads 13, and 13 minus the start is 269, which is 29 + 15 * 16.
        const uint32_t elapsed = run.ticks[i].startTime - start;
        EXPECT_EQ(elapsed, 29 + 15 * i) << "tick " << i + 1;
        EXPECT_EQ(run.ticks[i].startFineClock, static_cast<int32_t>(elapsed / 5)) << "tick " << i + 1;
    }
}
}  // namespace
