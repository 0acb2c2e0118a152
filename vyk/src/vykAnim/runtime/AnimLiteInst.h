#pragma once

#include "vykAnim/runtime/AnimLink.h"
#include "vykAnim/runtime/BonePose.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykAnim/stream/AnimReelWindow.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>

namespace vyk {

class AnimLite;
class AnimReel;

// A handle naming one reel of a light-weight animation.
class ExtLiteAnim : public ExternalAnim {
public:
    ExtLiteAnim() : ExternalAnim(kLiteReel) {}

    RefCountPtr<AnimReel> reel;
};

// The instance of a light-weight animation: it loops one reel of the list at a time, directly, with no
// state machines, transitions, filter managers, function states, events or levels of detail. Its
// "states" are the reels, named by the reels' own names. Bone matrices are computed at most once per
// game time, parents first.
class AnimLiteInst : public AnimationInst {
public:
    // Advance's result at the end of the reel: all three status bits of machine 0.
    static constexpr uint32_t kReelEnded = 7;

    // skeleton may be null: the instance then has one joint. Plays nothing until a reel is requested.
    AnimLiteInst(AnimLite* lite, const Skeleton* skeleton);
    ~AnimLiteInst() override;

    // The reel whose name's text is the name's, byte by byte; "default" names a single reel that a cell
    // group holds. -1 when none.
    int32_t FindState(const Symbol& name) override;
    // The current reel's name.
    const char* GetStateName(int32_t machine) override;
    int32_t RequestHandle(ExternalAnim* handle, AnimOwner* owner, int32_t machine) override;
    // An index of the list plays that reel from its start: 1. Anything else changes nothing: 0.
    int32_t RequestState(int32_t index, AnimOwner* owner, int32_t machine) override;
    int32_t RequestHandleQuiet(ExternalAnim* handle, AnimOwner* owner, int32_t machine) override;
    int32_t RequestStateQuiet(int32_t index, AnimOwner* owner, int32_t machine) override;
    // Loops the reel: kReelEnded at its end, with what the step did not use left in dt; the wrap is taken
    // at the next step. Without a reel: 0, dt as it was.
    uint32_t Advance(float& dt, AnimMotion* motionOut, AnimOwner* owner) override;
    void SetWorldMatrix(const Matrix* world) override;
    int32_t SetWorldMatrixAndReset(const Matrix& world) override;
    Matrix* GetBoneMatrices() override { return m_jointMatrices.begin(); }
    void GetBoneMatrix(BoneKey key, Matrix* out) override;
    bool GetGroup0Attributes(uint32_t id, float* out) override;
    bool GetGroup3Attributes(uint32_t id, float* out) override;
    bool GetGroup2Attributes(uint32_t id, float* out) override;
    bool GetGroup1Attributes(uint32_t id, float* out) override;
    void GetBoneTransform(BoneKey key, Vec3* translation, Vec3* rotation, Vec3* scale) override;
    void GetBonePivot(BoneKey key, Vec3* out) override;
    float GetChannelValue(uint32_t) override { return 0.0f; }
    void Rebuild(const char*) override {}
    void SetReelTime(float time) override { m_time = time; }
    float GetReelTime() override { return m_time; }
    BoneKey FindBone(int32_t id) override;
    bool IsLinked() override { return m_link.IsLinked(); }
    int32_t Link(AnimationInst* parent, int32_t parentId, int32_t ownId, const Vec3* offsetPosition,
                 const Vec3* offsetRotation) override;
    AnimationInst* Unlink() override { return m_link.Unlink(); }
    AnimationInst* GetLinkParent() override { return m_link.GetParent(); }
    int32_t TransformBones(const Matrix& m) override;
    void GetLinkBones(int32_t* parentId, int32_t* ownId) override { m_link.GetBones(parentId, ownId); }
    // A handle for the reel of the name made lower case.
    ExternalAnim* GetStateHandle(const char* name) override;
    void UpdateLod(const RenderDevice*) override {}
    void DescribeState(String* out) override;
    Animation* GetAnimation() override;

    const AnimReel* GetReel() const { return m_reel.Get(); }
    // The joint's ten channel words.
    const BoneChannelSet& GetJointChannels(int32_t joint) const { return m_jointChannels[joint]; }
    uint32_t IsFlagChannelOn() const { return m_flagChannelOn; }

private:
    // Makes the reel current from time 0.
    void Play(AnimReel* reel);
    int32_t JointCount() const;
    // The joint of the key's index; the root for an index outside the skeleton.
    const SkeletonJoint& JointOf(BoneKey key) const;
    // The joint's local transform at the current time.
    void JointTransform(const SkeletonJoint& joint, BoneTransform* out) const;
    // The root joint's id: its channels move the entity.
    uint16_t RootId() const;
    bool ReadRecord(AttributeGroup group, uint32_t id, float* out) const;

    float m_time = 0.0f;
    RefCountPtr<AnimLite> m_lite;
    RefCountPtr<AnimReel> m_reel;
    Matrix m_worldMatrix;
    AnimLink m_link;
    const Skeleton* m_skeleton;
    AnimReelWindow m_reelCursor;
    uint32_t m_flagChannelOn = 0;
    float m_boneStamp = -1.0f;
    Array<uint8_t> m_jointEvaluated;
    Array<Matrix> m_jointMatrices;
    // Per joint: the nine channels, and in place of a claim whether all nine exist.
    Array<BoneChannelSet> m_jointChannels;
};

} // namespace vyk
