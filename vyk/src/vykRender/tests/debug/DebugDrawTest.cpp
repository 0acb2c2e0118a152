/*
 * Calls the debug shapes against a recording device and compares the device calls they lead to.
 * The fixture installs its device as the program's device, the shape functions find it there
 * without being handed it, and the checks read the recorded values back. A strip is recorded as
 * its points, three floats apiece, then the point count and the four colour components; the
 * helpers index from the end because the number of points varies. Several shapes are raised by 3
 * in z by default, which the expected heights take into account.
 */
#include "vykRender/debug/DebugDraw.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vyk::RenderCall;
using vyk::RenderOp;
using vyk::Vec3;
namespace DebugDraw = vyk::DebugDraw;

namespace {

// The components are exact binary fractions, so the recorded floats equal the double literals in
// the expected calls without a tolerance.
constexpr vyk::Vec4 kColor{0.25f, 0.5f, 0.75f, 1.0f};

// The recording device is the program's device while a test runs.
class DebugDrawTest : public ::testing::Test {
protected:
    void SetUp() override { vyk::RenderDevice::SetInstance(&device); }
    void TearDown() override { vyk::RenderDevice::SetInstance(nullptr); }

    // The strip of the only call, which must be one DrawLineStrip in kColor.
    const RenderCall& OnlyStrip() const
    {
        // These are EXPECT because gtest's ASSERT macros return without a value and would not
        // compile in a function that returns one.
        EXPECT_EQ(device.Calls().Count(), 1);
        const RenderCall& call = device.Calls()[0];
        EXPECT_EQ(call.op, RenderOp::DrawLineStrip);
        EXPECT_EQ(call.ColorAt(call.values.Count() - 4), kColor);
        return call;
    }

    vyk::RecordingRenderDevice device;
};

int32_t StripCount(const RenderCall& strip)
{
    // The count sits just before the colour: 14 points have 42 coordinates, so of the strip's 47
    // values the count is at index 47 - 5 = 42.
    return static_cast<int32_t>(strip.values[strip.values.Count() - 5]);
}

// The point at the heading on the circle of the radius about centre.
Vec3 OnCircle(const Vec3& centre, float radius, float heading)
{
    return {centre.x + radius * std::cos(heading), centre.y + radius * std::sin(heading), centre.z};
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance, int index)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "point " << index;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "point " << index;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "point " << index;
}

TEST_F(DebugDrawTest, LinesAreLiftedUnlessAskedNotToBe)
{
    DebugDraw::Line({1, 2, 3}, {4, 5, 6}, kColor);
    DebugDraw::Line({1, 2, 3}, {4, 5, 6}, kColor, true);
    DebugDraw::Ray({10, 0, 0}, 2, 5, vyk::kHalfPi, kColor);
    EXPECT_STREQ(device.Mismatch({
                     {RenderOp::DrawLine, {1, 2, 6, 4, 5, 9, 0.25, 0.5, 0.75, 1}},
                     {RenderOp::DrawLine, {1, 2, 3, 4, 5, 6, 0.25, 0.5, 0.75, 1}},
                     {RenderOp::DrawLine, {10, 2, 3, 10, 5, 3, 0.25, 0.5, 0.75, 1}},
                 }).CText(),
                 "");
}

// A circle of radius 10 has 13 segments. Its sweep stops 0.0001 short of a whole turn, because a
// full turn would wrap to zero and collapse, as the arc cases below show.
TEST_F(DebugDrawTest, CircleOfRadiusTenHasFourteenPointsStoppingShortOfTheFirst)
{
    const Vec3 centre{100, 200, 0};
    DebugDraw::Circle(centre, 10, kColor);
    const RenderCall& strip = OnlyStrip();
    ASSERT_EQ(StripCount(strip), 14);
    const float step = (vyk::kTwoPi - 0.0001f) / 13.0f;
    for (int i = 0; i < 14; ++i)
        ExpectNear(strip.PointAt(3 * i), OnCircle({100, 200, 3}, 10, step * float(i)), 1e-3f, i);
    // PointAt takes an offset into the values, hence the factor of 3. The gap is about 10 * 0.0001
    // = 0.001 wide, no more than the tolerance above, so it needs an exact comparison.
    EXPECT_NE(strip.PointAt(3 * 13), strip.PointAt(0));
}

// The segment count has to be held between 1 and 100 while it is still a float, since converting a
// NaN, an infinity or an out-of-range float to an int is undefined in C++.
TEST_F(DebugDrawTest, ArcSegmentCounts)
{
    struct Case {
        float radius, start, end;
        int32_t points;
    };
    const Case cases[] = {
        {1000, 0, vyk::kTwoPi - 0.0001f, 101}, // capped at 100 segments
        {10, 0, vyk::kPi, 8},                  // 13 / 2 + 1, cut to 7 segments
        {10, 0, vyk::kTwoPi, 2},               // a whole turn wraps to nothing
        {-500, 0, 3, 2},                       // a negative radius still draws one segment
        {std::numeric_limits<float>::quiet_NaN(), 0, 3, 2},
        {1e30f, 0, 3, 101},                    // far past any int: capped before it becomes one
        {std::numeric_limits<float>::infinity(), 0, 3, 101},
    };
    for (const Case& c : cases) {
        device.ClearCalls();
        DebugDraw::Arc({0, 0, 0}, c.radius, c.start, c.end, kColor);
        EXPECT_EQ(StripCount(OnlyStrip()), c.points) << c.radius << " " << c.start << " " << c.end;
    }
}

TEST_F(DebugDrawTest, WholeTurnArcIsTwoEqualPoints)
{
    DebugDraw::Arc({1, 1, 1}, 5, 0, vyk::kTwoPi, kColor, nullptr, true);
    const RenderCall& strip = OnlyStrip();
    EXPECT_EQ(strip.PointAt(0), (Vec3{6, 1, 1}));
    EXPECT_EQ(strip.PointAt(3), strip.PointAt(0));
}

// An end below the start gains a whole turn: the sweep is 1 + 6.2832 - 6 = 1.2832, about 0.204 of
// a turn. At radius 100 a full turn counts 22, so 0.204 * 22 + 1 = 5.49 is cut to 5 segments and 6
// points.
TEST_F(DebugDrawTest, ArcFromSixToOneRunsThroughHeadingZero)
{
    DebugDraw::Arc({0, 0, 0}, 100, 6, 1, kColor, nullptr, true);
    const RenderCall& strip = OnlyStrip();
    const float sweep = 1 + vyk::kTwoPi - 6;
    const int32_t segments = int32_t(sweep / vyk::kTwoPi * 22 + 1);
    ASSERT_EQ(StripCount(strip), segments + 1);
    for (int i = 0; i <= segments; ++i)
        ExpectNear(strip.PointAt(3 * i), OnCircle({}, 100, 6 + sweep * float(i) / float(segments)), 1e-3f, i);
}

TEST_F(DebugDrawTest, ArcIsTurnedByItsOrientation)
{
    // A quarter turn about x stands the arc up in the x-z plane.
    const Vec3 upright{vyk::kHalfPi, 0, 0};
    // Unturned, the arc would end at (0, 10, 0). The turn about x carries that end to (0, 0, 10)
    // and leaves the start, which lies on the axis, in place.
    DebugDraw::Arc({0, 0, 0}, 10, 0, vyk::kHalfPi, kColor, &upright, true);
    const RenderCall& strip = OnlyStrip();
    const int32_t last = StripCount(strip) - 1;
    ExpectNear(strip.PointAt(0), {10, 0, 0}, 1e-4f, 0);
    ExpectNear(strip.PointAt(3 * last), {0, 0, 10}, 1e-4f, last);
}

// The order is part of the check: the bottom loop, the top loop, then the four uprights.
TEST_F(DebugDrawTest, BoxDrawsItsTwelveEdgesUnlifted)
{
    DebugDraw::Box(vyk::Box{{0, 0, 0}, {1, 2, 3}}, kColor);
    const double c[4] = {0.25, 0.5, 0.75, 1};
    EXPECT_STREQ(device.Mismatch({
                     {RenderOp::DrawLine, {0, 0, 0, 1, 0, 0, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {1, 0, 0, 1, 2, 0, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {1, 2, 0, 0, 2, 0, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {0, 2, 0, 0, 0, 0, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {0, 0, 3, 1, 0, 3, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {1, 0, 3, 1, 2, 3, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {1, 2, 3, 0, 2, 3, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {0, 2, 3, 0, 0, 3, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {0, 0, 0, 0, 0, 3, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {1, 0, 0, 1, 0, 3, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {1, 2, 0, 1, 2, 3, c[0], c[1], c[2], c[3]}},
                     {RenderOp::DrawLine, {0, 2, 0, 0, 2, 3, c[0], c[1], c[2], c[3]}},
                 }).CText(),
                 "");
}

// The angle is measured to either side of the heading, so pi/4 opens a quarter turn from pi/4 to
// 3pi/4. The arc runs from the right edge to the left and so joins their far ends.
TEST_F(DebugDrawTest, ConeIsTwoEdgesAndTheArcBetweenThem)
{
    const float half = vyk::kPi / 4;
    DebugDraw::Cone({0, 0, 0}, vyk::kHalfPi, 10, half, kColor);
    ASSERT_EQ(device.Calls().Count(), 3);
    const Vec3 right = OnCircle({0, 0, 3}, 10, vyk::kHalfPi - half);
    const Vec3 left = OnCircle({0, 0, 3}, 10, vyk::kHalfPi + half);
    EXPECT_EQ(device.Calls()[0].op, RenderOp::DrawLine);
    ExpectNear(device.Calls()[0].PointAt(0), {0, 0, 3}, 1e-5f, 0);
    ExpectNear(device.Calls()[0].PointAt(3), right, 1e-5f, 1);
    ExpectNear(device.Calls()[1].PointAt(3), left, 1e-5f, 1);
    const RenderCall& arc = device.Calls()[2];
    ASSERT_EQ(arc.op, RenderOp::DrawLineStrip);
    ExpectNear(arc.PointAt(0), right, 1e-4f, 0);
    ExpectNear(arc.PointAt(3 * (StripCount(arc) - 1)), left, 1e-4f, StripCount(arc) - 1);
}

TEST_F(DebugDrawTest, MarkerIsACrossFlatOrLifted)
{
    DebugDraw::Marker({5, 5, 0}, 2, kColor, 0, true);
    DebugDraw::Marker({5, 5, 0}, 2, kColor, vyk::kHalfPi, false);
    ASSERT_EQ(device.Calls().Count(), 4);
    ExpectNear(device.Calls()[0].PointAt(0), {3, 5, 0}, 1e-6f, 0);
    ExpectNear(device.Calls()[0].PointAt(3), {7, 5, 0}, 1e-6f, 1);
    ExpectNear(device.Calls()[1].PointAt(0), {5, 3, 0}, 1e-6f, 0);
    ExpectNear(device.Calls()[1].PointAt(3), {5, 7, 0}, 1e-6f, 1);
    // Turned a quarter and lifted: the first arm now runs along y.
    ExpectNear(device.Calls()[2].PointAt(0), {5, 3, 3}, 1e-5f, 0);
    ExpectNear(device.Calls()[2].PointAt(3), {5, 7, 3}, 1e-5f, 1);
    // The second arm began at (0, -2) from the centre; a quarter turn makes that (2, 0), hence x
    // is 7.
    ExpectNear(device.Calls()[3].PointAt(0), {7, 5, 3}, 1e-5f, 0);
}

TEST_F(DebugDrawTest, RingSectorIsTwoArcsAndTwoRadialEdges)
{
    DebugDraw::RingSector({0, 0, 0}, 5, 10, 0, vyk::kHalfPi, kColor);
    ASSERT_EQ(device.Calls().Count(), 4);
    EXPECT_EQ(device.Calls()[0].op, RenderOp::DrawLineStrip);
    EXPECT_EQ(device.Calls()[1].op, RenderOp::DrawLineStrip);
    ExpectNear(device.Calls()[0].PointAt(0), {5, 0, 3}, 1e-5f, 0);
    ExpectNear(device.Calls()[1].PointAt(0), {10, 0, 3}, 1e-5f, 0);
    // Heading 0 has an exact sine and cosine, so this edge can be compared as text. At pi/2 the
    // float cosine is not quite zero, so the other edge needs a tolerance.
    EXPECT_STREQ(device.Calls()[2].Describe().CText(), "DrawLine(5, 0, 3, 10, 0, 3, 0.25, 0.5, 0.75, 1)");
    ExpectNear(device.Calls()[3].PointAt(0), {0, 5, 3}, 1e-5f, 0);
    ExpectNear(device.Calls()[3].PointAt(3), {0, 10, 3}, 1e-5f, 1);
}

} // namespace
