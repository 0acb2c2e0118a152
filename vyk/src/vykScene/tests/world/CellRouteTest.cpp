#include "vykScene/world/CellRoute.h"

#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykSys/memory/StackAllocator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

using namespace celltest;
using vyk::CellRoute;

// The half diagonal of a door's square: its bounding sphere's radius.
const float kDoorRadius = std::sqrt(2.0f);

// Halls in a row along x (AddHall), joined by doors of side 2 in the planes between them (AddDoor).
class CellRouteTest : public CellWorldFixture {
protected:
    CellRouteTest()
    {
        group->SetSpace(&space);
        group->Register(manager.Get());
    }

    Cell* Room(const char* name, int32_t index) { return AddHall(*group, *manager, name, index); }

    bool Find(const Vec3& from, const Vec3& to, float maximum = FLT_MAX)
    {
        return route.Find(&space, from, to, maximum);
    }
    std::vector<Vec3> Points() const { return std::vector<Vec3>(route.points.begin(), route.points.end()); }

    RefCountPtr<CellGroup> group = new CellGroup(Name("halls"));
    CellRoute route;
};

float PathLength(const std::vector<Vec3>& points)
{
    float length = 0;
    for (size_t i = 1; i < points.size(); ++i)
        length += (points[i] - points[i - 1]).Length();
    return length;
}

void ExpectPoints(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4) << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4) << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, 1e-4) << i;
    }
}

} // namespace

TEST_F(CellRouteTest, TheStraightLineJoinsPointsInOneCellOrOutsideEveryCell)
{
    // A wall between the two halls, without a door: only a point outside every cell sees through it.
    Room("east", 0);
    Room("west", 1);
    struct Case {
        Vec3 from;
        Vec3 to;
    };
    const Case cases[] = {
        {{1, 1, 0}, {4, 5, 0}},     // the same cell
        {{5, 0, 0}, {15, 0, 50}},   // the goal outside every cell
        {{-5, 0, 0}, {15, 0, 0}},   // the start outside every cell
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Find(c.from, c.to)) << c.from.x;
        EXPECT_FLOAT_EQ(route.length, (c.to - c.from).Length());
        ExpectPoints(Points(), {c.from, c.to});
    }
    EXPECT_FALSE(Find({5, 0, 0}, {15, 0, 0})) << "no door through the wall";
    EXPECT_EQ(route.length, FLT_MAX);
    EXPECT_TRUE(route.points.IsEmpty());
}

TEST_F(CellRouteTest, AStraightDistanceAboveTheLimitFailsWithoutASearch)
{
    ASSERT_TRUE(Find({0, 0, 0}, {3, 4, 0}, 5.0f));
    EXPECT_FALSE(Find({0, 0, 0}, {3, 4, 0}, 4.99f));
    EXPECT_EQ(route.length, FLT_MAX);
    EXPECT_TRUE(route.points.IsEmpty());
}

TEST_F(CellRouteTest, AClosedDoorIsNotPassedUntilItOpens)
{
    Cell* east = Room("east", 0);
    Room("west", 1);
    CellPortal* door = AddDoor(east, "west", 10);
    door->SetOpen(false);
    EXPECT_FALSE(Find({5, 0, 0}, {15, 0, 0}));
    door->SetOpen(true);
    ASSERT_TRUE(Find({5, 0, 0}, {15, 0, 0}));
    EXPECT_FLOAT_EQ(route.length, 10.0f);
    ExpectPoints(Points(), {{5, 0, 0}, {10, 0, 0}, {15, 0, 0}});
}

TEST_F(CellRouteTest, ARouteThroughTwoDoorsHasFourPointsAndTheirSummedLength)
{
    Cell* east = Room("east", 0);
    Cell* middle = Room("middle", 1);
    Room("west", 2);
    AddDoor(east, "middle", 10);
    AddDoor(middle, "west", 20);
    // The line from start to goal passes the doors' planes at y = 1.5 and -1.5, outside their spheres.
    ASSERT_TRUE(Find({5, 3, 0}, {25, -3, 0}));
    const std::vector<Vec3> expected = {{5, 3, 0}, {10, kDoorRadius, 0}, {20, -kDoorRadius, 0}, {25, -3, 0}};
    ExpectPoints(Points(), expected);
    EXPECT_NEAR(route.length, PathLength(expected), 1e-4);
}

TEST_F(CellRouteTest, AFarDoorIsCrossedOnItsSphereAndTheDetourCountsAgainstTheLimit)
{
    Cell* east = Room("east", 0);
    Room("west", 1);
    AddDoor(east, "west", 10, 15);
    ASSERT_TRUE(Find({5, 0, 0}, {15, 0, 0}));
    const std::vector<Vec3> expected = {{5, 0, 0}, {10, 15 - kDoorRadius, 0}, {15, 0, 0}};
    ExpectPoints(Points(), expected);
    EXPECT_NEAR(route.length, PathLength(expected), 1e-4);
    EXPECT_FALSE(Find({5, 0, 0}, {15, 0, 0}, route.length - 0.01f));
}

TEST_F(CellRouteTest, TheShorterOfTwoRoutesIsFoundAndTheNodesGoWithTheMark)
{
    // Around through a far door of the middle hall, or straight through the near door of the east hall.
    Cell* east = Room("east", 0);
    Cell* middle = Room("middle", 1);
    Room("west", 2);
    AddDoor(east, "middle", 10, 15);
    AddDoor(middle, "west", 20, 15);
    AddDoor(east, "middle", 10);
    AddDoor(middle, "west", 20);
    vyk::StackAllocator* stack = vyk::Allocator::Stack();
    ASSERT_TRUE(stack->PushMark());
    void* before = stack->Alloc(1, 0);
    ASSERT_TRUE(Find({5, 0, 0}, {25, 0, 0}));
    EXPECT_FLOAT_EQ(route.length, 20.0f);
    ExpectPoints(Points(), {{5, 0, 0}, {10, 0, 0}, {20, 0, 0}, {25, 0, 0}});
    EXPECT_EQ(stack->Alloc(1, 0), static_cast<char*>(before) + stack->GetAlignment()) << "every node released";
    stack->PopMark();
}
