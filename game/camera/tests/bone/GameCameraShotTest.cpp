/*
 * Tests the game camera's scripted shots: the super jump, the charm, the look at a focus bone and
 * the stealth kill, and the ways back to following. Each test starts a shot through the camera's
 * public calls, steps it with Update and checks mode, transform and focus. The fixture supplies a
 * region with ground areas and marks, a keeper that holds the jump paths, and a jumper the camera
 * already follows. Transitions that jump from start to end at a known time make arrivals exact.
 */
#include "game/camera/flythrough/CameraMsgs.h"
#include "game/camera/tests/bone/BoneCameraFixture.h"
#include "game/camera/tests/StepTransition.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/query/CreatureQueries.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bonecameratest {
namespace {

// At 30 frames a second, the loops of 600 frames below allow 20 seconds and the one of 60 frames 2
// seconds.
constexpr float kFrame = 1.0f / 30.0f;

Vec3 Translation(const Matrix& m)
{
    return followtest::Translation(m);
}

// The unit direction of a camera transform's view axis (its first row).
Vec3 ViewAxis(const Matrix& m)
{
    return {m.m[0][0], m.m[0][1], m.m[0][2]};
}

// The tolerance applies to each axis on its own, not to the distance.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

using cameratest::StepTransition;

// Counts the charm shot's ready messages.
class CharmListener final : public vyk::CreatureBehavior {
public:
    bool HandleMsg(vyk::Msg& msg) override
    {
        // Other messages pass uncounted, so creature traffic unrelated to the charm cannot disturb
        // the totals.
        if (dynamic_cast<ReadyCharmCameraListenerMsg*>(&msg))
            ++ready;
        return true;
    }

    int32_t ready = 0;
};

// A region whose keeper knows super-jump paths from the area "pad" (under the jumper at the origin) to
// the area "ledge" (under the point (500, 0, 0)), and the camera marks "markA" and "markB".
class GameCameraShotTest : public BoneCameraTest {
protected:
    GameCameraShotTest()
    {
        CreatureCreateInfo info;
        info.topCreator = vyk::CreateRegionKeeperBehavior;
        info.region = &region;
        const String name = String::FromText("keeper");
        info.name = &name;
        // The top behavior is made by the creator in info. Should it not be a region keeper, the
        // cast leaves null here, which the first test checks before it adds paths.
        keeper = dynamic_cast<vyk::RegionKeeperBehavior*>((::new (vyk::AllocKind::Creature) Creature(info))->TopBehavior());
        // With a probe reach of 50, the pad answers for x from -50 to 50 and the ledge for x from
        // 450 to 550. The marks are left out of the areas, so the ground probe cannot find them.
        world.areas = {Make("pad", {0, 0, -5}, {}, &region), Make("ledge", {500, 0, -5}, {}, &region)};
        Make("markA", {0, -300, 100}, {}, &region);
        Make("markB", {0, 300, 100}, {}, &region);
        // Node 0 gives the jumper the bone camera that the stealth kill shows.
        jumper = Make("jumper", {}, {{0, {-40, 0, 30}}});
        camera->Follow(jumper, false, nullptr);
        // One update gives the camera a real transform before a test records or compares it.
        camera->Update(kFrame);
    }
    // The creatures point to region, a member of this class, which is already destroyed when the
    // base destructor clears them. They have to go here first.
    ~GameCameraShotTest() override { tick->ClearAllCreatures(); }

    // Hands the path to the keeper and returns it for identity checks. Its region field is not
    // filled here; the super-jump test checks that it ends up as the keeper's region.
    vyk::SuperJumpPathInfo* AddPath(const char* viewer, CameraTransition* in = nullptr, CameraTransition* out = nullptr)
    {
        auto* path = new vyk::SuperJumpPathInfo;
        path->SrcAreaCreatureName = String::FromText("pad");
        path->DstAreaCreatureName = String::FromText("ledge");
        path->ViewerCreatureName = String::FromText(viewer);
        path->inTransition = vyk::RefCountPtr<vyk::RefCount>(in);
        path->outTransition = vyk::RefCountPtr<vyk::RefCount>(out);
        keeper->AddSuperJumpPath(path);
        return path;
    }

    RegionDBase region;
    vyk::RegionKeeperBehavior* keeper = nullptr;
    Creature* jumper = nullptr;
};

TEST_F(GameCameraShotTest, ASuperJumpChoosesAmongItsPathsUniformlyAndFliesToTheMarkAndBack)
{
    // Stops the test here, since AddPath would otherwise call through a null keeper.
    ASSERT_NE(keeper, nullptr);
    vyk::SuperJumpPathInfo* a = AddPath("markA", new StepTransition(0.5f), new StepTransition(0.5f));
    vyk::SuperJumpPathInfo* b = AddPath("markB", new StepTransition(0.5f), new StepTransition(0.5f));
    // Starting from a default generator makes the 1000 choices the same on each run.
    vyk::GlobalRandom = vyk::Random();
    int32_t chosenA = 0;
    for (int32_t play = 0; play < 1000; ++play) {
        camera->BeginSuperJumpCamera({500, 0, 0});
        ASSERT_NE(camera->GetSuperJumpPath(), nullptr);
        chosenA += camera->GetSuperJumpPath() == a ? 1 : 0;
        camera->EndSuperJumpCamera();
    }
    // A fair choice has a standard deviation of about 16 in 1000 plays, so 60 is nearly four of
    // them: wide enough for chance, narrow enough to show a real bias.
    EXPECT_NEAR(chosenA, 500, 60);
    EXPECT_EQ(a->region, &region);

    camera->BeginSuperJumpCamera({500, 0, 0});
    // The last play may have chosen either path, so the expected mark follows from the path in
    // use.
    const Vec3 mark = camera->GetSuperJumpPath() == b ? Vec3{0, 300, 100} : Vec3{0, -300, 100};
    EXPECT_EQ(camera->GetMode(), GameCamera::kSuperJump);
    EXPECT_TRUE(camera->HasTransition());
    // 0.6 s exceeds the 0.5 s of the transition, so a single update completes the flight.
    camera->Update(0.6f);
    ExpectNear(Translation(camera->GetCameraTransform()), mark);
    EXPECT_FALSE(camera->HasTransition());
    // Landing keeps the shot; the end flies back behind the jumper.
    camera->LandSuperJumpCamera();
    EXPECT_EQ(camera->GetMode(), GameCamera::kSuperJump);
    camera->EndSuperJumpCamera();
    EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
    // The mode changes at once, while the picture still flies back through the path's out
    // transition.
    EXPECT_TRUE(camera->HasTransition());
    EXPECT_EQ(camera->GetSuperJumpPath(), nullptr);
    camera->Update(0.6f);
    EXPECT_EQ(camera->GetCameraTransform(), *camera->GetFollowCamera().GetTransform());
}

TEST_F(GameCameraShotTest, WithoutAPathTheCameraStaysAndWatchesTheJumperUntilItLands)
{
    // 900 is beyond the ledge's reach, so no area is found under that target. The third row does
    // have a path, but its viewer names no creature.
    const struct {
        const char* viewer; // null: no path
        const Vec3 target;
        bool missingMark;
    } cases[] = {
        {nullptr, {500, 0, 0}, false},
        {nullptr, {900, 0, 0}, false}, // nothing under the target
        // The last: its path stays with the keeper.
        {"nowhere", {500, 0, 0}, true},
    };
    for (const auto& c : cases) {
        LogCapture log;
        if (c.viewer)
            AddPath(c.viewer);
        camera->SetCurrentSetup(nullptr);
        camera->Follow(jumper, false, nullptr);
        camera->Update(kFrame);
        // Recorded before the jump, to show that the camera turns without moving.
        const Vec3 at = Translation(camera->GetCameraTransform());
        camera->BeginSuperJumpCamera(c.target);
        EXPECT_EQ(camera->GetSuperJumpPath(), nullptr) << c.target.x;
        // Compares both ways: the first two rows must not log the message.
        EXPECT_EQ(log.Has({"GameCamera.BeginSuperJumpCamera: the camera mark 'nowhere' of the super-jump path is not found"}),
                  c.missingMark);
        // Raising the jumper by 80 changes the direction to it, so a camera that merely kept its
        // old view would fail.
        jumper->SetPosition({0, 0, 80});
        camera->Update(kFrame);
        ExpectNear(Translation(camera->GetCameraTransform()), at);
        Vec3 toJumper = Vec3{0, 0, 80} - at;
        toJumper.Normalize();
        ExpectNear(ViewAxis(camera->GetCameraTransform()), toJumper);
        // Without a path, landing itself ends the shot; with a path it goes on until
        // EndSuperJumpCamera.
        camera->LandSuperJumpCamera();
        EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
        EXPECT_EQ(camera->GetCurrentSetup(), normal);
        // Puts the jumper back on the origin, over the pad, for the next row.
        jumper->SetPosition({});
    }
}

TEST_F(GameCameraShotTest, TheCharmFliesCloseAndTellsTheListenerTwiceOrReturnsWhenBlocked)
{
    Creature* charmer = MakeWithFocusBone("charmer");
    // A clear shot starts in stage 0 and has told nobody yet. A blocked one starts in stage 2, the
    // return, with the first message already sent.
    const struct {
        bool blocked;
        int32_t readyAtOnce;
        int32_t firstStage;
    } cases[] = {
        {false, 0, 0},
        {true, 1, 2},
    };
    for (const auto& c : cases) {
        world.floors.clear();
        // The floor at z = 25 lies below both views, at z = 30 and z = 50, so it cuts a line that
        // rises to either from z = 0.
        if (c.blocked)
            world.floors.push_back(kFocusBoneHeight / 2.0f);
        // A new listener for each row starts its count at 0.
        auto* listening = new CharmListener;
        Creature* listener = Make("charmed", {200, 0, 0});
        listener->SetTopBehavior(listening);
        listening->SetCreature(listener);

        camera->BeginCharmCamera(charmer, listener);
        EXPECT_EQ(camera->GetMode(), GameCamera::kCharmShot);
        EXPECT_EQ(camera->GetCharmStage(), c.firstStage);
        EXPECT_EQ(listening->ready, c.readyAtOnce);
        EXPECT_EQ(camera->GetFocusCreature(), charmer);
        EXPECT_EQ(camera->GetCurrentSetup(), normal);
        bool sawFirstView = false;
        Vec3 lastInShot;
        // The frame limit turns a shot that never ends into a failed mode check below instead of
        // an endless loop.
        for (int32_t frame = 0; frame < 600 && camera->GetMode() == GameCamera::kCharmShot; ++frame) {
            camera->Update(kFrame);
            // Checked on the first frame of stage 1, when one message has been sent. The camera
            // may not be exactly at the view then, hence the tolerance of 3.
            if (camera->GetCharmStage() == 1 && !sawFirstView) {
                sawFirstView = true;
                EXPECT_EQ(listening->ready, 1);
                // The first view: 100 along the charmer's forward axis, 20 below its focus bone.
                ExpectNear(Translation(camera->GetCameraTransform()), {100, 0, kFocusBoneHeight - 20}, 3.0f);
            }
            // The update that ends the shot already shows the follow camera, so the place is
            // recorded while the shot still runs.
            if (camera->GetMode() == GameCamera::kCharmShot)
                lastInShot = Translation(camera->GetCameraTransform());
        }
        EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
        // The listener hears two messages either way; being blocked changes when the first one
        // comes.
        EXPECT_EQ(listening->ready, 2) << (c.blocked ? "blocked" : "clear");
        EXPECT_EQ(sawFirstView, !c.blocked);
        if (!c.blocked) {
            // Closing in on the second view, 15 along the charmer's forward axis at the focus bone's height.
            ExpectNear(lastInShot, {15, 0, kFocusBoneHeight}, 3.0f);
        }
        EXPECT_EQ(camera->GetCameraTransform(), *camera->GetFollowCamera().GetTransform());
    }
}

TEST_F(GameCameraShotTest, TheCharmTellsNobodyWhenItsListenerIsGone)
{
    Creature* charmer = MakeWithFocusBone("charmer");
    Creature* listener = Make("charmed", {200, 0, 0});
    camera->BeginCharmCamera(charmer, listener);
    // Scheduling only marks the listener; the next call deletes it, while the shot is still
    // running.
    tick->ScheduleCreatureForDeletion(listener);
    tick->DeleteScheduledCreatures();
    for (int32_t frame = 0; frame < 600 && camera->GetMode() == GameCamera::kCharmShot; ++frame)
        camera->Update(kFrame);
    // The shot has to run to its end without the creature it would have told.
    EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
}

TEST_F(GameCameraShotTest, LookAtFocusBoneTurnsTheHeldCameraToTheBone)
{
    Creature* charmer = MakeWithFocusBone("charmer");
    const Vec3 at = Translation(camera->GetCameraTransform());
    camera->LookAtFocusBone(charmer);
    EXPECT_EQ(camera->GetMode(), GameCamera::kLookAtFocus);
    EXPECT_EQ(camera->GetFocusCreature(), charmer);
    camera->Update(kFrame);
    ExpectNear(Translation(camera->GetCameraTransform()), at);
    // The bone stands at (0, 0, 50), as the charmer is at the origin.
    Vec3 toBone = Vec3{0, 0, kFocusBoneHeight} - at;
    toBone.Normalize();
    ExpectNear(ViewAxis(camera->GetCameraTransform()), toBone);

    // Null ends the look and leaves the camera held; it does not resume following.
    camera->LookAtFocusBone(nullptr);
    EXPECT_EQ(camera->GetMode(), GameCamera::kHeld);
}

TEST_F(GameCameraShotTest, ResumeFollowEndsAnyShotAtOnceAndFollowsTheFocusAgain)
{
    AddPath("markA", new StepTransition(0.5f), new StepTransition(0.5f));
    Creature* charmer = MakeWithFocusBone("charmer");
    auto* listening = new CharmListener;
    Creature* listener = Make("charmed", {200, 0, 0});
    listener->SetTopBehavior(listening);
    listening->SetCreature(listener);
    // The focus column names the creature followed after the resume: the charm and the look move
    // the focus to the charmer, the others leave it on the jumper.
    const struct {
        const char* shot;
        void (*start)(GameCamera*, Creature* charmer, Creature* listener);
        Creature* focus;
    } cases[] = {
        {"super jump", [](GameCamera* c, Creature*, Creature*) { c->BeginSuperJumpCamera({500, 0, 0}); }, jumper},
        {"charm", [](GameCamera* c, Creature* ch, Creature* l) { c->BeginCharmCamera(ch, l); }, charmer},
        {"look at", [](GameCamera* c, Creature* ch, Creature*) { c->LookAtFocusBone(ch); }, charmer},
        {"stealth kill", [](GameCamera* c, Creature*, Creature*) { c->BeginStealthKill(); }, jumper},
        {"held", [](GameCamera* c, Creature*, Creature*) { c->AttachFollowCamera(c->GetFocusCreature()); }, jumper},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        // An earlier row may have left the charmer as the focus, so each one starts from the
        // jumper again.
        camera->Follow(jumper, false, nullptr);
        camera->Update(kFrame);
        c.start(camera, charmer, listener);
        camera->Update(kFrame);
        // A shot that never left follow mode would make the checks below pass without proving
        // anything.
        ASSERT_NE(camera->GetMode(), GameCamera::kFollow);
        // The count runs on over the rows, so it is compared with its value just before the
        // resume.
        const int32_t told = listening->ready;
        camera->ResumeFollow();
        EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
        EXPECT_EQ(camera->GetFocusCreature(), c.focus);
        // One frame into the super jump its 0.5 s transition is still running; resuming has to
        // drop it.
        EXPECT_FALSE(camera->HasTransition());
        EXPECT_EQ(camera->GetSuperJumpPath(), nullptr);
        EXPECT_EQ(camera->GetBoneInstance(), nullptr);
        camera->Update(kFrame);
        EXPECT_EQ(camera->GetCameraTransform(), *camera->GetFollowCamera().GetTransform()) << "no flight back";
        // A later end of the shot finds nothing to end and nobody is told.
        camera->EndSuperJumpCamera();
        for (int32_t frame = 0; frame < 60; ++frame)
            camera->Update(kFrame);
        EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
        EXPECT_EQ(listening->ready, told);
    }

    camera->Follow(nullptr, false, nullptr);
    camera->ResumeFollow();
    EXPECT_EQ(camera->GetMode(), GameCamera::kHeld) << "no focus: the camera holds";
}

TEST_F(GameCameraShotTest, AStealthKillShowsBoneCameraZeroWhenTheFocusHasIt)
{
    camera->BeginStealthKill();
    EXPECT_EQ(camera->GetMode(), GameCamera::kBoneCamera);
    EXPECT_EQ(camera->GetBoneInstance(), jumper->GetBoneCamera(0)->GetMainInstance());
    camera->Update(kFrame);
    ExpectNear(Translation(camera->GetCameraTransform()), {-40, 0, 30});
    camera->EndStealthKill();
    EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
    EXPECT_EQ(camera->GetBoneInstance(), nullptr);

    // The victim has cameras 1 and 2 but no 0: the kill reports this and shows neither of them in
    // its place.
    Creature* victim = Make("victim", {}, {{1, {10, 0, 0}}, {2, {0, 10, 0}}});
    camera->Follow(victim, false, nullptr);
    camera->BeginStealthKill();
    EXPECT_TRUE(log.Has({"GameCamera.BeginStealthKill: master creature 'victim' does not have the bone camera 0"}));
    EXPECT_EQ(camera->GetMode(), GameCamera::kFollow);
}

} // namespace
} // namespace bonecameratest
