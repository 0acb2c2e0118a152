#pragma once

#include "vykAnim/runtime/AnimLink.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/BonePose.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>

namespace vyk {

// What every animation instance that poses a skeleton has, whatever plays its joints: the animation it
// holds, the world matrix, the link to another instance's bone, and the bone matrices, each computed at
// most once per game time, parents first. A derived instance says how a joint's matrix, local transform
// and attribute records come out of what it plays. Interface is AnimationInst or an interface derived
// from it; the runtime's two instances take one each.
template <class Interface>
class SkeletonAnimInst : public Interface {
public:
    // Holds a reference to the animation. skeleton may be null, or hold no joints: the instance then has
    // one joint, a root at the origin.
    SkeletonAnimInst(Animation* played, const Skeleton* skeletonPlayed);
    ~SkeletonAnimInst() override;

    // Blending is off for the call: the states entered start their clips at once.
    int32_t RequestHandleQuiet(ExternalAnim* handle, AnimOwner* owner, int32_t machine) override;
    int32_t RequestStateQuiet(int32_t index, AnimOwner* owner, int32_t machine) override;
    void SetWorldMatrix(const Matrix* world) override;
    // Leaves the link's update time alone.
    int32_t SetWorldMatrixAndReset(const Matrix& world) override;
    Matrix* GetBoneMatrices() override { return jointMatrices.begin(); }
    // A key past the joints gets the root's matrix. Inline, as most queries (a parent's among them) are
    // answered from the cache.
    void GetBoneMatrix(BoneKey key, Matrix* out) override
    {
        const float now = BoneClock();
        if (now > boneStamp)
            StartBoneTime(now);
        if (link.IsLinked())
            link.Update(this, now);
        const uint32_t index = BoneKeyIndex(key);
        const int32_t i = index < uint32_t(JointCount()) ? int32_t(index) : 0;
        if (jointEvaluated[i]) {
            *out = jointMatrices[i];
            return;
        }
        ComputeBoneMatrix(joints[i], out);
        jointMatrices[i] = *out;
        jointEvaluated[i] = 1;
    }
    bool GetGroup0Attributes(uint32_t id, float* out) override { return ReadRecord(AttributeGroup::kGroup0, id, out); }
    bool GetGroup3Attributes(uint32_t id, float* out) override { return ReadRecord(AttributeGroup::kGroup3, id, out); }
    bool GetGroup2Attributes(uint32_t id, float* out) override { return ReadRecord(AttributeGroup::kGroup2, id, out); }
    bool GetGroup1Attributes(uint32_t id, float* out) override { return ReadRecord(AttributeGroup::kGroup1, id, out); }
    // A key past the joints gets the root's transform.
    void GetBoneTransform(BoneKey key, Vec3* translation, Vec3* rotation, Vec3* scale) override;
    // (0, 0, 0) for a key past the joints as well.
    void GetBonePivot(BoneKey key, Vec3* out) override;
    float GetChannelValue(uint32_t) override { return 0.0f; }
    BoneKey FindBone(int32_t id) override;
    bool IsLinked() override { return link.IsLinked(); }
    // 1 when linked; 0 without a skeleton or when the parent lacks the joint.
    int32_t Link(AnimationInst* parent, int32_t parentId, int32_t ownId, const Vec3* offsetPosition,
                 const Vec3* offsetRotation) override;
    AnimationInst* Unlink() override { return link.Unlink(); }
    AnimationInst* GetLinkParent() override { return link.GetParent(); }
    int32_t TransformBones(const Matrix& m) override;
    void GetLinkBones(int32_t* parentId, int32_t* ownId) override { link.GetBones(parentId, ownId); }
    Animation* GetAnimation() override { return this->animation; }
    int32_t ReapplyPose() override
    {
        ClearBoneMarks();
        link.Invalidate();
        return 0;
    }

    const Matrix& GetWorldMatrix() const { return worldMatrix; }
    // The next bone query evaluates the pose afresh, even within the same game time.
    void MarkBonesStale() { boneStamp = -1.0f; }

protected:
    // 1 without joints.
    int32_t JointCount() const { return jointMatrices.Count(); }
    // Joint i, i in [0, JointCount()).
    const SkeletonJoint& Joint(int32_t i) const { return joints[i]; }
    // The joint of the key's index; the root for an index past the joints.
    const SkeletonJoint& JointOf(BoneKey key) const;
    // With an owner, while linked: the owner takes the root joint's world matrix as its transform, and
    // the bones and the link are computed afresh at the next query.
    void HandRootToLinkOwner(AnimOwner* owner);

    // The joint's world matrix when it is not cached; a parent's comes through GetBoneMatrix.
    virtual void ComputeBoneMatrix(const SkeletonJoint& joint, Matrix* out) = 0;
    // The joint's translation, rotation and scale relative to its parent now.
    virtual void JointTransform(const SkeletonJoint& joint, BoneTransform* out) = 0;
    // The group's attribute record of the id, as the four attribute slots answer it.
    virtual bool ReadRecord(AttributeGroup group, uint32_t id, float* out) = 0;
    // Brings what the bone and attribute queries read up to date with the current time.
    virtual void SyncPose() = 0;
    // A new game time has cleared the bone cache.
    virtual void OnBoneCacheCleared() {}

    const Skeleton* skeleton;
    Matrix worldMatrix;
    AnimLink link;
    // The game time at which the bone cache was last cleared.
    float boneStamp = -1.0f;
    // Per joint: whether its matrix is cached, and the cache.
    Array<uint8_t> jointEvaluated;
    Array<Matrix> jointMatrices;

private:
    // The game time the bone cache is kept for.
    static float BoneClock();
    // Clears the cache for a new game time.
    void StartBoneTime(float now);
    void ClearBoneMarks();

    // The skeleton's joints, or the root alone.
    const SkeletonJoint* joints;
    // The reference the base's animation pointer stands for.
    RefCountPtr<Animation> animationRef;
};

extern template class SkeletonAnimInst<AnimationInst>;
extern template class SkeletonAnimInst<AnimMachineInstance>;

} // namespace vyk
