/*
 * Checks the geometry helpers on segments, point sets, transforms and directions. Most cases
 * compare with numbers worked out by hand; composed transforms are compared with the
 * double-precision reference in mathref, and bases are checked by their properties because only
 * one of their rows is fixed by the input. Matrices are for row vectors: the first three rows are
 * the axes and the fourth is the position.
 */
#include "vykSys/math/Geometry.h"

#include <gtest/gtest.h>

#include "vykSys/math/MathUtil.h"
#include "vykSys/tests/math/MathReference.h"

using mathref::ExpectNear;
using vyk::Box;
using vyk::Matrix;
using vyk::Vec3;

TEST(GeometryTest, SegmentAgainstBox)
{
    struct Case {
        const char* what;
        Vec3 start, end;
        bool mayTouch, intersects;
    };
    // The two answers part only at "diagonal past a corner". That segment spans x -1..0.5 and y
    // 0.5..2.5, which both meet the cube's ranges, so the coarse test says it may touch. But where
    // it reaches x = 0 its y is already about 1.83, above the cube, so the exact test says no.
    const Case cases[] = {
        {"inside", {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, true, true},
        {"one end inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, true, true},
        {"through, ends outside", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true, true},
        {"ending on a face", {-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, true, true},
        {"beside, straddling x only", {-1, 2, 0.5f}, {2, 2, 0.5f}, false, false},
        {"diagonal past a corner", {-1, 0.5f, 0.5f}, {0.5f, 2.5f, 0.5f}, true, false},
        {"both below on z", {0.5f, 0.5f, -2}, {0.6f, 0.4f, -1}, false, false},
        {"through an edge", {-1, 1, 0.5f}, {1, -1, 0.5f}, true, true},
    };
    Box unit{{0, 0, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.mayTouch, vyk::SegmentMayTouchBox(c.start, c.end, unit)) << c.what;
        EXPECT_EQ(c.intersects, vyk::SegmentIntersectsBox(c.start, c.end, unit)) << c.what;
        EXPECT_EQ(c.intersects, vyk::SegmentIntersectsBox(c.end, c.start, unit)) << c.what << ", reversed";
    }
}

TEST(GeometryTest, ExtentsReadStridedPointsThroughAnOptionalMatrix)
{
    Vec3 lo, hi;
    // Without points the extents come out inverted, the low corner at the largest float and the
    // high one at the most negative, so a caller can't take them for a real box.
    vyk::ComputeExtents(0, nullptr, 0, &lo, &hi);
    EXPECT_EQ((Vec3{3.4028235e38f, 3.4028235e38f, 3.4028235e38f}), lo);
    EXPECT_EQ((Vec3{vyk::NegativeFloatMax, vyk::NegativeFloatMax, vyk::NegativeFloatMax}), hi);

    struct Vertex {
        Vec3 position;
        float u, v;
    };
    // The 9s after each position would show up in the extents if the points were read as tightly
    // packed instead of by the stride.
    const Vertex vertices[] = {{{1, -2, 3}, 9, 9}, {{-4, 5, 0}, 9, 9}, {{2, 2, -6}, 9, 9}};
    vyk::ComputeExtents(3, vertices, sizeof(Vertex), &lo, &hi);
    EXPECT_EQ((Vec3{-4, -2, -6}), lo);
    EXPECT_EQ((Vec3{2, 5, 3}), hi);

    Matrix moved;
    moved.SetTranslation({10, 0, 0});
    // The matrix is applied to the points before they are measured, so x -4..2 becomes 6..12.
    vyk::ComputeExtents(3, vertices, sizeof(Vertex), &lo, &hi, &moved);
    EXPECT_EQ((Vec3{6, -2, -6}), lo);
    EXPECT_EQ((Vec3{12, 5, 3}), hi);
}

TEST(GeometryTest, BoundingSphereIsCentredOnTheExtents)
{
    const Vec3 points[] = {{0, 0, 0}, {4, 0, 0}, {1, 1, 0}, {2, -2, 0}};
    Vec3 centre{7, 7, 7};
    float radius = -1;
    // With no points the outputs are left as they were.
    vyk::ComputeBoundingSphere(0, points, sizeof(Vec3), &centre, &radius);
    EXPECT_EQ((Vec3{7, 7, 7}), centre);
    EXPECT_EQ(-1.0f, radius);

    // The extents are x 0..4 and y -2..1, so the centre is (2, -0.5, 0). The radius reaches the
    // farthest point, (0, 0, 0) or (4, 0, 0), at the root of 4.25; half the diagonal of the
    // extents would be 2.5.
    vyk::ComputeBoundingSphere(4, points, sizeof(Vec3), &centre, &radius);
    EXPECT_EQ((Vec3{2, -0.5f, 0}), centre);
    EXPECT_NEAR(std::sqrt(4.0f + 0.25f), radius, 1e-6);
}

TEST(GeometryTest, BoxCornersComeInTheirFixedOrder)
{
    Vec3 corners[8];
    vyk::BoxCorners({0, 1, 2}, {3, 4, 5}, corners);
    // The first four corners go round the low y side: the minimum corner, then z raised, then x
    // raised, then z lowered again. Corner i + 4 is corner i with y raised.
    const Vec3 expected[8] = {{0, 1, 2}, {0, 1, 5}, {3, 1, 5}, {3, 1, 2},
                              {0, 4, 2}, {0, 4, 5}, {3, 4, 5}, {3, 4, 2}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], corners[i]) << "corner " << i;
}

TEST(GeometryTest, ComposeScalesThenRotatesThenMovesAndDecomposeUndoesIt)
{
    mathref::Samples samples(40);
    for (int i = 0; i < 8; ++i) {
        float s = samples.Uniform(0.2f, 3);
        Vec3 scale{s, s, s};
        Vec3 euler = samples.Angles();
        Vec3 position = samples.Point();
        Matrix m;
        vyk::ComposeTransform(scale, euler, position, &m);
        // For row vectors the leftmost factor acts first, so the product reads in the order scale,
        // rotation, translation.
        mathref::DMat expected = mathref::Mul(mathref::Mul(mathref::Scaling(s, s, s), mathref::Euler(euler.x, euler.y, euler.z)),
                                              mathref::Translation(position.x, position.y, position.z));
        ExpectNear(expected, m, 1e-4);

        Vec3 outScale, outEuler, outPosition;
        vyk::DecomposeTransform(m, &outScale, &outEuler, &outPosition);
        ExpectNear(scale, outScale, 1e-5);
        ExpectNear(euler, outEuler, 1e-4);
        ExpectNear(position, outPosition, 1e-5);
    }
    Vec3 scale, euler, position;
    vyk::DecomposeTransform(Matrix{}, &scale, &euler, &position);
    EXPECT_EQ((Vec3{1, 1, 1}), scale);
    EXPECT_EQ((Vec3{0, 0, 0}), euler);
    EXPECT_EQ((Vec3{0, 0, 0}), position);
}

TEST(GeometryTest, BasisFromDirectionIsOrthonormalEvenAlongX)
{
    // The directions are of unit length. In the last one y squares to 1e-60, which is zero as a
    // float, so a perpendicular whose length rests on y alone could not be normalized.
    const Vec3 directions[] = {{0, 0, 1}, {0.6f, 0.8f, 0}, Vec3{1, -2, 2}.Normalized(), {1, 0, 0}, {-1, 0, 0},
                               {1, 1e-30f, 0}};
    for (const Vec3& d : directions) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        Matrix m;
        vyk::BasisFromDirection(&m, d);
        EXPECT_EQ(Matrix::kLinear, m.kind);
        Vec3 rows[3];
        for (int r = 0; r < 3; ++r)
            rows[r].Set(m.m[r][0], m.m[r][1], m.m[r][2]);
        EXPECT_EQ(d, rows[2]);
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(1.0f, rows[r].LengthSquared(), 1e-5);
            // Each row against the next, wrapping round, covers the three pairs.
            EXPECT_NEAR(0.0f, rows[r].Dot(rows[(r + 1) % 3]), 1e-5);
        }
        // A right-handed basis: row 0 = row 1 x row 2.
        ExpectNear(rows[1].Cross(rows[2]), rows[0], 1e-5);
    }
}

TEST(GeometryTest, PointLineDistanceMeasuresToTheInfiniteLineOrToAPoint)
{
    EXPECT_FLOAT_EQ(2.0f, vyk::PointLineDistance({0, 2, 0}, {-1, 0, 0}, {1, 0, 0}));
    // The point lies far beyond both given points and is still 2 away, so the line is not cut off
    // at its ends.
    EXPECT_FLOAT_EQ(2.0f, vyk::PointLineDistance({50, -2, 0}, {-1, 0, 0}, {1, 0, 0}));
    // Two equal points give no line, and the distance is that to the point itself. The next case
    // moves the point off the origin, where (4, 5, 1) minus (1, 1, 1) is again (3, 4, 0).
    EXPECT_FLOAT_EQ(5.0f, vyk::PointLineDistance({3, 4, 0}, {0, 0, 0}, {0, 0, 0}));
    EXPECT_FLOAT_EQ(5.0f, vyk::PointLineDistance({4, 5, 1}, {1, 1, 1}, {1, 1, 1}));
}

TEST(GeometryTest, LookAtRowsAreForwardSideAndUpAtTheEye)
{
    vyk::Matrix m;
    vyk::MakeLookAtMatrix(m, {1, 2, 3}, {1, 6, 3});
    // Forward is (0, 4, 0) made unit length. Side is the z axis crossed with forward, (-1, 0, 0),
    // and up is forward crossed with side, (0, 0, 1). The last row is the eye.
    const float expected[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {1, 2, 3}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_FLOAT_EQ(m.m[row][column], expected[row][column]) << row << "," << column;

    // Looking along z makes the cross product with the z axis vanish. The side and up rows are
    // then zero rather than NaN, and the matrix has no inverse.
    vyk::MakeLookAtMatrix(m, {0, 0, 0}, {0, 0, 5});
    EXPECT_FLOAT_EQ(m.m[0][2], 1.0f);
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(m.m[1][column], 0.0f) << "straight up: no side";
        EXPECT_EQ(m.m[2][column], 0.0f) << "straight up: no up";
    }
}
