#pragma once

// Instances of state-machine animations whose tables a test fills by hand, over the four-joint creature
// of the shared pose fixtures.

#include "tests/support/AnimPoseFixtures.h"
#include "tests/support/LogCapture.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimFilterMgr.h"
#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/AnimOwner.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykSys/math/Matrix.h"

#include <memory>
#include <vector>

namespace runtimetest {

// A state-machine animation over tables the test fills; counted like the animations it stands for.
class TablesAnimation : public vyk::Animation {
public:
    const vyk::AnimTables* GetTables() const override { return &data; }

    vyk::AnimTables data;
};

// The entity an instance moves: it keeps every transform it was handed.
class RecordingOwner : public vyk::AnimOwner {
public:
    void SetTransformFromAnimation(const vyk::Matrix& world) override { transforms.push_back(world); }

    std::vector<vyk::Matrix> transforms;
};

inline vyk::AnimClip Clip(const vyk::AnimReel* reel, float in, float out, const vyk::AnimPriority* priority = nullptr,
                          float speed = 1.0f)
{
    vyk::AnimClip clip{};
    clip.in = in;
    clip.out = out;
    clip.speed = speed;
    clip.reel = reel;
    clip.priority = priority;
    return clip;
}

inline vyk::AnimTransition Blend(float duration, const vyk::AnimChan* curve = nullptr)
{
    vyk::AnimTransition blend{};
    blend.blendTime = duration;
    blend.blendCurve = curve;
    return blend;
}

// The symbol manager, the streams and the animation system (its clock and its blending switch), with
// the creature's skeleton and reels and an animation whose tables a test fills before it makes instances.
class RuntimeTest : public reeltest::ReelTest {
protected:
    void SetUp() override
    {
        services = {EngineService::Animation};
        ReelTest::SetUp();
        system = vyk::AnimationSystem::Instance();
        walk = posetest::WalkReel();
        wave = posetest::WaveReel();
        animation = vyk::RefCountPtr<TablesAnimation>(new TablesAnimation);
    }
    void TearDown() override
    {
        animation = vyk::RefCountPtr<TablesAnimation>();
        walk = vyk::RefCountPtr<vyk::AnimReel>();
        wave = vyk::RefCountPtr<vyk::AnimReel>();
        ReelTest::TearDown();
    }

    // A new instance on the skeleton, with no machine yet.
    std::unique_ptr<vyk::AnimInst> MakeInstance(const vyk::Skeleton* on)
    {
        return std::unique_ptr<vyk::AnimInst>(new (vyk::AllocKind::Animation) vyk::AnimInst(animation.Get(), on));
    }
    // Moves the game clock on, so that bone matrices are computed afresh.
    void NextFrame(float seconds = 1.0f / 30.0f) { system->Update(seconds); }

    vyk::AnimationSystem* system = nullptr;
    posetest::FourJointSkeleton skeleton;
    vyk::RefCountPtr<vyk::AnimReel> walk;
    vyk::RefCountPtr<vyk::AnimReel> wave;
    vyk::RefCountPtr<TablesAnimation> animation;
};

} // namespace runtimetest
