/*
 * Runs vyk::FindMarkGround against the fixture's collision, whose fields set what lies below and
 * whose probe list shows what was asked. The tests go from the plain probe, to a second probe that
 * passes through a creature, to the cases that find nothing.
 */
#include "vykScene/creature/MarkGround.h"

#include "vykApp/frame/GameBase.h"
#include "vykScene/tests/creature/CreatureFixtures.h"

#include <gtest/gtest.h>

using vyk::Vec3;

namespace {

class MarkGroundTest : public creaturetest::CreatureFixture {
protected:
    bool Find(const vyk::Collideable* ignore = nullptr)
    {
        // The start height is 50 and the depth 100, so the probe ends at 50 - 100 = -50.
        return vyk::FindMarkGround({10, 20, 50}, 100.0f, ignore, &ground, &normal);
    }

    Vec3 ground;
    Vec3 normal;
};

TEST_F(MarkGroundTest, TheGroundProbeReachesDepthBelowThePosition)
{
    collision.normal = {0.6f, 0.0f, 0.8f};
    Creature& walker = *Make();
    collision.probes.clear();
    ASSERT_TRUE(Find(&walker));
    EXPECT_EQ(ground, (Vec3{10, 20, 0}));
    EXPECT_EQ(normal, (Vec3{0.6f, 0.0f, 0.8f}));
    ASSERT_EQ(collision.probes.size(), 1u);
    EXPECT_EQ(collision.probes[0].start, (Vec3{10, 20, 50}));
    EXPECT_EQ(collision.probes[0].end, (Vec3{10, 20, -50}));
    EXPECT_EQ(collision.probes[0].ignore, &walker);
    EXPECT_EQ(collision.probes[0].mask, 0x20u);
    EXPECT_EQ(collision.probes[0].options, 2u);
}

TEST_F(MarkGroundTest, ACreatureNotDrawnLastFrameIsProbedThrough)
{
    Creature& standing = *Make();
    collision.standing = &standing;
    collision.standingHeight = 30.0f;
    collision.lookThroughMask = 0x8000;

    standing.RenderState().lastDrawnFrame = FrameNumber - 1;
    ASSERT_TRUE(Find());
    EXPECT_EQ(collision.probes.size(), 1u);
    EXPECT_FLOAT_EQ(ground.z, 30.0f);

    collision.probes.clear();
    // Drawn one frame ago, the creature still counts as ground at height 30; two frames ago brings
    // the second probe, whose mask looks through it to the ground at 0.
    standing.RenderState().lastDrawnFrame = FrameNumber - 2;
    ASSERT_TRUE(Find());
    ASSERT_EQ(collision.probes.size(), 2u);
    EXPECT_EQ(collision.probes[1].mask, 0x8000u);
    EXPECT_EQ(collision.probes[1].end, (Vec3{10, 20, -50}));
    EXPECT_FLOAT_EQ(ground.z, 0.0f);
}

TEST_F(MarkGroundTest, NoGroundWithinTheDepthOrNoCollisionIsNoGround)
{
    // Ground at -60 lies 10 below the probe's end at -50.
    collision.groundZ = -60.0f;
    EXPECT_FALSE(Find());
    collision.groundZ = 0.0f;
    collision.hasGround = false;
    EXPECT_FALSE(Find());
    vyk::CollisionManager::Destroy();
    EXPECT_FALSE(Find());
}

} // namespace
