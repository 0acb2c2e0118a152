/*
 * Checks how a camera follows a creature: how range, pitch and tilt ramp after a setup change, how
 * the focus height and heading lag behind, where the camera ends up, and when it stays put. The
 * tests fill in a setup, call Follow, step Update by hand and read the camera's own fields between
 * steps. Follow with false puts the camera at the setup's values at once, which gives many tests a
 * known start. Ramps are planned inside SetSetup or Follow, so the limits must be in the setup
 * before those calls.
 */
#include "game/camera/tests/follow/FollowCameraFixture.h"

#include "tests/support/DebugFlagScope.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

namespace followtest {
namespace {


using FollowingCreatureCameraTest = FollowCameraTest;

// The ramp speeds up for the first half of its time and slows down for the second. From 100 at 100
// units/s^2 it stands at 100 + 0.5 * 100 * 0.5^2 = 112.5 after half a second, at the midpoint 150
// after one second, and at 200 - 12.5 = 187.5 after one and a half.
TEST_F(FollowingCreatureCameraTest, ASetupChangeRampsTheRangeAndArrivesOnTime)
{
    Creature* walker = Make({0, 0, 0});
    setup->SetRange(100.0f);
    camera.Follow(walker, false);
    camera.Update(kFrame);
    ASSERT_EQ(camera.range, 100.0f);

    // T = 2 sqrt(2 * 50 / 100) = 2 s and 4 * 100 / 2^2 = 100 units/s^2: the acceleration is the limit.
    vyk::RefCountPtr<CameraSetup> wide(new CameraSetup(vyk::String::FromText("wide"), *setup));
    // Range and limit go in before SetSetup, because that call works out the duration and the
    // acceleration from them.
    wide->SetRange(200.0f);
    wide->SetRangeAAbsMax(100.0f);
    camera.SetSetup(wide.Get());
    EXPECT_FLOAT_EQ(camera.transitionDuration, 2.0f);
    EXPECT_FLOAT_EQ(camera.rangeAccel, 100.0f);
    const struct {
        int quarters;
        float range;
    } expected[] = {{2, 112.5f}, {4, 150.0f}, {6, 187.5f}, {8, 200.0f}};
    int done = 0;
    for (const auto& at : expected) {
        // The table counts quarter seconds from the start of the ramp, so each pass runs just the
        // difference to the row before it.
        Run(at.quarters - done, 0.25f);
        done = at.quarters;
        EXPECT_NEAR(camera.range, at.range, 1e-3f) << at.quarters * 0.25f << " s";
    }
    // A duration of zero means that no transition is under way.
    EXPECT_EQ(camera.transitionDuration, 0.0f);

    // Half the limit takes sqrt 2 times as long, at the limit.
    setup->SetRangeAAbsMax(50.0f);
    // The limit is read from the setup switched to, not from the one left. Going from 200 to 100
    // at 50 takes 2 sqrt(100 / 50) = 2.83 s, and 4 * -100 / 2.83^2 = -50 is negative because the
    // range shrinks.
    camera.SetSetup(setup.Get());
    EXPECT_FLOAT_EQ(camera.transitionDuration, 2.0f * std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(camera.rangeAccel, -50.0f);
}

// One duration serves all three components, and those that could be faster are slowed to fit. In
// the row "pitch slowest" the range alone would need 2 sqrt(10 / 100) = 0.63 s, but it shares the
// pitch's 2 s and so accelerates at 4 * 10 / 2^2 = 10, a tenth of its limit.
TEST_F(FollowingCreatureCameraTest, TheMostLimitingComponentSetsTheDurationAndAllThreeArriveTogether)
{
    // A limit of 0 means unlimited: such a component adds nothing to the duration, so the last row
    // changes all three and still expects 0. The changes are measured from the start setup below,
    // with range 200 and pitch and tilt 0.
    struct Case {
        const char* name;
        float range, rangeLimit, pitch, pitchLimit, tilt, tiltLimit;
        float duration;
    };
    const Case cases[] = {
        // Each component takes 2 sqrt(|change| / limit).
        {"range slowest", 300.0f, 50.0f, 0.2f, 10.0f, 0.1f, 10.0f, 2.0f * std::sqrt(2.0f)},
        {"pitch slowest", 210.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 2.0f},
        {"tilt slowest", 200.0f, 0.0f, 0.1f, 10.0f, -0.4f, 0.4f, 2.0f},
        {"range and pitch tie", 300.0f, 100.0f, 1.0f, 1.0f, 0.0f, 0.0f, 2.0f},
        {"pitch and tilt tie", 200.0f, 0.0f, 0.25f, 1.0f, -0.25f, 1.0f, 1.0f},
        {"all tie", 300.0f, 100.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f},
        {"no limits", 300.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    };
    Creature* walker = Make({0, 0, 0});
    for (const Case& c : cases) {
        vyk::RefCountPtr<CameraSetup> start(new CameraSetup(vyk::String::FromText("start")));
        start->SetRange(200.0f);
        camera.SetSetup(start.Get());
        // Cutting to the start setup wipes out whatever the previous row left in range, pitch and
        // tilt, so the rows do not depend on their order.
        camera.Follow(walker, false);
        camera.Update(kFrame);
        vyk::RefCountPtr<CameraSetup> next(new CameraSetup(vyk::String::FromText("next")));
        next->SetRange(c.range);
        next->SetRangeAAbsMax(c.rangeLimit);
        next->SetPitch(c.pitch);
        next->SetPitchAAbsMax(c.pitchLimit);
        next->SetTilt(c.tilt);
        next->SetTiltAAbsMax(c.tiltLimit);
        camera.SetSetup(next.Get());
        EXPECT_NEAR(camera.transitionDuration, c.duration, 1e-5f) << c.name;
        // Every component moves at most at its own limit.
        if (c.duration > 0.0f) {
            // The factor leaves room for rounding, since the component that sets the duration runs
            // right at its limit.
            EXPECT_LE(std::fabs(camera.rangeAccel), c.rangeLimit * 1.0001f) << c.name;
            EXPECT_LE(std::fabs(camera.pitchAccel), c.pitchLimit * 1.0001f) << c.name;
            EXPECT_LE(std::fabs(camera.tiltAccel), c.tiltLimit * 1.0001f) << c.name;
        }
        // Stops one step short of the first frame that reaches the full duration. The single
        // Update further down is then the one that must bring the three home together.
        Run(int(std::ceil(c.duration / kFrame)) - 1, kFrame);
        // One component still on its way is enough here. The guard leaves out the row without
        // limits, which has nothing left to travel.
        if (c.duration > 3 * kFrame) {
            EXPECT_NE(camera.range == c.range && camera.pitch == c.pitch && camera.tilt == c.tilt, true) << c.name;
        }
        camera.Update(kFrame);
        EXPECT_EQ(camera.range, c.range) << c.name;
        EXPECT_FLOAT_EQ(camera.pitch, c.pitch) << c.name;
        EXPECT_FLOAT_EQ(camera.tilt, c.tilt) << c.name;
        // Hands the camera back to the fixture's setup before the references to start and next end
        // with this pass.
        camera.SetSetup(setup.Get());
    }
}

// The height is a world height: the creature's z plus the setup's focus height. It is held for the
// delay, then moves to the new value within the catch-up time, here from 30 to 100 + 30 = 130
// between 0.5 s and 1.5 s.
TEST_F(FollowingCreatureCameraTest, TheFocusHeightWaitsAfterASetupChangeThenCatchesUp)
{
    Creature* walker = Make({0, 0, 0});
    setup->SetFocusHeight(30.0f);
    camera.Follow(walker, false);
    camera.Update(kFrame);
    ASSERT_EQ(camera.focusHeight, 30.0f);

    vyk::RefCountPtr<CameraSetup> waiting(new CameraSetup(vyk::String::FromText("jump"), *setup));
    waiting->SetFocusHeightDelay(0.5f);
    waiting->SetFocusHeightCatchUpDuration(1.0f);
    camera.SetSetup(waiting.Get());
    // The creature rises only after SetSetup has started the delay, so the first nine steps, up to
    // 0.45 s, must still show the old 30.
    walker->SetTransform(Placement({0, 0, 100}));
    const float dt = 0.05f;
    float time = 0.0f;
    float last = camera.focusHeight;
    for (int i = 0; i < 40; ++i) {
        camera.Update(dt);
        time += dt;
        // The small margin keeps the sum of rounded 0.05 s steps from putting the step at 0.5 s on
        // the wrong side of the border.
        if (time < 0.5f - 1e-4f) {
            EXPECT_EQ(camera.focusHeight, 30.0f) << time;
        } else if (time < 1.5f - 1e-4f) {
            // Catching up, never below the creature and never past the wanted height.
            EXPECT_GE(camera.focusHeight, 100.0f) << time;
            EXPECT_LE(camera.focusHeight, 130.0f) << time;
            // On leaving the delay the height goes from 30 to at least 100 in one step, because it
            // may not stay below the creature. From there it may only rise.
            EXPECT_GE(camera.focusHeight, last) << time;
        } else {
            EXPECT_FLOAT_EQ(camera.focusHeight, 130.0f) << time;
        }
        last = camera.focusHeight;
    }

    // Without a catch-up time the height jumps when the delay ends.
    waiting->SetFocusHeightCatchUpDuration(0.0f);
    // Setting the setup that is already in use starts the delay again. Without that the height
    // would drop on the first step.
    camera.SetSetup(waiting.Get());
    walker->SetTransform(Placement({0, 0, -40}));
    Run(9, dt);
    EXPECT_FLOAT_EQ(camera.focusHeight, 130.0f);
    // Nine steps made 0.45 s, and two more make 0.55 s, which is past the delay even if the sum at
    // 0.5 s is rounded down. The wanted height is then -40 + 30 = -10.
    Run(2, dt);
    EXPECT_FLOAT_EQ(camera.focusHeight, -10.0f);
}

TEST_F(FollowingCreatureCameraTest, TheHeadingFollowsTheCreatureTheShortWayRound)
{
    const float degree = vyk::kPi / 180.0f;
    setup->SetFocusHeadingAAbsHint(4.0f);
    Creature* walker = Make({0, 0, 0}, 350.0f * degree);
    camera.Follow(walker, false);
    walker->SetTransform(Placement({0, 0, 0}, 10.0f * degree));
    // AngleNearest gives the equal angle closest to 0, so 350 degrees reads as -10 and the
    // comparisons below work across the wrap. No Update has run since the creature turned, so this
    // is still the heading that Follow took over.
    float last = vyk::AngleNearest(camera.heading, 0.0f);
    EXPECT_NEAR(last, -10.0f * degree, 1e-4f);
    for (int i = 0; i < 60; ++i) {
        camera.Update(kFrame);
        const float now = vyk::AngleNearest(camera.heading, 0.0f);
        // The way from -10 to 10 degrees is 20 degrees through 0. A turn the long way round would
        // first make this value fall, and an overshoot would break the upper bound.
        EXPECT_GE(now, last - 1e-6f) << i;
        EXPECT_LE(now, 10.0f * degree + 1e-4f) << i;
        last = now;
    }
    EXPECT_NEAR(last, 10.0f * degree, 1e-4f);

    // Without a limit the heading is the creature's at once.
    setup->SetFocusHeadingAAbsHint(0.0f);
    walker->SetTransform(Placement({0, 0, 0}, 100.0f * degree));
    camera.Update(kFrame);
    EXPECT_NEAR(vyk::AngleNearest(camera.heading, 0.0f), 100.0f * degree, 1e-5f);
    EXPECT_EQ(camera.headingVelocity, 0.0f);
}

TEST_F(FollowingCreatureCameraTest, WithTheMouseTheHeadingCatchesUpFiveTimesAsHard)
{
    setup->SetFocusHeadingAAbsHint(2.0f);
    float velocity[2] = {};
    for (bool mouse : {false, true}) {
        controls.mouse = mouse;
        Creature* walker = Make({0, 0, 0});
        // Following a new creature with a cut also puts the heading back to that creature's 0 and
        // its speed to rest, so the second pass does not inherit the first one's motion.
        camera.Follow(walker, false);
        walker->SetTransform(Placement({0, 0, 0}, 2.5f));
        // After so short a step the turn is still speeding up, so the speed divided by 0.001 s is
        // the acceleration. The 2.5 rad turn is below pi, which makes the short way the positive
        // one.
        camera.Update(0.001f);
        velocity[mouse] = camera.headingVelocity;
    }
    // From rest a segment fitted to its limit starts at that acceleration.
    EXPECT_NEAR(velocity[0], 2.0f * 0.001f, 2e-5f);
    // The mouse raises the hint of 2 to 5 * 2 = 10 rad/s^2.
    EXPECT_NEAR(velocity[1], 10.0f * 0.001f, 1e-4f);
}

TEST_F(FollowingCreatureCameraTest, TheCameraSitsTheRangeBehindTheFocusPitchedAndTilted)
{
    setup->SetPitch(0.4f);
    setup->SetTilt(0.1f);
    setup->SetFocusHeight(50.0f);
    Creature* walker = Make({10, 20, 5}, 0.7f);
    FollowAndSettle(walker);
    const Matrix& m = *camera.GetTransform();
    // The focus is the creature's position raised by the focus height: 5 + 50 = 55.
    const Vec3 focus{10, 20, 55};
    // Unit vector from the focus to the camera: against the heading of 0.7, and raised by the
    // pitch. At range 200 the camera's z is 55 + 200 * sin 0.4 = 132.9.
    const Vec3 back{-std::cos(0.4f) * std::cos(0.7f), -std::cos(0.4f) * std::sin(0.7f), std::sin(0.4f)};
    const Vec3 at = Translation(m);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR((&at.x)[i], (&focus.x)[i] + 200.0f * (&back.x)[i], 1e-2f) << i;
    }
    // The view looks along +x: down at the focus by the pitch, and further down by the tilt.
    const float down = 0.5f;
    // Row 0 of the matrix is the camera's own x axis in world space. The pitch of 0.4 and the tilt
    // of 0.1 add up to 0.5 below the horizon.
    EXPECT_NEAR(m.m[0][0], std::cos(down) * std::cos(0.7f), 1e-5f);
    EXPECT_NEAR(m.m[0][1], std::cos(down) * std::sin(0.7f), 1e-5f);
    EXPECT_NEAR(m.m[0][2], -std::sin(down), 1e-5f);
}

TEST_F(FollowingCreatureCameraTest, FollowCutsToTheSetupOrGrowsOutFromTheCreature)
{
    setup->SetPitch(0.3f);
    setup->SetTilt(-0.2f);
    setup->SetRangeAAbsMax(400.0f);
    setup->SetPitchAAbsMax(1.0f);
    setup->SetTiltAAbsMax(1.0f);
    Creature* walker = Make({0, 0, 0});

    // With true the camera starts at zero range, pitch and tilt and ramps to the setup as after a
    // setup change. The range needs the longest and so sets the duration for all three.
    camera.Follow(walker, true);
    EXPECT_EQ(camera.range, 0.0f);
    EXPECT_EQ(camera.pitch, 0.0f);
    EXPECT_EQ(camera.tilt, 0.0f);
    EXPECT_EQ(camera.collidedRange, 0.0f);
    // 2 sqrt(2 * 100 / 400) = 1.41 s for the range, 2 sqrt(2 * 0.15 / 1) = 1.10 s for the pitch.
    EXPECT_NEAR(camera.transitionDuration, 2.0f * std::sqrt(0.5f), 1e-5f);
    camera.Update(kFrame);
    EXPECT_GT(camera.range, 0.0f);
    EXPECT_LT(camera.range, 10.0f);
    EXPECT_GT(camera.pitch, 0.0f);
    EXPECT_LT(camera.tilt, 0.0f);
    Run(60, kFrame);
    EXPECT_EQ(camera.range, 200.0f);
    EXPECT_FLOAT_EQ(camera.pitch, 0.3f);
    EXPECT_FLOAT_EQ(camera.tilt, -0.2f);

    camera.Follow(walker, false);
    // The setup still has its limits, but a cut plans no ramp.
    EXPECT_EQ(camera.transitionDuration, 0.0f);
    camera.Update(kFrame);
    EXPECT_EQ(camera.range, 200.0f);
    EXPECT_FLOAT_EQ(camera.pitch, 0.3f);
    EXPECT_FLOAT_EQ(camera.tilt, -0.2f);

    // Following nobody leaves the camera where it is.
    camera.Follow(nullptr, false);
    EXPECT_EQ(camera.GetCreature(), nullptr);
    // Takes a copy, because GetTransform points at the matrix that Update would write to.
    const Matrix before = *camera.GetTransform();
    camera.Update(kFrame);
    EXPECT_TRUE(*camera.GetTransform() == before);
}

// The level's first follow: a camera that has followed nobody yet, cut to the setup, stands at the setup's
// range from its first frame, not at the smallest range inside the creature's body.
TEST_F(FollowingCreatureCameraTest, AFirstCutStandsAtTheSetupsRangeFromTheFirstFrame)
{
    setup->SetPitch(0.3f);
    setup->SetFocusHeight(80.0f);
    world.AddFloor(0.0f, 2000.0f);
    Creature* walker = Make({0, 0, 0});
    FollowingCreatureCameraImpl fresh;
    fresh.SetControls(&controls);
    fresh.SetSetup(setup.Get());

    fresh.Follow(walker, false);
    // Both ranges must be right as soon as Follow returns, before the first Update has looked for
    // obstacles.
    EXPECT_EQ(fresh.collidedRange, 200.0f);
    EXPECT_EQ(fresh.probedRange, 200.0f);
    // A step of no time still places the camera. It stands at 80 + 200 * sin 0.3 = 139.1, well
    // above the floor at 0.
    fresh.Update(0.0f);
    const Vec3 first = Translation(*fresh.GetTransform());
    EXPECT_NEAR(first.x, -200.0f * std::cos(0.3f), 1e-2f);
    EXPECT_NEAR(first.z, 80.0f + 200.0f * std::sin(0.3f), 1e-2f);
    // And stays there while nothing moves.
    fresh.Update(kFrame);
    const Vec3 second = Translation(*fresh.GetTransform());
    EXPECT_NEAR(second.x, first.x, 1e-3f);
    EXPECT_NEAR(second.z, first.z, 1e-3f);
}

TEST_F(FollowingCreatureCameraTest, WithoutASetupOrACreatureUpdateLeavesTheTransform)
{
    Creature* walker = Make({0, 0, 0});
    FollowAndSettle(walker);
    const Matrix before = *camera.GetTransform();
    camera.SetSetup(nullptr);
    EXPECT_EQ(camera.transitionDuration, 0.0f);
    // Moves and turns the creature, so an Update that still followed it would show in the
    // transform.
    walker->SetTransform(Placement({300, 0, 0}, 1.0f));
    camera.Update(kFrame);
    EXPECT_TRUE(*camera.GetTransform() == before);

    // A followed creature that is deleted is followed no more.
    camera.SetSetup(setup.Get());
    Delete(walker);
    EXPECT_EQ(camera.GetCreature(), nullptr);
    camera.Update(kFrame);
    EXPECT_TRUE(*camera.GetTransform() == before);
}

TEST_F(FollowingCreatureCameraTest, DrawDebugShowsTheSetupAndTheFocusUnderTheCameraFlags)
{
    vyk::RecordingRenderDevice device;
    vyk::RenderDevice::SetInstance(&device);
    vyktest::DebugFlagScope flags;
    setup->SetFocusHeight(40.0f);
    Creature* walker = Make({5, 6, 7});
    camera.Follow(walker, false);
    camera.Update(kFrame);
    // Drops what was recorded so far, so that the counts below cover DrawDebug alone.
    device.ClearCalls();

    camera.DrawDebug();
    EXPECT_EQ(device.Calls().Count(), 0);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DrawHelperCreatures);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ShowCameraInfo);
    camera.DrawDebug();
    // Mismatch returns an empty text when the recorded calls equal the list. The sphere sits at
    // the focus, the creature's z of 7 plus the height of 40.
    EXPECT_EQ(device.Mismatch({{vyk::RenderOp::PrintAtPixel, {200, 300}, "Camera setup 'normal'"},
                               {vyk::RenderOp::DrawSphere, {5, 6, 47, 2, 1, 0, 1, 1, 0}}})
                  .CText(),
              std::string());
    device.ClearCalls();
    // The two flags set above stay on: this one wins over both.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DontDrawCameras);
    camera.DrawDebug();
    EXPECT_EQ(device.Calls().Count(), 0);
    // The device is a local, so the global pointer to it must be cleared before the test returns.
    // A failed EXPECT does not leave the test early, so this line is still reached.
    vyk::RenderDevice::SetInstance(nullptr);
}

} // namespace
} // namespace followtest
