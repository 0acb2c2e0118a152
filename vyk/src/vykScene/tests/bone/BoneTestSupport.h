#pragma once

// What the bone handle tests share: the four-joint creature standing on machine 0 of a state-machine
// animation, a recording render device for the debug lines, the "Debug Common" flags, and entities that
// stand where the tests put them.

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykAnim/lookup/AnimPriority.h"
#include "vykAnim/tests/RuntimeTestSupport.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScene/tests/entity/EntityFakes.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Quat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace bonetest {

using posetest::kArm;
using posetest::kBody;
using posetest::kHead;
using posetest::kRoot;
using posetest::KeyOf;
using vyk::Matrix;
using vyk::Quat;
using vyk::Vec3;

inline void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The angle between two unit quaternions (half the turn between the orientations they stand for). Near 0
// the arc cosine turns the rounding of the dot product into angles of up to about 1e-3.
inline float QuatAngle(const Quat& a, const Quat& b)
{
    return std::acos(std::min(1.0f, std::fabs(a.Dot(b))));
}

inline Quat Turn(const Vec3& euler)
{
    Quat q;
    q.SetEuler(euler);
    return q;
}

inline Matrix At(const Vec3& position, float turnAboutZ = 0.0f)
{
    Matrix m;
    m.RotateZ(turnAboutZ);
    m.SetTranslation(position);
    return m;
}

// A priority table that puts every bone at the priority, above the standing pose's 0.
inline vyk::AnimPriority* Everywhere(int8_t priority = 10)
{
    return new (vyk::AllocKind::AnimationInst) vyk::AnimPriority{0, priority, 0, nullptr};
}

// The creature stands still in its bind pose on machine 0, so that every bone's world orientation is the
// instance's; the handles take the other machines.
class BoneHandleTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        vyk::RenderDevice::SetInstance(&device);
        flags.emplace();
        graph.emplace(animation->data);
        still = reeltest::PackedReel(posetest::kFrames)
                    .Constant(kRoot, vyk::AnimReel::kTranslationField, 0, 0.0f)
                    .Reel("still");
        standing = graph->State("st_stand");
        graph->Test(standing, 1,
                    {runtimetest::Graph::Play(graph->Sequence("sq_stand", {graph->Clip(0, 1, 1, still.Get())}))});
        instance = MakeInstance(&skeleton);
        instance->RequestState(standing, nullptr, 0);
    }
    void TearDown() override
    {
        instance.reset();
        graph.reset();
        still = vyk::RefCountPtr<vyk::AnimReel>();
        flags.reset();
        vyk::RenderDevice::SetInstance(nullptr);
        RuntimeTest::TearDown();
    }

    // One animation update of dt seconds on a new game time.
    void Step(float dt)
    {
        NextFrame(dt);
        instance->Advance(dt, nullptr, nullptr);
    }
    Matrix BoneMatrix(posetest::JointId joint)
    {
        Matrix m;
        instance->GetBoneMatrix(KeyOf(joint), &m);
        return m;
    }
    // Where the instance puts the joint's pivot now.
    Vec3 PivotOf(posetest::JointId joint)
    {
        Vec3 pivot;
        instance->GetBonePivot(KeyOf(joint), &pivot);
        Vec3 world;
        BoneMatrix(joint).Transform(&world, pivot);
        return world;
    }
    Quat BoneOrientation(posetest::JointId joint)
    {
        Quat q;
        q.SetFromMatrix(BoneMatrix(joint));
        return q;
    }
    vyk::AnimStateMachine* Machine(int32_t number) { return instance->GetStateMachine(number); }
    vyk::AnimFilterMgr* ManagerOf(int32_t number)
    {
        vyk::AnimFilterMgr* top = instance->GetFilterHolder()->GetTopManager();
        return top && Machine(number) ? top->FindByMachine(Machine(number)) : nullptr;
    }
    // An entity standing at the position, without a model: its joints all lie at its position.
    vyk::RefCountPtr<entitytest::TestCreature> Standing(const Vec3& position, float turnAboutZ = 0.0f)
    {
        return vyk::RefCountPtr<entitytest::TestCreature>(
            new entitytest::TestCreature(At(position, turnAboutZ), nullptr, nullptr));
    }

    LogCapture messages;
    vyk::RecordingRenderDevice device;
    std::optional<vyktest::DebugFlagScope> flags;
    std::optional<runtimetest::Graph> graph;
    std::unique_ptr<vyk::AnimInst> instance;
    vyk::RefCountPtr<vyk::AnimReel> still;
    int32_t standing = 0;
};

} // namespace bonetest
