#include "game/messages/GameRand.h"

#include <gtest/gtest.h>

// The sequences of the classic generator: the first values after seeding with 1 and with 12345, and a
// reseed that starts the same sequence again.
TEST(GameRandTest, SeededSequencesAreTheClassicGenerators)
{
    GameRand::Seed(1);
    const int32_t fromOne[] = {41, 18467, 6334, 26500, 19169};
    for (int32_t expected : fromOne)
        EXPECT_EQ(GameRand::Next(), expected);
    GameRand::Seed(12345);
    const int32_t first = GameRand::Next();
    const int32_t second = GameRand::Next();
    GameRand::Seed(12345);
    EXPECT_EQ(GameRand::Next(), first);
    EXPECT_EQ(GameRand::Next(), second);
    GameRand::Seed(0);
    EXPECT_EQ(GameRand::Next(), 38);
    for (int32_t i = 0; i < 1000; ++i) {
        const int32_t value = GameRand::Next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, GameRand::kMax);
    }
}
