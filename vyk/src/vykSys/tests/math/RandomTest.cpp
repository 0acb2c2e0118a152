/*
 * Pins the exact output of an additive generator that sums two entries of a 55-entry table. The
 * tests read the table and its two indices directly, then check the values against the recurrence.
 * Each test draws from a local generator or a copy, so the shared one is not advanced.
 */
#include "vykSys/math/Random.h"

#include <gtest/gtest.h>

#include <vector>

using vyk::Random;

TEST(RandomTest, SeedFillsTheTableFromTheTop)
{
    Random r;
    EXPECT_EQ(24, r.i);
    EXPECT_EQ(55, r.j);
    EXPECT_EQ(12345u, r.table[55]);
    EXPECT_EQ(207482415u, r.table[54]);
    EXPECT_EQ(207482415u * 16807ull % 2147483647u, r.table[53]);

    uint32_t expected = r.table[55] + r.table[24];
    EXPECT_EQ(expected, r.Next());

    // A negative seed is taken as its unsigned bit pattern.
    r.Seed(-1);
    EXPECT_EQ(0xFFFFFFFFu, r.table[55]);
    EXPECT_EQ(uint32_t(0xFFFFFFFFull * 16807 % 2147483647), r.table[54]);
}

TEST(RandomTest, IndicesKeepTheirLagAndComeBackAfterFiftyFiveSteps)
{
    Random r;
    for (int step = 1; step <= 55; ++step) {
        r.Next();
        // Once i has wrapped and j has not, j - i is -24, and adding 55 gives 31 again.
        EXPECT_EQ(31, (r.j - r.i + 55) % 55) << "step " << step;
        EXPECT_GE(r.i, 1);
        EXPECT_LE(r.j, 55);
    }
    EXPECT_EQ(55, r.j);
    EXPECT_EQ(24, r.i);
}

TEST(RandomTest, ValuesAreTheSumOfThoseFiftyFiveAndTwentyFourStepsBack)
{
    Random r;
    std::vector<uint32_t> values;
    for (int n = 0; n < 300; ++n)
        values.push_back(r.Next());
    for (size_t n = 55; n < values.size(); ++n)
        EXPECT_EQ(uint32_t(values[n - 55] + values[n - 24]), values[n]) << "value " << n;
}

TEST(RandomTest, GlobalGeneratorStartsSeededWithTheDefault)
{
    Random fresh;
    // A copy, so the draws leave the shared generator at its start.
    Random global = vyk::GlobalRandom;
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(fresh.Next(), global.Next());
}
