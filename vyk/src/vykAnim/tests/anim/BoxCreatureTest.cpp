#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/tests/ShippedCreatureSupport.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Random.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using reeltest::S;
using vyk::AnimationInst;
using vyk::Matrix;

// The game's box creature, model, script and reel as the game ships them, played through its model
// instance as its entity plays it: one step, one game time and one pose a frame.
class BoxCreatureTest : public shippedtest::ShippedCreatureTest {
protected:
    void SetUp() override
    {
        ShippedCreatureTest::SetUp();
        vyk::GlobalRandom.Seed(vyk::Random::kDefaultSeed);
        Make("creatures/box", {"box_walk"}, "box");
    }

    // One frame: the step, the game clock and the world matrix, as an entity runs its creature.
    uint32_t Frame()
    {
        float dt = kFrame;
        const uint32_t status = instance->Advance(dt, nullptr, nullptr);
        EndFrame();
        return status;
    }
};

TEST_F(BoxCreatureTest, ItStandsThenWalksThroughItsModelInstance)
{
    ASSERT_EQ(model->GetSkeleton()->JointCount(), 3);
    EXPECT_STREQ(instance->GetStateName(0), "idle") << "made in its start state";
    EXPECT_EQ(Machine().clip->name, std::string("cl_idle"));
    EXPECT_EQ(Frame(), 7u) << "the one-frame stand ends, and with it the state's sequence";

    // It sets off walking: the walk blends in over 0.3 s, then plays its reel.
    int32_t frames = 1;
    while (std::string(instance->GetStateName(0)) != "walk" && frames < 300) {
        Frame();
        ++frames;
    }
    ASSERT_STREQ(instance->GetStateName(0), "walk");
    EXPECT_EQ(Machine().sequence->name, std::string("sq_walk"));
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(Frame(), 0u) << "the walk plays on";
    const float time = Machine().time;
    EXPECT_GT(time, 0.05f) << "past the blend";

    // Each joint's matrix is the clip's own pose at the machine's time.
    const vyk::AnimClip& walk = *Machine().clip;
    for (int32_t i = 1; i < 3; ++i) {
        Matrix pose, expected;
        instance->GetBoneMatrix(Joint(i).key, &pose);
        walk.GetJointMatrix(Joint(i), expected, time);
        const Matrix a = pose.Expanded();
        const Matrix b = expected.Expanded();
        for (int32_t r = 0; r < 4; ++r) {
            for (int32_t c = 0; c < 4; ++c)
                EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-5f) << "joint " << i << " entry " << r << c;
        }
    }
    Matrix head;
    instance->GetBoneMatrix(Joint(2).key, &head);
    EXPECT_NE(head.Expanded(), Matrix().Expanded()) << "the head moves";
}

// The model's pivots and the reel's translations are both points of the model's space, z up, in the game's
// units: through a whole stride every joint stays within a unit or two of its pivot, and the head's crown
// stays on top of the body, about 70 units up, rather than sinking into it.
TEST_F(BoxCreatureTest, ItStaysUprightWithItsHeadOnItsBodyThroughTheWalk)
{
    EXPECT_EQ(Joint(1).pivot, (vyk::Vec3{0.0f, 0.0f, 32.0f}));
    EXPECT_EQ(Joint(2).pivot, (vyk::Vec3{0.0f, 0.0f, 51.2f}));
    int32_t walked = 0;
    for (int32_t frame = 0; frame < 300; ++frame) {
        Frame();
        walked += std::string(instance->GetStateName(0)) == "walk";
        for (int32_t i = 1; i < 3; ++i) {
            Matrix world;
            instance->GetBoneMatrix(Joint(i).key, &world);
            vyk::Vec3 at;
            world.Transform(&at, Joint(i).pivot);
            EXPECT_LT((at - Joint(i).pivot).Length(), 1.6f) << "joint " << i << " frame " << frame;
        }
        Matrix head;
        instance->GetBoneMatrix(Joint(2).key, &head);
        vyk::Vec3 crown;
        head.Transform(&crown, vyk::Vec3{0.0f, 0.0f, 70.4f});
        EXPECT_GT(crown.z, 67.2f) << "frame " << frame;
    }
    EXPECT_GT(walked, 30) << "the check covers the walk";
}

TEST_F(BoxCreatureTest, ItStopsWalkingNowAndThenWithoutAStateGraphMessage)
{
    LogCapture log;
    int32_t stops = 0;
    std::string previous = instance->GetStateName(0);
    for (int32_t frame = 0; frame < 600; ++frame) {
        Frame();
        const std::string now = instance->GetStateName(0);
        stops += previous == "walk" && now == "idle";
        previous = now;
    }
    EXPECT_GE(stops, 1);
    EXPECT_EQ(log.Count("AnimStateMachine::EnterState"), 0) << log.All();
    EXPECT_EQ(log.Count("TransitionFilterMgr"), 0) << log.All();
}

TEST_F(BoxCreatureTest, ARebuildCompilesTheScriptAgainAndTheOtherInstancesPlayOn)
{
    vyk::AnimModelInst other(Matrix(), model.Get(), animation.Get());
    AnimationInst* second = other.GetAnimationInst();
    for (int32_t i = 0; i < 40; ++i) {
        Frame();
        float dt = kFrame;
        second->Advance(dt, nullptr, nullptr);
    }
    const vyk::AnimTables* before = animation->GetTables();
    const vyk::AnimStateDef* held = static_cast<vyk::AnimInst*>(second)->GetStateMachine(0)->state;

    LogCapture log;
    instance->Rebuild("creatures/broken");
    EXPECT_TRUE(log.Has({"AnimInst::Rebuild: 'creatures/broken' did not compile"})) << log.All();
    EXPECT_EQ(animation->GetTables(), before);
    instance->Rebuild("creatures/box");
    EXPECT_NE(animation->GetTables(), before);
    EXPECT_STREQ(instance->GetStateName(0), "idle") << "the rebuilt instance starts over";
    EXPECT_EQ(Machine().time, 0.0f);

    // The other instance is still in a state of the data it had; that data stays with the animation.
    EXPECT_EQ(static_cast<vyk::AnimInst*>(second)->GetStateMachine(0)->state, held);
    for (int32_t i = 0; i < 60; ++i) {
        float dt = kFrame;
        second->Advance(dt, nullptr, nullptr);
        system->Update(kFrame);
        second->SetWorldMatrix(nullptr);
        Matrix head;
        second->GetBoneMatrix(Joint(2).key, &head);
    }
    EXPECT_EQ(log.Count("AnimStateMachine::EnterState"), 0) << log.All();
}

} // namespace
