#include "game/camera/tests/follow/FollowCameraFixture.h"

#include "vykSys/math/MathUtil.h"

#include <cmath>
#include <vector>

namespace followtest {
namespace {

// The camera straight behind a creature at the origin facing +x, level with the focus 50 above it.
class FollowCameraCollisionTest : public FollowCameraTest {
protected:
    FollowCameraCollisionTest()
    {
        setup->SetFocusHeight(50.0f);
        world.AddFloor(0.0f, 2000.0f);
        camera.SetCollidedRangeNormalAAbsHint(300.0f);
        camera.SetCollidedRangeEmergencyAAbsHint(2000.0f);
        camera.SetCollisionZoomOutDelay(0.5f);
        walker = Make({0, 0, 0});
        FollowAndSettle(walker);
    }

    Creature* walker = nullptr;
};

TEST_F(FollowCameraCollisionTest, AWallBehindPullsTheCameraInAtTheEmergencyRate)
{
    ASSERT_EQ(camera.collidedRange, 200.0f);
    EXPECT_NEAR(Translation(*camera.GetTransform()).x, -200.0f, 1e-3f);
    world.AddWall({-60, -300, 0}, {-60, 300, 0}, -50.0f, 400.0f);
    camera.Update(0.01f);
    // The sphere stops 10 short of the wall.
    EXPECT_NEAR(camera.probedRange, 50.0f, 0.05f);
    EXPECT_TRUE(camera.pulledIn);
    EXPECT_NEAR(camera.collidedRangeVelocity, -2000.0f * 0.01f, 0.5f);
    Run(30, kFrame);
    EXPECT_NEAR(camera.collidedRange, 50.0f, 0.05f);
    EXPECT_NEAR(Translation(*camera.GetTransform()).x, -50.0f, 0.05f);
    EXPECT_NEAR(Translation(*camera.GetTransform()).z, 50.0f, 1e-3f);
}

TEST_F(FollowCameraCollisionTest, PastTheWallTheCameraGoesOutFromRestAtAThirdDuringTheDelay)
{
    world.AddWall({-60, -300, 0}, {-60, 300, 0}, -50.0f, 400.0f);
    // Caught on its way in.
    while (camera.collidedRange > 60.0f)
        camera.Update(0.01f);
    ASSERT_LT(camera.collidedRangeVelocity, -50.0f);
    const float caught = camera.collidedRange;

    walker->SetTransform(Placement({600, 0, 0}));
    const float dt = 0.01f;
    float velocity = 0.0f;
    float probed = camera.probedRange;
    for (int i = 0; i < 100; ++i) {
        camera.Update(dt);
        // Never further than 36 beyond the last probe.
        EXPECT_LE(camera.probedRange, probed + 36.0f + 1e-3f) << i;
        probed = camera.probedRange;
        const float gained = camera.collidedRangeVelocity - velocity;
        if (i == 0) {
            // From rest, not on from the speed it came in with.
            EXPECT_GE(camera.collidedRange, caught) << i;
            EXPECT_NEAR(camera.collidedRangeVelocity, 100.0f * dt, 0.05f);
        } else if (i < 49) {
            EXPECT_LE(gained, 100.0f * dt * 1.001f) << i;
        } else if (i == 52) {
            // The delay is over: the normal acceleration.
            EXPECT_GT(gained, 200.0f * dt) << i;
        }
        velocity = camera.collidedRangeVelocity;
    }
    Run(60, kFrame);
    EXPECT_EQ(camera.collidedRange, 200.0f);
}

TEST_F(FollowCameraCollisionTest, AFocusSphereTouchingTheWorldLeavesTheSmallestRange)
{
    setup->SetFocusHeight(5.0f);
    camera.Update(kFrame);
    EXPECT_EQ(camera.probedRange, 10.0f);
    Run(60, kFrame);
    EXPECT_EQ(camera.collidedRange, 10.0f);
    const Vec3 at = Translation(*camera.GetTransform());
    EXPECT_NEAR(at.x, -10.0f, 1e-3f);
    EXPECT_NEAR(at.z, 5.0f, 1e-3f);
}

// A creature walks along +x beside a long wall that runs 120 to its right, turns left and walks away from
// the wall. Walking, the camera is out at its range; turned, it swings round behind the creature to the
// wall's side and is held 10 in front of it; walking on, it goes out again.
TEST_F(FollowCameraCollisionTest, ACameraBehindACreatureWalkingAndTurningPastAWall)
{
    const float pitch = 0.3f;
    setup->SetPitch(pitch);
    setup->SetFocusHeadingAAbsHint(20.0f);
    camera.SetCollidedRangeNormalAAbsHint(600.0f);
    camera.SetCollidedRangeEmergencyAAbsHint(6000.0f);
    camera.SetCollisionZoomOutDelay(0.3f);
    world.AddWall({-2000, -120, 0}, {2000, -120, 0}, -50.0f, 500.0f);
    Run(30, kFrame);
    const float speed = 150.0f;

    Vec3 at{0, 0, 0};
    for (int i = 0; i < 30; ++i) {
        at.x += speed * kFrame;
        walker->SetTransform(Placement(at));
        camera.Update(kFrame);
        ASSERT_EQ(camera.probedRange, 200.0f) << i;
    }
    const Vec3 walking = Translation(*camera.GetTransform());
    EXPECT_NEAR(walking.x, 150.0f - 200.0f * std::cos(pitch), 0.01f);
    EXPECT_NEAR(walking.y, 0.0f, 0.01f);
    EXPECT_NEAR(walking.z, 50.0f + 200.0f * std::sin(pitch), 0.01f);

    walker->SetTransform(Placement(at, vyk::kHalfPi));
    Run(45, kFrame);
    EXPECT_NEAR(camera.heading, vyk::kHalfPi, 1e-3f);
    // The sphere's centre stops 10 short of the wall, along the line up from the focus.
    const float held = 110.0f / std::cos(pitch);
    EXPECT_NEAR(camera.probedRange, held, 0.1f);
    EXPECT_NEAR(camera.collidedRange, held, 0.1f);
    const Vec3 turned = Translation(*camera.GetTransform());
    EXPECT_NEAR(turned.x, 150.0f, 0.1f);
    EXPECT_NEAR(turned.y, -110.0f, 0.1f);
    EXPECT_NEAR(turned.z, 50.0f + held * std::sin(pitch), 0.1f);

    for (int i = 0; i < 60; ++i) {
        at.y += speed * kFrame;
        walker->SetTransform(Placement(at, vyk::kHalfPi));
        camera.Update(kFrame);
        // Held clear of the wall all the way.
        EXPECT_GT(Translation(*camera.GetTransform()).y, -110.5f) << i;
    }
    EXPECT_EQ(camera.probedRange, 200.0f);
    EXPECT_EQ(camera.collidedRange, 200.0f);
    const Vec3 away = Translation(*camera.GetTransform());
    EXPECT_NEAR(away.x, 150.0f, 0.01f);
    EXPECT_NEAR(away.y, 300.0f - 200.0f * std::cos(pitch), 0.01f);
    EXPECT_NEAR(away.z, 50.0f + 200.0f * std::sin(pitch), 0.01f);
}

// The game's follow: a player 70 tall, 20 deep and 32 wide, the camera 128 behind a focus over its head,
// pitched down 0.3, in a nave between two walls 384 apart, with the game script's collision rates.
class FollowCameraInTheNaveTest : public FollowCameraTest {
protected:
    static constexpr float kHeight = 70.0f;
    static constexpr float kHalfDepth = 10.0f;
    static constexpr float kHalfWidth = 16.0f;
    static constexpr float kWall = 192.0f;
    // The view's half angles: 60 degrees high at an aspect of 4:3.
    static constexpr float kHalfHigh = 0.5235988f;

    FollowCameraInTheNaveTest()
    {
        setup->SetRange(128.0f);
        setup->SetFocusHeight(80.0f);
        setup->SetPitch(0.3f);
        setup->SetFocusHeadingAAbsHint(6.0f);
        camera.SetCollidedRangeNormalAAbsHint(192.0f);
        camera.SetCollidedRangeEmergencyAAbsHint(1920.0f);
        camera.SetCollisionZoomOutDelay(0.5f);
        world.AddFloor(0.0f, 4000.0f);
        world.AddWall({-4000, -kWall, 0}, {4000, -kWall, 0}, 0.0f, 256.0f);
        world.AddWall({-4000, kWall, 0}, {4000, kWall, 0}, 0.0f, 256.0f);
    }

    // Where the point lies in the camera's view: its depth along the view (the camera's +x) and its angles
    // off the view's centre, across (along the camera's y) and up (along its z).
    struct InView {
        float depth;
        float across;
        float up;
    };
    InView Seen(const Vec3& point)
    {
        const Matrix& m = *camera.GetTransform();
        const Vec3 to = point - Translation(m);
        const Vec3 forward{m.m[0][0], m.m[0][1], m.m[0][2]};
        const Vec3 side{m.m[1][0], m.m[1][1], m.m[1][2]};
        const Vec3 up{m.m[2][0], m.m[2][1], m.m[2][2]};
        const float depth = to.Dot(forward);
        return {depth, std::atan2(to.Dot(side), depth), std::atan2(to.Dot(up), depth)};
    }
    // The creature's head is in view, its feet too while the camera is out at the setup's range (pulled in,
    // the camera looks over its head), and the camera is outside its body.
    void ExpectInView(const Creature* walker, int frame)
    {
        const Vec3 at = walker->Position();
        const float halfWide = std::atan(std::tan(kHalfHigh) * (4.0f / 3.0f));
        std::vector<float> heights{kHeight - 10.0f};
        if (camera.collidedRange == setup->Range)
            heights.push_back(0.0f);
        for (const float height : heights) {
            const InView seen = Seen(at + Vec3{0, 0, height});
            EXPECT_GT(seen.depth, 4.0f) << "frame " << frame << ", height " << height;
            EXPECT_LT(std::fabs(seen.up), kHalfHigh) << "frame " << frame << ", height " << height;
            EXPECT_LT(std::fabs(seen.across), halfWide) << "frame " << frame << ", height " << height;
        }
        Matrix inverse;
        walker->GetTransform()->Inverted(&inverse);
        Vec3 local;
        inverse.Transform(&local, Translation(*camera.GetTransform()));
        const bool inside =
            std::fabs(local.x) < kHalfDepth && std::fabs(local.y) < kHalfWidth && local.z < kHeight && local.z > 0;
        EXPECT_FALSE(inside) << "frame " << frame << ": the camera is in the creature's body";
    }
    // The camera's side axis lies level: the horizon is not tilted.
    void ExpectLevel(int frame)
    {
        EXPECT_NEAR(camera.GetTransform()->m[1][2], 0.0f, 1e-5f) << "frame " << frame;
    }
};

// A run down the nave near its wall, a quarter turn away from the wall and a run on: the walls pull the
// camera in as it swings round behind the creature, and all along the creature stays in view, the camera
// out of its body and the horizon level.
TEST_F(FollowCameraInTheNaveTest, AfterARunAndATurnTheCreatureIsInView)
{
    Vec3 at{0, kWall - 70.0f, 0};
    Creature* walker = Make(at);
    FollowAndSettle(walker);
    const float speed = 200.0f;
    int frame = 0;
    for (; frame < 60; ++frame) {
        at.x += speed * kFrame;
        walker->SetTransform(Placement(at));
        camera.Update(kFrame);
        ExpectInView(walker, frame);
        ExpectLevel(frame);
    }
    ASSERT_EQ(camera.collidedRange, 128.0f);
    // A quarter turn to the right over a third of a second, running on toward the other wall.
    float heading = 0.0f;
    for (; frame < 100; ++frame) {
        heading = std::fmax(heading - vyk::kHalfPi / 10.0f, -vyk::kHalfPi);
        at.y -= frame >= 70 ? speed * kFrame : 0.0f;
        walker->SetTransform(Placement(at, heading));
        camera.Update(kFrame);
        ExpectInView(walker, frame);
        ExpectLevel(frame);
    }
    // Swung round to the wall's side, the camera is held off the wall and has come out again as the
    // creature ran from it.
    const Vec3 behind = Translation(*camera.GetTransform());
    EXPECT_LT(behind.y, kWall - 10.0f + 0.1f);
    EXPECT_NEAR(camera.heading, -vyk::kHalfPi, 1e-3f);
}

// Walking back: the creature comes toward the camera, pressing it against the wall behind, turns round and
// walks away; the camera is pulled in over its head and out again, and its horizon stays level throughout.
TEST_F(FollowCameraInTheNaveTest, WalkingBackKeepsTheHorizonLevel)
{
    Vec3 at{0, 0, 0};
    Creature* walker = Make(at, vyk::kHalfPi);
    FollowAndSettle(walker);
    int frame = 0;
    for (; frame < 60; ++frame) {
        // Backwards, toward the camera and the wall behind it.
        at.y = std::fmax(at.y - 100.0f * kFrame, -kWall + 40.0f);
        walker->SetTransform(Placement(at, vyk::kHalfPi));
        camera.Update(kFrame);
        ExpectLevel(frame);
    }
    EXPECT_LT(camera.collidedRange, 128.0f) << "the wall pulled the camera in";
    EXPECT_GE(camera.collidedRange, camera.minCollidedRange);
    // Turned round to walk away from the wall, then away.
    for (float heading = vyk::kHalfPi; frame < 120; ++frame) {
        heading = std::fmax(heading - vyk::kPi / 15.0f, -vyk::kHalfPi);
        if (frame >= 75)
            at.y += 150.0f * kFrame;
        walker->SetTransform(Placement(at, heading));
        camera.Update(kFrame);
        ExpectLevel(frame);
        ExpectInView(walker, frame);
    }
    EXPECT_NEAR(camera.heading, -vyk::kHalfPi, 1e-3f);
    ExpectLevel(frame);
}

// A closed box (a crate's collision) between the camera and the creature pulls the camera in front of it;
// a creature standing there, which the camera's probes do not see, is seen through.
TEST_F(FollowCameraInTheNaveTest, ABoxBehindPullsTheCameraInFrontOfItAndACreatureIsSeenThrough)
{
    Creature* walker = Make({0, 0, 0});
    Make({-60, 0, 0});
    FollowAndSettle(walker);
    EXPECT_EQ(camera.collidedRange, 128.0f) << "the creature behind leaves the camera where it is";

    // A crate 64 a side and 128 high, 40 to 104 behind the creature.
    const float near = -40.0f, far = -104.0f, half = 32.0f, top = 128.0f;
    world.AddWall({near, -half, 0}, {near, half, 0}, 0.0f, top);
    world.AddWall({far, -half, 0}, {far, half, 0}, 0.0f, top);
    world.AddWall({near, -half, 0}, {far, -half, 0}, 0.0f, top);
    world.AddWall({near, half, 0}, {far, half, 0}, 0.0f, top);
    world.AddQuad({near, -half, top}, {far, -half, top}, {far, half, top}, {near, half, top});
    Run(60, kFrame);
    const Vec3 at = Translation(*camera.GetTransform());
    EXPECT_GT(at.x, near) << "in front of the crate";
    EXPECT_LT(camera.collidedRange, 128.0f);
    ExpectInView(walker, 60);
    ExpectLevel(60);
}

} // namespace
} // namespace followtest
