/*
 * Checks that the set drops duplicates, iterates in ascending order and finds and erases values.
 */
#include "vykSys/containers/Set.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SetTest, KeepsUniqueValuesInOrder)
{
    vyk::Set<int> set;
    for (int value : {4, 2, 8, 2, 6, 4})
        set.Insert(value);
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{2, 4, 6, 8}));
    EXPECT_TRUE(set.Contains(6));
    EXPECT_FALSE(set.Contains(5));
    // 5 is absent, so the lower bound is the next larger value, 6.
    EXPECT_EQ(*set.LowerBound(5), 6);
}

TEST(SetTest, EraseByValueAndPosition)
{
    vyk::Set<int> set;
    for (int value = 0; value < 10; ++value)
        set.Insert(value);
    EXPECT_TRUE(set.Erase(3));
    EXPECT_FALSE(set.Erase(3));
    // Erasing by position returns the position after the erased value, so a loop can go on from
    // there.
    auto next = set.Erase(set.Find(4));
    EXPECT_EQ(*next, 5);
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{0, 1, 2, 5, 6, 7, 8, 9}));
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.begin(), set.end());
}

} // namespace
