/*
 * Checks the helpers that work on bare lists of route points: comparing tags, measuring length and
 * simplifying, with no world or graph behind them. Cases are written as short P values, which Make
 * and MakeList turn into real points. Point names are symbols, so the symbol manager has to exist
 * before the first point is made, and the points have to be gone before it shuts down; lists local
 * to a test body meet both conditions.
 */
#include "game/planning/path/PlanPath.h"

#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// A point of a case: on the ground plane, with its kind, flags and name.
struct P {
    float x;
    float y;
    uint8_t kind = RoutePoint::kPlain;
    uint8_t flags = 0;
    const char* name = "";
};

class RoutePointFixture : public ::testing::Test {
protected:
    void SetUp() override { vyk::SymbolManager::Create(); }
    // Shutdown answers false while a symbol is still held, so a reference leaked by any test here
    // fails that test.
    void TearDown() override { EXPECT_TRUE(vyk::SymbolManager::Shutdown()) << "a symbol was not released"; }

    static RoutePoint Make(const P& p)
    {
        RoutePoint point;
        point.position = {p.x, p.y, 0.0f};
        point.kind = p.kind;
        point.pointFlags = p.flags;
        point.name = vyk::Symbol::FromText(p.name);
        return point;
    }
    static RoutePoints MakeList(const std::vector<P>& points)
    {
        RoutePoints list(vyk::AllocKind::Misc);
        for (const P& p : points)
            list.Add(Make(p));
        return list;
    }
};

using RoutePointTest = RoutePointFixture;
using PlanPathTest = RoutePointFixture;

TEST_F(RoutePointTest, SameTagComparesKindAndNameTextButNeverFlags)
{
    struct Case {
        const char* what;
        P a;
        P b;
        bool same;
    };
    // The first pair lies at different places and still matches, so position is no more part of
    // the tag than the flags are.
    const Case cases[] = {
        {"plain and plain", {0, 0}, {5, 5}, true},
        {"flags differ", {0, 0, RoutePoint::kPlain, RoutePoint::kFixed}, {0, 0, RoutePoint::kPlain, 0x0C}, true},
        {"kinds differ", {0, 0, RoutePoint::kPlain}, {0, 0, RoutePoint::kStep}, false},
        {"goal and start", {0, 0, RoutePoint::kGoal}, {0, 0, RoutePoint::kStart}, false},
        {"same name", {0, 0, RoutePoint::kNamed, 0, "ladder"}, {0, 0, RoutePoint::kNamed, 0, "ladder"}, true},
        {"names differ", {0, 0, RoutePoint::kNamed, 0, "ladder"}, {0, 0, RoutePoint::kNamed, 0, "door"}, false},
        {"names differ in case", {0, 0, RoutePoint::kNamed, 0, "Door"}, {0, 0, RoutePoint::kNamed, 0, "door"},
         false},
        {"a name and none", {0, 0, RoutePoint::kNamed, 0, "door"}, {0, 0, RoutePoint::kNamed}, false},
    };
    for (const Case& c : cases) {
        const RoutePoint a = Make(c.a);
        const RoutePoint b = Make(c.b);
        // Asked both ways round, because the answer must not depend on the order of the two
        // points.
        EXPECT_EQ(RoutePoint::SameTag(a, b), c.same) << c.what;
        EXPECT_EQ(RoutePoint::SameTag(b, a), c.same) << c.what << " (swapped)";
    }
}

TEST_F(RoutePointTest, PolylineLengthSumsTheSegments)
{
    EXPECT_EQ(PolylineLength(MakeList({})), 0.0f);
    EXPECT_EQ(PolylineLength(MakeList({{7, 7}})), 0.0f);
    // The first segment is the slanted one of a 3-4-5 triangle; the other two run along the axes.
    EXPECT_FLOAT_EQ(PolylineLength(MakeList({{0, 0}, {3, 4}, {3, 10}, {0, 10}})), 5.0f + 6.0f + 3.0f);
}

TEST_F(PlanPathTest, SimplifyRemovesDuplicatesAndCollinearPointsOfTheSameTag)
{
    constexpr uint8_t kStep = RoutePoint::kStep;
    constexpr uint8_t kNamed = RoutePoint::kNamed;
    constexpr uint8_t kFixed = RoutePoint::kFixed;
    struct Case {
        const char* what;
        std::vector<P> in;
        // The x of each point left, in order.
        std::vector<float> keptX;
    };
    // Duplicates go first, then middles on a line. With x at 0, 0.006 and 0.012 the second point
    // goes, and the third stays because it is 0.012 from the kept point, though only 0.006 from
    // the dropped one. A middle goes when it is not fixed, lies on the line between its neighbours
    // and has the tag of the kept point before it. In the last case 5 is off the line and stays,
    // and 6 is then judged on the line from 5 to 7.
    const Case cases[] = {
        {"one point", {{3, 0}}, {3}},
        {"a duplicate of two", {{0, 0}, {0.005f, 0}}, {0}},
        {"a duplicate differing in flags only", {{0, 0, 0, kFixed}, {0.005f, 0}}, {0}},
        {"near points of different kinds", {{0, 0}, {0.005f, 0, kStep}}, {0, 0.005f}},
        {"near points of different names", {{0, 0, kNamed, 0, "a"}, {0.005f, 0, kNamed, 0, "b"}}, {0, 0.005f}},
        {"exactly 0.01 apart is no duplicate", {{0, 0}, {0.01f, 0}}, {0, 0.01f}},
        {"duplicates measured from the kept point", {{0, 0}, {0.006f, 0}, {0.012f, 0}}, {0, 0.012f}},
        {"two points pass the duplicates pass only", {{0, 0}, {10, 0}}, {0, 10}},
        {"a collinear middle", {{0, 0}, {5, 0.005f}, {10, 0}}, {0, 10}},
        {"a run along a line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {0, 4}},
        {"a middle off the line", {{0, 0}, {5, 0.02f}, {10, 0}}, {0, 5, 10}},
        {"a fixed middle", {{0, 0}, {5, 0, 0, kFixed}, {10, 0}}, {0, 5, 10}},
        {"a step middle after a plain point", {{0, 0}, {5, 0, kStep}, {10, 0}}, {0, 5, 10}},
        {"a plain middle after a step point", {{0, 0, kStep}, {5, 0}, {10, 0}}, {0, 5, 10}},
        {"a step middle after a step point", {{0, 0, kStep}, {5, 0, kStep}, {10, 0}}, {0, 10}},
        {"the middle's own tag against the next is not asked", {{0, 0}, {5, 0}, {10, 0, kStep}}, {0, 10}},
        {"ends closer than 0.01 keep the middle", {{0, 0}, {5, 0}, {0.005f, 0}}, {0, 5, 0.005f}},
        {"a kept middle becomes the next A", {{0, 0}, {5, 1}, {6, 1}, {7, 1}}, {0, 5, 7}},
    };
    for (const Case& c : cases) {
        RoutePoints points = MakeList(c.in);
        PlanPath::Simplify(points);
        // A wrong count ends the test here, so the loop below cannot read past the end of keptX.
        ASSERT_EQ(points.Count(), int32_t(c.keptX.size())) << c.what;
        // Exact comparison is right, since simplifying drops points and does not move them.
        for (int32_t i = 0; i < points.Count(); ++i)
            EXPECT_EQ(points[i].position.x, c.keptX[size_t(i)]) << c.what << ", point " << i;
    }
}

TEST_F(PlanPathTest, SimplifyKeepsTheKeptPointsTagsAndNames)
{
    // The point at 0.001 is a duplicate of the start. The gate stays because its tag differs from
    // the start's, 8 because its tag differs from the gate's, and 9 goes because it follows a
    // plain point on the line to 12. That leaves 0, 4, 8 and 12.
    RoutePoints points = MakeList({{0, 0, RoutePoint::kStart}, {0.001f, 0, RoutePoint::kStart},
                                   {4, 0, RoutePoint::kNamed, 0, "gate"}, {8, 0}, {9, 0},
                                   {12, 0, RoutePoint::kGoal}});
    PlanPath::Simplify(points);
    ASSERT_EQ(points.Count(), 4);
    EXPECT_EQ(points[0].kind, RoutePoint::kStart);
    EXPECT_EQ(points[1].kind, RoutePoint::kNamed);
    EXPECT_STREQ(points[1].name.CText(), "gate");
    EXPECT_EQ(points[2].position.x, 8.0f) << "the first plain point after the named one stays";
    EXPECT_EQ(points[3].kind, RoutePoint::kGoal);
}

} // namespace
