#include "vykScene/bone/BoneMemoryHandle.h"

#include "vykScene/tests/bone/BoneTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace bonetest;

// A creature that walks along x at 10 a second while it turns about z at 1 radian a second; the handle
// records its (only) joint.
class BoneMemoryHandleTest : public BoneHandleTest {
protected:
    void SetUp() override
    {
        BoneHandleTest::SetUp();
        walker = Standing(Vec3{});
        handle = std::make_unique<BoneMemoryHandle>(walker.Get(), 0, 1, instance.get(), Everywhere());
    }
    void TearDown() override
    {
        handle.reset();
        walker = nullptr;
        BoneHandleTest::TearDown();
    }

    // The creature moves to where it is at the handle's clock after dt more, then the animation updates.
    void Walk(float dt)
    {
        const float at = handle->GetClock() + dt;
        walker->SetTransform(bonetest::At(Vec3{10.0f * at, 0, 0}, at));
        Step(dt);
    }

    vyk::RefCountPtr<entitytest::TestCreature> walker;
    std::unique_ptr<BoneMemoryHandle> handle;
};

TEST_F(BoneMemoryHandleTest, BonesTakeTheRecordOfTheirDelayBlendedOrTheOldestBeyondTheHistory)
{
    const struct {
        posetest::JointId joint;
        float delay;
        float x;
        float turn;
    } cases[] = {
        {kBody, 0.0f, 5.0f, 0.5f},
        // Half way between the records of 0.3 and 0.4.
        {kHead, -0.15f, 3.5f, 0.35f},
        // Before the first record, at 0.1.
        {kArm, -10.0f, 1.0f, 0.1f},
    };
    for (const auto& c : cases)
        handle->AddBone(c.joint, c.delay);
    for (int i = 0; i < 5; ++i)
        Walk(0.1f);
    NextFrame(0.1f);
    for (const auto& c : cases) {
        ExpectNear(PivotOf(c.joint), Vec3{c.x, 0, 0}, 1e-3f);
        EXPECT_NEAR(QuatAngle(BoneOrientation(c.joint), Turn(Vec3{0, 0, c.turn})), 0.0f, 1e-3f) << c.delay;
    }
    EXPECT_EQ(handle->History().Count(), 5);
    EXPECT_FLOAT_EQ(handle->History().Front().time, 0.5f);
}

TEST_F(BoneMemoryHandleTest, TheHistoryKeepsOneRecordBeyondTheEarliestDelayWhichNeverGrowsBack)
{
    handle->AddBone(kBody, -0.25f);
    handle->SetBoneDelay(kBody, -0.05f);
    handle->AddBone(77, -5.0f);
    handle->SetBoneDelay(77, -5.0f);
    EXPECT_EQ(handle->GetEarliestDelay(), -0.25f) << "joint 77 is not in the skeleton";
    for (int i = 0; i < 10; ++i)
        Walk(0.1f);
    // 0.8 and 0.9 lie within 0.25 of 1.0 before it is recorded; 0.7 is the one record beyond.
    ASSERT_EQ(handle->History().Count(), 4);
    EXPECT_NEAR(handle->History().Back().time, 0.7f, 1e-4f);
    NextFrame(0.1f);
    ExpectNear(PivotOf(kBody), Vec3{9.5f, 0, 0}, 1e-3f);
}

TEST_F(BoneMemoryHandleTest, ClearingTheHistoryHasTheBonesEvaluatedAfresh)
{
    handle->AddBone(kBody, 0.0f);
    Walk(0.1f);
    // Queried within the same game time, the bones come from the cache until it is cleared.
    const vyk::Matrix before = BoneMatrix(kBody);
    walker->SetTransform(bonetest::At(Vec3{7, 0, 0}));
    float dt = 0.1f;
    handle->Update(&dt, nullptr);
    EXPECT_EQ(BoneMatrix(kBody), before);
    handle->ClearHistory();
    EXPECT_TRUE(handle->History().IsEmpty());
    ExpectNear(PivotOf(kBody), Vec3{7, 0, 0});
}

TEST_F(BoneMemoryHandleTest, NoStepRecordsNothingAndDeletingTheHandleTakesItOffTheMachine)
{
    handle->AddBone(kBody, -0.1f);
    Walk(0.1f);
    for (float dt : {0.0f, -0.1f}) {
        float step = dt;
        handle->Update(&step, nullptr);
        EXPECT_EQ(step, 0.0f);
        EXPECT_EQ(handle->History().Count(), 1) << dt;
        EXPECT_FLOAT_EQ(handle->GetClock(), 0.1f) << dt;
    }
    ASSERT_EQ(Machine(1)->funcState, handle->GetEntity());
    handle.reset();
    EXPECT_EQ(Machine(1)->funcState, nullptr);
    EXPECT_EQ(ManagerOf(1), nullptr);
    Step(0.1f);
}

} // namespace
