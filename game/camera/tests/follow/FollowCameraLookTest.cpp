/*
 * Tests how the follow camera turns the look axes into heading and pitch offsets, and how it
 * lowers its pitch to fit a cursor target into view. The look tests set the fake controls and call
 * Update, which averages the axes over two frames, scales them into targets and moves the offsets
 * toward these. The fit tests register a lens with the view cameras first, since the fit needs
 * exactly one view, and then set a cursor, which works out the offset without waiting for an
 * Update.
 */
#include "game/camera/tests/follow/FollowCameraFixture.h"

#include "game/camera/view/CamViewCameras.h"
#include "game/input/Input.h"
#include "game/ui/GameUI.h"
#include "tests/support/PadInput.h"
#include "vykInput/tests/InputTestCodes.h"
#include "vykRender/camera/Camera.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>
#include <limits>

namespace followtest {
namespace {

// The setter cases compare with EXPECT_EQ, so this has to be the very float that the setters crop
// to.
constexpr float kHalfPi = 1.5707964f;

using FollowCameraLookTest = FollowCameraTest;

// Runs every case through a pair of member pointers on the same camera. The stored value is not
// always the nearest bound: a heading maximum of 3.1415927 becomes half pi and -4 becomes minus
// half pi. NaN counts as out of range too, and lands on a different end per setting: 0.5 for the
// heading dead zone, 0 for the heading rate, minus half pi for the lowest pitch.
TEST_F(FollowCameraLookTest, TheLookCollisionAndFitSettersCropWithTheirMessages)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Impl = FollowingCreatureCameraImpl;
    struct Case {
        void (Impl::*set)(float);
        float (Impl::*get)() const;
        float value;
        float stored;
        const char* message; // null: none
    };
    const Case cases[] = {
        {&Impl::SetLookPitchDeadZone, &Impl::GetLookPitchDeadZone, 0.7f, 0.5f,
         "GameCamera.SetLookPitchDeadZone(0.700000): must be [0..0.5]; cropping\n"},
        {&Impl::SetLookPitchDeadZone, &Impl::GetLookPitchDeadZone, -0.1f, 0.0f,
         "GameCamera.SetLookPitchDeadZone(-0.100000): must be [0..0.5]; cropping\n"},
        {&Impl::SetLookPitchDeadZone, &Impl::GetLookPitchDeadZone, 0.5f, 0.5f, nullptr},
        {&Impl::SetLookPitchMin, &Impl::GetLookPitchMin, 0.2f, 0.0f,
         "GameCamera.SetLookPitchMin(0.200000): must be [-PI/2..0]; cropping\n"},
        {&Impl::SetLookPitchMin, &Impl::GetLookPitchMin, -2.0f, -kHalfPi,
         "GameCamera.SetLookPitchMin(-2.000000): must be [-PI/2..0]; cropping\n"},
        {&Impl::SetLookPitchMin, &Impl::GetLookPitchMin, nan, -kHalfPi,
         "GameCamera.SetLookPitchMin(nan): must be [-PI/2..0]; cropping\n"},
        {&Impl::SetLookPitchMax, &Impl::GetLookPitchMax, -0.2f, 0.0f,
         "GameCamera.SetLookPitchMax(-0.200000): must be [0..PI/2]; cropping\n"},
        {&Impl::SetLookPitchMax, &Impl::GetLookPitchMax, 2.0f, kHalfPi,
         "GameCamera.SetLookPitchMax(2.000000): must be [0..PI/2]; cropping\n"},
        {&Impl::SetLookPitchMax, &Impl::GetLookPitchMax, kHalfPi, kHalfPi, nullptr},
        {&Impl::SetLookPitchVAbsMax, &Impl::GetLookPitchVAbsMax, -1.0f, 0.0f,
         "GameCamera.SetLookPitchVAbsMax(-1.000000): must be [0..); cropping\n"},
        {&Impl::SetLookHeadingDeadZone, &Impl::GetLookHeadingDeadZone, nan, 0.5f,
         "GameCamera.SetLookHeadingDeadZone(nan): must be [0..0.5]; cropping\n"},
        {&Impl::SetLookHeadingAbsMax, &Impl::GetLookHeadingAbsMax, 3.1415927f, kHalfPi,
         "GameCamera.SetLookHeadingAbsMax(3.141593): must be (-PI..PI); cropping\n"},
        {&Impl::SetLookHeadingAbsMax, &Impl::GetLookHeadingAbsMax, -4.0f, -kHalfPi,
         "GameCamera.SetLookHeadingAbsMax(-4.000000): must be (-PI..PI); cropping\n"},
        {&Impl::SetLookHeadingAbsMax, &Impl::GetLookHeadingAbsMax, -3.0f, -3.0f, nullptr},
        {&Impl::SetLookHeadingVAbsMax, &Impl::GetLookHeadingVAbsMax, nan, 0.0f,
         "GameCamera.SetLookHeadingVAbsMax(nan): must be [0..); cropping\n"},
        {&Impl::SetCollidedRangeNormalAAbsHint, &Impl::GetCollidedRangeNormalAAbsHint, -3.0f, 0.0f,
         "GameCamera.SetCollidedRangeNormalAAbsHint(-3.000000): must be [0..); cropping\n"},
        {&Impl::SetCollidedRangeEmergencyAAbsHint, &Impl::GetCollidedRangeEmergencyAAbsHint, -3.0f, 0.0f,
         "GameCamera.SetCollidedRangeEmergencyAAbsHint(-3.000000): must be [0..); cropping\n"},
        {&Impl::SetCollisionZoomOutDelay, &Impl::GetCollisionZoomOutDelay, -0.5f, 0.0f,
         "GameCamera.SetCollisionZoomOutDelay(-0.500000): must be [0..); cropping\n"},
        {&Impl::SetCollisionZoomOutDelay, &Impl::GetCollisionZoomOutDelay, 0.5f, 0.5f, nullptr},
        {&Impl::SetFitCursorRatioFromFocusMax, &Impl::GetFitCursorRatioFromFocusMax, 1.5f, 1.0f,
         "GameCamera.SetFitCursorRatioFromFocusMax(1.500000): must be [0..1]; cropping\n"},
        {&Impl::SetFitCursorRatioFromFocusMax, &Impl::GetFitCursorRatioFromFocusMax, -1.5f, 0.0f,
         "GameCamera.SetFitCursorRatioFromFocusMax(-1.500000): must be [0..1]; cropping\n"},
        {&Impl::SetFitCursorPitchAAbsHint, &Impl::GetFitCursorPitchAAbsHint, -2.0f, 0.0f,
         "GameCamera.SetFitCursorPitchAAbsHint(-2.000000): must be [0..); cropping\n"},
    };
    // The settings without an upper bound keep the 123, so a stored 0 can only come from the
    // case's own value.
    for (const Case& c : cases) {
        (camera.*c.set)(123.0f);
        // For a bounded setting the 123 logs a cropping message of its own, which must not count
        // toward the case.
        log.lines.clear();
        (camera.*c.set)(c.value);
        EXPECT_EQ((camera.*c.get)(), c.stored) << (c.message ? c.message : "no message");
        EXPECT_TRUE(log.HoldsOnly(c.message))
            << "wanted: " << (c.message ? c.message : "no line\n") << "logged: " << log.All();
    }
}

// Each target is minus the average of this frame's axis and the last one's, less the dead zone and
// divided by what remains of the range. The first 0.6 averages with 0 to 0.3, giving (0.3 - 0.2) /
// 0.8 = 0.125; the second averages to 0.6, giving 0.5. The rate of 100 allows over 3 radians a
// frame, so the heading meets its target at once.
TEST_F(FollowCameraLookTest, AxesAreAveragedThenTheDeadZoneIsCutOutAndTheRestStretched)
{
    camera.SetLookHeadingDeadZone(0.2f);
    camera.SetLookHeadingAbsMax(1.0f);
    camera.SetLookHeadingVAbsMax(100.0f);
    camera.Follow(Make({0, 0, 0}), false);
    const struct {
        float x;
        float target;
    } frames[] = {{0.6f, -0.125f}, {0.6f, -0.5f}, {0.0f, -0.125f}, {0.0f, 0.0f}, {-0.15f, 0.0f}, {-0.15f, 0.0f}};
    for (const auto& frame : frames) {
        controls.x = frame.x;
        camera.Update(kFrame);
        EXPECT_NEAR(camera.lookHeadingTarget, frame.target, 1e-6f) << frame.x;
        EXPECT_NEAR(camera.lookHeading, frame.target, 1e-6f) << frame.x;
    }

    // The look modifier and the mouse take the dead zone away.
    for (bool mouse : {false, true}) {
        // One of the two is on in each pass, so each has to lift the dead zone alone.
        controls.lookButton = !mouse;
        controls.mouse = mouse;
        controls.x = 0.1f;
        camera.Update(kFrame);
        // The second update fills both halves of the average with 0.1, which the dead zone of 0.2
        // would otherwise have swallowed.
        camera.Update(kFrame);
        EXPECT_NEAR(camera.lookHeadingTarget, -0.1f, 1e-6f) << mouse;
    }
}

// Each direction scales by its own limit and the sign flips, so a negative target looks up. Two
// frames are needed per value: going from 1 to -1, the first frame averages to 0 and only the
// second reaches the full -1.
TEST_F(FollowCameraLookTest, TheVerticalAxisLooksUpToTheMaximumAndDownToTheMinimum)
{
    camera.SetLookPitchMax(0.5f);
    camera.SetLookPitchMin(-0.4f);
    camera.Follow(Make({0, 0, 0}), false);
    for (const auto& [y, target] : {std::pair{1.0f, -0.5f}, std::pair{-1.0f, 0.4f}}) {
        controls.y = y;
        Run(2, kFrame);
        EXPECT_FLOAT_EQ(camera.lookPitchTarget, target) << y;
    }
}

TEST_F(FollowCameraLookTest, TheLookMovesAtMostAtItsRateExceptWithTheMouse)
{
    camera.SetLookHeadingAbsMax(1.0f);
    camera.SetLookHeadingVAbsMax(2.0f);
    camera.SetLookPitchMax(1.0f);
    camera.SetLookPitchVAbsMax(0.5f);
    camera.Follow(Make({0, 0, 0}), false);
    controls.x = -1.0f;
    controls.y = 1.0f;
    camera.Update(0.1f);
    // Halfway by the average, but 0.2 (heading) and 0.05 (pitch) a frame at most.
    EXPECT_FLOAT_EQ(camera.lookHeadingTarget, 0.5f);
    EXPECT_FLOAT_EQ(camera.lookHeading, 0.2f);
    EXPECT_FLOAT_EQ(camera.lookPitchTarget, -0.5f);
    EXPECT_FLOAT_EQ(camera.lookPitch, -0.05f);
    // The target is now 1, approached by 0.2 a frame, and the last entry checks that the heading
    // stops there. The pitch has moved 0.05 in each of six frames, hence the -0.3 below.
    const float headings[] = {0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (float heading : headings) {
        camera.Update(0.1f);
        EXPECT_NEAR(camera.lookHeading, heading, 1e-6f);
    }
    EXPECT_NEAR(camera.lookPitch, -0.3f, 1e-6f);

    // The mouse reaches any target at once, but holds short of turning the view over.
    controls.mouse = true;
    camera.SetLookHeadingAbsMax(3.0f);
    camera.SetLookPitchMin(-1.5f);
    controls.x = 2.0f;
    controls.y = -2.0f;
    // The axes average with the last frame's -1 and 1 to 0.5 and -0.5, so the limits of 3 and -1.5
    // give -1.5 and 0.75. Both offsets get there in one frame despite the rates of 2 and 0.5.
    camera.Update(0.1f);
    EXPECT_FLOAT_EQ(camera.lookHeading, -1.5f);
    EXPECT_FLOAT_EQ(camera.lookPitch, 0.75f);
    camera.Update(0.1f);
    // With both frames at 2 the target goes to -6, beyond the maximum of 3: the target itself is
    // not limited, only the offset that follows it.
    EXPECT_FLOAT_EQ(camera.lookHeadingTarget, -6.0f);
    EXPECT_FLOAT_EQ(camera.lookHeading, -(vyk::kPi - 0.1f));
    EXPECT_FLOAT_EQ(camera.lookPitchTarget, 3.0f);
    EXPECT_FLOAT_EQ(camera.lookPitch, kHalfPi - 0.1f);
}

TEST_F(FollowCameraLookTest, WithoutThePlayControlsOrWhileTheHudHoldsThemTheLookReturns)
{
    camera.SetLookHeadingAbsMax(1.0f);
    camera.SetLookHeadingVAbsMax(100.0f);
    camera.Follow(Make({0, 0, 0}), false);
    for (bool hud : {false, true}) {
        controls.x = 0.6f;
        Run(2, kFrame);
        ASSERT_FLOAT_EQ(camera.lookHeading, -0.6f);
        // The first pass switches the play controls off with the HUD idle; the second leaves them
        // on and lets the HUD hold the look. Each condition is thus tested without the other.
        controls.enabled = hud;
        controls.hudHoldsLook = hud;
        camera.Update(kFrame);
        EXPECT_EQ(camera.lookHeadingTarget, 0.0f) << hud;
        EXPECT_EQ(camera.lookHeading, 0.0f) << hud;
        // The last frame's axes were forgotten: the average starts from rest.
        controls.enabled = true;
        controls.hudHoldsLook = false;
        camera.Update(kFrame);
        EXPECT_FLOAT_EQ(camera.lookHeadingTarget, -0.3f) << hud;
    }
}

// A HUD that holds the look channels while told to.
class HoldingHUD : public HUDHooks {
public:
    void SetActive(int32_t) override {}
    void SetSelectorEnabled(bool) override {}
    void SetGift(int32_t) override {}
    bool HoldsLookInput() const override { return holds; }
    bool holds = false;
};

TEST_F(FollowCameraLookTest, TheGameControlsReadTheLookAxesThroughTheGamesInput)
{
    PadInput pad;
    Input::SetEnabled(true);
    // Without controls of its own the camera reads the game's input, so the pad's keys now drive
    // the look.
    camera.SetControls(nullptr);
    camera.SetLookHeadingAbsMax(1.0f);
    camera.SetLookHeadingVAbsMax(100.0f);
    camera.Follow(Make({0, 0, 0}), false);
    // The look modifier turns the right arrow into looking right.
    pad.Key(kRightControl, true);
    pad.Key(kRight, true);
    pad.Frame();
    camera.Update(kFrame);
    EXPECT_LT(camera.lookHeadingTarget, 0.0f);
    EXPECT_EQ(camera.lookHeading, camera.lookHeadingTarget);

    GameUI ui;
    HoldingHUD hud;
    ui.SetHUD(&hud);
    // The keys stay down from here on, so the look can return to 0 only because the HUD holds it,
    // and later because the input is disabled.
    hud.holds = true;
    pad.Frame();
    camera.Update(kFrame);
    EXPECT_EQ(camera.lookHeadingTarget, 0.0f);
    hud.holds = false;
    Input::SetEnabled(false);
    pad.Frame();
    camera.Update(kFrame);
    EXPECT_EQ(camera.lookHeadingTarget, 0.0f);
}

// Fits a cursor into the lens of a single view: 1 rad high and wide, the cursor at most half of its half
// height above the centre.
class FollowCameraFitTest : public FollowCameraTest {
protected:
    FollowCameraFitTest()
    {
        // The list is given the address of a member, so the destructor has to take it out again
        // before the lens dies.
        CamViewCameras::Add(&lens);
        setup->SetPitch(0.3f);
        // Half of the lens's half height of 0.5 puts the edge of the fit zone 0.25 above the
        // centre, the zone value the test below expects.
        camera.SetFitCursorRatioFromFocusMax(0.5f);
    }
    ~FollowCameraFitTest() override
    {
        CamViewCameras::Remove(&lens);
        // Runs even for tests that never added this camera, so that one ending early cannot leave
        // it in the list.
        CamViewCameras::Remove(&other);
    }

    // The angle between the view and the cursor as the fit measures it, seen from the focus with the
    // cursor's whole distance taken as its horizontal part.
    float CursorAngle(const Vec3& focus, const Vec3& cursor) const
    {
        // A cursor at (300, 0, 200) is 360.6 away, which puts it atan(200 / 360.6) = 0.506 above
        // level. With the view pitched down by 0.3 the angle is 0.806, so the fit must take off
        // about 0.556 to reach 0.25.
        const Vec3 to = cursor - focus;
        const float pitch = setup->Pitch + camera.fitPitch;
        const float horizontal = to.Length();
        const float along = (horizontal * std::cos(pitch) - to.z * std::sin(pitch)) / std::hypot(horizontal, to.z);
        // Rounding can push the cosine just past 1, where acos would return NaN.
        return std::acos(std::clamp(along, -1.0f, 1.0f));
    }

    vyk::Camera lens{1.0f, 1.0f, 1.0f, 1000.0f};
    vyk::Camera other{1.0f, 1.0f, 1.0f, 1000.0f};
};

TEST_F(FollowCameraFitTest, ACursorHighInViewLowersThePitchToBringItToTheEdgeOfTheFitZone)
{
    Creature* walker = Make({0, 0, 0});
    FollowAndSettle(walker);
    const float zone = 0.25f;
    for (const Vec3& at : {Vec3{300, 0, 200}, Vec3{500, 0, 100}, Vec3{100, 0, 90}}) {
        Creature* cursor = Make(at);
        camera.SetCursorTarget(cursor);
        EXPECT_LT(camera.fitPitchTarget, 0.0f) << at.x;
        // No Update runs between setting the cursor and this check: the offset jumps to its
        // target, and clearing the cursor drops it to 0 just as directly.
        EXPECT_EQ(camera.fitPitch, camera.fitPitchTarget) << at.x;
        EXPECT_NEAR(CursorAngle({0, 0, 0}, at), zone, 0.03f) << at.x;
        camera.ClearCursorTarget();
        EXPECT_EQ(camera.fitPitch, 0.0f);
    }
    // A cursor within the zone needs nothing.
    camera.SetCursorTarget(Make({400, 0, -50}));
    EXPECT_EQ(camera.fitPitchTarget, 0.0f);
    // The pitch ramps to the setup's plus the fit offset.
    camera.SetCursorTarget(Make({300, 0, 200}));
    camera.Update(kFrame);
    EXPECT_FLOAT_EQ(camera.pitch, 0.3f + camera.fitPitch);
}

TEST_F(FollowCameraFitTest, TheFitOffsetEasesBackWhenTheCursorGoes)
{
    camera.SetFitCursorPitchAAbsHint(1.0f);
    Creature* walker = Make({0, 0, 0});
    FollowAndSettle(walker);
    Creature* cursor = Make({300, 0, 200});
    camera.SetCursorTarget(cursor);
    const float start = camera.fitPitch;
    ASSERT_LT(start, -0.5f);
    // The fixture held the creature's reference, and with the creature gone the camera's cursor
    // target reads null. Unlike ClearCursorTarget, this leaves the offset in place for Update to
    // ease back.
    Delete(cursor);
    EXPECT_EQ(camera.GetCursorTarget(), nullptr);
    camera.Update(0.01f);
    // From rest at the hint's acceleration.
    EXPECT_NEAR(camera.fitPitchVelocity, 0.01f, 2e-4f);
    EXPECT_NEAR(camera.fitPitch, start + 0.5f * 0.01f * 0.01f, 1e-5f);
    float last = camera.fitPitch;
    // The offset must neither turn back nor overshoot 0. Covering about 0.556 at an acceleration
    // of 1, half speeding up and half braking, takes some 1.5 seconds, so 90 frames, or 3 seconds,
    // are enough.
    for (int i = 0; i < 90; ++i) {
        camera.Update(kFrame);
        EXPECT_GE(camera.fitPitch, last - 1e-6f) << i;
        EXPECT_LE(camera.fitPitch, 1e-6f) << i;
        last = camera.fitPitch;
    }
    EXPECT_NEAR(camera.fitPitch, 0.0f, 1e-5f);
}

TEST_F(FollowCameraFitTest, WithoutExactlyOneViewThereIsNothingToFitInto)
{
    Creature* walker = Make({0, 0, 0});
    FollowAndSettle(walker);
    Creature* cursor = Make({300, 0, 200});
    CamViewCameras::Add(&other);
    camera.SetCursorTarget(cursor);
    EXPECT_EQ(camera.fitPitchTarget, 0.0f);
    CamViewCameras::Remove(&other);
    CamViewCameras::Remove(&lens);
    // Setting the same cursor again works the fit out anew, which lets the test see the effect of
    // each change to the views without an Update.
    camera.SetCursorTarget(cursor);
    EXPECT_EQ(camera.fitPitchTarget, 0.0f);
    CamViewCameras::Add(&lens);
    camera.SetCursorTarget(cursor);
    EXPECT_LT(camera.fitPitchTarget, 0.0f);
    // A cursor at the focus point itself gives no direction.
    camera.SetCursorTarget(Make({0, 0, 0}));
    EXPECT_EQ(camera.fitPitchTarget, 0.0f);
}

} // namespace
} // namespace followtest
