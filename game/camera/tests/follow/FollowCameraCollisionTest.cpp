#include "game/camera/tests/follow/FollowCameraFixture.h"

#include "vykSys/math/MathUtil.h"

#include <cmath>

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

} // namespace
} // namespace followtest
