/*
 * Drives the free-fly camera with scripted input and checks how it moves its creature. The fixture
 * hands the input source over by message; Hold and the analog map set what the camera reads, and
 * Step turns that into turn rates and velocity, then into rotation and position. Most tests call
 * Step directly for exact time steps, while one goes through the end-of-tick message that steps
 * the camera in play. Init clears the source, so input has to be given after it.
 */
#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/flythrough/FlythroughCameraBehavior.h"
#include "game/camera/tests/view/ViewFixture.h"
#include "tests/support/TestGameHook.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/message/CommonMsgs.h"

#include <cmath>

namespace flythroughtest {
namespace {

using viewtest::ScriptedSource;
using vyk::Vec3;

constexpr float kFrame = 1.0f / 30.0f;

// Jumps the free-fly camera to a fixed focus.
class FocusHook final : public TestGameHook {
public:
    // Returning true tells the camera that a focus exists, so it takes over the position and
    // angles written here.
    bool GetCameraFocus(Vec3& position, Vec3& angles) override
    {
        position = {7, 8, 9};
        angles = {0.0f, 0.1f, 0.2f};
        return true;
    }
};

class FlythroughCameraTest : public viewtest::ViewFixture {
protected:
    // The input message comes after the behavior is created because the behavior is what answers
    // it; without a source, the scripted keys would never reach the camera.
    FlythroughCameraTest()
    {
        const vyk::String name = vyk::String::FromText("flier");
        CreatureCreateInfo info;
        info.name = &name;
        creature = ::new (vyk::AllocKind::Creature) Creature(info);
        fly = static_cast<FlythroughCameraBehavior*>(
            vyk::CreateBehavior(creature, CreateFlythroughCamera, nullptr, nullptr));
        SetCameraInputMsg input(&source);
        EXPECT_TRUE(creature->HandleMsg(input));
    }

    // Replaces the whole set of held keys, so Hold({}) releases them all; analog values stay as
    // they were. Keys are only marked down, not freshly pressed.
    void Hold(std::initializer_list<int32_t> channels)
    {
        source.digital.clear();
        for (int32_t channel : channels)
            source.digital[channel] = vyk::DigitalDown;
    }
    void Run(int frames, float dt = kFrame)
    {
        for (int i = 0; i < frames; ++i)
            fly->Step(dt);
    }

    ScriptedSource source;
    Creature* creature = nullptr;
    FlythroughCameraBehavior* fly = nullptr;
};

TEST_F(FlythroughCameraTest, InitSubscribesMarksAndHidesTheCamera)
{
    EXPECT_TRUE(creature->HasFlags(Creature::kEndOfTickSubscriber));
    EXPECT_TRUE(creature->HasFlags(Creature::kUpdateRateAlways | Creature::kUpdateRateOption));
    EXPECT_TRUE(creature->IsHidden());
    HideCameraMsg show(false);
    EXPECT_TRUE(creature->HandleMsg(show));
    EXPECT_FALSE(creature->IsHidden());

    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DrawHelperCreatures);
    // Init is run again because it decides on hiding by reading the debug flag; setting the flag
    // alone would not be enough.
    fly->Init(nullptr);
    EXPECT_FALSE(creature->IsHidden()) << "helper creatures are drawn";
    EXPECT_EQ(fly->GetInput(), nullptr) << "Init clears the source";
}

TEST_F(FlythroughCameraTest, MessagesByName)
{
    SetCameraPosMsg place({1, 2, 3}, {0.0f, 0.5f, 1.0f});
    EXPECT_TRUE(creature->HandleMsg(place));
    EXPECT_EQ(creature->Position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(creature->Rotation(), (Vec3{0.0f, 0.5f, 1.0f}));
    // The ordinary process message is accepted but leaves the camera in place; movement belongs to
    // the end of the tick.
    vyk::ProcessMsg process(kFrame, 1.0f);
    EXPECT_TRUE(fly->HandleMsg(process));
    EXPECT_EQ(creature->Position(), (Vec3{1, 2, 3}));
    // The end of the tick steps the camera.
    Hold({28});
    vyk::EndOfTickProcessMsg end(kFrame, 1.0f);
    creature->HandleMsg(end);
    EXPECT_GT(creature->Position().y, 2.0f);
}

TEST_F(FlythroughCameraTest, StepEdgeCases)
{
    // The long runs let rates settle at their limits: 90 frames are 3 s and 300 are 10 s. The
    // pitch limit of 1.5393804 lies just short of a quarter turn, about 1.5708, so the view never
    // points straight up or down. The last two cases start with speed and held keys to show that a
    // step of zero or negative time leaves both rates and velocity untouched.
    const struct {
        const char* name;
        std::initializer_list<int32_t> held;
        float analogTurn;
        float analogPitch;
        Vec3 startVelocity;
        Vec3 startAngular;
        int frames;
        float dt;
        // Expected afterwards; NaN: not checked.
        float speed;
        float headingRate;
        float pitchRate;
        float pitch;
    } cases[] = {
        {"coasting to rest never overshoots", {}, 0.2f, -0.3f, {300, 0, 0}, {0, 1, -2}, 60, kFrame, 0, 0, 0, NAN},
        {"turning at the limit ignores the analog pitch", {24}, 0.0f, 1.0f, {}, {}, 90, kFrame, 0, 4, 0, 0},
        {"turning the other way", {25}, 0.0f, 0.0f, {}, {}, 90, kFrame, 0, -4, 0, NAN},
        {"pitching down hits the limit", {27}, 0.0f, 0.0f, {}, {}, 300, kFrame, 0, NAN, 2, 1.5393804f},
        {"pitching up hits the limit", {26}, 0.0f, 0.0f, {}, {}, 300, kFrame, 0, NAN, -2, -1.5393804f},
        {"inside the dead zone", {}, 0.3f, -0.3f, {}, {}, 10, kFrame, 0, 0, 0, 0},
        {"top speed", {28}, 0.0f, 0.0f, {}, {}, 300, kFrame, 800, 0, 0, 0},
        {"boosted top speed", {30, 39}, 0.0f, 0.0f, {}, {}, 300, kFrame, 8000, 0, 0, 0},
        {"no time changes nothing", {28, 24}, 1.0f, 1.0f, {5, 0, 0}, {0, 1, 1}, 3, 0.0f, 5, 1, 1, 0},
        {"negative time changes nothing", {28}, 0.0f, 0.0f, {5, 0, 0}, {}, 3, -kFrame, 5, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // All cases share one camera, so place, velocity, turn rates and input are set anew each
        // time; anything left out would carry over from the case before.
        creature->SetPosRot({}, {});
        fly->SetVelocity(c.startVelocity);
        fly->SetAngularVelocity(c.startAngular);
        Hold(c.held);
        source.analog = {{4, c.analogTurn}, {5, c.analogPitch}};
        Run(c.frames, c.dt);
        EXPECT_NEAR(fly->Velocity().Length(), c.speed, 1e-2f) << c.name;
        // A comparison with NaN is always false, so EXPECT_NEAR would fail on it; unchecked values
        // have to be skipped.
        if (!std::isnan(c.headingRate)) {
            EXPECT_NEAR(fly->AngularVelocity().z, c.headingRate, 1e-4f) << c.name;
        }
        EXPECT_NEAR(fly->AngularVelocity().y, c.pitchRate, 1e-4f) << c.name;
        if (!std::isnan(c.pitch)) {
            EXPECT_NEAR(creature->Rotation().y, c.pitch, 1e-5f) << c.name;
        }
        // Rotation about x is roll, and no combination of keys here may bring it in.
        EXPECT_EQ(creature->Rotation().x, 0.0f) << c.name;
    }
}

TEST_F(FlythroughCameraTest, TheAnalogTurnPassesTheDeadZoneScaled)
{
    source.analog = {{4, 0.65f}};
    fly->Step(0.1f);
    // (0.65 - 0.3) * 1.4285715 = 0.5 of the turn acceleration, to the right.
    EXPECT_NEAR(fly->AngularVelocity().z, -0.1f * 30.0f * 0.5f, 1e-4f);
    // The rotation uses the rate just computed: the rate becomes -1.5, and 0.1 s of it gives
    // -0.15. Using the rate from before the step would leave the heading at 0.
    EXPECT_NEAR(creature->Rotation().z, 0.1f * fly->AngularVelocity().z, 1e-5f);
}

TEST_F(FlythroughCameraTest, ThrustTurnsWithPitchThenHeading)
{
    creature->SetPosRot({}, {0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f});
    Hold({34});
    fly->Step(0.1f);
    // Local +x turned a quarter about z is world +y; from rest the drag is nothing.
    EXPECT_NEAR(fly->Velocity().x, 0.0f, 1e-2f);
    // Reaching 320 in 0.1 s from rest means an acceleration of 3200, and the speed is still below
    // the normal limit of 800. The position then moves by the new velocity, 320 * 0.1 = 32.
    EXPECT_NEAR(fly->Velocity().y, 320.0f, 1e-2f);
    EXPECT_NEAR(creature->Position().y, 32.0f, 1e-2f);
}

TEST_F(FlythroughCameraTest, TheFocusKeyJumpsThroughTheGameHook)
{
    // The key carries the pressed bit as well as the down bit, unlike keys set by Hold.
    source.digital = {{38, vyk::DigitalDown | vyk::DigitalPressed}};
    fly->Step(kFrame);
    EXPECT_EQ(creature->Position(), (Vec3{0, 0, 0})) << "no hook: no focus";
    // The hook serves until the end of the test. The source still reports the same key press, so
    // the next step tries the jump again and this time finds a focus.
    vyktest::ScopedService<GameSpecificBase, FocusHook> hook;
    fly->Step(kFrame);
    EXPECT_EQ(creature->Position(), (Vec3{7, 8, 9}));
    EXPECT_NEAR(creature->Rotation().y, 0.1f, 1e-6f);
}

TEST_F(FlythroughCameraTest, ACameraMarkStandsAtItsTransform)
{
    vyk::Matrix placement;
    // The angles go in through a matrix and must come back out of it as the creature's rotation,
    // hence the small tolerance on z.
    placement.SetEulerTranslation({0.0f, 0.0f, 0.5f}, {4, 5, 6});
    CameraMark* mark = ::new (vyk::AllocKind::Creature) CameraMark(placement, nullptr, vyk::String::FromText("mark"));
    EXPECT_EQ(mark->Position(), (Vec3{4, 5, 6}));
    EXPECT_NEAR(mark->Rotation().z, 0.5f, 1e-5f);
    EXPECT_STREQ(mark->Name().CText(), "mark");
}

} // namespace
} // namespace flythroughtest
