/*
 * Checks the doubly linked List against vectors of the expected elements: its links after
 * insertions and removals at both ends and inside, and its contents after copies and moves. Front,
 * Back and stepping back from the end test the links that a forward walk does not use.
 */
#include "vykSys/containers/List.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <typename T>
std::vector<T> Items(const vyk::List<T>& list)
{
    return std::vector<T>(list.begin(), list.end());
}

TEST(ListTest, TakesItsNodeAllocatorWhenMade)
{
    vyk::List<int> list;
    EXPECT_NE(list.NodeAllocator(), nullptr);
    vyk::List<int> given(vyk::Allocator::Default());
    EXPECT_EQ(given.NodeAllocator(), vyk::Allocator::Default());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.begin(), list.end());
}

TEST(ListTest, PushInsertAndEraseKeepTheLinks)
{
    vyk::List<std::string> list;
    list.PushBack("b");
    list.PushFront("a");
    list.PushBack("d");
    auto position = list.begin();
    ++position;
    ++position;
    // Two steps from "a" reach "d", and Insert places the new element before its position.
    list.Insert(position, "c");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(list.Front(), "a");
    EXPECT_EQ(list.Back(), "d");

    auto next = list.Erase(list.begin());
    EXPECT_EQ(*next, "b");
    list.PopBack();
    EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "c"}));
    auto last = list.end();
    --last;
    EXPECT_EQ(*last, "c");
    EXPECT_EQ(list.Count(), 2);
}

TEST(ListTest, CopyAndMoveKeepTheElements)
{
    vyk::List<int> list;
    for (int i = 0; i < 5; ++i)
        list.PushBack(i);
    // The copy comes first because the move on the next line empties the list.
    vyk::List<int> copy(list);
    vyk::List<int> moved(std::move(list));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(Items(copy), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Items(moved), (std::vector<int>{0, 1, 2, 3, 4}));
    moved.PushFront(-1);
    list = std::move(moved);
    EXPECT_EQ(Items(list), (std::vector<int>{-1, 0, 1, 2, 3, 4}));
    // The last element must be reachable from the list's new owner as well, not only from the
    // start.
    EXPECT_EQ(list.Back(), 4);
}

} // namespace
