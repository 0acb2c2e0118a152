/*
 * Checks how a spline record becomes a sampled curve and how that curve answers queries by index,
 * by distance and by nearest point. Record builds input with predictable handles, so the expected
 * values can be worked out by hand. The samples form a polyline that measures distance, while the
 * cubic gives the positions on the curve itself. The drawing and registry tests depend on static
 * state (debug flag, render device, registry) that has to be set up before use and taken down
 * afterwards. A separate test covers the lower-casing of cell marker names.
 */
#include "vykScene/world/Spline.h"

#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/tests/world/CellWorldFixture.h"
#include "vykScene/world/CellGroupRecords.h"
#include "vykScene/world/CellMarker.h"
#include "vykSys/debug/CommonDebugFlags.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <initializer_list>

namespace {

using namespace celltest;
using vyk::OutSpline;
using vyk::Spline;
using vyk::SplineRegistry;

// A spline record through the points, each handle a third of the way toward its neighbour plus the bend.
OutSpline Record(std::initializer_list<Vec3> points, const Vec3& bend = {})
{
    OutSpline record;
    record.name = Name("path");
    for (const Vec3& point : points)
        record.points.Add(point);
    const int32_t n = record.points.Count();
    for (int32_t i = 0; i < n; ++i) {
        const Vec3& p = record.points[i];
        // An end point has no neighbour on one side, so it stands in for that neighbour and the
        // handle lands on the point plus the bend. For points at x = 0 and 3 without bend, the
        // first out handle is at 1 and the second in handle at 2.
        const Vec3 before = i > 0 ? record.points[i - 1] : p;
        const Vec3 after = i + 1 < n ? record.points[i + 1] : p;
        record.inHandles.Add(p + (before - p) * (1.0f / 3.0f) + bend);
        record.outHandles.Add(p + (after - p) * (1.0f / 3.0f) + bend);
        // The four lists run in parallel, so each point adds one entry to each of them.
        record.pointValues.Add(0);
    }
    return record;
}

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class SplineTest : public ::testing::Test {
protected:
    SymbolScope symbols;
};

TEST_F(SplineTest, TwoPointsWithHandlesOnTheLineSampleToFourCollinearPointsAndTheCubicIsTheLine)
{
    // With the handles at 1 and 2 the four control points are evenly spaced, which makes the cubic
    // linear in s: x = 3s with a constant derivative of 3. The samples are those same control
    // points, at x = 0, 1, 2 and 3.
    const Spline spline(Record({{0, 0, 0}, {3, 0, 0}}));
    EXPECT_STREQ(spline.GetName().CText(), "path");
    ASSERT_EQ(spline.GetSampleCount(), 4);
    const vyk::SplineSamples& samples = spline.GetSamples();
    for (int32_t i = 0; i < 4; ++i)
        ExpectNear(samples.points[i], {float(i), 0, 0});
    for (float s : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
        ExpectNear(spline.EvaluatePosition(0, s), {3 * s, 0, 0});
        // The tangent here is the raw derivative, not a unit vector.
        ExpectNear(spline.EvaluateTangent(0, s), {3, 0, 0});
    }
    EXPECT_NEAR(spline.GetTotalLength(), 3.0f, 1e-5f);
    // A sample's parameter is its share of the total length, here 1 of 3. The last one is compared
    // exactly because it has to be 1 without rounding error.
    EXPECT_NEAR(samples.parameters[1], 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(samples.parameters[3], 1.0f);
}

TEST_F(SplineTest, EveryThirdSampleIsAControlPoint)
{
    // The bend moves the handles off the straight lines but leaves the points alone, so a handle
    // stored in a point's slot would show up.
    const Spline spline(Record({{0, 0, 0}, {4, 1, 0}, {5, 6, -2}, {-3, 2, 2}}, {0, 2, 1}));
    // n points give 3 * (n - 1) + 1 samples: a point and two handles for each segment, then the
    // closing point.
    ASSERT_EQ(spline.GetSampleCount(), 3 * 3 + 1);
    const Vec3 points[] = {{0, 0, 0}, {4, 1, 0}, {5, 6, -2}, {-3, 2, 2}};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(spline.GetSamples().points[3 * i], points[i]) << i;
    Vec3 position;
    Vec3 direction;
    ASSERT_TRUE(spline.GetSample(9, &position, &direction));
    EXPECT_EQ(position, points[3]);
    // The last sample has no successor, so its direction is the step that leads to it from sample
    // 8.
    EXPECT_EQ(direction, spline.GetSamples().points[9] - spline.GetSamples().points[8]);
    EXPECT_FALSE(spline.GetSample(10, &position, &direction));
    EXPECT_FALSE(spline.GetSample(-1, &position, &direction));
}

TEST_F(SplineTest, DistancesStartAtTheFirstSampleAndExtrapolatePastTheEnds)
{
    // The samples lie one unit apart. Distance 1.5 falls half way into segment 1; distance 5 stays
    // in the last segment, where (5 - 2) / 1 gives a fraction of 3; distance -2 stays in segment 0
    // with fraction -2.
    const Spline spline(Record({{0, 0, 0}, {3, 0, 0}}));
    const vyk::SplineSamples& samples = spline.GetSamples();
    struct Case {
        float distance;
        Vec3 position;
        int32_t segment;
        float fraction;
    } const cases[] = {
        {0.0f, {0, 0, 0}, 0, 0.0f},
        {1.5f, {1.5f, 0, 0}, 1, 0.5f},
        {5.0f, {5, 0, 0}, 2, 3.0f},
        {-2.0f, {-2, 0, 0}, 0, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Vec3 position;
        Vec3 direction;
        float fraction = 0;
        EXPECT_EQ(samples.PointAtDistance(c.distance, &position, &direction, &fraction), c.segment);
        ExpectNear(position, c.position);
        EXPECT_NEAR(fraction, c.fraction, 1e-5f);
        ExpectNear(direction, {1, 0, 0});
    }
}

TEST_F(SplineTest, APointAtADistanceAboveZeroLiesOnTheCurve)
{
    // The bend lifts the handles out of the plane of the points, so the cubic and the polyline
    // part ways and the test can tell which one the position came from.
    const Spline spline(Record({{0, 0, 0}, {6, 0, 0}, {6, 6, 0}}, {0, 0, 2}));
    Vec3 position;
    Vec3 tangent;
    const int32_t e = spline.PointAtDistance(2.0f, &position, &tangent);
    ASSERT_GE(e, 0);
    Vec3 polyline;
    Vec3 direction;
    float fraction = 0;
    spline.GetSamples().PointAtDistance(2.0f, &polyline, &direction, &fraction);
    // The result counts sample segments, three to a curve segment, so e / 3 picks the curve
    // segment and the rest becomes s. The first leg runs from the origin to (2, 0, 2), about 2.83
    // long, so distance 2 gives e = 0, a fraction near 0.707 and s near 0.236.
    const float s = (float(e % 3) + fraction) / 3.0f;
    EXPECT_EQ(position, spline.EvaluatePosition(e / 3, s));
    ExpectNear(tangent, spline.EvaluateTangent(e / 3, s).Normalized());
    EXPECT_NEAR(tangent.Length(), 1.0f, 1e-5f);
}

TEST_F(SplineTest, TheClosestPointBeyondTheEndHasTheParameterJustShortOfOne)
{
    // Parameter 0.9999 on the second segment puts the closest point at x = 5.9997, hence the
    // looser tolerances: the squared distance is about 17.002 instead of 16 + 1.
    const Spline spline(Record({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}}));
    int32_t segment = -1;
    float parameter = 0;
    Vec3 closest;
    const float squared = spline.ClosestPoint({10, 1, 0}, &segment, &parameter, &closest);
    EXPECT_EQ(segment, 1);
    EXPECT_EQ(parameter, 0.9999f);
    EXPECT_NEAR(closest.x, 6.0f, 1e-3f);
    EXPECT_NEAR(squared, 17.0f, 0.01f);
    spline.ClosestPoint({1.5f, -2, 0}, &segment, &parameter);
    EXPECT_EQ(segment, 0);
    EXPECT_NEAR(parameter, 0.5f, 1e-5f);
}

TEST_F(SplineTest, SplinesWithoutPointsOrWithCoincidentSamplesAnswerWithoutDividingByZero)
{
    const Spline empty(Record({}));
    EXPECT_EQ(empty.GetSampleCount(), 0);
    Vec3 position;
    Vec3 direction;
    EXPECT_EQ(empty.PointAtDistance(1.0f, &position, &direction), -1);
    int32_t segment = 0;
    float parameter = 1;
    EXPECT_EQ(empty.ClosestPoint({1, 1, 1}, &segment, &parameter), FLT_MAX);
    EXPECT_EQ(segment, -1);
    EXPECT_FALSE(empty.GetFirstPoint(&position));

    // The total length is zero, so the parameters stay 0, even the last, where dividing by the
    // length would give NaN.
    const Spline still(Record({{2, 2, 2}, {2, 2, 2}}));
    ASSERT_EQ(still.GetSampleCount(), 4);
    for (float p : still.GetSamples().parameters)
        EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(still.PointAtDistance(1.0f, &position, &direction), 3);
    EXPECT_EQ(position, (Vec3{2, 2, 2}));
    // The squared distance from the origin to (2, 2, 2) is 4 + 4 + 4.
    EXPECT_EQ(still.ClosestPoint({0, 0, 0}, &segment, &parameter), 12.0f);
    EXPECT_EQ(parameter, 0.0f);

    const Spline single(Record({{1, 0, 0}}));
    EXPECT_EQ(single.GetSampleCount(), 1);
    EXPECT_EQ(single.PointAtDistance(0.5f, &position, &direction), 0);
    EXPECT_EQ(position, (Vec3{1, 0, 0}));
}

TEST_F(SplineTest, DrawnSplinesShadeFromMagentaToCyanWhileTheFlagIsOn)
{
    RegisterCommonDebugFlags(nullptr);
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    SplineRegistry::Create();
    SplineRegistry::Add(Spline(Record({{0, 0, 0}, {3, 0, 0}})));
    vyk::DrawSplines();
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::DrawLine).Count(), 0) << "nothing while the flag is off";
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::SplineDraw);
    vyk::DrawSplines();
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::SplineDraw);
    using vyk::RenderOp;
    // Four samples make three lines. Line i has red 1 - (i + 1) / 4 and green (i + 1) / 4, so
    // neither pure magenta nor pure cyan is reached.
    EXPECT_EQ(device.Mismatch({
                  {RenderOp::DrawLine, {0, 0, 0, 1, 0, 0, 0.75, 0.25, 1, 0.5}},
                  {RenderOp::DrawLine, {1, 0, 0, 2, 0, 0, 0.5, 0.5, 1, 0.5}},
                  {RenderOp::DrawLine, {2, 0, 0, 3, 0, 0, 0.25, 0.75, 1, 0.5}},
              }),
              "");
    SplineRegistry::Destroy();
    // The device is a local of this test, so the static pointer to it is cleared before it goes
    // out of scope.
    vyk::RenderDevice::SetInstance(nullptr);
}

TEST_F(SplineTest, TheRegistryHoldsCopiesByIndexWhileItExists)
{
    // Starts from a state without a registry, whatever ran before, so the Add below has nowhere to
    // put its spline.
    SplineRegistry::Destroy();
    SplineRegistry::Add(Spline(Record({{0, 0, 0}})));
    EXPECT_EQ(SplineRegistry::Splines(), nullptr) << "nothing is kept without a registry";
    {
        vyktest::ScopedService<vyk::CellManager> manager;
        ASSERT_NE(SplineRegistry::Splines(), nullptr) << "the registry comes with the cell manager";
        Spline named(Record({{0, 0, 0}, {1, 0, 0}}));
        named.SetName(vyk::String::FromText("loop"));
        SplineRegistry::Add(named);
        // Renaming the original after it was added shows whether the registry kept a copy; a
        // reference would now read "changed".
        named.SetName(vyk::String::FromText("changed"));
        ASSERT_NE(SplineRegistry::At(0), nullptr);
        EXPECT_STREQ(SplineRegistry::At(0)->GetName().CText(), "loop");
        EXPECT_EQ(SplineRegistry::At(0)->GetSampleCount(), 4);
        EXPECT_EQ(SplineRegistry::At(1), nullptr);
        EXPECT_EQ(SplineRegistry::At(-1), nullptr);
        // The search returns the address of the stored element, so it has to equal the pointer
        // from At.
        EXPECT_EQ(Spline::FindByName(*SplineRegistry::Splines(), vyk::String::FromText("loop")), SplineRegistry::At(0));
    }
    EXPECT_EQ(SplineRegistry::Splines(), nullptr) << "and goes with it";
}

TEST(CellMarkerTest, NameAndLabelAreLowerCasedAndFoundOnlyUnderTheLowerCaseName)
{
    SymbolScope symbols;
    RefCountPtr<vyk::CellMarker> marker =
        new vyk::CellMarker(vyk::Matrix(), nullptr, nullptr, vyk::String::FromText("Altar_Left"),
                            vyk::String::FromText("Spawn"), 1, 3, 0.5f);
    EXPECT_STREQ(marker->name.CText(), "altar_left");
    EXPECT_STREQ(marker->label.CText(), "spawn");
    EXPECT_EQ(marker->reels.Count(), 0);
    CellGroup group(Name("crypt"));
    group.AddMarker(marker.Get());
    EXPECT_EQ(group.FindMarker(Name("altar_left")), marker.Get());
    // The lookup does not lower-case its argument, so callers have to pass the name in lower case.
    EXPECT_EQ(group.FindMarker(Name("Altar_Left")), nullptr);
}

} // namespace
