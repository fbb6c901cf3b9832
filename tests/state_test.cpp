/*
 * Pins six game mode constants to fixed numbers, which leave out 2 and 6.
 */
#include "game/state.h"

#include <gtest/gtest.h>

TEST(GameModeTest, ModeValuesAreTheGamesOwn) {
    EXPECT_EQ(Title, 0);
    EXPECT_EQ(Playing, 1);
    EXPECT_EQ(NameEntry, 3);
    EXPECT_EQ(HighScores, 4);
    EXPECT_EQ(StageStart, 5);
    EXPECT_EQ(Ending, 7);
}
