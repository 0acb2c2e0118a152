/*
 * Checks how a 2D rectangle grows from points and combines with another rectangle, with empty
 * rectangles and NaN coordinates among the inputs. Expected values are built by Rect and compared
 * exactly by ExpectRect, since each expected bound is one of the input numbers.
 */
#include "vykSys/math/BoundingRect.h"

#include <gtest/gtest.h>

#include <cmath>

using vyk::BoundingRect;

namespace {

BoundingRect Rect(float minX, float minY, float maxX, float maxY)
{
    BoundingRect r;
    r.Set(minX, minY, maxX, maxY);
    return r;
}

void ExpectRect(const BoundingRect& expected, const BoundingRect& actual)
{
    EXPECT_EQ(expected.empty, actual.empty);
    // The bounds of an empty rectangle carry no meaning, so they are compared only when both hold
    // something.
    if (expected.empty || actual.empty)
        return;
    EXPECT_EQ(expected.minX, actual.minX);
    EXPECT_EQ(expected.minY, actual.minY);
    EXPECT_EQ(expected.maxX, actual.maxX);
    EXPECT_EQ(expected.maxY, actual.maxY);
}

}  // namespace

TEST(BoundingRectTest, ExtendStartsFromTheFirstPoint)
{
    BoundingRect r;
    r.Extend(nullptr, 0);
    EXPECT_TRUE(r.empty);

    // The points are x, y pairs. The NaN y of the third is passed over: the y range 1 to 6 comes
    // from 4, 6 and 1.
    const float points[] = {3, 4, -1, 6, 2, NAN, 5, 1};
    r.Extend(points, 4);
    ExpectRect(Rect(-1, 1, 5, 6), r);

    const float more[] = {0, 10};
    r.Extend(more, 1);
    ExpectRect(Rect(-1, 1, 5, 10), r);
}

TEST(BoundingRectTest, IntersectAndUnion)
{
    struct Case {
        BoundingRect a, b, intersection, both;
    };
    BoundingRect empty;
    // In the last row the NaN bounds leave those of the first rectangle standing: the cut takes
    // 0.5 for minY and maxX and keeps 0 and 1 for the others.
    const Case cases[] = {
        {Rect(0, 0, 2, 2), Rect(1, 1, 3, 3), Rect(1, 1, 2, 2), Rect(0, 0, 3, 3)},
        {Rect(0, 0, 2, 2), Rect(3, 3, 4, 4), empty, Rect(0, 0, 4, 4)},
        {Rect(0, 0, 2, 2), Rect(2, 0, 3, 2), Rect(2, 0, 2, 2), Rect(0, 0, 3, 2)},  // touching along x = 2
        {Rect(0, 0, 2, 2), Rect(0, 3, 2, 4), empty, Rect(0, 0, 2, 4)},
        {empty, Rect(1, 1, 2, 2), empty, Rect(1, 1, 2, 2)},
        {Rect(1, 1, 2, 2), empty, empty, Rect(1, 1, 2, 2)},
        {Rect(0, 0, 1, 1), Rect(NAN, 0.5f, 0.5f, NAN), Rect(0, 0.5f, 0.5f, 1), Rect(0, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        BoundingRect cut = c.a;
        cut.Intersect(c.b);
        ExpectRect(c.intersection, cut);
        BoundingRect joined = c.a;
        joined.Union(c.b);
        ExpectRect(c.both, joined);
    }
}
