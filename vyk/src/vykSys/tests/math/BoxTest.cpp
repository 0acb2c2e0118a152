/*
 * Checks which points and boxes count as inside or overlapping, and how a BoundingBox goes from
 * empty to filled. The border rules differ: Box::Overlaps accepts boxes that only share a face,
 * BoundingBox::Overlaps and OverlapsBox do not, and OverlapsWithMargin also bridges a small gap.
 * The Bounds helper fills its box through Extend, so the overlap tests depend on Extend working on
 * an empty box.
 */
#include "vykSys/math/Box.h"

#include <gtest/gtest.h>

using vyk::Box;
using vyk::BoundingBox;
using vyk::Vec3;

namespace {

BoundingBox Bounds(const Vec3& min, const Vec3& max)
{
    BoundingBox b;
    b.Extend({min, max});
    return b;
}

}  // namespace

TEST(BoxTest, BordersBelongToTheBox)
{
    Box box{{0, 0, 0}, {1, 2, 3}};
    EXPECT_TRUE(box.ContainsPoint({1, 1, 3}));
    EXPECT_TRUE(box.ContainsPoint({0, 0, 0}));
    EXPECT_FALSE(box.ContainsPoint({1.0001f, 1, 1}));
}

TEST(BoxTest, OverlapTestsDifferOnTouchingBoxes)
{
    struct Case {
        Vec3 otherMin, otherMax;
        bool box, strict, margin;
    };
    // Against the unit cube; a margin of 0.01 on each box bridges gaps below 0.02.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, {2, 2, 2}, true, true, true},     // overlapping
        {{1, 0, 0}, {2, 1, 1}, true, false, true},             // sharing the face x = 1
        {{0, 0, 1.015f}, {1, 1, 2}, false, false, true},       // a gap of 0.015
        {{0, 0, 1.03f}, {1, 1, 2}, false, false, false},       // a gap of 0.03
        {{-2, -2, -2}, {-1.5f, 0.5f, 0.5f}, false, false, false},
    };
    Box cube{{0, 0, 0}, {1, 1, 1}};
    BoundingBox bounds = Bounds(cube.min, cube.max);
    for (const Case& c : cases) {
        Box other{c.otherMin, c.otherMax};
        BoundingBox otherBounds = Bounds(c.otherMin, c.otherMax);
        EXPECT_EQ(c.box, cube.Overlaps(other));
        EXPECT_EQ(c.strict, bounds.OverlapsBox(other));
        // The bounding box tests are asked both ways round, since the answer must not depend on
        // which box is the caller.
        EXPECT_EQ(c.strict, bounds.Overlaps(otherBounds));
        EXPECT_EQ(c.strict, otherBounds.Overlaps(bounds));
        EXPECT_EQ(c.margin, bounds.OverlapsWithMargin(otherBounds));
        EXPECT_EQ(c.margin, otherBounds.OverlapsWithMargin(bounds));
    }
}

TEST(BoxTest, EmptyBoundingBoxHoldsAndOverlapsNothing)
{
    BoundingBox empty;
    BoundingBox everything = Bounds({-100, -100, -100}, {100, 100, 100});
    EXPECT_FALSE(empty.Contains({0, 0, 0}));
    EXPECT_FALSE(empty.OverlapsBox({{-1, -1, -1}, {1, 1, 1}}));
    EXPECT_FALSE(empty.Overlaps(everything));
    EXPECT_FALSE(everything.Overlaps(empty));
    EXPECT_FALSE(everything.OverlapsWithMargin(empty));
    // Growing must not turn an empty box into a real one around whatever bounds it happens to
    // hold.
    empty.Grow(5);
    EXPECT_TRUE(empty.empty);

    everything.Clear();
    EXPECT_TRUE(everything.empty);
    EXPECT_FALSE(everything.Contains({0, 0, 0}));
}

TEST(BoxTest, ExtendCopiesIntoAnEmptyBoxAndGrowsAFullOne)
{
    BoundingBox b;
    b.Extend({{1, 2, 3}, {4, 5, 6}});
    EXPECT_FALSE(b.empty);
    EXPECT_EQ((Vec3{1, 2, 3}), b.min);
    EXPECT_EQ((Vec3{4, 5, 6}), b.max);

    // Each axis is extended by itself: y goes from 2..5 to -1..7, while x stays 1..4 and z stays
    // 3..6 because the new box lies within them.
    b.Extend({{2, -1, 3}, {3, 7, 5}});
    EXPECT_EQ((Vec3{1, -1, 3}), b.min);
    EXPECT_EQ((Vec3{4, 7, 6}), b.max);
    EXPECT_TRUE(b.Contains({4, 7, 6}));

    // Both ends move outward, so each side gets longer by twice the amount: x goes from 1..4 to
    // 0.5..4.5. Halves are exact in floating point, which allows the exact comparison.
    b.Grow(0.5f);
    EXPECT_EQ((Vec3{0.5f, -1.5f, 2.5f}), b.min);
    EXPECT_EQ((Vec3{4.5f, 7.5f, 6.5f}), b.max);
}
