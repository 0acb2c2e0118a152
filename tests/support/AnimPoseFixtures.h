#pragma once

#include "tests/support/SkeletonRecords.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

// A small creature to pose: four joints and two reels that each animate only some of them.
//
//   root (id 0) - body (id 1, 2 up) - head (id 2, 1 up, keeps the body's scale)
//                                   \ arm  (id 3, 1 along x)
//
// The walk animates the root, the body (turning about z, squashed below 0.01 along x) and the arm; the
// wave only the head and the arm. Channels are sampled at 30 frames per second over 31 frames (one
// second). The reels need the symbol manager (a reel test's services).
namespace posetest {

enum JointId : uint16_t {
    kRoot = 0,
    kBody = 1,
    kHead = 2,
    kArm = 3,
};
constexpr int32_t kJointCount = 4;
constexpr int32_t kFrames = 31;
// The body's squash along x: below 0.01, so its children undo it with 100.
constexpr float kBodySquash = 0.005f;

inline vyk::BoneKey KeyOf(JointId id)
{
    // Joints lie in the table in id order.
    return vyk::MakeBoneKey(id, id);
}

struct FourJointRecords {
    vyk::Array<vyk::BoneData> records = skeletontest::JointRecords({
        {kRoot},
        {kBody, 0, {0, 2, 0}},
        {kHead, 1, {0, 1, 0}, vyk::SkeletonJoint::kKeepsParentScale},
        {kArm, 1, {1, 0, 0}},
    });
};

class FourJointSkeleton : private FourJointRecords, public vyk::Skeleton {
public:
    FourJointSkeleton() : vyk::Skeleton(&records) {}
};

// A ramp from `from` to `to` over the reel's frames.
inline std::vector<float> Ramp(float from, float to)
{
    std::vector<float> samples;
    for (int32_t i = 0; i < kFrames; ++i)
        samples.push_back(from + (to - from) * float(i) / float(kFrames - 1));
    return samples;
}

// Root: translation x 0 to 3. Body: rotation z 0 to 1 (radians), scale x the squash. Arm: translation y
// 0 to 2. The head has no channel.
inline vyk::RefCountPtr<vyk::AnimReel> WalkReel()
{
    return reeltest::PackedReel(kFrames)
        .Uncompressed(kRoot, vyk::AnimReel::kTranslationField, 0, Ramp(0, 3))
        .Uncompressed(kBody, vyk::AnimReel::kRotationField, 2, Ramp(0, 1))
        .Constant(kBody, vyk::AnimReel::kScaleField, 0, kBodySquash)
        .Uncompressed(kArm, vyk::AnimReel::kTranslationField, 1, Ramp(0, 2))
        .Reel("walk");
}

// Head: rotation y 0 to 0.5. Arm: rotation x 1 to 0.
inline vyk::RefCountPtr<vyk::AnimReel> WaveReel()
{
    return reeltest::PackedReel(kFrames)
        .Uncompressed(kHead, vyk::AnimReel::kRotationField, 1, Ramp(0, 0.5f))
        .Uncompressed(kArm, vyk::AnimReel::kRotationField, 0, Ramp(1, 0))
        .Reel("wave");
}

} // namespace posetest
