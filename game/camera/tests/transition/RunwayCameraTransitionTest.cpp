/*
 * Tests a camera flight that speeds up over a first stretch, brakes over a last one, and cuts
 * across whatever lies between them. Start takes two placements, each with a value, and Step moves
 * the flight on by a time; the tests then read the placement, value, speed and state straight from
 * the transition's fields. Most flights run along x from the origin, so the x coordinate is the
 * distance covered, and a value going from 0 to 1 is the fraction of the way. Tunings are set on
 * the fields before Start, which is where they are checked and where a flight that cannot be flown
 * is ended.
 */
#include "game/camera/transition/RunwayCameraTransition.h"

#include "tests/support/LogCapture.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using vyk::Matrix;
using vyk::Vec3;

constexpr float kFrame = 1.0f / 60.0f;

// A camera at the position looking along the heading (radians about z).
Matrix Placement(const Vec3& position, float heading = 0.0f)
{
    Matrix m;
    m.SetEulerTranslation({0.0f, 0.0f, heading}, position);
    return m;
}

Vec3 Translation(const Matrix& m)
{
    Vec3 t;
    m.GetTranslation(&t);
    return t;
}

// The looking direction is the first row of the rotation matrix, the same row HeadingOf reads.
Vec3 FirstAxis(const vyk::Quat& q)
{
    Matrix m;
    m.SetRotation(q);
    return {m.m[0][0], m.m[0][1], m.m[0][2]};
}

// A heading of 90 degrees makes the first row (0, 1, 0), and atan2(1, 0) gives half pi. Results
// lie between -pi and pi, so headings near half a turn can jump in sign.
float HeadingOf(const Matrix& m)
{
    return std::atan2(m.m[0][1], m.m[0][0]);
}

// One frame of a flight: where it is along the line, its fraction and state.
struct Sample {
    float along;
    float value;
    int32_t state;
    float speed;
    float heading;
};

// Flies from the origin along x for the distance, a frame at a time, noting every frame.
std::vector<Sample> Fly(RunwayCameraTransition& transition, float distance, float toHeading = 0.0f,
                        float frame = kFrame)
{
    transition.Start(Placement({0, 0, 0}), 0.0f, Placement({distance, 0, 0}, toHeading), 1.0f);
    std::vector<Sample> samples;
    // Each sample is taken before its step, so the first is the start and the last is the frame
    // before arrival; the finished state is read from the transition. The limit of 10000 ends the
    // loop if a flight never finishes.
    for (int i = 0; i < 10000 && !transition.IsDone(); ++i) {
        samples.push_back({Translation(transition.current).x, transition.value, transition.state, transition.speed,
                           HeadingOf(transition.current)});
        transition.Step(frame);
    }
    return samples;
}

// The largest change of the fraction from one frame to the next.
float LargestValueJump(const std::vector<Sample>& samples)
{
    float largest = 0.0f;
    for (size_t i = 1; i < samples.size(); ++i)
        largest = std::max(largest, std::fabs(samples[i].value - samples[i - 1].value));
    return largest;
}

TEST(RunwayCameraTransitionTest, AShortFlightAcceleratesToItsMiddleAndBrakesIntoTheEnd)
{
    RunwayCameraTransition transition;
    EXPECT_EQ(transition.acceleration, 8000.0f);
    EXPECT_EQ(transition.maxSpeed, -1.0f);
    EXPECT_EQ(transition.maxDistance, 400.0f);
    EXPECT_EQ(transition.runway, 150.0f);
    EXPECT_FLOAT_EQ(transition.flipAngle, 3.0f * vyk::kPi / 4.0f);

    const std::vector<Sample> samples = Fly(transition, 300.0f);
    // Half of 300, which is also the full runway, so the two stretches meet and nothing is cut
    // out.
    EXPECT_EQ(transition.accelDistance, 150.0f);
    ASSERT_TRUE(transition.IsDone());
    EXPECT_TRUE(transition.current == Placement({300, 0, 0}));
    EXPECT_EQ(transition.value, 1.0f);
    EXPECT_EQ(transition.speed, 0.0f);
    // Continuous: no frame moves further than the top speed allows.
    const float top = std::sqrt(2.0f * 8000.0f * 150.0f);
    // The top speed is about 1549 units per second, so a frame covers at most 25.8 units, or 0.086
    // of the way.
    EXPECT_LE(LargestValueJump(samples), top * kFrame / 300.0f + 1e-4f);
    size_t braking = 0;
    while (braking < samples.size() && samples[braking].state != RunwayCameraTransition::kDecelerating)
        ++braking;
    ASSERT_LT(braking, samples.size());
    // The exact speed after braking over d units is sqrt(top * top - 2 * 8000 * d); for a small d
    // this is close to top - 8000 * d / top. With d = 10 the two give 1496.7 and 1497.6, well
    // within the tolerance.
    EXPECT_NEAR(samples[braking].speed, top - 8000.0f * (samples[braking].along - 150.0f) / top, 25.0f);
    EXPECT_GE(samples[braking].along, 150.0f);
    for (size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GE(samples[i].along, samples[i - 1].along) << i;
        EXPECT_NEAR(samples[i].value, samples[i].along / 300.0f, 1e-5f) << i;
    }
}

TEST(RunwayCameraTransitionTest, ALongFlightCutsAcrossItsMiddle)
{
    RunwayCameraTransition transition;
    transition.Start(Placement({0, 0, 0}), 0.0f, Placement({1000, 0, 0}), 1.0f);
    EXPECT_EQ(transition.accelDistance, 150.0f);
    float before = 0.0f;
    // Steps of a millisecond move the camera at most 1.55 units, 0.0016 of the way, so the last
    // value before the cut and the first after it lie within 0.002 of the ends of the stretches:
    // 150 / 1000 and 850 / 1000.
    while (transition.state == RunwayCameraTransition::kAccelerating) {
        before = transition.value;
        transition.Step(0.001f);
    }
    ASSERT_EQ(transition.state, RunwayCameraTransition::kDecelerating);
    EXPECT_NEAR(before, 0.15f, 0.002f);
    EXPECT_NEAR(transition.value, 0.85f, 0.002f);
    EXPECT_GE(Translation(transition.current).x, 850.0f);
    // The cut moves the camera but keeps its speed. The tolerance leaves room for one step of
    // braking, which takes off at most 8.
    EXPECT_NEAR(transition.speed, std::sqrt(2.0f * 8000.0f * 150.0f), 10.0f);

    // The cut is the one jump of the whole flight.
    RunwayCameraTransition again;
    const std::vector<Sample> samples = Fly(again, 1000.0f);
    // At 60 frames a second an ordinary frame changes the value by at most 0.026, while the cut
    // adds about 0.7, so 0.1 tells them apart.
    int jumps = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        jumps += std::fabs(samples[i].value - samples[i - 1].value) > 0.1f;
    EXPECT_EQ(jumps, 1);
    EXPECT_TRUE(again.IsDone());
}

TEST(RunwayCameraTransitionTest, WithoutARunwayOnlyFlightsWithinTheMaximumDistanceFly)
{
    struct Case {
        float distance;
        float maxDistance;
        bool flies;
    };
    const Case cases[] = {{300.0f, 400.0f, true}, {500.0f, 400.0f, false}, {300.0f, 0.0f, false}};
    for (const Case& c : cases) {
        RunwayCameraTransition transition;
        // A runway of 0 means none, unlike a negative one, which is deduced. With no runway to cut
        // from, a flight covers the whole distance or ends in Start.
        transition.runway = 0.0f;
        transition.maxDistance = c.maxDistance;
        // The heading of 1 makes the target differ from the start in orientation too, so equality
        // with it shows that the whole placement was taken over.
        transition.Start(Placement({0, 0, 0}), 0.0f, Placement({c.distance, 0, 0}, 1.0f), 1.0f);
        EXPECT_EQ(transition.IsDone(), !c.flies) << c.distance << " " << c.maxDistance;
        if (c.flies) {
            EXPECT_EQ(transition.accelDistance, c.distance / 2.0f);
        } else {
            EXPECT_TRUE(transition.current == transition.to);
            EXPECT_EQ(transition.value, 1.0f);
        }
    }
}

TEST(RunwayCameraTransitionTest, AStepLongerThanTheFlightArrivesAndLeavesTheRestOver)
{
    // Each stretch of 150 takes sqrt(2 * 150 / 8000) seconds.
    const float stretch = std::sqrt(2.0f * 150.0f / 8000.0f);
    // Both distances take the same time, 2 * 0.194 = 0.387 seconds, because the part cut out of
    // the long flight costs none.
    for (float distance : {300.0f, 1000.0f}) {
        RunwayCameraTransition transition;
        transition.Start(Placement({0, 0, 0}), 0.0f, Placement({distance, 0, 0}), 1.0f);
        // A quarter of a second passes the middle and ends in the braking stretch; the next step
        // then runs over the end.
        transition.Step(0.25f);
        transition.Step(1.0f);
        ASSERT_TRUE(transition.IsDone()) << distance;
        EXPECT_FLOAT_EQ(transition.elapsed, 1.25f) << distance;
        EXPECT_NEAR(transition.finishTime, 2.0f * stretch, 1e-4f) << distance;
        // The time left over is 1.25 - 0.387 = 0.863 seconds, which a caller can read as elapsed
        // minus finishTime.
        EXPECT_NEAR(transition.elapsed - transition.finishTime, 1.25f - 2.0f * stretch, 1e-4f) << distance;
        EXPECT_TRUE(transition.current == transition.to);
        // Elapsed time goes on counting after arrival, while finishTime keeps the moment of
        // arrival.
        transition.Step(0.5f);
        EXPECT_FLOAT_EQ(transition.elapsed, 1.75f);
    }
}

TEST(RunwayCameraTransitionTest, AFlightBetweenEqualPositionsEndsAtOnce)
{
    RunwayCameraTransition transition;
    // The headings differ, 0.3 and 2, but only the distance between the positions decides, so the
    // turn and the value are taken over in Start.
    transition.Start(Placement({5, 6, 7}, 0.3f), 2.0f, Placement({5, 6, 7}, 2.0f), 3.0f);
    // A flight can be running and done at once: running tells that it was started, IsDone that it
    // has arrived.
    EXPECT_TRUE(transition.running);
    EXPECT_TRUE(transition.IsDone());
    EXPECT_TRUE(transition.current == transition.to);
    EXPECT_EQ(transition.value, 3.0f);
    EXPECT_EQ(transition.elapsed, 0.0f);
    EXPECT_EQ(transition.finishTime, 0.0f);
}

TEST(RunwayCameraTransitionTest, OnlyAHeadingChangeAboveTheFlipAngleIsFlownReversed)
{
    const float degree = vyk::kPi / 180.0f;
    struct Case {
        float heading;
        bool reversed;
    };
    // The first case is exactly the flip angle of 135 degrees and is not reversed, so the
    // comparison is strict; one degree more on either side is.
    const Case cases[] = {{3.0f * vyk::kPi / 4.0f, false}, {136.0f * degree, true}, {-136.0f * degree, true},
                          {90.0f * degree, false}};
    for (const Case& c : cases) {
        RunwayCameraTransition transition;
        transition.Start(Placement({0, 0, 0}), 0.0f, Placement({300, 0, 0}, c.heading), 1.0f);
        const Vec3 target = FirstAxis(transition.rotationB);
        const float targetHeading = std::atan2(target.y, target.x);
        // A reversed first stretch turns toward the heading opposite to the target: 136 degrees
        // becomes 136 - 180 = -44, and -136 becomes 44.
        const float expected = c.reversed ? c.heading - std::copysign(vyk::kPi, c.heading) : c.heading;
        EXPECT_NEAR(targetHeading, expected, 1e-4f) << c.heading;

        // Where the stretches meet the orientation turns half round when reversed, and carries on when not.
        std::vector<Sample> samples;
        while (!transition.IsDone()) {
            samples.push_back({0, 0, transition.state, 0, HeadingOf(transition.current)});
            transition.Step(0.002f);
        }
        // Starts at 1 because the sample before the change is needed as well.
        size_t middle = 1;
        while (samples[middle].state == RunwayCameraTransition::kAccelerating)
            ++middle;
        // AngleNearest brings the later heading within half a turn of the earlier one, so crossing
        // from pi to -pi does not count as a full turn.
        const float turn = std::fabs(vyk::AngleNearest(samples[middle].heading, samples[middle - 1].heading) -
                                     samples[middle - 1].heading);
        EXPECT_NEAR(turn, c.reversed ? vyk::kPi : 0.0f, 0.1f) << c.heading;
        // Reversed or not, the flight comes in at the requested heading. The last sample is one
        // step short of arrival, hence the tolerance.
        EXPECT_NEAR(vyk::AngleNearest(samples.back().heading, c.heading), c.heading, 0.02f) << c.heading;
    }
}

TEST(RunwayCameraTransitionTest, UnsupportedTuningsAreReportedAndTheFlightGoesOn)
{
    struct Case {
        const char* name;
        float acceleration;
        float maxSpeed;
        float runway;
        std::vector<std::string> warnings;
    };
    // All flights cover 1000 units, more than the maximum distance. Reaching 2000 at 8000 takes
    // 2000 * 2000 / 16000 = 250 units, more than the runway of 150; reaching 1000 takes 62.5, so
    // the limit is met on the runway and a second warning follows. A maximum speed of -1 means no
    // limit, and 0 asks for a deduced one.
    const Case cases[] = {
        {"defaults", 8000.0f, -1.0f, 150.0f, {}},
        {"deduced runway", 8000.0f, -1.0f, -1.0f, {RunwayCameraTransition::kDeducedRunwayWarning}},
        {"deduced speed", 8000.0f, 0.0f, 150.0f, {RunwayCameraTransition::kDeducedSpeedWarning}},
        {"limited speed reached late", 8000.0f, 2000.0f, 150.0f, {RunwayCameraTransition::kMaxSpeedWarning}},
        {"limited speed reached early", 8000.0f, 1000.0f, 150.0f,
         {RunwayCameraTransition::kMaxSpeedWarning, RunwayCameraTransition::kEarlyMaxSpeedWarning}},
        {"constant speed", 0.0f, 500.0f, 150.0f,
         {RunwayCameraTransition::kConstantSpeedWarning, RunwayCameraTransition::kMaxSpeedWarning}},
    };
    for (const Case& c : cases) {
        RunwayCameraTransition transition;
        transition.acceleration = c.acceleration;
        transition.maxSpeed = c.maxSpeed;
        transition.runway = c.runway;
        LogCapture log;
        transition.Start(Placement({0, 0, 0}), 0.0f, Placement({1000, 0, 0}), 1.0f);
        // Compares the whole list, so an extra warning or another order fails too.
        EXPECT_EQ(log.lines, c.warnings) << c.name;
        EXPECT_FALSE(transition.IsDone()) << c.name;
        for (int i = 0; i < 1000 && !transition.IsDone(); ++i)
            transition.Step(kFrame);
        EXPECT_TRUE(transition.IsDone()) << c.name;
    }
    // A deduced runway is half the maximum distance.
    RunwayCameraTransition deduced;
    deduced.runway = -1.0f;
    LogCapture log;
    deduced.Start(Placement({0, 0, 0}), 0.0f, Placement({1000, 0, 0}), 1.0f);
    // Half of the default 400, in place of the default runway of 150.
    EXPECT_EQ(deduced.accelDistance, 200.0f);
}

TEST(RunwayCameraTransitionTest, AFlightThatCannotArriveEndsAtOnceAtTheEnd)
{
    struct Case {
        const char* name;
        float acceleration;
        float maxSpeed;
    };
    // None of these tunings gives the camera a speed toward the end, so a loop that steps until
    // IsDone would never finish if Start did not end the flight itself.
    const Case cases[] = {
        {"no acceleration, no speed limit", 0.0f, -1.0f},
        {"no acceleration, speed 0", 0.0f, 0.0f},
        {"negative acceleration", -50.0f, -1.0f},
        {"acceleration not a number", std::nanf(""), -1.0f},
    };
    for (const Case& c : cases) {
        RunwayCameraTransition transition;
        transition.acceleration = c.acceleration;
        transition.maxSpeed = c.maxSpeed;
        LogCapture log;
        transition.Start(Placement({0, 0, 0}), 0.0f, Placement({300, 20, 0}, 1.0f), 4.0f);
        EXPECT_TRUE(transition.IsDone()) << c.name;
        EXPECT_TRUE(transition.current == transition.to) << c.name;
        EXPECT_EQ(transition.value, 4.0f) << c.name;
    }
}

TEST(RunwayCameraTransitionTest, AtConstantSpeedTheFlightEndsOnReachingTheEnd)
{
    RunwayCameraTransition transition;
    transition.acceleration = 0.0f;
    transition.maxSpeed = 600.0f;
    LogCapture log;
    // 0.5 s at 600 units/s; steps of 0.15 s pass the end in the fourth.
    transition.Start(Placement({0, 0, 0}), 0.0f, Placement({300, 0, 0}), 1.0f);
    // Three steps reach 90, 180 and 270 units. The fourth would reach 360, so the flight ends at
    // 300 with finishTime 0.5 and 0.1 of the 0.6 seconds left over.
    for (int i = 0; i < 3; ++i) {
        transition.Step(0.15f);
        EXPECT_FALSE(transition.IsDone()) << i;
        EXPECT_NEAR(Translation(transition.current).x, 90.0f * float(i + 1), 1e-3f) << i;
    }
    transition.Step(0.15f);
    ASSERT_TRUE(transition.IsDone());
    EXPECT_NEAR(transition.finishTime, 0.5f, 1e-5f);
    EXPECT_NEAR(transition.elapsed - transition.finishTime, 0.1f, 1e-5f);
    EXPECT_TRUE(transition.current == transition.to);
}

TEST(RunwayCameraTransitionTest, AnOrientationLookingStraightDownHasNoHeadingToChange)
{
    Matrix down;
    // Looking straight down, the first axis has no part in the horizontal plane, so no heading can
    // be read from it and the change must be 0, not some arbitrary angle.
    down.SetEulerTranslation({0.0f, vyk::kHalfPi, 0.0f}, {0, 0, 0});
    RunwayCameraTransition transition;
    transition.Start(down, 0.0f, Placement({300, 0, 0}, vyk::kPi), 1.0f);
    EXPECT_EQ(transition.headingAngle, 0.0f);
    // The same object is started again, so Start has to work out the heading change afresh and not
    // keep the 0 from before.
    transition.Start(Placement({0, 0, 0}), 0.0f, Placement({300, 0, 0}, vyk::kPi), 1.0f);
    EXPECT_NEAR(transition.headingAngle, vyk::kPi, 1e-3f);
}

} // namespace
