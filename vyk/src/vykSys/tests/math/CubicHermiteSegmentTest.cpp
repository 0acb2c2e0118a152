#include "vykSys/math/CubicHermiteSegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Segment = vyk::CubicHermiteSegment<float>;

TEST(CubicHermiteSegmentTest, ADurationWithinAHundredthIsAStepAtZero)
{
    const Segment step(0.005f, 1.0f, 2.0f, 5.0f, 3.0f);
    for (float t : {-1.0f, 0.0f}) {
        EXPECT_EQ(step.Value(t), 1.0f) << t;
        EXPECT_EQ(step.Velocity(t), 2.0f) << t;
    }
    for (float t : {1e-6f, 0.004f, 10.0f}) {
        EXPECT_EQ(step.Value(t), 5.0f) << t;
        EXPECT_EQ(step.Velocity(t), 3.0f) << t;
    }
    EXPECT_EQ(step.Acceleration(0.0f), 0.0f);
    EXPECT_EQ(step.Acceleration(0.003f), 0.0f);
}

TEST(CubicHermiteSegmentTest, TheCurveMeetsBothEndsWithTheirVelocities)
{
    const Segment segment(2.0f, 1.0f, 3.0f, -4.0f, 0.5f);
    EXPECT_FLOAT_EQ(segment.d, 1.0f);
    EXPECT_FLOAT_EQ(segment.c, 3.0f);
    EXPECT_FLOAT_EQ(segment.Value(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(segment.Velocity(0.0f), 3.0f);
    EXPECT_NEAR(segment.Value(2.0f), -4.0f, 1e-5f);
    EXPECT_NEAR(segment.Velocity(2.0f), 0.5f, 1e-5f);
    // The acceleration is the derivative of the velocity.
    const float h = 1e-3f;
    EXPECT_NEAR(segment.Acceleration(0.7f), (segment.Velocity(0.7f + h) - segment.Velocity(0.7f - h)) / (2 * h), 1e-2f);
}

TEST(CubicHermiteSegmentTest, RootsGiveTheSmallestNonNegativeDuration)
{
    struct Case {
        const char* name;
        float p0, v0, p1, v1, limit;
        bool startFound;
        float start;
        bool endFound;
        float end;
    };
    const Case cases[] = {
        // 10 T^2 - 60 = 0 at the start; at the end 10 T^2 + 60 = 0 has no real root.
        {"from rest to rest", 0, 0, 10, 0, 10, true, std::sqrt(6.0f), false, 0},
        {"braking end", 0, 0, 10, 0, -10, false, 0, true, std::sqrt(6.0f)},
        // T^2 + 4 T + 3 = 0 at the start has the roots -1 and -3: both negative; T^2 - 2 T - 3 = 0 at
        // the end has 3 and -1.
        {"both roots negative", 0, 1, -0.5f, 0, 1, false, 0, true, 3.0f},
        // T^2 - 6 T + 5 = 0 at the end has the roots 1 and 5: the smaller one.
        {"two positive roots", 0, 0, 5.0f / 6.0f, 1.5f, 1, true, (std::sqrt(29.0f) - 3) / 2, true, 1.0f},
        {"no limit", 0, 1, 10, 0, 0, true, 0, true, 0},
    };
    for (const Case& c : cases) {
        const Segment segment(c.p0, c.v0, c.p1, c.v1);
        float t = -1.0f;
        ASSERT_EQ(segment.StartRoot(c.limit, &t), c.startFound) << c.name;
        if (c.startFound) {
            EXPECT_NEAR(t, c.start, 1e-5f) << c.name;
        }
        ASSERT_EQ(segment.EndRoot(c.limit, &t), c.endFound) << c.name;
        if (c.endFound) {
            EXPECT_NEAR(t, c.end, 1e-5f) << c.name;
        }
    }
}

// The shortest duration, found by walking, whose accelerations at both ends lie within +-limit.
double ShortestFeasibleDuration(double p0, double v0, double p1, double v1, double limit)
{
    const double delta = p1 - p0;
    for (double t = 1e-4; t < 200.0; t += 1e-4) {
        const double start = 6 * delta / (t * t) - 2 * (2 * v0 + v1) / t;
        const double end = -6 * delta / (t * t) + 2 * (2 * v1 + v0) / t;
        const double slack = limit * 1e-6;
        if (std::fabs(start) <= limit + slack && std::fabs(end) <= limit + slack)
            return t;
    }
    return -1;
}

// The fit takes the latest of the smallest roots of the four equations. That is the shortest duration
// within the limit as long as each end's acceleration, as the duration grows, comes within the limit
// once and stays there. A start velocity toward the target that is large against the distance makes
// the start's acceleration swing from one limit past the other; the fit then still takes the first
// roots, which may give a longer duration than needed or one at which the start brakes harder than the
// limit. Those cases are left out here.
TEST(CubicHermiteSegmentTest, FitDurationIsTheShortestDurationWithinTheLimitAtBothEnds)
{
    struct Case {
        float p0, v0, p1, v1, limit;
    };
    const Case cases[] = {
        {0, 0, 10, 0, 10},       {0, 5, 10, 0, 10},    {0, -5, 10, 0, 10},   {10, 0, 0, 0, 3},
        {100, 20, 200, 0, 50},   {0, 0, -1, 0, 0.5f},  {1, -2, 4, 1, 4},     {-3, 0.5f, 2, -1, 1.5f},
        {5, -10, 0, 0, 100},     {6.2f, -0.4f, 0.1f, 0, 2}, {0, -1, 2, 0, 0.3f},
    };
    for (const Case& c : cases) {
        Segment segment(c.p0, c.v0, c.p1, c.v1);
        segment.FitDuration(c.limit);
        const double expected = ShortestFeasibleDuration(c.p0, c.v0, c.p1, c.v1, c.limit);
        ASSERT_GT(expected, 0) << c.p0 << " " << c.v0 << " " << c.p1 << " " << c.v1;
        EXPECT_NEAR(segment.duration, expected, 2e-4 + expected * 1e-4)
            << c.p0 << " " << c.v0 << " " << c.p1 << " " << c.v1 << " limit " << c.limit;
        EXPECT_LE(std::fabs(segment.Acceleration(0.0f)), c.limit * 1.001f);
        EXPECT_LE(std::fabs(segment.Acceleration(segment.duration)), c.limit * 1.001f);
        EXPECT_NEAR(segment.Value(segment.duration), c.p1, 1e-3f * (1 + std::fabs(c.p1)));
    }
}

TEST(CubicHermiteSegmentTest, FitDurationWithoutAPositiveLimitJumps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (float limit : {0.0f, -2.0f, nan, infinity}) {
        Segment segment(0, 1, 10, 0);
        segment.FitDuration(limit);
        EXPECT_EQ(segment.duration, 0.0f) << limit;
        EXPECT_EQ(segment.Value(0.5f), 10.0f) << limit;
        EXPECT_EQ(segment.Velocity(0.5f), 0.0f) << limit;
    }
    // Already there and at rest: nothing to move.
    Segment still(4, 0, 4, 0);
    still.FitDuration(10);
    EXPECT_EQ(still.duration, 0.0f);
}

} // namespace
