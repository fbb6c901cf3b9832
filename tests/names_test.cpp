/*
 * Drives name entry and the score roll tick by tick through shared globals and checks what each
 * tick leaves behind. A test sets Game and Controls by hand, calls a step function, then reads the
 * cursor in Game.progress, the wheel position in Game.shipY, the phase and the score table.
 * Entering the mode comes first, because that ranks the score and empties the new row; letters,
 * the end mark and the closing phases follow. Scores are chosen against the default rows 128, 64,
 * 32, 16 and 8, so 300 takes row 0.
 */
#include "game/names.h"

#include <gtest/gtest.h>

#include <vector>

#include "enemies/bullets.h"
#include "game/keyboard.h"
#include "game/modes.h"
#include "game/state.h"
#include "platform/graphics.h"
#include "platform/host/headless_host.h"
#include "presentation/effects.h"
#include "tests/support/game_objects.h"

namespace {
// Reads up to the first -1, with the length tested first so that a row without an end mark is not
// read past NameLength. A row that starts with -1 gives an empty list; 0 is an ordinary glyph and
// ends nothing.
std::vector<int> NameOf(int row) {
    std::vector<int> glyphs;
    for (int word = 0; word < NameLength && Game.highScores.names[row][word] != -1; ++word) {
        glyphs.push_back(Game.highScores.names[row][word]);
    }
    return glyphs;
}

const std::vector<int> DefaultGlyphs = {7, 42, 3, 29, 12};

class NamesTest : public test_support::GameObjects {
  protected:
    // Enters NameEntry with a game of this score and hit count, as the end of a game does.
    static void EnterWithScore(int score, int hits = 0) {
        Game.mode = Playing;
        Game.score = score;
        Game.hits = hits;
        // Ranking happens inside this call, so a score that beats no row is already in HighScores
        // when it returns. Callers that need name entry must pass a score with a place.
        _setmode(NameEntry);
    }

    // One tick of the name entry with the given keys pressed (fire) or held (direction).
    static void Step(bool fire, int moveX = 0) {
        // Clearing everything first keeps a press from the previous step from counting again.
        Controls = ControlState{};
        Controls.moveX = static_cast<int8_t>(moveX);
        if (fire) {
            Controls.keyPressed[FireKeyZ] = 1;
            Controls.anyKeyPressed = 1;
        }
        _nameentrystep();
    }

    // Turns the wheel to glyph g (position 4g) and presses fire.
    static void Choose(int glyph) {
        // Writing the position directly skips the turning of the wheel: glyph 5 is at 20, wherever
        // the pointer was before.
        Game.shipY = glyph * 4;
        Step(true);
    }

    static int LiveEffects() {
        int count = 0;
        // A slot with kind 0 is free, so only the others count as live.
        for (const EffectSlot& slot : Effects->slots) count += slot.kind != 0 ? 1 : 0;
        return count;
    }
};

TEST_F(NamesTest, DefaultTableHoldsOneNameAndHalvingScores) {
    for (int row = 0; row < HighScoreRows; ++row) {
        EXPECT_EQ(NameOf(row), DefaultGlyphs);
        EXPECT_EQ(Game.highScores.names[row][5], -1);
        // Five glyphs fill words 0 to 4 and the end mark word 5; the remaining words up to 10 must
        // be zero.
        for (int word = 6; word < 11; ++word) EXPECT_EQ(Game.highScores.names[row][word], 0);
        EXPECT_EQ(Game.highScores.hits[row], 0);
    }
    EXPECT_EQ(Game.highScores.scores[0], 128);
    EXPECT_EQ(Game.highScores.scores[1], 64);
    EXPECT_EQ(Game.highScores.scores[2], 32);
    EXPECT_EQ(Game.highScores.scores[3], 16);
    EXPECT_EQ(Game.highScores.scores[4], 8);
}

TEST_F(NamesTest, ScoreTakesTheFirstRowItBeats) {
    struct Case {
        int score;
        int expectedRow;  // -1: no place
    };
    // A row must be beaten, not equalled: 8 ties with the last row and gets no place, 9 takes row
    // 4, and 128 ties with the top and lands in row 1.
    const Case cases[] = {
        {0, -1}, {8, -1}, {9, 4}, {16, 4}, {17, 3}, {64, 2}, {127, 1}, {128, 1}, {129, 0}, {200, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        // A placed score changes the table, so each case needs the default rows back.
        _resethighscores();
        Game.score = c.score;
        // No row has the number -7, so finding it afterwards proves that a score without a place
        // leaves entryRow alone.
        Game.entryRow = -7;
        const bool placed = _insertscore();
        EXPECT_EQ(placed, c.expectedRow >= 0);
        EXPECT_EQ(Game.entryRow, placed ? c.expectedRow : -7);
    }
}

TEST_F(NamesTest, EqualScoreGoesBelow) {
    Game.score = 64;
    // The default rows have 0 hits, so 2 hits tell the new 64 from the old one.
    Game.hits = 2;
    ASSERT_TRUE(_insertscore());
    EXPECT_EQ(Game.entryRow, 2);
    EXPECT_EQ(Game.highScores.scores[1], 64);
    EXPECT_EQ(Game.highScores.hits[1], 0);
    EXPECT_EQ(Game.highScores.scores[2], 64);
    EXPECT_EQ(Game.highScores.hits[2], 2);
}

TEST_F(NamesTest, ATopScoreMovesTheRowsDownAndDropsTheLast) {
    Game.highScores.names[3][0] = 44;  // mark row 3 so its move can be seen
    Game.highScores.hits[3] = 6;
    EnterWithScore(200, 5);
    ASSERT_EQ(Game.mode, NameEntry);
    EXPECT_EQ(Game.entryRow, 0);
    const HighScoreTable& table = Game.highScores;
    EXPECT_EQ(table.scores[0], 200);
    EXPECT_EQ(table.hits[0], 5);
    // Moving the rows down must also clear the new row, or the old leader's name would show here.
    EXPECT_EQ(NameOf(0), std::vector<int>{});
    EXPECT_EQ(table.scores[1], 128);
    EXPECT_EQ(table.scores[2], 64);
    EXPECT_EQ(table.scores[3], 32);
    EXPECT_EQ(table.scores[4], 16);  // the old last row, 8, is gone
    EXPECT_EQ(table.names[4][0], 44);
    EXPECT_EQ(table.hits[4], 6);
}

TEST_F(NamesTest, AScoreOfEightWithTheDefaultTableGoesStraightToTheRoll) {
    // The score only ties with the last row, so the table stays as it was and no tick is needed to
    // reach the roll.
    EnterWithScore(8);
    EXPECT_EQ(Game.mode, HighScores);
    for (int row = 0; row < HighScoreRows; ++row) EXPECT_EQ(Game.highScores.scores[row], DefaultScores[row]);
}

TEST_F(NamesTest, LettersAreStoredAtTheCursor) {
    EnterWithScore(300);
    Choose(5);
    // Glyph 0 in the middle shows that a zero word is a letter and does not end the name.
    Choose(0);
    Choose(47);
    EXPECT_EQ(Game.progress, 3);
    EXPECT_EQ(Game.phase, 0);
    // The end mark is written by done, over what the row held beyond the cursor.
    Choose(GlyphDone);
    EXPECT_EQ(NameOf(0), (std::vector<int>{5, 0, 47}));
}

TEST_F(NamesTest, DoneWithAnEmptyNameLeavesTheRowEmpty) {
    EnterWithScore(300);
    Choose(GlyphDone);
    EXPECT_EQ(Game.phase, 1);
    EXPECT_EQ(Game.phaseTicks, 0);
    // Done writes the end mark at the cursor and then steps past it, so an empty name leaves the
    // cursor at 1.
    EXPECT_EQ(Game.progress, 1);
    EXPECT_EQ(Game.highScores.names[0][0], -1);
    EXPECT_EQ(NameOf(0), std::vector<int>{});
}

TEST_F(NamesTest, EraseTakesTheLastGlyphAndOnAnEmptyNameOnlyBursts) {
    EnterWithScore(300);
    Choose(GlyphErase);
    EXPECT_EQ(Game.progress, 0);
    EXPECT_GT(LiveEffects(), 0);  // the burst at the pointer glyph
    Choose(9);
    Choose(10);
    // The cursor goes back from 2 to 1, so done then puts the end mark into word 1, where glyph 10
    // was stored.
    Choose(GlyphErase);
    EXPECT_EQ(Game.progress, 1);
    Choose(GlyphDone);
    EXPECT_EQ(NameOf(0), std::vector<int>{9});
}

TEST_F(NamesTest, TheEleventhLetterIsIgnoredAndTheEndMarkTakesTheEleventhWord) {
    EnterWithScore(300);
    // Glyphs 1 to 10 fill words 0 to 9; the eleventh is dropped, which keeps word 10 free for the
    // end mark.
    for (int i = 0; i < 11; ++i) Choose(i + 1);
    EXPECT_EQ(Game.progress, 10);
    EXPECT_EQ(Game.phase, 0);
    Choose(GlyphDone);
    EXPECT_EQ(Game.progress, 11);
    EXPECT_EQ(Game.phase, 1);
    EXPECT_EQ(Game.highScores.names[0][9], 10);
    EXPECT_EQ(Game.highScores.names[0][10], -1);
    EXPECT_EQ(NameOf(0), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(NamesTest, ZAndF11ChooseAGlyphAndOtherKeysDoNot) {
    struct Case {
        int key;
        int progress;  // after the press
    };
    const Case cases[] = {{FireKeyZ, 1}, {VK_F11, 1}, {'X', 0}, {VK_RETURN, 0}, {VK_LBUTTON, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Without the reset, the second 300 would tie with the first and go to row 1, while the
        // check below reads row 0.
        _resethighscores();
        EnterWithScore(300);
        Game.shipY = 4 * 6;
        Controls = ControlState{};
        Controls.keyPressed[c.key] = 1;
        // The general flag is set for every key, so only the entry in keyPressed can make the
        // difference.
        Controls.anyKeyPressed = 1;
        _nameentrystep();
        EXPECT_EQ(Game.progress, c.progress);
        if (c.progress == 1) {
            EXPECT_EQ(Game.highScores.names[0][0], 6);
        }
    }
}

TEST_F(NamesTest, EveryFirePressBursts) {
    EnterWithScore(300);
    // Starts the count from zero, so that whatever is live later comes from the presses below.
    Effects->Clear();
    Step(false);
    EXPECT_EQ(LiveEffects(), 0);
    Choose(3);
    const int afterOne = LiveEffects();
    EXPECT_GT(afterOne, 0);
    // An erase bursts as strongly as a letter, and the first burst is still live, hence twice the
    // count.
    Choose(GlyphErase);
    EXPECT_EQ(LiveEffects(), 2 * afterOne);
}

TEST_F(NamesTest, TheWheelTurnsOnePositionPerTickAndWraps) {
    struct Case {
        int start;
        int moveX;
        int expected;
    };
    // The wheel has 200 positions, 0 to 199, so one step left of 0 is 199 and one step right of
    // 199 is 0.
    const Case cases[] = {
        {0, -1, 199}, {199, 1, 0}, {100, 1, 101}, {100, -1, 99}, {100, 0, 100}, {3, -1, 2},
    };
    EnterWithScore(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Game.shipY = c.start;
        // A pending step would be taken before the held direction, so it is cleared to test moveX
        // alone.
        Game.wheelStep = 0;
        Step(false, c.moveX);
        EXPECT_EQ(Game.shipY, c.expected);
        EXPECT_EQ(Game.wheelStep, 0);
    }
}

TEST_F(NamesTest, OneStepLeftFromZeroPointsAtDone) {
    EnterWithScore(300);
    Step(false, -1);
    ASSERT_EQ(Game.shipY, 199);
    // Position 199 is no multiple of 4 and still chooses done, so a glyph answers to positions
    // beside its own 4g.
    Step(true);
    EXPECT_EQ(Game.phase, 1);
}

TEST_F(NamesTest, APendingWheelStepIsTakenEvenWithoutAHeldKey) {
    EnterWithScore(300);
    Game.shipY = 10;
    Game.wheelStep = -1;
    // The result is 10 - 1 = 9; adding the held direction as well would give 10. The pending step
    // is used up by the tick.
    Step(false, 1);  // right held, but the pending step goes first
    EXPECT_EQ(Game.shipY, 9);
    EXPECT_EQ(Game.wheelStep, 0);
}

TEST_F(NamesTest, ThePhasesLeadToTheRoll) {
    EnterWithScore(300);
    Choose(4);
    Choose(GlyphDone);
    ASSERT_EQ(Game.phase, 1);
    // The screen takes away one glyph every second frame, as it does while drawing.
    int ticks = 0;
    // The step only leaves phase 1 once the cursor has fallen below 1, and lowering it is left to
    // the drawing side, which this loop stands in for. The limit of 100 turns an endless phase
    // into a failed check.
    while (Game.phase == 1 && ticks < 100) {
        if (Game.phaseTicks % 2 == 1) Game.progress -= 1;
        Step(false);
        ++ticks;
    }
    EXPECT_EQ(Game.phase, 2);
    EXPECT_LT(Game.progress, 1);
    Step(false);
    EXPECT_EQ(Game.phase, 2);  // waits for the screen to burst the wheel
    Game.phase = 3;
    Step(false);
    EXPECT_EQ(Game.mode, HighScores);
    // Counting the cursor down hides glyphs on the screen but leaves the stored name whole.
    EXPECT_EQ(NameOf(0), std::vector<int>{4});
}

TEST_F(NamesTest, FlyingGlyphsFlyOnThroughNameEntryAndTheRoll) {
    EnterWithScore(300);
    fineClock = 0;
    Bullets->FireCarried(100, 100, 200, 100, 0, 1, RECT{0, 168, 20, 188}, 8);
    ASSERT_EQ(Bullets->slots[0].active, 1);
    // The glyph moves with the fine clock, so the clock must advance before the step for x to
    // grow.
    fineClock = 20;
    Step(false);
    const int afterEntry = Bullets->slots[0].x;
    EXPECT_GT(afterEntry, 100);
    // Changing the mode must not empty the bullet slots, or the glyph would vanish between the two
    // screens.
    _setmode(HighScores);
    fineClock = 40;
    _rollstep();
    EXPECT_EQ(Bullets->slots[0].active, 1);
    EXPECT_GT(Bullets->slots[0].x, afterEntry);
    // The clock is global, so it is put back for whatever runs next.
    fineClock = 0;
}

TEST_F(NamesTest, TheRollRunsTo298AndAKeyJumpsToItsEnd) {
    _setmode(HighScores);
    Controls = ControlState{};
    for (int i = 1; i <= 10; ++i) _rollstep();
    EXPECT_EQ(Game.progress, 10);
    Controls.anyKeyPressed = 1;
    _rollstep();
    EXPECT_EQ(Game.progress, RollLength);
    EXPECT_EQ(Game.mode, HighScores);  // the jump does not leave
    Controls.anyKeyPressed = 0;
    // Without a key the roll neither counts past its end nor leaves by itself.
    for (int i = 0; i < 5; ++i) _rollstep();
    EXPECT_EQ(Game.progress, RollLength);
    EXPECT_EQ(Game.mode, HighScores);
}

TEST_F(NamesTest, AKeyAtTheRollsEndReturnsToTheTitleAndAClickCounts) {
    _setmode(HighScores);
    Controls = ControlState{};
    for (int i = 0; i < RollLength; ++i) _rollstep();
    EXPECT_EQ(Game.progress, RollLength);
    EXPECT_EQ(Game.mode, HighScores);
    // The mouse button leaves the roll, although it chooses nothing in name entry.
    Controls.keyPressed[VK_LBUTTON] = 1;
    Controls.anyKeyPressed = 1;
    _rollstep();
    EXPECT_EQ(Game.mode, Title);
}

TEST_F(NamesTest, AKeyOnTheRollsLastCountingTickOnlyJumps) {
    _setmode(HighScores);
    // The next tick reaches the end by counting as well as by the key. Leaving depends on where
    // the tick started, so it takes a second tick, with the flag still set, to reach the title.
    Game.progress = RollLength - 1;
    Controls.anyKeyPressed = 1;
    _rollstep();
    EXPECT_EQ(Game.progress, RollLength);
    EXPECT_EQ(Game.mode, HighScores);
    _rollstep();
    EXPECT_EQ(Game.mode, Title);
}
}  // namespace
