/*
 * Checks the collision geometry functions against small cases whose answers can be worked out by
 * hand, mostly as tables of named cases run in a loop. The swept tests share ExpectOutcome, which
 * compares the returned value, the hit record, the time and the normal, and several tests use the
 * same FloorTriangle. The triangle sweep is also compared with a double-precision reference that
 * samples random moves. The remaining tests cover overlap, closest points, plane intersection and
 * the clamping of a point to planes, including parallel, zero-length and zero-area input.
 */
#include "vykScene/collision/CollisionGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vykSys/math/Random.h"
#include "vykSys/tests/math/MathReference.h"

using mathref::ExpectNear;
using vyk::Plane;
using vyk::SweepHit;
using vyk::Vec3;

namespace {

// Absolute, and meant for coordinates of about 10 at most, where neighbouring floats lie roughly
// 1e-6 apart.
constexpr float kTolerance = 1e-5f;

// A swept test's expected outcome; time and normal matter only with a hit.
struct Expected {
    bool hit;
    float time;
    Vec3 normal;
};
// Stands for a miss in the case tables; its time and normal are placeholders that ExpectOutcome
// does not compare.
const Expected kMiss{false, 0.0f, {}};

// The function reports a hit twice, by its result and in hit.hit, and the two must agree.
// ASSERT_EQ leaves this helper alone, not the calling test, so the loop over the cases goes on
// after a failure.
void ExpectOutcome(const Expected& expected, bool result, const SweepHit& hit)
{
    ASSERT_EQ(expected.hit, result);
    EXPECT_EQ(expected.hit ? 1 : 0, hit.hit);
    if (!expected.hit)
        return;
    EXPECT_NEAR(expected.time, hit.time, kTolerance);
    ExpectNear(expected.normal, hit.normal, kTolerance);
}

// The triangle (0,0,0), (10,0,0), (0,10,0) of the plane z = 0, front side up.
struct FloorTriangle {
    Vec3 v0{0, 0, 0};
    Vec3 v1{10, 0, 0};
    Vec3 v2{0, 10, 0};
    // The normal and d describe the plane as n.p + d = 0, in keeping with the winding v0, v1, v2.
    // A test may replace the vertices without touching these two as long as the triangle stays in
    // z = 0 and keeps its winding.
    Vec3 n{0, 0, 1};
    float d = 0.0f;

    bool Sweep(const Vec3& start, const Vec3& displacement, float radius, int32_t mode, SweepHit* hit,
               float scale = 1.0f) const
    {
        return vyk::SweptSphereVsTriangle(start, displacement, radius, v0, v1, v2, n, d, hit, scale, mode);
    }
};

} // namespace

TEST(CollisionGeometryTest, SweptSphereAgainstAPoint)
{
    struct Case {
        const char* what;
        Vec3 start, displacement, point;
        float radius, scale;
        Expected expected;
    };
    // The time is a fraction of the unscaled displacement. Head on, the centre stops 1 short of
    // the point at x = 4, and 4 / 10 = 0.4; with a displacement of 20 scaled by 0.5 the same stop
    // gives 4 / 20 = 0.2. In the glancing case the point lies 0.6 to the side, so contact comes
    // 0.8 before it, at 4.2. A shallow overlap of 0.05 is a hit at time 0, but one of 0.5 is a
    // miss, and so is a sphere that does not move.
    const Case cases[] = {
        {"head on", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 1, 1, {true, 0.4f, {-1, 0, 0}}},
        {"scaled move", {0, 0, 0}, {20, 0, 0}, {5, 0, 0}, 1, 0.5f, {true, 0.2f, {-1, 0, 0}}},
        {"glancing", {0, 0, 0}, {10, 0, 0}, {5, 0.6f, 0}, 1, 1, {true, 0.42f, {-0.8f, -0.6f, 0}}},
        {"overlapping by 0.05", {4.05f, 0, 0}, {10, 0, 0}, {5, 0, 0}, 1, 1, {true, 0.0f, {-1, 0, 0}}},
        {"overlapping by 0.5", {4.5f, 0, 0}, {10, 0, 0}, {5, 0, 0}, 1, 1, kMiss},
        {"moving away", {0, 0, 0}, {-10, 0, 0}, {5, 0, 0}, 1, 1, kMiss},
        {"not moving", {4.05f, 0, 0}, {0, 0, 0}, {5, 0, 0}, 1, 1, kMiss},
        {"passing by", {0, 0, 0}, {10, 0, 0}, {5, 1.5f, 0}, 1, 1, kMiss},
        {"stopping short", {0, 0, 0}, {3.9f, 0, 0}, {5, 0, 0}, 1, 1, kMiss},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SweepHit hit;
        // ExpectOutcome takes hit by reference, so it sees what the sweep wrote, in whatever order
        // the arguments are evaluated.
        ExpectOutcome(c.expected, vyk::SweptSphereVsPoint(c.start, c.displacement, c.point, c.radius, &hit, c.scale),
                      hit);
    }
}

TEST(CollisionGeometryTest, SweptSphereAgainstASphereSumsTheRadiiAndMarksTheKind)
{
    SweepHit hit;
    // The radii add up to 2, so contact comes at x = 3, which is 0.3 of the move. At a sideways
    // distance of 2.5 the spheres pass each other, yet the contact kind is set all the same: it
    // does not by itself mean a hit.
    ASSERT_TRUE(vyk::SweptSphereVsSphere({0, 0, 0}, {10, 0, 0}, 1, {5, 0, 0}, 1, &hit, 1));
    EXPECT_NEAR(0.3f, hit.time, kTolerance);
    EXPECT_EQ(vyk::kContactSphere, hit.contactKind);

    SweepHit miss;
    EXPECT_FALSE(vyk::SweptSphereVsSphere({0, 0, 0}, {10, 0, 0}, 1, {5, 2.5f, 0}, 1, &miss, 1));
    EXPECT_EQ(vyk::kContactSphere, miss.contactKind);

    Vec3 contact;
    // Gives the centre's position at contact, x = 4 for a sphere of radius 1 at x = 5. Without
    // contact it gives the end of the move, as the second call shows, where the sphere lies 3 to
    // the side.
    vyk::SweepToSphereContact({0, 0, 0}, {10, 0, 0}, {5, 0, 0}, 1, &contact);
    ExpectNear({4, 0, 0}, contact, kTolerance);
    vyk::SweepToSphereContact({0, 0, 0}, {10, 0, 0}, {5, 3, 0}, 1, &contact);
    EXPECT_EQ((Vec3{10, 0, 0}), contact);
}

TEST(CollisionGeometryTest, SpheresOverlapOnlyWhenNearerThanTheirRadii)
{
    struct Case {
        Vec3 b;
        bool overlap;
    };
    // Spheres that just touch, 2 apart with radii of 1 and 1, do not overlap, so the comparison
    // must be strict.
    const Case cases[] = {{{2, 0, 0}, false}, {{1.9f, 0, 0}, true}, {{0, 2.1f, 0}, false}, {{0, 0, 0}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.overlap, vyk::SpheresOverlap({0, 0, 0}, 1, c.b, 1)) << c.b.x << " " << c.b.y;
}

TEST(CollisionGeometryTest, SweptSphereAgainstAnEdge)
{
    struct Case {
        const char* what;
        Vec3 start, displacement, a, b;
        float scale;
        Expected expected;
        int32_t endFlag;
    };
    // The end flag tells why an edge was missed: 1 when the contact falls before A, 2 when it
    // falls beyond B, otherwise 0. The moving sphere meets the line at y = 0, so an edge from y =
    // 2 to 10 gives 1 and one from -10 to -2 gives 2. The triangle sweep relies on these flags to
    // decide which vertices to try.
    const Case cases[] = {
        {"across the middle", {0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 1, {true, 0.4f, {-1, 0, 0}}, 0},
        {"scaled move", {0, 0, 0}, {20, 0, 0}, {5, -5, 0}, {5, 5, 0}, 0.5f, {true, 0.2f, {-1, 0, 0}}, 0},
        {"skew, passing above", {0, 0, 0}, {10, 0, 0}, {5, -5, 0.6f}, {5, 5, 0.6f}, 1,
         {true, 0.42f, {-0.8f, 0, -0.6f}}, 0},
        {"skew, too far above", {0, 0, 0}, {10, 0, 0}, {5, -5, 1.5f}, {5, 5, 1.5f}, 1, kMiss, 0},
        {"falling before A", {0, 0, 0}, {10, 0, 0}, {5, 2, 0}, {5, 10, 0}, 1, kMiss, 1},
        {"falling beyond B", {0, 0, 0}, {10, 0, 0}, {5, -10, 0}, {5, -2, 0}, 1, kMiss, 2},
        {"stopping short", {0, 0, 0}, {3.9f, 0, 0}, {5, -5, 0}, {5, 5, 0}, 1, kMiss, 0},
        {"moving away", {0, 0, 0}, {-10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 1, kMiss, 0},
        {"overlapping by 0.05", {4.05f, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 1, {true, 0.0f, {-1, 0, 0}}, 0},
        {"overlapping by 0.5", {4.5f, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, 1, kMiss, 0},
        {"not moving", {4.05f, 0, 0}, {0, 0, 0}, {5, -5, 0}, {5, 5, 0}, 1, kMiss, 0},
        // A parallel move can only touch the cylinder where it starts, and its path never crosses it.
        {"parallel, 0.5 off the line", {-5, 0, 0}, {3, 0, 0}, {0, 0.5f, 0}, {10, 0.5f, 0}, 1, kMiss, 0},
        {"parallel, overlapping by 0.05", {5, -0.45f, 0}, {3, 0, 0}, {0, 0.5f, 0}, {10, 0.5f, 0}, 1, kMiss, 0},
        {"5e-7 rad off parallel", {5, 0, 0}, {3, 1.5e-6f, 0}, {0, 0.5f, 0}, {10, 0.5f, 0}, 1, kMiss, 0},
        {"parallel, on the line", {-5, 0, 0}, {3, 0, 0}, {0, 0, 0}, {10, 0, 0}, 1, kMiss, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SweepHit hit;
        // Starts at a value the function does not produce, so a path that forgets to set the flag
        // fails the comparison with 0.
        int32_t endFlag = -1;
        ExpectOutcome(c.expected,
                      vyk::SweptSphereVsEdge(c.start, c.displacement, c.a, c.b, 1.0f, &endFlag, &hit, c.scale), hit);
        EXPECT_EQ(c.endFlag, endFlag);
        // The variant without a hit record takes the two end positions of the centre, so the scale
        // has to be applied to the displacement here. It must agree on hit or miss in each of the
        // cases.
        EXPECT_EQ(c.expected.hit, vyk::SweptSphereVsEdgePoints(c.start, c.start + c.displacement * c.scale, c.a,
                                                               c.b, 1.0f));
    }
}

TEST(CollisionGeometryTest, SweptPointAgainstAFace)
{
    struct Case {
        const char* what;
        Vec3 start, move;
        Expected expected;
        int32_t noReach;
    };
    // noReach is 1 when the move ends before the plane, as from z = 5 to z = 1. A point that
    // crosses the plane beside the triangle did reach it and leaves 0. A start slightly behind the
    // plane still counts as a hit at time 0: 0.05 is accepted and 0.2 is not.
    const Case cases[] = {
        {"through the face", {2, 2, 5}, {0, 0, -10}, {true, 0.5f, {0, 0, 1}}, 0},
        {"beside the triangle", {12, 2, 5}, {0, 0, -10}, kMiss, 0},
        {"ending above it", {2, 2, 5}, {0, 0, -4}, kMiss, 1},
        {"starting 0.05 behind it", {2, 2, -0.05f}, {0, 0, -1}, {true, 0.0f, {0, 0, 1}}, 0},
        {"starting 0.2 behind it", {2, 2, -0.2f}, {0, 0, -1}, kMiss, 0},
    };
    FloorTriangle t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SweepHit hit;
        int32_t noReach = -1;
        // The last argument is the move's component along the normal, which the caller has to work
        // out. The function takes no radius, so it tests a point.
        bool result = vyk::SweptSphereVsFace(c.start, c.move, t.v0, t.v1, t.v2, t.n, t.d, &noReach, &hit, 1.0f,
                                             c.move.Dot(t.n));
        ExpectOutcome(c.expected, result, hit);
        EXPECT_EQ(c.noReach, noReach);
    }
}

TEST(CollisionGeometryTest, SweptSphereAgainstATriangle)
{
    struct Case {
        const char* what;
        Vec3 start, displacement;
        float radius;
        int32_t mode;
        Expected expected;
        int32_t contactKind;
    };
    // A unit sphere moving 10 whose path passes 5 along it by 0.5 (or by 0.5 on two axes) of the feature.
    const float halfOffTime = (5.0f - std::sqrt(0.75f)) / 10.0f;
    // By Pythagoras, an offset of 0.5 leaves sqrt(1 - 0.25) between centre and feature along the
    // path, and offsets of 0.5 on two axes leave sqrt(1 - 0.5). The times come to about 0.413 and
    // 0.429.
    const float diagonalOffTime = (5.0f - std::sqrt(0.5f)) / 10.0f;
    // The mode decides how far the edges and vertices take part. With kEdgeClassInner the edge is
    // passed by, with kEdgeClassRidge it is hit from the front but not from behind or along the
    // plane, and with kEdgeClassOpen it is hit in those two cases as well. The face itself is hit
    // from the front alone, even for an open triangle. A radius of 0 is reported as
    // kContactPointFace. The -1 in the misses is a filler that is not compared.
    const Case cases[] = {
        {"a point through the face", {2, 2, 5}, {0, 0, -10}, 0, vyk::kEdgeClassRidge, {true, 0.5f, {0, 0, 1}},
         vyk::kContactPointFace},
        {"a point leaving the face", {2, 2, -5}, {0, 0, 10}, 0, vyk::kEdgeClassOpen, kMiss, -1},
        {"the face", {2, 2, 5}, {0, 0, -10}, 1, vyk::kEdgeClassInner, {true, 0.4f, {0, 0, 1}}, vyk::kContactFace},
        {"the face, overlapping by 0.05", {2, 2, 0.95f}, {0, 0, -1}, 1, vyk::kEdgeClassRidge,
         {true, 0.0f, {0, 0, 1}}, vyk::kContactFace},
        {"the face, overlapping by 0.5", {2, 2, 0.5f}, {0, 0, -1}, 1, vyk::kEdgeClassRidge, kMiss, -1},
        {"out of reach", {2, 2, 20}, {0, 0, -10}, 1, vyk::kEdgeClassOpen, kMiss, -1},
        {"the edge v0-v1 from the front", {5, -0.5f, 5}, {0, 0, -10}, 1, vyk::kEdgeClassRidge,
         {true, halfOffTime, {0, -0.5f, std::sqrt(0.75f)}}, vyk::kContactEdge},
        {"the edge of an inner triangle", {5, -0.5f, 5}, {0, 0, -10}, 1, vyk::kEdgeClassInner, kMiss, -1},
        {"the edge from behind, open", {5, -0.5f, -5}, {0, 0, 10}, 1, vyk::kEdgeClassOpen,
         {true, halfOffTime, {0, -0.5f, -std::sqrt(0.75f)}}, vyk::kContactEdge},
        {"the edge from behind, ridge", {5, -0.5f, -5}, {0, 0, 10}, 1, vyk::kEdgeClassRidge, kMiss, -1},
        {"the back face is not tested", {2, 2, -5}, {0, 0, 10}, 1, vyk::kEdgeClassOpen, kMiss, -1},
        {"the vertex v0", {-0.5f, -0.5f, 5}, {0, 0, -10}, 1, vyk::kEdgeClassRidge,
         {true, diagonalOffTime, {-0.5f, -0.5f, std::sqrt(0.5f)}}, vyk::kContactVertex},
        // Edge v0-v1 is parallel to the move and asks for nothing; edge v1-v2's contact falls before its
        // start, so its end flag 1 alone asks for v1.
        {"the vertex v1 along the plane", {15, -0.5f, 0}, {-10, 0, 0}, 1, vyk::kEdgeClassOpen,
         {true, halfOffTime, {std::sqrt(0.75f), -0.5f, 0}}, vyk::kContactVertex},
        // Mirrored: edge v2-v0's contact falls past its end, so its end flag 2 alone asks for v0.
        {"the vertex v0 along the plane", {-5, -0.5f, 0}, {10, 0, 0}, 1, vyk::kEdgeClassOpen,
         {true, halfOffTime, {-std::sqrt(0.75f), -0.5f, 0}}, vyk::kContactVertex},
        {"along the plane, not open", {15, -0.5f, 0}, {-10, 0, 0}, 1, vyk::kEdgeClassRidge, kMiss, -1},
    };
    FloorTriangle t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SweepHit hit;
        ExpectOutcome(c.expected, t.Sweep(c.start, c.displacement, c.radius, c.mode, &hit), hit);
        if (c.expected.hit) {
            EXPECT_EQ(c.contactKind, hit.contactKind);
        }
    }
}

TEST(CollisionGeometryTest, OnEqualTimesTheLaterFeatureOfATriangleWins)
{
    // Moving in the plane along the diagonal into the corner at v0, the sphere touches edge v0-v1 (normal
    // +y) and edge v2-v0 (normal +x) at the same instant; edge v2-v0 comes later in the order.
    FloorTriangle t;
    // The legs are lengthened so that the edge v1-v2 is far away; with legs of 10 it would run
    // right through the start at (5, 5, 0). The normal and d still fit, as the triangle stays in z
    // = 0.
    t.v1 = {100, 0, 0};
    t.v2 = {0, 100, 0};
    Vec3 start{5, 5, 0};
    Vec3 displacement{-10, -10, 0};
    SweepHit first, third;
    int32_t flag;
    ASSERT_TRUE(vyk::SweptSphereVsEdge(start, displacement, t.v0, t.v1, 1, &flag, &first, 1));
    ASSERT_TRUE(vyk::SweptSphereVsEdge(start, displacement, t.v2, t.v0, 1, &flag, &third, 1));
    // The test means something only if the two times are exactly equal, so this is asserted
    // without a tolerance. Both contacts come when the centre is 1 from its edge, after 4 of 10
    // units.
    ASSERT_EQ(first.time, third.time);

    SweepHit hit;
    // The move lies in the plane of the triangle, so the edges take part only with kEdgeClassOpen.
    // The normal +x then shows that a later feature replaces an earlier one on a tie, not just on
    // a smaller time.
    ASSERT_TRUE(t.Sweep(start, displacement, 1, vyk::kEdgeClassOpen, &hit));
    EXPECT_EQ(third.time, hit.time);
    ExpectNear({1, 0, 0}, hit.normal, kTolerance);
    EXPECT_EQ(vyk::kContactEdge, hit.contactKind);
}

namespace {

// Double-precision reference: the nearest point of the closed triangle abc to p.
struct DVec {
    double x, y, z;
};
DVec operator-(DVec a, DVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
DVec operator+(DVec a, DVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
DVec operator*(DVec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(DVec a, DVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
DVec Cross(DVec a, DVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
DVec ToDouble(const Vec3& v) { return {v.x, v.y, v.z}; }

// Projects p onto the line through a and b and clamps the fraction to the segment. The ends must
// differ, since the fraction is divided by the squared length; the area check in the test below
// sees to that.
DVec ClosestOnSegment(DVec p, DVec a, DVec b)
{
    DVec ab = b - a;
    return a + ab * std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0, 1.0);
}

// Drops p onto the plane and returns that point if it lies on the inner side of the three edges,
// otherwise the nearest of the closest points on the edges. The normal is not of unit length,
// hence the division by n.n. For p = (2, 2, 5) over the floor triangle, n is (0, 0, 100), the
// factor 500 / 10000 = 0.05, and q = (2, 2, 0).
DVec ClosestOnTriangle(DVec p, DVec a, DVec b, DVec c)
{
    DVec n = Cross(b - a, c - a);
    DVec q = p - n * (Dot(p - a, n) / Dot(n, n));
    if (Dot(Cross(b - a, q - a), n) >= 0 && Dot(Cross(c - b, q - b), n) >= 0 && Dot(Cross(a - c, q - c), n) >= 0)
        return q;
    DVec best = ClosestOnSegment(p, a, b);
    for (DVec candidate : {ClosestOnSegment(p, b, c), ClosestOnSegment(p, c, a)})
        if (Dot(candidate - p, candidate - p) < Dot(best - p, best - p))
            best = candidate;
    return best;
}

float RandomIn(vyk::Random& random, float lo, float hi)
{
    // Keeps the upper 24 bits of a 32-bit draw, as many as a float holds exactly. The conversion
    // therefore does not round, and the fraction stays below 1.
    return lo + (hi - lo) * float(random.Next() >> 8) / float(1 << 24);
}

Vec3 RandomPoint(vyk::Random& random, float extent)
{
    // A braced list is evaluated from left to right, so the three draws go to x, y and z in that
    // order with any compiler. Plain function arguments would not promise this, and the cases
    // would differ.
    return {RandomIn(random, -extent, extent), RandomIn(random, -extent, extent), RandomIn(random, -extent, extent)};
}

} // namespace

// Random moves toward the front of random triangles, none starting in contact, against the first contact
// found by sampling the path densely. Paths that only graze the triangle are left out: there sampling
// cannot tell a touch from a miss.
TEST(CollisionGeometryTest, SweptTriangleMatchesDenseSamplingOfTheMove)
{
    constexpr int kCases = 400;
    constexpr int kSamples = 2000;
    constexpr double kGraze = 1e-3;
    vyk::Random random;
    // A fixed seed repeats the same cases on each run, so the case number in a failure message can
    // be found again. An extra draw anywhere in the loop changes the cases that follow it.
    random.Seed(66);
    int hits = 0, tried = 0;
    // Rejected draws do not count, so the loop runs until 400 usable cases have been compared.
    while (tried < kCases) {
        Vec3 v0 = RandomPoint(random, 10), v1 = RandomPoint(random, 10), v2 = RandomPoint(random, 10);
        Vec3 n = (v1 - v0).Cross(v2 - v0);
        // The length of the cross product is twice the area, so triangles with an area under 0.5
        // are skipped. This keeps slivers out and makes the normalisation below well defined.
        if (n.Length() < 1.0f)
            continue;
        n.Normalize();
        float d = -n.Dot(v0);
        float radius = RandomIn(random, 0.25f, 2.0f);
        Vec3 start = RandomPoint(random, 14);
        // Aim near the triangle, at times past its edges, so that faces, edges, vertices and misses all occur.
        float u = RandomIn(random, -0.3f, 1.0f), w = RandomIn(random, -0.3f, 1.0f - std::max(u, 0.0f));
        // u and w weight the two sides that leave v0. Negative weights, down to -0.3, aim past
        // those sides; the upper bound of w keeps the sum at 1 or less, so the aim does not pass
        // the edge v1-v2 by itself. The random offset added to the displacement can still take the
        // path there.
        Vec3 aim = v0 + (v1 - v0) * u + (v2 - v0) * w;
        Vec3 displacement = (aim - start) * RandomIn(random, 0.5f, 1.5f) + RandomPoint(random, 1.5f);
        // Moves along the plane or away from the front are dropped, because the sweep does not
        // test the face from behind, whereas the reference knows no sides.
        if (displacement.Dot(n) >= 0.0f)
            continue;

        DVec a = ToDouble(v0), b = ToDouble(v1), c = ToDouble(v2);
        auto distanceAt = [&](double time) {
            DVec centre = ToDouble(start) + ToDouble(displacement) * time;
            DVec off = centre - ClosestOnTriangle(centre, a, b, c);
            return std::sqrt(Dot(off, off));
        };
        // A start in contact, or within the graze margin of it, follows the overlap rules of the
        // sweep, which sampling does not model.
        if (distanceAt(0) <= radius + kGraze)
            continue;
        int firstInside = -1;
        double nearest = distanceAt(0);
        // The walk goes on after the first sample inside, because the graze check needs the
        // smallest distance of the whole path.
        for (int i = 1; i <= kSamples; ++i) {
            double distance = distanceAt(double(i) / kSamples);
            nearest = std::min(nearest, distance);
            if (firstInside < 0 && distance <= radius)
                firstInside = i;
        }
        if (std::fabs(nearest - radius) < kGraze)
            continue;
        ++tried;

        SCOPED_TRACE(testing::Message() << "case " << tried);
        SweepHit hit;
        // Called with kEdgeClassRidge, so that edges and vertices take part when approached from
        // the front, as the reference expects.
        bool result = vyk::SweptSphereVsTriangle(start, displacement, radius, v0, v1, v2, n, d, &hit, 1.0f,
                                                 vyk::kEdgeClassRidge);
        ASSERT_EQ(firstInside >= 0, result);
        if (!result)
            continue;
        ++hits;
        // The true contact lies between the last sample outside and the first one inside. With
        // firstInside = 800 that is from 0.3995 to 0.4, widened by 1e-4 on both sides for the
        // rounding of the float sweep.
        EXPECT_GE(hit.time, double(firstInside - 1) / kSamples - 1e-4);
        EXPECT_LE(hit.time, double(firstInside) / kSamples + 1e-4);
        EXPECT_NEAR(radius, distanceAt(hit.time), 2e-3);
        DVec centre = ToDouble(start) + ToDouble(displacement) * hit.time;
        // At contact the normal must point from the nearest point of the triangle to the centre,
        // whichever feature was hit. A dot product above 0.999 allows an angle of about 2.5
        // degrees.
        DVec toward = centre - ClosestOnTriangle(centre, a, b, c);
        toward = toward * (1 / std::sqrt(Dot(toward, toward)));
        EXPECT_GT(Dot(toward, ToDouble(hit.normal)), 0.999);
    }
    // Both outcomes must be well represented for the comparison to mean anything.
    EXPECT_GT(hits, kCases / 5);
    // Together with the check above this asks for more than 80 and fewer than 320 hits out of 400.
    EXPECT_LT(hits, kCases * 4 / 5);
}

TEST(CollisionGeometryTest, SphereTouchesSegmentAndTriangle)
{
    struct SegmentCase {
        const char* what;
        Vec3 centre, a, b;
        bool touches;
    };
    // The radius is 1. Beyond an end the distance to that end decides: 0.5 past it and 0.5 beside
    // it gives about 0.71, a touch. A segment of zero length must act as a point, without a
    // division by its length.
    const SegmentCase segments[] = {
        {"beside the middle", {0, 0.5f, 0}, {-1, 0, 0}, {1, 0, 0}, true},
        {"too far from the line", {0, 2, 0}, {-1, 0, 0}, {1, 0, 0}, false},
        {"past B, within the radius of it", {1.5f, 0.5f, 0}, {-1, 0, 0}, {1, 0, 0}, true},
        {"past A, within the radius of it", {-1.5f, 0.5f, 0}, {-1, 0, 0}, {1, 0, 0}, true},
        {"near the line, far past B", {3, 0.5f, 0}, {-1, 0, 0}, {1, 0, 0}, false},
        {"zero length, near its point", {0.5f, 0.5f, 0}, {0, 0, 0}, {0, 0, 0}, true},
        {"zero length, far from its point", {5, 0, 0}, {0, 0, 0}, {0, 0, 0}, false},
    };
    for (const SegmentCase& c : segments)
        EXPECT_EQ(c.touches, vyk::SphereTouchesSegment(c.centre, 1, c.a, c.b)) << c.what;

    struct TriangleCase {
        const char* what;
        Vec3 centre;
        bool touches;
    };
    // A triangle is touched from both sides here, unlike in the sweep. At the corner, offsets of
    // 0.5 on two axes give about 0.71 and touch, while offsets of 0.8 give about 1.13 and do not.
    const TriangleCase triangles[] = {
        {"above the face", {2, 2, 0.9f}, true},     {"below the face", {2, 2, -0.9f}, true},
        {"too far above", {2, 2, 1.1f}, false},     {"beside an edge", {5, -0.5f, 0.5f}, true},
        {"near a vertex", {-0.5f, -0.5f, 0}, true}, {"off a vertex", {-0.8f, -0.8f, 0}, false},
    };
    FloorTriangle t;
    for (const TriangleCase& c : triangles)
        EXPECT_EQ(c.touches, vyk::SphereTouchesTriangle(c.centre, 1, t.v0, t.v1, t.v2, t.n, t.d)) << c.what;
}

TEST(CollisionGeometryTest, PointInTriangleAllowsATolerance)
{
    struct Case {
        const char* what;
        Vec3 p, v0, v1, v2, n;
        bool inside;
    };
    // The origin and the unit vectors, used as corners and as normals alike. The normal's largest
    // component picks the coordinate that is dropped, so triangles facing x, y and z between them
    // cover the three projections.
    const Vec3 o{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // The sum u + v may exceed 1 by 0.000005 but not by 0.00002, and a single coordinate may not
    // fall 0.00002 below 0. A triangle without area contains no point, not even one that lies on
    // its line.
    const Case cases[] = {
        {"inside", {0.25f, 0.25f, 0}, o, x, y, z, true},
        {"on an edge, u = 0", {0.5f, 0, 0}, o, x, y, z, true},
        {"u = -0.00002", {0.5f, -0.00002f, 0}, o, x, y, z, false},
        {"v = -0.00002", {-0.00002f, 0.5f, 0}, o, x, y, z, false},
        {"u + v = 1.000005", {0.5f, 0.500005f, 0}, o, x, y, z, true},
        {"u + v = 1.00002", {0.5f, 0.50002f, 0}, o, x, y, z, false},
        {"x dropped, inside", {0, 0.25f, 0.25f}, o, y, z, x, true},
        {"x dropped, outside", {0, 0.75f, 0.75f}, o, y, z, x, false},
        {"y dropped, inside", {0.25f, 0, 0.25f}, o, z, x, y, true},
        {"zero area", {0.5f, 0, 0}, o, x, {2, 0, 0}, z, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, vyk::PointInTriangle(c.p, c.v0, c.v1, c.v2, c.n)) << c.what;
}

TEST(CollisionGeometryTest, ClosestPointsAndProjections)
{
    struct Case {
        Vec3 p, expected;
    };
    const Case segment[] = {
        {{-5, 1, 0}, {0, 0, 0}}, {{3, 1, 0}, {3, 0, 0}}, {{15, -1, 0}, {10, 0, 0}}};
    for (const Case& c : segment)
        EXPECT_EQ(c.expected, vyk::ClosestPointOnSegment({0, 0, 0}, {10, 0, 0}, c.p));
    // With both ends equal there is no direction to project on, and the common point is returned.
    EXPECT_EQ((Vec3{2, 2, 2}), vyk::ClosestPointOnSegment({2, 2, 2}, {2, 2, 2}, {5, 5, 5}));

    // The direction of the line need not be of unit length. Here it is (0, 0, 5): the projection
    // gives 15 / 25 = 0.6, and 0.6 * 5 = 3. On the plane z = 1 the point at height 5 moves down by
    // its distance of 4.
    EXPECT_EQ((Vec3{0, 0, 3}), vyk::ClosestPointOnLine({{0, 0, 0}, {0, 0, 5}}, {1, 2, 3}));
    EXPECT_EQ((Vec3{3, 4, 1}), vyk::ProjectPointOnPlane({{0, 0, 1}, -1}, {3, 4, 5}));

    Vec3 v{3, 4, 0};
    float length;
    vyk::NormalizeWithLength(&v, &length);
    EXPECT_EQ((Vec3{0.6f, 0.8f, 0}), v);
    EXPECT_EQ(5.0f, length);
    Vec3 zero;
    // A zero vector stays zero and reports a length of 0 instead of being divided by it.
    vyk::NormalizeWithLength(&zero, &length);
    EXPECT_EQ((Vec3{}), zero);
    EXPECT_EQ(0.0f, length);
}

TEST(CollisionGeometryTest, TwoPlanesMeetInALineUnlessParallel)
{
    struct Case {
        const char* what;
        Plane a, b;
    };
    const float r = std::sqrt(0.5f);
    // The first three pairs meet in lines along z, y and x, so that each axis is once the main
    // direction of the line. For the tilted pair the cross product has a length of about 0.87,
    // which shows whether the direction is normalised.
    const Case cases[] = {
        {"x = 1 and y = 2", {{1, 0, 0}, -1}, {{0, 1, 0}, -2}},
        {"x = 1 and z = 3", {{1, 0, 0}, -1}, {{0, 0, 1}, -3}},
        {"y = 2 and z = 3", {{0, 1, 0}, -2}, {{0, 0, 1}, -3}},
        {"tilted", {{r, r, 0}, -1}, {{0, r, r}, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyk::Line line;
        ASSERT_TRUE(vyk::PlanePlaneIntersection(c.a, c.b, &line));
        // The function is free to choose which point of the line it returns, so the test puts the
        // point into both plane equations instead of expecting fixed coordinates. The direction is
        // fixed, including its sign: the first normal crossed with the second.
        EXPECT_NEAR(0.0f, c.a.normal.Dot(line.point) + c.a.d, kTolerance);
        EXPECT_NEAR(0.0f, c.b.normal.Dot(line.point) + c.b.d, kTolerance);
        ExpectNear(c.a.normal.Cross(c.b.normal).Normalized(), line.direction, kTolerance);
    }
    vyk::Line line;
    // Opposite normals are as parallel as equal ones, so a check for equal normals would not be
    // enough.
    EXPECT_FALSE(vyk::PlanePlaneIntersection({{1, 0, 0}, -1}, {{-1, 0, 0}, -1}, &line));
    EXPECT_FALSE(vyk::PlanePlaneIntersection({{0, 0, 1}, 0}, {{0, 0, 1}, 5}, &line));
}

TEST(CollisionGeometryTest, ClampPointToPlanes)
{
    // A point is inside a plane when n.p + d >= 0, so the normal (1, 0, 0) with d = -1 stands for
    // x >= 1.
    const Plane xAtLeast1{{1, 0, 0}, -1};
    const Plane xAtMostMinus1{{-1, 0, 0}, -1};
    const Plane yAtLeast1{{0, 1, 0}, -1};
    const Plane zAtLeast1{{0, 0, 1}, -1};
    const Plane farAway{{1, 0, 0}, 100};
    struct Case {
        const char* what;
        Vec3 p;
        std::vector<Plane> planes;
        Vec3 expected;
    };
    // The first ten planes mean x >= -100 and contain p. The two after them, x >= 5 and y >= 50,
    // exclude it, so an unmoved p shows that just ten planes are looked at.
    std::vector<Plane> tenThenTwo(10, farAway);
    tenThenTwo.push_back({{1, 0, 0}, -5});
    tenThenTwo.push_back({{0, 1, 0}, -50});
    std::vector<Plane> firstOutside = tenThenTwo;
    firstOutside[0] = xAtLeast1;
    // An outside point goes to a plane or to the line where two planes meet, provided the result
    // is inside the others. With three planes at 1 the nearest point on the line of the first two
    // is (1, 1, 0), which breaks z >= 1, and the result is the origin. The same happens for x >= 1
    // together with x <= -1, where the y of 5 is lost as well.
    const Case cases[] = {
        {"no planes", {0, 5, 0}, {}, {0, 5, 0}},
        {"inside", {3, 5, 0}, {xAtLeast1, yAtLeast1}, {3, 5, 0}},
        {"onto one plane", {0, 5, 0}, {xAtLeast1}, {1, 5, 0}},
        {"onto the line of two", {0, 0, 7}, {xAtLeast1, yAtLeast1}, {1, 1, 7}},
        {"no common region", {0, 5, 0}, {xAtLeast1, xAtMostMinus1}, {0, 0, 0}},
        {"a corner of three is no candidate", {0, 0, 0}, {xAtLeast1, yAtLeast1, zAtLeast1}, {0, 0, 0}},
        {"12 planes, p inside the first 10", {0, 5, 0}, tenThenTwo, {0, 5, 0}},
        {"12 planes, the last two ignored", {0, 5, 0}, firstOutside, {1, 5, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, vyk::ClampPointToPlanes(c.p, int32_t(c.planes.size()), c.planes.data())) << c.what;
}

TEST(CollisionGeometryTest, ConstraintPlanesKeepTheSmallerDistancePerNormalAndMoveInward)
{
    vyk::ConstraintPlaneList list;
    // Planes are told apart by their normal. A second plane with the same normal takes no new
    // slot, and the smaller distance stays: 5 remains when 7 comes, and 3 replaces 5. The result
    // is true even when the list does not change.
    EXPECT_TRUE(vyk::AddConstraintPlane(&list, {1, 0, 0}, 5));
    EXPECT_TRUE(vyk::AddConstraintPlane(&list, {1, 0, 0}, 7));
    ASSERT_EQ(1, list.count);
    EXPECT_EQ(5.0f, list.planes[0].d);
    EXPECT_TRUE(vyk::AddConstraintPlane(&list, {1, 0, 0}, 3));
    ASSERT_EQ(1, list.count);
    EXPECT_EQ(3.0f, list.planes[0].d);
    // The normals (0, 1, 0), (0, 2, 0) and so on point the same way but count as different, since
    // they are not normalised before the comparison. Together with the first plane they fill the
    // list exactly.
    for (int i = 1; i < vyk::kMaxClampPlanes; ++i)
        EXPECT_TRUE(vyk::AddConstraintPlane(&list, {0, float(i), 0}, 1));
    EXPECT_EQ(vyk::kMaxClampPlanes, list.count);
    EXPECT_FALSE(vyk::AddConstraintPlane(&list, {0, 0, 1}, 1));
    // A full list refuses a known normal as well, even with a smaller distance, so the 3 stays.
    EXPECT_FALSE(vyk::AddConstraintPlane(&list, {1, 0, 0}, 1));
    EXPECT_EQ(3.0f, list.planes[0].d);

    // x >= 1 moves to x >= 1 + 0.01 L + 0.05 |d1| + 0.0025, L the distance of p from the x axis.
    const Plane xAtLeast1{{1, 0, 0}, -1};
    // Here L = 5 first moves the plane to 1.05, and d1 is its offset after that step: 0.05 * 1.05
    // = 0.0525, and with 0.0025 the plane ends at 1.105.
    ExpectNear({1.105f, 5, 0}, vyk::ClampToConstraintPlanes({0, 5, 0}, 1, &xAtLeast1), kTolerance);
    // The point at 1.05 satisfies x >= 1 but not the moved plane. With L = 0 that plane lies at 1
    // + 0.05 + 0.0025 = 1.0525, so the point is still pushed.
    ExpectNear({1.0525f, 0, 0}, vyk::ClampToConstraintPlanes({1.05f, 0, 0}, 1, &xAtLeast1), kTolerance);
}

TEST(CollisionGeometryTest, ClearingAHitKeepsNormalKindAndOffsets)
{
    SweepHit hit;
    hit.hit = 1;
    hit.time = 0.5f;
    hit.normal = {0, 1, 0};
    hit.contactKind = vyk::kContactEdge;
    hit.firstFeature.kind = vyk::kFeatureTriangle;
    hit.firstPlaneOffset = 2.0f;
    hit.Clear();
    EXPECT_EQ(0, hit.hit);
    // The largest finite float, so that a contact found afterwards has an earlier time than a
    // cleared record.
    EXPECT_EQ(3.4028235e38f, hit.time);
    EXPECT_EQ(vyk::kFeatureNone, hit.firstFeature.kind);
    EXPECT_EQ(nullptr, hit.firstFeature.primWord);
    // The normal, the contact kind and the offsets keep their old values after Clear, so they say
    // nothing about a contact until hit is set again.
    EXPECT_EQ((Vec3{0, 1, 0}), hit.normal);
    EXPECT_EQ(vyk::kContactEdge, hit.contactKind);
    EXPECT_EQ(2.0f, hit.firstPlaneOffset);
}
