/*
 * Checks the convex hull routine and the Hull2d handle built on it, first against small tables and
 * then against Boost.Geometry. The helpers carry points between the engine's arrays, standard
 * vectors and Boost's polygons, so one set of points can go through both libraries. Small hulls
 * are compared point by point, while intersections and random hulls are compared by area, which
 * does not depend on the starting corner or on extra points along an edge. The handle tests also
 * cover bounds, shared bodies and the empty hull.
 */
#include "vykScene/world/Hull2d.h"

// Only the algorithms compared and the hull strategy they need: the library's header of everything
// (boost/geometry.hpp) took a good part of this file's compile.
#include <boost/geometry/algorithms/append.hpp>
#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/convex_hull.hpp>
#include <boost/geometry/algorithms/intersection.hpp>
#include <boost/geometry/geometries/multi_point.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/strategies/agnostic/hull_graham_andrew.hpp>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using vyk::Array;
using vyk::Hull2d;
using vyk::Vec2;

namespace {

namespace bg = boost::geometry;
using BoostPoint = bg::model::d2::point_xy<double>;
// Counter-clockwise and open, as the engine's hulls are.
using BoostPolygon = bg::model::polygon<BoostPoint, false, false>;
using BoostPoints = bg::model::multi_point<BoostPoint>;

std::vector<Vec2> Points(const Array<Vec2>& array)
{
    return std::vector<Vec2>(array.begin(), array.end());
}

Array<Vec2> ArrayOf(const std::vector<Vec2>& points)
{
    Array<Vec2> array;
    for (const Vec2& p : points)
        array.Add(p);
    return array;
}

// ComputeConvexHull replaces the array's contents with the hull, so it works on a copy and the
// caller's points stay for later checks.
std::vector<Vec2> HullOf(const std::vector<Vec2>& points)
{
    Array<Vec2> array = ArrayOf(points);
    vyk::ComputeConvexHull(array);
    return Points(array);
}

Hull2d HullHandle(const std::vector<Vec2>& points)
{
    Hull2d hull;
    hull.AddPoints(points.data(), int32_t(points.size()));
    return hull;
}

// The shoelace sum: the cross products of neighbouring corners add up to twice the area. It is
// signed and positive for counter-clockwise corners, so a hull wound the other way fails against a
// positive area. The square (0,0), (1,0), (1,1), (0,1) sums to 0 + 1 + 1 + 0 = 2, area 1. No
// points, one point or two points give 0.
double Area(const std::vector<Vec2>& polygon)
{
    double twice = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vec2& a = polygon[i];
        const Vec2& b = polygon[(i + 1) % polygon.size()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return twice * 0.5;
}

// The first corner is not repeated at the end, since BoostPolygon is declared open.
BoostPolygon ToBoost(const std::vector<Vec2>& polygon)
{
    BoostPolygon result;
    for (const Vec2& p : polygon)
        bg::append(result.outer(), BoostPoint(p.x, p.y));
    return result;
}

std::vector<Vec2> RandomPoints(std::mt19937& random, int32_t count, float centreX, float centreY, float spread)
{
    std::uniform_real_distribution<float> offset(-spread, spread);
    std::vector<Vec2> points;
    for (int32_t i = 0; i < count; ++i)
        points.push_back({centreX + offset(random), centreY + offset(random)});
    return points;
}

} // namespace

// The expected hulls fix the order too: counter-clockwise from the smallest x, and from the larger
// y where two points share it. The comparison is exact, so hull points must be input points passed
// through unchanged.
TEST(Hull2dTest, HullsOfSmallSets)
{
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        std::vector<Vec2> hull;
    };
    const Case cases[] = {
        {"one point stays", {{0.3f, 0.4f}}, {{0.3f, 0.4f}}},
        {"two points", {{1, 1}, {0, 0}}, {{0, 0}, {1, 1}}},
        {"collinear points keep their ends", {{1, 0}, {0, 0}, {2, 0}}, {{0, 0}, {2, 0}}},
        {"points within 1e-6 are one", {{0, 0}, {0.0000004f, 0.0000004f}, {1, 0}, {0, 1}},
         {{0, 1}, {0, 0}, {1, 0}}},
        {"equal points give one", {{2, 2}, {2, 2}, {2, 2}}, {{2, 2}}},
        {"a square in any order starts at the top left", {{1, 0}, {0, 0}, {1, 1}, {0, 1}},
         {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
        {"inner points go", {{0, 1}, {0.5f, 0.5f}, {1, 0}, {0.2f, 0.3f}, {0, 0}, {1, 1}},
         {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HullOf(c.points), c.hull) << c.what;
}

TEST(Hull2dTest, BoundsTouchingAtAnEdgeAreNotEmpty)
{
    struct Case {
        Vec2 otherMin, otherMax;
        bool empty;
    };
    // Against the unit square.
    const Case cases[] = {
        {{1, 0}, {2, 1}, false},       // sharing the edge x = 1
        {{1, 1}, {2, 2}, false},       // sharing a corner
        {{1.5f, 0}, {2, 1}, true},     // apart in x
        {{0, -2}, {1, -0.5f}, true},   // apart in y
        {{0.5f, 0.5f}, {3, 3}, false}, // overlapping
    };
    for (const Case& c : cases) {
        vyk::Bounds2d a;
        const Vec2 square[] = {{0, 0}, {1, 1}};
        // Extend reads plain floats, x and y in turn, and its count is in points, not floats.
        a.Extend(&square->x, 2);
        vyk::Bounds2d b;
        const Vec2 other[] = {c.otherMin, c.otherMax};
        b.Extend(&other->x, 2);
        a.Intersect(b);
        EXPECT_EQ(a.empty, c.empty) << c.otherMin.x << "," << c.otherMin.y;
    }
    vyk::Bounds2d none;
    vyk::Bounds2d some;
    const Vec2 point{0, 0};
    some.Extend(&point.x, 1);
    // A new Bounds2d is empty, and meeting it empties the other as well.
    some.Intersect(none);
    EXPECT_TRUE(some.empty);
}

TEST(Hull2dTest, BoundsFollowEveryAdditionWithoutComputingTheHull)
{
    Hull2d hull = HullHandle({{0, 0}, {2, 1}, {1, 3}, {1, 1}});
    const vyk::Bounds2d& bounds = hull.Bounds();
    EXPECT_FALSE(bounds.empty);
    EXPECT_EQ(bounds.minX, 0.0f);
    EXPECT_EQ(bounds.maxX, 2.0f);
    EXPECT_EQ(bounds.maxY, 3.0f);
    // (1, 1) lies inside the triangle of the other three points, so the hull keeps 3 of the 4.
    EXPECT_EQ(hull.HullPoints().Count(), 3);
    hull.Clear();
    EXPECT_TRUE(hull.Bounds().empty);
    EXPECT_EQ(hull.HullPoints().Count(), 0);
}

TEST(Hull2dTest, ACopyAddingPointsLeavesTheFirstHandleAlone)
{
    Hull2d first = HullHandle({{0, 0}, {1, 0}, {0, 1}});
    Hull2d second = first;
    EXPECT_TRUE(second.SharesBodyWith(first));
    const Vec2 far{5, 5};
    // Adding to a shared body must first give this handle a body of its own. (5, 5) lies outside
    // the triangle and hides none of its corners, so the second hull has 4 points.
    second.AddPoints(&far, 1);
    EXPECT_FALSE(second.SharesBodyWith(first));
    EXPECT_EQ(first.HullPoints().Count(), 3);
    EXPECT_EQ(first.Bounds().maxX, 1.0f);
    EXPECT_EQ(second.HullPoints().Count(), 4);
    EXPECT_EQ(second.Bounds().maxX, 5.0f);

    // Clearing a shared hull leaves the other handle its points.
    Hull2d third = first;
    third.Clear();
    EXPECT_EQ(first.HullPoints().Count(), 3);
    EXPECT_TRUE(third.Bounds().empty);
}

TEST(Hull2dTest, IntersectionCases)
{
    struct Case {
        const char* what;
        std::vector<Vec2> mine, other;
        double area;
    };
    const Case cases[] = {
        {"bounds apart empty the hull", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{2, 0}, {3, 0}, {3, 1}}, 0.0},
        {"a clip of two points has no area", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 0}, {1, 1}}, 0.0},
        {"a collinear clip has no area", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{0, 0}, {1, 1}, {2, 2}}, 0.0},
        {"overlapping squares", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 1.0},
        {"a triangle inside a square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {2, 1}, {1, 2}}, 0.5},
        {"a square inside a triangle", {{0, 0}, {4, 0}, {0, 4}}, {{0.5f, 0.5f}, {1, 0.5f}, {1, 1}, {0.5f, 1}}, 0.25},
    };
    for (const Case& c : cases) {
        Hull2d hull = HullHandle(c.mine);
        hull.Intersect(HullHandle(c.other));
        EXPECT_NEAR(Area(Points(hull.HullPoints())), c.area, 1e-5) << c.what;
        // A leftover point or line would also measure 0, so the empty cases check the point count
        // as well.
        if (c.area == 0.0) {
            EXPECT_EQ(hull.HullPoints().Count(), 0) << c.what;
        }
    }

    // An empty hull stays empty whatever it meets, and meets nothing.
    Hull2d empty;
    empty.Intersect(HullHandle({{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_TRUE(empty.Bounds().empty);
}

// Equal areas alone could hide a hull of the wrong shape, so the points are also tested against
// the hull's edges. The sets run from 1 to 40 points in the unit square, so some hulls are a point
// or a segment, with area 0 on both sides.
TEST(Hull2dTest, RandomHullsMatchBoostGeometry)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int32_t> count(1, 40);
    for (int32_t round = 0; round < 300; ++round) {
        const std::vector<Vec2> points = RandomPoints(random, count(random), 0.5f, 0.5f, 0.5f);
        const std::vector<Vec2> hull = HullOf(points);

        BoostPoints cloud;
        for (const Vec2& p : points)
            bg::append(cloud, BoostPoint(p.x, p.y));
        BoostPolygon expected;
        bg::convex_hull(cloud, expected);
        EXPECT_NEAR(Area(hull), bg::area(expected), 1e-5) << "round " << round;
        // Every point of the set lies inside or on the hull.
        if (hull.size() >= 3) {
            for (const Vec2& p : points) {
                for (size_t i = 0; i < hull.size(); ++i) {
                    const Vec2& a = hull[i];
                    const Vec2& b = hull[(i + 1) % hull.size()];
                    // The cross product is positive when p lies left of the edge from a to b,
                    // which is inside for a counter-clockwise hull. For the edge (0,0) to (1,0)
                    // and p = (0.5, 0.2) it is 0.2. The small negative limit leaves room for float
                    // rounding.
                    EXPECT_GE((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x), -1e-5f) << "round " << round;
                }
            }
        }
    }
}

// The centres lie up to 0.6 apart along an axis and the points spread 0.3 around them, so the
// pairs range from deep overlaps to hulls that barely meet or miss.
TEST(Hull2dTest, RandomIntersectionsMatchBoostGeometry)
{
    std::mt19937 random(99);
    std::uniform_int_distribution<int32_t> count(3, 16);
    std::uniform_real_distribution<float> centre(0.2f, 0.8f);
    for (int32_t round = 0; round < 300; ++round) {
        const std::vector<Vec2> a = RandomPoints(random, count(random), centre(random), centre(random), 0.3f);
        const std::vector<Vec2> b = RandomPoints(random, count(random), centre(random), centre(random), 0.3f);
        Hull2d hull = HullHandle(a);
        hull.Intersect(HullHandle(b));

        std::vector<BoostPolygon> overlap;
        // GCC 12, optimising, takes Boost.Geometry's envelope of the polygons (and its rescale factor) for
        // unset on a path that sets them before any use (GCC 13 does not): a false warning in the peer's
        // code, silenced for this one call.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
        // Boost needs proper counter-clockwise rings, which raw random points are not, so both
        // sets go through HullOf first. The test above checks that routine on its own.
        bg::intersection(ToBoost(HullOf(a)), ToBoost(HullOf(b)), overlap);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        // Hulls that miss each other give no pieces, and the expected area stays 0.
        double expected = 0.0;
        for (const BoostPolygon& piece : overlap)
            expected += bg::area(piece);
        EXPECT_NEAR(Area(Points(hull.HullPoints())), expected, 1e-5) << "round " << round;
    }
}
