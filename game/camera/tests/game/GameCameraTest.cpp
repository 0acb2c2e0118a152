/*
 * Checks the game camera as a behavior on a creature: which setup it uses, when it follows or
 * holds, how it shakes, and where the listener hears from. Its follow camera is a separate object
 * with a setup of its own, which may differ from the current setup, and several tests play the two
 * against each other. Update moves the follow camera, a transition or the held view forward and
 * then places the camera creature. Most tests choose a current setup, call Follow, step Update and
 * compare the creature's position, the mode and the shake state.
 */
#include "game/camera/GameCamera.h"
#include "game/camera/tests/follow/FollowCameraFixture.h"
#include "game/camera/tests/view/ViewFixture.h"
#include "game/camera/tests/StepTransition.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSound/core/Listener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace gamecameratest {
namespace {

using followtest::FakeControls;
using vyk::Matrix;
using vyk::String;
using vyk::Vec3;

constexpr float kFrame = 1.0f / 30.0f;

using cameratest::StepTransition;

Vec3 Translation(const Matrix& m)
{
    Vec3 t;
    m.GetTranslation(&t);
    return t;
}

// A game camera on a creature of its own, with fake controls and a "normal" and a "combat" setup.
class GameCameraTest : public ::testing::Test {
protected:
    // Message types are registered before the first creature exists. The two setups are created
    // but neither is made current, so a test that needs one must call SetCurrentSetup itself.
    GameCameraTest()
    {
        vyk::RegisterCommonMsgTypes();
        cameraCreature = Make("camera", {});
        // The cast relies on CreateGameCamera, the factory passed here, making a GameCamera.
        camera = static_cast<GameCamera*>(vyk::CreateBehavior(cameraCreature, CreateGameCamera, nullptr, nullptr));
        camera->GetFollowCamera().SetControls(&controls);
        normal = camera->CreateSetup(String::FromText("normal"));
        normal->SetRange(100.0f);
        normal->SetFocusHeight(30.0f);
        combat = camera->CreateSetup(String::FromText("combat"));
        combat->SetRange(50.0f);
    }
    // Runs before the members are destroyed, so the creatures and the camera behavior go while the
    // services and the fake controls still exist.
    ~GameCameraTest() override { tick->ClearAllCreatures(); }

    // The info holds pointers to the local name and to the caller's position, which need to last
    // only until the constructor returns. The test does not delete the creature; the fixture's
    // destructor clears it.
    Creature* Make(const char* name, const Vec3& position)
    {
        const String text = String::FromText(name);
        CreatureCreateInfo info;
        info.name = &text;
        info.position = &position;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }

    // Members are built from top to bottom and destroyed in reverse, so the symbols and message
    // types outlast the services declared after them.
    SymbolScope symbols;
    MsgTypeScope msgTypes;
    LogCapture log;
    vyktest::ScopedService<vyk::CollisionManager> collision;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    FakeControls controls;
    Creature* cameraCreature = nullptr;
    GameCamera* camera = nullptr;
    CameraSetup* normal = nullptr;
    CameraSetup* combat = nullptr;
};

TEST_F(GameCameraTest, InitSubscribesTheCreatureToTheEndOfTick)
{
    // The flag is what brings the creature the end of tick message that drives the camera in play.
    EXPECT_TRUE(cameraCreature->HasFlags(Creature::kEndOfTickSubscriber));
    EXPECT_EQ(camera->GetMode(), GameCamera::kHeld);
    EXPECT_EQ(camera->GetCurrentSetup(), nullptr);
    EXPECT_TRUE(log.Has({"camera/GameCameraImpl"})) << "no script manager: the script object is missing";
}

// A change of the current setup reaches the follow camera only if that was using the old current
// one. In the first row both use normal, so both go to combat; in the second the follow camera
// uses lent and keeps it. No setup on either side counts as a match, as the third row shows.
TEST_F(GameCameraTest, TheFollowCameraTakesANewSetupOnlyWhileItUsesTheCurrentOne)
{
    CameraSetup* lent = camera->CreateSetup(String::FromText("no_bone_cameras"));
    const struct {
        // Before: the current setup and the follow camera's; then the setup made current.
        CameraSetup* current;
        CameraSetup* used;
        const char* next;
        CameraSetup* usedAfter;
    } cases[] = {
        {normal, normal, "combat", combat},
        {normal, lent, "combat", lent},
        {nullptr, nullptr, "combat", combat},
        {nullptr, lent, "combat", lent},
        {normal, normal, "missing", nullptr},
        {normal, lent, "missing", lent},
    };
    for (const auto& c : cases) {
        // Clearing the current setup first keeps the previous row from deciding what the lines
        // below do to the follow camera.
        camera->SetCurrentSetup(nullptr);
        camera->GetFollowCamera().SetSetup(c.used);
        camera->SetCurrentSetup(c.current);
        // Set a second time because SetCurrentSetup may itself have changed the follow camera's
        // setup. This fixes the starting state of the row.
        camera->GetFollowCamera().SetSetup(c.used);
        camera->SetCurrentSetupByName(String::FromText(c.next));
        // A name that is not found makes the current setup null rather than leaving the old one.
        // The only name in the table that exists is combat.
        EXPECT_EQ(camera->GetCurrentSetup(), camera->HasSetup(String::FromText(c.next)) ? combat : nullptr)
            << "case " << (&c - cases);
        EXPECT_EQ(camera->GetFollowCamera().GetSetup(), c.usedAfter) << "case " << (&c - cases);
    }
    EXPECT_TRUE(log.Has({"GameCamera.GetSetup: the requested setup 'missing' is not found"}));

    // A setup of the current one's name in a copy (a script remade it) also counts as in use.
    camera->SetCurrentSetup(normal);
    // Another object with the same name, so a comparison of pointers would not match and the
    // follow camera would stay on the twin.
    vyk::RefCountPtr<CameraSetup> twin(::new (vyk::AllocKind::Camera) CameraSetup(String::FromText("normal")));
    camera->GetFollowCamera().SetSetup(twin.Get());
    camera->SetCurrentSetup(combat);
    EXPECT_EQ(camera->GetFollowCamera().GetSetup(), combat);
}

TEST_F(GameCameraTest, ALentSetupStaysUntilTheNextFollow)
{
    Creature* walker = Make("walker", {0, 0, 0});
    camera->SetCurrentSetup(normal);
    camera->Follow(walker, false, nullptr);
    CameraSetup* lent = camera->CreateSetup(String::FromText("no_bone_cameras"));
    camera->LendSetup(lent, String::FromText("normal"));
    camera->SetCurrentSetupByName(String::FromText("combat"));
    EXPECT_EQ(camera->GetFollowCamera().GetSetup(), lent);
    // The change to combat did not reach the follow camera while it had the lent setup. Following
    // again drops the loan and takes the setup that is current by now.
    camera->Refollow();
    EXPECT_EQ(camera->GetFollowCamera().GetSetup(), combat);
    EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
}

TEST_F(GameCameraTest, AHeldTransformStaysUntilTheNextFollow)
{
    Creature* walker = Make("walker", {0.0f, 0.0f, 0.0f});
    camera->Follow(walker, false, nullptr);
    vyk::Matrix shot;
    // An arbitrary view that following the creature at the origin would not produce by chance.
    shot.SetEulerTranslation({0.0f, 0.3f, 1.0f}, {50.0f, 60.0f, 70.0f});
    camera->HoldTransform(shot);
    EXPECT_EQ(camera->GetMode(), GameCamera::kHeld);
    EXPECT_EQ(camera->GetFocusCreature(), nullptr);
    camera->Update(0.1f);
    // The comparison is exact: with no shake running, a step must not touch the held matrix at
    // all.
    EXPECT_TRUE(camera->GetCameraTransform() == shot);
    camera->Follow(walker, false, nullptr);
    EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
}

TEST_F(GameCameraTest, AddSetupOfTheCurrentNameReplacesItEverywhere)
{
    camera->SetCurrentSetup(normal);
    camera->GetFollowCamera().SetSetup(normal);
    // An extra reference keeps the old setup alive after it is replaced, so that its count can be
    // read. A count of 1 shows that the setup list, the current setup and the follow camera have
    // all let go.
    vyk::RefCountPtr<CameraSetup> old(normal);
    auto* replacement = ::new (vyk::AllocKind::Camera) CameraSetup(String::FromText("normal"));
    camera->AddSetup(replacement);
    EXPECT_EQ(old->GetRefCount(), 1) << "only the test still holds the old setup";
    EXPECT_EQ(camera->GetSetup(String::FromText("normal")), replacement);
    EXPECT_EQ(camera->GetCurrentSetup(), replacement);
    EXPECT_EQ(camera->GetFollowCamera().GetSetup(), replacement);
}

// The amplitude follows the exact time, 5 * 0.51 / 2 = 1.275, while the offset is drawn anew only
// on whole steps of a thirtieth of a second. At 0.51 s, 15.3 steps have passed, so the last draw
// was at step 15.
TEST_F(GameCameraTest, ShakeRisesLinearlyAndStepsThirtyTimesASecond)
{
    Creature* walker = Make("walker", {0, 0, 0});
    camera->SetCurrentSetup(normal);
    camera->Follow(walker, false, nullptr);
    camera->SetShake({1, 5.0f, 0.0f, 2.0f});
    EXPECT_TRUE(camera->IsShaking());
    const struct {
        float dt;
        float amplitude;
        float stepTime;
    } frames[] = {{0.51f, 1.275f, 15 * GameCamera::kShakeStep}, {0.1f, 1.525f, 18 * GameCamera::kShakeStep},
                  {1.4f, 5.0f, 60 * GameCamera::kShakeStep}};
    for (const auto& f : frames) {
        camera->Update(f.dt);
        const GameCamera::Shake& shake = camera->GetShake();
        EXPECT_NEAR(shake.current.amplitude, f.amplitude, 1e-4f);
        EXPECT_NEAR(shake.stepTime, f.stepTime, 1e-4f);
        EXPECT_NEAR(shake.offset.Length(), shake.current.amplitude, 1e-3f) << "the offset is drawn at the amplitude";
        EXPECT_NEAR(shake.offset.x, 0.0f, 1e-6f) << "across the viewing axis";
        // The creature stands at the follow camera's place moved by the offset.
        const Matrix& follow = *camera->GetFollowCamera().GetTransform();
        // The offset is in the camera's own axes, and the rotation works in place, so a copy is
        // turned into world space and the stored shake is left alone.
        Vec3 offset = shake.offset;
        follow.RotateVectorInPlace(&offset);
        const Vec3 expected = Translation(follow) + offset;
        EXPECT_NEAR((cameraCreature->Position() - expected).Length(), 0.0f, 1e-3f);
    }

    // A shake of duration 0 applies at once; amplitude 0 stops the shake.
    camera->SetShake({1, 3.0f, 0.0f, 0.0f});
    // Read without an Update in between: a shake without a rise time has its full amplitude as
    // soon as it is set.
    EXPECT_FLOAT_EQ(camera->GetShake().current.amplitude, 3.0f);
    camera->SetShake({1, 0.0f, 0.0f, 0.0f});
    EXPECT_FALSE(camera->IsShaking());
    // The flag falls at once, but the old offset may remain until a step has run.
    camera->Update(0.1f);
    EXPECT_NEAR(camera->GetShake().offset.Length(), 0.0f, 1e-6f);
}

TEST_F(GameCameraTest, TheListenerHearsFromTheFocusWhileFollowingElseFromTheCamera)
{
    Creature* walker = Make("walker", {10, 20, 0});
    camera->SetCurrentSetup(normal);
    camera->Follow(walker, false, nullptr);
    camera->Update(kFrame);
    // The listener is at the focus, not at the creature's feet: z is 0 plus the setup's focus
    // height of 30.
    EXPECT_EQ(camera->GetListener().Position(), (Vec3{10, 20, 30}));

    camera->AttachFollowCamera(walker);
    EXPECT_EQ(camera->GetMode(), GameCamera::kHeld);
    const Vec3 held = cameraCreature->Position();
    // Moves the creature far away, so a camera that still followed it would fail the distance
    // check.
    walker->SetPosition({500, 0, 0});
    camera->Update(kFrame);
    EXPECT_EQ(camera->GetListener().Position(), cameraCreature->Position());
    EXPECT_NEAR((cameraCreature->Position() - held).Length(), 0.0f, 1e-3f) << "the camera holds in mode 1";
}

TEST_F(GameCameraTest, ATransitionArrivingMidFrameSpendsTheRestOnTheFollowCamera)
{
    Creature* walker = Make("walker", {0, 0, 0});
    camera->SetCurrentSetup(normal);
    camera->Follow(walker, false, nullptr);
    camera->Update(kFrame);
    const float shakeTime = camera->GetShake().time;
    // The test keeps a reference of its own, so that running can still be read after the camera
    // has dropped the transition.
    vyk::RefCountPtr<StepTransition> transition(::new (vyk::AllocKind::Camera) StepTransition(0.05f));
    camera->FollowCreatureWithTransition(walker, transition.Get());
    EXPECT_TRUE(transition->running);
    camera->Update(kFrame);
    EXPECT_TRUE(camera->HasTransition());
    camera->Update(kFrame);
    EXPECT_FALSE(camera->HasTransition());
    EXPECT_FALSE(transition->running);
    // Two frames make 0.0667 s and the transition needs 0.05 s, so 0.0167 s are left over when it
    // arrives.
    const float leftover = 2 * kFrame - 0.05f;
    // The leftover counts on top of the two frames, because the follow camera gets it as a step of
    // its own and that step moves the shake's clock as well.
    EXPECT_NEAR(camera->GetShake().time, shakeTime + 2 * kFrame + leftover, 1e-5f)
        << "the leftover is a further step of the same frame";
    EXPECT_TRUE(camera->GetCameraTransform() == *camera->GetFollowCamera().GetTransform());
}

TEST_F(GameCameraTest, ADeletedFocusReadsAsNoneAndTheCameraHolds)
{
    Creature* walker = Make("walker", {0, 0, 0});
    camera->SetCurrentSetup(normal);
    camera->Follow(walker, false, nullptr);
    camera->Update(kFrame);
    const Vec3 before = cameraCreature->Position();
    tick->ScheduleCreatureForDeletion(walker);
    // Deletion takes two calls: scheduling marks the creature, and this one carries it out. Only
    // then must the focus read as null.
    tick->DeleteScheduledCreatures();
    EXPECT_EQ(camera->GetFocusCreature(), nullptr);
    camera->Update(kFrame);
    EXPECT_NEAR((cameraCreature->Position() - before).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(camera->GetListener().Position(), cameraCreature->Position());

    // Following nobody is allowed and leaves the camera held.
    camera->Follow(nullptr, false, nullptr);
    EXPECT_EQ(camera->GetMode(), GameCamera::kHeld);
}

TEST_F(GameCameraTest, EndOfTickStepsAndResetHoldsWithoutAPlayer)
{
    Creature* walker = Make("walker", {0, 0, 0});
    camera->SetCurrentSetup(normal);
    camera->Follow(walker, false, nullptr);
    camera->SetShake({1, 2.0f, 0.0f, 0.0f});
    vyk::EndOfTickProcessMsg tickMsg(0.1f, 1.0f);
    // Sent to the creature, not to the camera, so the message takes the same way as in play. The
    // step is the message's first value, 0.1.
    cameraCreature->HandleMsg(tickMsg);
    EXPECT_NEAR(camera->GetShake().time, 0.1f, 1e-6f);
    // As a sequence the step takes the float's bits.
    const float step = 0.25f;
    uint32_t bits;
    std::memcpy(&bits, &step, sizeof bits);
    // Called through the Sequence base, whose Update takes an integer word. The word holds the
    // bits of 0.25; converting the value itself would give 0 and the clock would stay at 0.1.
    static_cast<vyk::Sequence*>(camera)->Update(uintptr_t(bits));
    EXPECT_NEAR(camera->GetShake().time, 0.35f, 1e-6f);
    vyk::PreResetAllCreaturesMsg reset;
    // The reset ends the shake, drops the focus and holds the camera, even though creature and
    // setup still exist.
    EXPECT_TRUE(camera->HandleMsg(reset));
    EXPECT_EQ(camera->GetMode(), GameCamera::kHeld);
    EXPECT_FALSE(camera->IsShaking());
    EXPECT_EQ(camera->GetFocusCreature(), nullptr);
}

// Handled means that the drawing stops here and the camera stays hidden. It is passed on in one
// case alone: helpers are drawn and the flag against cameras is off.
TEST_F(GameCameraTest, TheDrawHandlerHidesTheCameraUnlessHelpersAndCamerasAreDrawn)
{
    vyktest::DebugFlagScope flags;
    vyk::DrawMsg draw(nullptr);
    const struct {
        bool helpers;
        bool dontDrawCameras;
        bool handled;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}, {false, true, true}};
    for (const auto& c : cases) {
        // Both flags are set or cleared in every row, so nothing carries over from the row before.
        c.helpers ? DebugFlags::Set(kDebugCommon, CommonDebugFlag::DrawHelperCreatures)
                  : DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DrawHelperCreatures);
        c.dontDrawCameras ? DebugFlags::Set(kDebugCommon, CommonDebugFlag::DontDrawCameras)
                          : DebugFlags::Clear(kDebugCommon, CommonDebugFlag::DontDrawCameras);
        EXPECT_EQ(camera->HandleDraw(draw), c.handled) << c.helpers << c.dontDrawCameras;
    }
}

} // namespace
} // namespace gamecameratest
