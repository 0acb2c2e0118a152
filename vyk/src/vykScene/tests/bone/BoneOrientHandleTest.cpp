/*
 * Drives a BoneOrientHandle on the standing test creature and checks its turn rate, its fade in
 * and out, its target modes, local space, and the weights, offsets and limits it hands to the
 * blend map. A test makes a handle on the shared instance, picks a target and advances time. Step
 * runs the whole animation update, so the bones can be read afterwards; Update advances the handle
 * alone. An update from weight 0 snaps to the target, so a test that wants a gradual turn must
 * first bring the weight up.
 */
#include "vykScene/bone/BoneOrientHandle.h"

#include "vykScene/tests/bone/BoneTestSupport.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace bonetest;

// A half turn about z: a quaternion angle of pi / 2 from the identity.
const Quat kHalfTurn{0.0f, 0.0f, 1.0f, 0.0f};

class BoneOrientHandleTest : public BoneHandleTest {
protected:
    // The default machine is 1 because the creature stands on machine 0. The handle gets a plain
    // pointer to the fixture's instance, so it must be gone before TearDown resets that; a handle
    // local to the test is.
    std::unique_ptr<BoneOrientHandle> Make(vyk::PhysAnimEntity* owner = nullptr, int32_t machine = 1)
    {
        return std::make_unique<BoneOrientHandle>(owner, 0, machine, instance.get(), Everywhere());
    }
    // One update of the handle alone, as its entity makes it.
    static void Update(BoneOrientHandle& handle, float dt) { handle.Update(&dt, nullptr); }
};

// The limit is in radians of quaternion angle per second, which is half the visible turn. At 1 x
// 0.5 s each update takes 0.5 off pi / 2: 1.571, 1.071, 0.571, 0.071, and the last one stops at
// the target instead of passing it.
TEST_F(BoneOrientHandleTest, AHalfTurnAtRateOneTakesFourUpdatesOfHalfASecond)
{
    auto handle = Make();
    handle->SetAngleLimit(1.0f);
    handle->SetOrientation(Quat());
    // Uses up the snap from weight 0 on the identity; without this update the handle would start
    // on the half turn and there would be no turning to measure.
    Update(*handle, 0.5f);
    handle->SetOrientation(kHalfTurn);
    const float remaining[] = {1.071f, 0.571f, 0.071f, 0.0f};
    for (float expected : remaining) {
        Step(0.5f);
        EXPECT_NEAR(QuatAngle(handle->GetOrientation(), kHalfTurn), expected, 1e-3f);
    }
    // The bones the machine wins take the orientation in the world.
    EXPECT_NEAR(QuatAngle(BoneOrientation(kBody), kHalfTurn), 0.0f, 1e-3f);
    EXPECT_NEAR(QuatAngle(BoneOrientation(kArm), kHalfTurn), 0.0f, 1e-3f);
}

// The weight moves by dt / blendTime per update and is held to 0..1. With 0.6 and dt 0.25 the step
// is 0.41667, so the third update would reach 1.25 and gives 1. A blend time of zero or less goes
// the whole way in one update.
TEST_F(BoneOrientHandleTest, TheWeightFadesByTheBlendTimeAndJumpsWithoutOne)
{
    const struct {
        float blendTime;
        std::vector<float> in;
        std::vector<float> out;
    } cases[] = {
        {0.0f, {1.0f, 1.0f}, {0.0f, 0.0f}},
        {-1.0f, {1.0f}, {0.0f}},
        {0.5f, {0.5f, 1.0f, 1.0f}, {0.5f, 0.0f, 0.0f}},
        {0.6f, {0.41667f, 0.83333f, 1.0f}, {0.58333f, 0.16667f, 0.0f}},
    };
    for (const auto& c : cases) {
        // A new handle for each case, so that the fade in starts from weight 0.
        auto handle = Make();
        handle->SetBlendTime(c.blendTime);
        EXPECT_EQ(handle->GetBlendTime(), c.blendTime);
        handle->TrackPosition(Vec3{1, 0, 0});
        for (float expected : c.in) {
            Update(*handle, 0.25f);
            EXPECT_NEAR(handle->GetWeight(), expected, 1e-4f) << c.blendTime;
        }
        // Stop leaves the weight for the following updates to bring down, at the same rate as it
        // rose.
        handle->Stop();
        for (float expected : c.out) {
            Update(*handle, 0.25f);
            EXPECT_NEAR(handle->GetWeight(), expected, 1e-4f) << c.blendTime;
        }
    }
}

TEST_F(BoneOrientHandleTest, TheFirstUpdateFromWeightZeroSnapsToTheTarget)
{
    auto handle = Make();
    // A low limit makes a snap easy to tell from a turn: in one step of 0.1 s a turn covers only
    // 0.01 of the pi / 2 between the two orientations.
    handle->SetAngleLimit(0.1f);
    handle->SetOrientation(kHalfTurn);
    Step(0.1f);
    EXPECT_NEAR(QuatAngle(handle->GetOrientation(), kHalfTurn), 0.0f, 1e-3f) << "snapped";
    handle->SetOrientation(Quat());
    Step(0.1f);
    // Now that the weight is above 0 the limit counts, and the handle has left the half turn by
    // just 0.01.
    EXPECT_NEAR(QuatAngle(handle->GetOrientation(), kHalfTurn), 0.01f, 1e-4f) << "turns 0.1 x 0.1";

    // Faded out to 0 (no blend time), it snaps again on the next tracking call; meanwhile it applies
    // nothing, and the pose beneath shows through.
    handle->Stop();
    Step(0.1f);
    EXPECT_EQ(handle->GetWeight(), 0.0f);
    // At weight 0 a further step must leave the orientation exactly as it was, hence the exact
    // comparison below.
    const Quat faded = handle->GetOrientation();
    Step(0.1f);
    EXPECT_EQ(handle->GetOrientation(), faded);
    EXPECT_NEAR(QuatAngle(BoneOrientation(kArm), Quat()), 0.0f, 1e-3f) << "the pose beneath shows";
    handle->SetOrientation(Quat());
    Step(0.1f);
    // The handle was still close to the half turn, so only a snap can reach the identity within
    // this step.
    EXPECT_NEAR(QuatAngle(handle->GetOrientation(), Quat()), 0.0f, 1e-3f);
}

TEST_F(BoneOrientHandleTest, WhileSuspendedTheBonesKeepTheLastOrientationAndWeight)
{
    auto handle = Make();
    handle->SetAngleLimit(1.0f);
    handle->SetBlendTime(1.0f);
    handle->SetOrientation(kHalfTurn);
    // Half of the blend time of 1 s brings the weight to 0.5, so the arm shows a partly blended
    // pose that differs from both the animation and the target.
    Step(0.5f);
    const Quat held = handle->GetOrientation();
    const Quat shown = BoneOrientation(kArm);
    // From here neither the new target nor Stop may show in the orientation, the weight or the
    // bones, although both calls are made.
    handle->flags |= BoneOrientHandle::kSuspended;
    handle->SetOrientation(Quat());
    Step(0.5f);
    handle->Stop();
    Step(0.5f);
    EXPECT_EQ(handle->GetOrientation(), held);
    EXPECT_EQ(handle->GetWeight(), 0.5f);
    EXPECT_NEAR(QuatAngle(BoneOrientation(kArm), shown), 0.0f, 1e-3f);
    // The cast makes the complement an unsigned 32-bit mask, like the flags it is applied to.
    handle->flags &= ~uint32_t(BoneOrientHandle::kSuspended);
    Step(0.5f);
    // The Stop made during the suspension was kept: the fade begins with this step and takes 0.5 /
    // 1.0 off the held 0.5.
    EXPECT_EQ(handle->GetWeight(), 0.0f);
}

TEST_F(BoneOrientHandleTest, EachTargetModeSetsItsFlagsAndIsActive)
{
    auto target = Standing(Vec3{0, 5, 0});
    auto handle = Make();
    // Starts from a single known bit that no mode owns, to show that changing the mode or stopping
    // leaves it alone.
    handle->flags = BoneOrientHandle::kApplyOffsetRotation;
    const struct {
        const char* name;
        void (*call)(BoneOrientHandle&, vyk::PhysAnimEntity*);
        uint32_t mode;
    } cases[] = {
        {"creature", [](BoneOrientHandle& h, vyk::PhysAnimEntity* t) { h.TrackCreature(t, 0); },
         BoneOrientHandle::kTrackCreature},
        {"point", [](BoneOrientHandle& h, vyk::PhysAnimEntity*) { h.TrackPosition(Vec3{1, 2, 3}); },
         BoneOrientHandle::kTrackPosition},
        {"fixed", [](BoneOrientHandle& h, vyk::PhysAnimEntity*) { h.SetOrientation(Quat{0, 0, 2, 0}); },
         BoneOrientHandle::kFixedOrientation},
    };
    // One handle goes through all the modes, so a mode bit left over from the call before would
    // fail the comparison.
    for (const auto& c : cases) {
        c.call(*handle, target.Get());
        EXPECT_EQ(handle->flags, c.mode | BoneOrientHandle::kActive | BoneOrientHandle::kApplyOffsetRotation)
            << c.name;
        // Stop clears only kActive; the mode bit stays set.
        handle->Stop();
        EXPECT_EQ(handle->flags, c.mode | BoneOrientHandle::kApplyOffsetRotation) << c.name;
    }
}

TEST_F(BoneOrientHandleTest, ItLooksFromTheOwnersEyeAlongTheOffsetDirectionThenTurnsByTheOffsetRotation)
{
    // The owner has no model, so its eye lies at its position, (1, 1, 0). Target plus offset is
    // (1, 4, 0), which leaves the look direction (0, 3, 0).
    auto owner = Standing(Vec3{1, 1, 0});
    auto handle = Make(owner.Get());
    // Straight up the y axis once the offset is added: a quarter turn about z.
    handle->targetOffset = Vec3{0, 0, -2};
    handle->TrackPosition(Vec3{1, 4, 2});
    Step(0.1f);
    // The quarter turn about z carries the x axis onto y, so x is the axis that looks at the
    // target.
    const Quat up = Turn(Vec3{0, 0, vyk::kHalfPi});
    EXPECT_NEAR(QuatAngle(handle->GetOrientation(), up), 0.0f, 1e-3f);

    // The offset rotation follows the target's.
    handle->offsetRotation = Turn(Vec3{vyk::kHalfPi, 0, 0});
    handle->flags |= BoneOrientHandle::kApplyOffsetRotation;
    // Stopping and stepping once brings the weight back to 0, so the next tracking call snaps to
    // the new result and the check does not depend on the turn rate.
    handle->Stop();
    Step(0.1f);
    handle->TrackPosition(Vec3{1, 4, 2});
    Step(0.1f);
    Quat expected;
    // The order of the factors matters, since a turn about z and one about x do not commute.
    expected.Multiply(up, handle->offsetRotation);
    EXPECT_NEAR(QuatAngle(handle->GetOrientation(), expected), 0.0f, 1e-3f);
    EXPECT_TRUE(device.DebugLines().Lines().IsEmpty()) << "no line while Display BoneOrients is off";

    // The look line, from the eye to the target, while the flag is on.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DisplayBoneOrients);
    Step(0.1f);
    ASSERT_EQ(device.DebugLines().Lines().Count(), 1);
    const vyk::DebugSegment& line = device.DebugLines().Lines()[0];
    bonetest::ExpectNear(line.pointA, Vec3{1, 1, 0});
    // The line ends at the tracked point itself, without targetOffset, which would have put it at
    // (1, 4, 0).
    bonetest::ExpectNear(line.pointB, Vec3{1, 4, 2});
    EXPECT_EQ(line.colorA, (vyk::Vec4{0, 1, 1, 1}));
}

TEST_F(BoneOrientHandleTest, ACreatureTargetIsFollowedAndHeldWhereItWasOnceItHasGone)
{
    auto target = Standing(Vec3{0, 3, 0});
    // Without an owner the look starts at the origin here, so a target on +y asks for a quarter
    // turn about z and one on -x for a half turn.
    auto handle = Make();
    handle->TrackCreature(target.Get(), 0);
    Step(0.1f);
    EXPECT_NEAR(QuatAngle(handle->GetOrientation(), Turn(Vec3{0, 0, vyk::kHalfPi})), 0.0f, 1e-3f);
    target->SetTransform(bonetest::At(Vec3{-3, 0, 0}));
    // The weight is already 1, so this is a turn and not a snap; a full second is enough for the
    // pi / 4 of quaternion angle to cover.
    Step(1.0f);
    EXPECT_NEAR(QuatAngle(handle->GetOrientation(), Turn(Vec3{0, 0, vyk::kPi})), 0.0f, 1e-3f);
    const Quat last = handle->GetOrientation();
    // Drops the test's reference to the creature. The handle stays active at full weight and keeps
    // its last orientation.
    target = nullptr;
    Step(1.0f);
    EXPECT_EQ(handle->GetOrientation(), last);
    EXPECT_EQ(handle->GetWeight(), 1.0f);
}

TEST_F(BoneOrientHandleTest, InLocalSpaceTheBonesGetTheOrientationRelativeToTheOwner)
{
    // The pose beneath turns neither the root nor the body: in local space the body's rotation is the
    // one handed to the blend map, conj(R) x orientation.
    auto owner = Standing(Vec3{}, 0.5f);
    auto handle = Make(owner.Get());
    // The owner is turned by 0.5 about z and the orientation is 1.25, so the body gets 1.25 - 0.5
    // = 0.75.
    handle->SetLocalSpace(true);
    handle->SetOrientation(Turn(Vec3{0, 0, 1.25f}));
    Step(0.1f);
    EXPECT_NEAR(QuatAngle(BoneOrientation(kBody), Turn(Vec3{0, 0, 0.75f})), 0.0f, 1e-3f);
    handle->SetLocalSpace(false);
    Step(0.1f);
    EXPECT_NEAR(QuatAngle(BoneOrientation(kBody), Turn(Vec3{0, 0, 1.25f})), 0.0f, 1e-3f);
}

TEST_F(BoneOrientHandleTest, BoneWeightsAndLimitsReachTheBlendMap)
{
    auto handle = Make();
    handle->SetOrientation(Turn(Vec3{0, 0, 1.0f}));
    vyk::Map<uint16_t, float> weights;
    // Weight 0 leaves the root in its animated pose, so the body's own rotation has to make the
    // whole turn of 1.0 and runs into its limit of 0.25.
    weights[kRoot] = 0.0f;
    weights[kArm] = 0.0f;
    weights[77] = 0.5f;
    handle->SetBoneWeights(weights);
    vyk::Map<uint16_t, vyk::WorldOrientMatrixMap::Limits> limits;
    limits[kBody] = {Vec3{-1, -1, -0.25f}, Vec3{1, 1, 0.25f}};
    handle->SetBoneAngleLimits(limits);
    Step(0.1f);
    const vyk::WorldOrientBlendMatrixMap* map = handle->GetEntity()->GetBlendMap();
    ASSERT_NE(map->FindBlend(77), nullptr) << "an entry is made for a bone without one";
    // The entry for joint 77 carries the weight but has no source.
    EXPECT_EQ(map->FindBlend(77)->source, nullptr);
    EXPECT_EQ(map->FindBlend(77)->weight, 0.5f);
    Vec3 translation, rotation, scale;
    instance->GetBoneTransform(bonetest::KeyOf(kBody), &translation, &rotation, &scale);
    EXPECT_NEAR(rotation.z, 0.25f, 1e-4f) << "held to its limit";
    EXPECT_NEAR(QuatAngle(BoneOrientation(kArm), Turn(Vec3{0, 0, 0.25f})), 0.0f, 1e-3f)
        << "weight 0: the arm follows the body";
}

// A blend copy sets both the weight and the offset a joint's entry keeps; a joint without one gets one.
TEST_F(BoneOrientHandleTest, BoneBlendsReachTheBlendMapWeightAndOffset)
{
    auto handle = Make();
    handle->SetOrientation(Turn(Vec3{0, 0, 1.0f}));
    vyk::Map<uint16_t, BoneOrientHandle::BoneBlend> blends;
    blends[kArm] = {0.25f, Turn(Vec3{0, 0, 0.5f})};
    blends[78] = {0.75f, vyk::Quat()};
    // No step follows: the setter writes to the blend map at once, and the map is read directly.
    handle->SetBoneBlends(blends);
    const vyk::WorldOrientBlendMatrixMap* map = handle->GetEntity()->GetBlendMap();
    ASSERT_NE(map->FindBlend(kArm), nullptr);
    EXPECT_EQ(map->FindBlend(kArm)->weight, 0.25f);
    EXPECT_NEAR(QuatAngle(map->FindBlend(kArm)->offset, Turn(Vec3{0, 0, 0.5f})), 0.0f, 1e-5f);
    ASSERT_NE(map->FindBlend(78), nullptr) << "an entry is made for a bone without one";
    EXPECT_EQ(map->FindBlend(78)->source, nullptr);
    EXPECT_EQ(map->FindBlend(78)->weight, 0.75f);
}

// A handle made without an instance logs an error and has no entity. Each call below must then
// return without touching one, and Update reports 0.
TEST_F(BoneOrientHandleTest, WithoutAnInstanceItSaysSoAndItsSettersDoNothing)
{
    BoneOrientHandle handle(nullptr, 0, 1, nullptr, Everywhere());
    EXPECT_TRUE(messages.Has({"Error creating BoneOrientHandle: AnimInst is NULL"}));
    EXPECT_EQ(handle.GetEntity(), nullptr);
    handle.SetOrientation(kHalfTurn);
    handle.SetBoneWeights(vyk::Map<uint16_t, float>());
    vyk::Map<uint16_t, BoneOrientHandle::BoneBlend> blends;
    // One entry, so that SetBoneBlends has something to hand on and is not spared by an empty map.
    blends[1] = {};
    handle.SetBoneBlends(blends);
    handle.SetLocalSpace(true);
    handle.CaptureBoneOrientations();
    float dt = 0.1f;
    EXPECT_EQ(handle.Update(&dt, nullptr), 0);
    EXPECT_EQ(dt, 0.1f) << "the step is left as it is";
}

} // namespace
