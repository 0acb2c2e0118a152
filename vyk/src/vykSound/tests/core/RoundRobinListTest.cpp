/*
 * Checks that a round-robin walk goes on between calls from where it stopped, even when instances
 * leave the list in between or during a visit. The letters stand for instances, which the list
 * knows by address, so the string of visited letters is the order of the walk.
 */
#include "vykSound/core/RoundRobinList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::AllocKind;
using List = vyk::RoundRobinList<char>;

// Visits most instances and answers the letters visited, in order.
std::string Visit(List& list, int32_t most)
{
    std::string visited;
    list.VisitSome(most, [&](char* instance) { visited += *instance; });
    return visited;
}

struct WalkCase {
    List::Cursor cursor;
    const char* firstWalk;
    const char* afterTheHeadLeaves;
};

class RoundRobinListTest : public testing::TestWithParam<WalkCase> {
protected:
    char letters[4] = {'a', 'b', 'c', 'd'};
};

// Two visits, then the head leaves: the walk goes on where it stood, and wraps round to the new head.
TEST_P(RoundRobinListTest, WalkGoesOnWhereItStoodWhenAnEarlierInstanceLeaves)
{
    // With the cursor on the next to visit, "ab" leaves it at c, and without a the walk gives
    // "cdb". With it on the last visited, the walk starts after the head.
    List list(AllocKind::Misc, GetParam().cursor);
    for (char& letter : letters)
        list.Add(&letter);
    EXPECT_EQ(Visit(list, 2), GetParam().firstWalk);
    list.Remove(&letters[0]);
    EXPECT_EQ(Visit(list, 9), GetParam().afterTheHeadLeaves);
    // Removing an absent instance changes nothing.
    list.Remove(&letters[0]);
    EXPECT_EQ(list.Items().Count(), 3);
}

INSTANTIATE_TEST_SUITE_P(Cursors, RoundRobinListTest,
                         testing::Values(WalkCase{List::Cursor::kNextToVisit, "ab", "cdb"},
                                         WalkCase{List::Cursor::kLastVisited, "bc", "dbc"}));

TEST(RoundRobinListVisitTest, AVisitThatEmptiesTheListEndsTheWalk)
{
    char letters[3] = {'a', 'b', 'c'};
    List list(AllocKind::Misc, List::Cursor::kNextToVisit);
    for (char& letter : letters)
        list.Add(&letter);
    int32_t visits = 0;
    list.VisitSome(3, [&](char*) {
        ++visits;
        for (char& letter : letters)
            list.Remove(&letter);
    });
    EXPECT_EQ(visits, 1);
    EXPECT_TRUE(list.IsEmpty());
}

} // namespace
