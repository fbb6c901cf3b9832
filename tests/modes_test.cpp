/*
 * Drives the game's mode machine and checks what _setmode resets, keeps or draws on entering a
 * mode, and which keys, flags and counters make _movegame leave one. The tests write shared
 * globals such as Game, Controls, Effects and Bullets, switch mode or step _movegame tick by tick,
 * then read the same globals back. Order matters: entering a mode overwrites some of these fields,
 * so a value meant for use inside a mode is set after the switch. The fixture logs mode switches
 * through the OnModeChange hook.
 */
#include "game/modes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <utility>
#include <vector>

#include "enemies/bullets.h"
#include "enemies/slots.h"
#include "game/ending.h"
#include "game/keyboard.h"
#include "game/names.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/host/headless_host.h"
#include "platform/random.h"
#include "presentation/effects.h"
#include "presentation/stars.h"
#include "tests/support/game_objects.h"

namespace {
std::vector<std::pair<int, int>> ModeChanges;
void RecordModeChange(int before, int after) {
    ModeChanges.emplace_back(before, after);
}

// The game's objects as start-up leaves them, with an empty ship mask as well. Runs from the
// game folder, where the stage file lies.
class ModesTest : public test_support::GameObjects {
  protected:
    static void SetUpTestSuite() { ASSERT_EQ(chdir(MOFU_GAME_DIR), 0); }

    // The log is emptied and the hook installed last, so a test sees only its own switches. The
    // fixed seed gives each test the same random sequence to begin with.
    void SetUp() override {
        GameObjects::SetUp();
        playerMask = new uint8_t[96]();
        _srand(1);
        fireMeter = 0;
        scorePop = 0;
        ModeChanges.clear();
        OnModeChange = RecordModeChange;
    }

    // Undoes SetUp in reverse. The hook goes first so the base tear-down logs nothing, and the
    // mask, owned by the fixture, is freed here.
    void TearDown() override {
        OnModeChange = nullptr;
        delete[] playerMask;
        playerMask = nullptr;
        GameObjects::TearDown();
    }

    // Presses the fire key for the next _movegame only.
    static void PressFire(int vk = FireKeyZ) {
        Controls.keyPressed[vk] = 1;
        Controls.anyKeyPressed = 1;
    }
    static void ReleaseAll() { Controls = ControlState{}; }

    // Reaches StageStart by a fire press on the title, as a player would. Keys are released so the
    // press does not carry into the first banner tick, and tick is left at -100.
    static void StartStage() {
        _setmode(Title);
        PressFire();
        _movegame();
        ReleaseAll();
    }

    static int LiveEffects() {
        int count = 0;
        for (const EffectSlot& slot : Effects->slots) count += slot.kind != 0 ? 1 : 0;
        return count;
    }
    static int LiveBullets() {
        int count = 0;
        for (const BulletSlot& slot : Bullets->slots) count += slot.active != 0 ? 1 : 0;
        return count;
    }
};

// The seed left behind equals the last number returned, 12737, so each draw feeds the next and one
// extra draw would shift the rest.
TEST_F(ModesTest, RandomFromSeedTenRunsAsTheStarFieldExpects) {
    randomSeed = 10;
    EXPECT_EQ(_random(), 8147);
    EXPECT_EQ(_random(), 14304);
    EXPECT_EQ(_random(), 12737);
    EXPECT_EQ(randomSeed, 12737);
}

TEST_F(ModesTest, TitleWaitsForEitherFireKey) {
    struct Case {
        int vk;
        int expectedMode;
    };
    const Case cases[] = {{'Z', StageStart}, {VK_F11, StageStart}, {'X', Title}, {VK_RETURN, Title}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        _setmode(Title);
        PressFire(c.vk);
        _movegame();
        EXPECT_EQ(Game.mode, c.expectedMode);
        ReleaseAll();
    }
}

// keyDown is the held state and keyPressed the fresh press. Only the first is set, so a key still
// held from an earlier screen must not start a game.
TEST_F(ModesTest, HeldFireOnTheTitleIsNoPress) {
    _setmode(Title);
    Controls.keyDown[FireKeyZ] = 0x80;
    _movegame();
    EXPECT_EQ(Game.mode, Title);
}

TEST_F(ModesTest, EnteringTheTitleResetsStageInertiaScorePopAndSeedsTheStars) {
    Game.stage = 1;
    inertia = 20;
    scorePop = 17;
    Game.mode = HighScores;
    _srand(77);
    _setmode(Title);
    EXPECT_EQ(Game.stage, 0);
    EXPECT_EQ(inertia, 0);
    EXPECT_EQ(scorePop, 0);

    // Seeding again replays the draws made on entry, so the expected values must be drawn in the
    // same order for each star: baseX, y, then layer.
    _srand(77);
    for (const Star& star : Stars) {
        const int baseX = _rand() / 127;
        const int y = _rand() / 90;
        const int layer = _rand() % 10;
        ASSERT_EQ(star.baseX, baseX);
        ASSERT_EQ(star.y, y);
        ASSERT_EQ(star.layer, layer);
    }
}

TEST_F(ModesTest, StageStartResetsTheGameAndPlacesTheShipBelowTheField) {
    // Fields are given leftovers first so that a missing reset shows. The slots used lie inside
    // their tables (7, 4 and 9), so clearing just the first slot would fail.
    Game.score = 40;
    Game.hits = 3;
    Game.exploding = 1;
    Game.rapidFire = 1;
    Game.powerUpDropped = 1;
    Game.finalBossPresent = 1;
    Game.finalBossDefeated = 1;
    // A game lost with the stage boss alive must not hold the next game's scroll.
    Game.stageBossPresent = 1;
    shots[7] = ShotSlot{3, 40, 50};
    EnemySlots[4].active = 1;
    Effects->Spawn(10, 10, 1, 0, 4, 255);
    Bullets->slots[9].active = 1;
    randomSeed = 999;

    _setmode(StageStart);

    EXPECT_EQ(Game.mode, StageStart);
    EXPECT_EQ(Game.stage, 1);
    EXPECT_EQ(Game.tick, -100);
    EXPECT_EQ(Game.scroll, -100);
    EXPECT_EQ(Game.shipX, 128);
    EXPECT_EQ(Game.shipY, 346);
    EXPECT_EQ(randomSeed, 10);
    EXPECT_EQ(Game.score, 0);
    EXPECT_EQ(Game.hits, 0);
    EXPECT_EQ(Game.exploding, 0);
    EXPECT_EQ(Game.rapidFire, 0);
    EXPECT_EQ(Game.powerUpDropped, 0);
    EXPECT_EQ(Game.finalBossPresent, 0);
    EXPECT_EQ(Game.finalBossDefeated, 0);
    EXPECT_EQ(Game.stageBossPresent, 0);
    for (const ShotSlot& shot : shots) {
        EXPECT_EQ(shot.power, 0);
        EXPECT_EQ(shot.x, 0);
        EXPECT_EQ(shot.y, 0);
    }
    for (const EnemySlot& slot : EnemySlots) EXPECT_EQ(slot.active, 0);
    EXPECT_EQ(LiveEffects(), 0);
    EXPECT_EQ(LiveBullets(), 0);
}

// Title, NameEntry and Ending are left out because their entry does clear some of these: Title
// zeroes inertia, the other two zero recoil. In the modes visited here the values carry over, even
// into a new game.
TEST_F(ModesTest, ModeChangesKeepTheMeterInertiaAndCountdowns) {
    fireMeter = -37;
    inertia = 12;
    Game.explodeTicks = 55;
    Game.rapidFireTicks = 321;
    Game.recoil = 2;
    _setmode(StageStart);
    _setmode(Playing);
    _setmode(HighScores);
    EXPECT_EQ(fireMeter, -37);
    EXPECT_EQ(inertia, 12);
    EXPECT_EQ(Game.explodeTicks, 55);
    EXPECT_EQ(Game.rapidFireTicks, 321);
    EXPECT_EQ(Game.recoil, 2);
}

TEST_F(ModesTest, BulletsAndEffectsSurviveEveryChangeButIntoNameEntryAndStageStart) {
    struct Case {
        int mode;
        bool survive;
    };
    const Case cases[] = {
        {Title, true},  {Playing, true},    {HighScores, true},
        {Ending, true}, {NameEntry, false}, {StageStart, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Effects->Clear();
        Bullets->Clear();
        ASSERT_TRUE(Effects->Spawn(10, 10, 1, 0, 4, 255));
        Bullets->slots[9].active = 1;
        Game.score = 500;  // a name entry that places stays one
        _setmode(c.mode);
        EXPECT_EQ(LiveEffects(), c.survive ? 1 : 0);
        EXPECT_EQ(LiveBullets(), c.survive ? 1 : 0);
        _resethighscores();
    }
}

TEST_F(ModesTest, TheTitleNameEntryAndEndingEachCopyTheirOwnBackdropAndNoOtherModeDoes) {
    struct Case {
        int mode;
        int backdrop;  // 0: the surface is left as it was
    };
    const Case cases[] = {
        {Title, 130}, {NameEntry, 131}, {Ending, 141}, {Playing, 0}, {HighScores, 0}, {StageStart, 0},
    };
    constexpr uint16_t Untouched = 0x1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both surfaces start with the same filler, so a mode without a backdrop must leave 0x1234
        // in all 256 by 320 pixels, and a mode with one must match its bitmap exactly.
        Surface expected(256, 320);
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 256; ++x) {
                BackdropSurface->At(x, y) = Untouched;
                expected.At(x, y) = Untouched;
            }
        if (c.backdrop != 0) {
            ASSERT_EQ(_loadbitmap(&expected, c.backdrop, 0, 0), DD_OK);
        }
        Game.score = 500;  // a name entry that places stays one
        _setmode(c.mode);
        int differing = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 256; ++x) differing += BackdropSurface->At(x, y) != expected.At(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
        _resethighscores();
    }
}

TEST_F(ModesTest, TheFirstStageStartTickAlreadyPlays) {
    StartStage();
    ASSERT_EQ(Game.mode, StageStart);
    EXPECT_EQ(Game.tick, -100);
    _movegame();
    EXPECT_EQ(Game.tick, -99);
    EXPECT_EQ(Game.mode, StageStart);
    // The play step has run: the ship is held to its play limit.
    EXPECT_EQ(Game.shipY, 338);
}

TEST_F(ModesTest, TheHundredthStageStartTickSwitchesToPlayingAndPlays) {
    StartStage();
    // A leftover that makes the reset at the switch visible. Ninety-nine ticks then take the
    // counter from -100 to -1, and the next brings it to 0, where play begins.
    Game.progress = 5;
    for (int i = 1; i <= 99; ++i) {
        _movegame();
        ASSERT_EQ(Game.mode, StageStart) << "tick " << i;
    }
    const int scrollBefore = Game.scroll;
    _movegame();
    EXPECT_EQ(Game.tick, 0);
    EXPECT_EQ(Game.mode, Playing);
    EXPECT_EQ(Game.progress, 0);
    // The row scheduler ran in the same tick.
    EXPECT_EQ(Game.scroll, scrollBefore + 1);
}

TEST_F(ModesTest, TheEndingBeginsOnThe513thTickAfterTheFinalBossAndThatTickPlaysNoMore) {
    StartStage();
    for (int i = 0; i < 100; ++i) _movegame();
    ASSERT_EQ(Game.mode, Playing);
    _clearenemies();
    // With this flag set, each playing tick adds one to progress. At 512 the mode is still
    // Playing; the tick after that switches.
    Game.finalBossDefeated = 1;
    for (int i = 1; i <= 512; ++i) {
        _movegame();
        ASSERT_EQ(Game.mode, Playing) << "tick " << i;
        ASSERT_EQ(Game.progress, i);
    }
    // A boss can hold the scroll, so both flags are cleared. An unchanged scroll then shows that
    // the scheduler did not run in the switching tick.
    Game.finalBossPresent = 0;
    Game.stageBossPresent = 0;
    const int scrollBefore = Game.scroll;
    _movegame();
    EXPECT_EQ(Game.mode, Ending);
    // Neither the enemies (their scheduler holds the scroll) nor the ship moved after the switch.
    EXPECT_EQ(Game.scroll, scrollBefore);
    EXPECT_EQ(Game.shipX, -32);
    EXPECT_EQ(Game.shipY, -32);
}

TEST_F(ModesTest, EnteringTheEndingSetsTheShipOffTheFieldAndDrawsTheBoltInterval) {
    Game.tick = 900;
    Game.recoil = 3;
    Game.phase = 2;
    Game.progress = 512;
    Game.phaseTicks = 4;
    Game.boltBurst = 9;
    _srand(5);
    // A draw of 310 would give 310 / 31 + 512 = 522. The seed is set again before the switch, so
    // entry must make this its first draw for the values to match.
    const int expectedInterval = _rand() / 31 + 512;
    _srand(5);
    _setmode(Ending);
    EXPECT_EQ(Game.shipX, -32);
    EXPECT_EQ(Game.shipY, -32);
    EXPECT_EQ(Game.recoil, 0);
    EXPECT_EQ(Game.boltInterval, expectedInterval);
    EXPECT_EQ(Game.boltBurst, 0);
    EXPECT_EQ(Game.tick, 0);
    EXPECT_EQ(Game.phase, 0);
    EXPECT_EQ(Game.progress, 0);
    EXPECT_EQ(Game.phaseTicks, 0);
}

TEST_F(ModesTest, ADestroyedShipLeadsToNameEntryAfterItsExplosion) {
    StartStage();
    for (int i = 0; i < 100; ++i) _movegame();
    ASSERT_EQ(Game.mode, Playing);
    _clearenemies();
    Bullets->Clear();
    Game.exploding = 1;
    Game.explodeTicks = 0;
    Game.score = 500;  // places, so the mode stays NameEntry
    for (int i = 1; i <= 300; ++i) {
        _movegame();
        ASSERT_EQ(Game.mode, Playing) << "tick " << i;
    }
    _movegame();
    EXPECT_EQ(Game.mode, NameEntry);
}

TEST_F(ModesTest, TheBannerTicksLeavePlayByTheSameWays) {
    struct Case {
        bool shipLost;
        int expectedMode;
    };
    const Case cases[] = {{true, NameEntry}, {false, Ending}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedMode);
        StartStage();
        _movegame();
        ASSERT_EQ(Game.mode, StageStart);
        _clearenemies();
        Game.score = 500;  // places, so a name entry stays
        if (c.shipLost) {
            Game.exploding = 1;
            // One tick short of the limit: the first _movegame takes 299 to 300 and stays, the
            // second finds the count full and leaves. The boss branch does the same from 511 to
            // 512.
            Game.explodeTicks = 299;
        } else {
            Game.finalBossDefeated = 1;
            Game.progress = 511;
        }
        _movegame();
        EXPECT_EQ(Game.mode, StageStart);
        _movegame();
        EXPECT_EQ(Game.mode, c.expectedMode);
        // The last switch must start from StageStart, which shows that the banner leaves directly,
        // without passing through Playing.
        const std::pair<int, int> last = ModeChanges.back();
        EXPECT_EQ(last, std::make_pair(static_cast<int>(StageStart), c.expectedMode));
    }
}

TEST_F(ModesTest, ANameEntryThatDoesNotPlaceBecomesHighScoresInOneSetmode) {
    Game.mode = Playing;
    Game.score = 8;  // equal to the last row: no place
    Game.phase = 2;
    Game.progress = 77;
    Effects->Spawn(10, 10, 1, 0, 4, 255);
    Bullets->slots[3].active = 1;
    _setmode(NameEntry);
    EXPECT_EQ(Game.mode, HighScores);
    // Playing was assigned directly and so is not logged. The single _setmode reports its entry to
    // NameEntry first, then the further change to HighScores.
    const std::vector<std::pair<int, int>> expected = {{Playing, NameEntry}, {NameEntry, HighScores}};
    EXPECT_EQ(ModeChanges, expected);
    // Cleared before the insertion found no place.
    EXPECT_EQ(LiveEffects(), 0);
    EXPECT_EQ(LiveBullets(), 0);
    EXPECT_EQ(Game.progress, 0);
    EXPECT_EQ(Game.phase, 0);
    for (int row = 0; row < 5; ++row) EXPECT_EQ(Game.highScores.scores[row], DefaultScores[row]);
}

TEST_F(ModesTest, ANameEntryThatPlacesStartsEditingWithTheWheelAtGlyphZero) {
    Game.mode = Playing;
    // One more than the 8 in the last row, so it takes row 4, the last of five. The fields below
    // are leftovers that entry must bring to 0.
    Game.score = 9;
    Game.shipX = 100;
    Game.shipY = 200;
    Game.recoil = 3;
    Game.phase = 5;
    Game.progress = 4;
    Game.phaseTicks = 6;
    _setmode(NameEntry);
    EXPECT_EQ(Game.mode, NameEntry);
    EXPECT_EQ(Game.entryRow, 4);
    EXPECT_EQ(Game.shipX, 0);
    EXPECT_EQ(Game.shipY, 0);
    EXPECT_EQ(Game.recoil, 0);
    EXPECT_EQ(Game.phase, 0);
    EXPECT_EQ(Game.progress, 0);
    EXPECT_EQ(Game.phaseTicks, 0);
}

TEST_F(ModesTest, NameEntryPhaseThreeLeadsToHighScores) {
    Game.mode = NameEntry;
    Game.phase = 3;
    Game.progress = 9;
    _movegame();
    EXPECT_EQ(Game.mode, HighScores);
    EXPECT_EQ(Game.progress, 0);
    EXPECT_EQ(Game.phase, 0);
}

TEST_F(ModesTest, AKeyAtTheEndOfTheRollReturnsToTheTitle) {
    _setmode(HighScores);
    Game.stage = 1;
    Game.progress = RollLength;
    PressFire(VK_LBUTTON);
    _movegame();
    EXPECT_EQ(Game.mode, Title);
    EXPECT_EQ(Game.stage, 0);
}

TEST_F(ModesTest, TheEndingLeadsToNameEntryOnceTheLastPairHasPlayedOut) {
    _setmode(Ending);
    Game.phase = EndingSteps;
    Game.phaseTicks = 1;
    Game.score = 300;
    // Two ticks from the end: the first _movegame stays in Ending, the second leaves. A score of
    // 300 takes the top row, so name entry stays open.
    Game.progress = 126;
    _movegame();
    EXPECT_EQ(Game.mode, Ending);
    _movegame();
    EXPECT_EQ(Game.mode, NameEntry);
    EXPECT_EQ(Game.entryRow, 0);
}

TEST_F(ModesTest, TickAndScorePopRunInEveryMode) {
    const int modes[] = {Title, HighScores, NameEntry, Ending, StageStart, Playing};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        _setmode(mode);
        // Set after the switch because entering the title zeroes it; tick is read afterwards too,
        // as some entries reset it. The second step checks that scorePop stops at 0 and does not
        // reach -1.
        scorePop = 3;
        const int tick = Game.tick;
        _movegame();
        EXPECT_EQ(Game.tick, tick + 1);
        EXPECT_EQ(scorePop, 2);
        scorePop = 0;
        _movegame();
        EXPECT_EQ(scorePop, 0);
    }
}

TEST_F(ModesTest, TheTickCountWrapsAtItsTopInsteadOfOverflowing) {
    _setmode(Title);
    // Signed overflow is undefined in C++, so a plain signed increment could not be relied on to
    // wrap from 2147483647 to -2147483648.
    Game.tick = INT32_MAX;
    _movegame();
    EXPECT_EQ(Game.tick, INT32_MIN);
    _movegame();
    EXPECT_EQ(Game.tick, INT32_MIN + 1);
}

TEST_F(ModesTest, EffectsMoveInEveryMode) {
    const int modes[] = {Title, HighScores, NameEntry, Playing};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        _setmode(mode);
        Effects->Clear();
        // The effect is spawned at clock 0 and moved at clock 1, so one unit passes and one step
        // is used up. Clearing the table first puts the effect in slot 0.
        fineClock = 0;
        ASSERT_TRUE(Effects->Spawn(100, 100, 1, 0, 0, 255));
        const int stepsLeft = Effects->slots[0].stepsLeft;
        fineClock = 1;
        _movegame();
        EXPECT_EQ(Effects->slots[0].stepsLeft, stepsLeft - 1);
    }
}
}  // namespace
