/*
 * Checks the platform's two shared sources of numbers against fixed expectations: the scaled sine
 * and cosine tables, and the random generator's repeatability and range.
 */
#include <gtest/gtest.h>

#include "platform/random.h"
#include "platform/trig_table.h"

TEST(TrigTableTest, ValuesFallOneShortWhereThePiOfTheGameSaysSo) {
    _buildtrigtable();
    struct Case {
        int degrees;
        int32_t cos;
        int32_t sin;
    };
    // Values are cut toward zero from a slightly short angle: the sine of 30 gives 4999, not 5000,
    // and the cosine of 180 gives -9999.
    const Case cases[] = {
        {0, 10000, 0},    {1, 9998, 174}, {30, 8660, 4999}, {45, 7071, 7071},
        {60, 5000, 8660}, {90, 0, 9999},  {180, -9999, 0},  {270, 0, -9999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrigCos[c.degrees], c.cos) << c.degrees;
        EXPECT_EQ(TrigSin[c.degrees], c.sin) << c.degrees;
    }
}

TEST(RandomTest, FifteenBitValuesRepeatForTheSameSeed) {
    _srand(1234);
    int first[100];
    for (int& v : first) {
        v = _rand();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, RandMax);
    }
    _srand(1234);
    for (int v : first) EXPECT_EQ(_rand(), v);
}

TEST(RandomTest, CoversTheWholeRange) {
    _srand(7);
    int low = RandMax, high = 0;
    for (int i = 0; i < 100000; ++i) {
        const int v = _rand();
        low = v < low ? v : low;
        high = v > high ? v : high;
    }
    EXPECT_LT(low, 10);
    EXPECT_GT(high, RandMax - 10);
}
