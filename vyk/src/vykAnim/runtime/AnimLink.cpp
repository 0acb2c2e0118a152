/*
 * Hangs one animation instance from a bone of another. LinkTo records the two bones and an offset,
 * and Update then places the child, at most once per game time. An unlocked link solves both
 * bones' frames each time, while a locked one keeps a fixed matrix to the parent's root and skips
 * the child's pose. Update needs a parent to be set.
 */
#include "vykAnim/runtime/AnimLink.h"

#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

// The bone's frame in its instance: the bone's joint matrix after a move to its pivot.
Matrix BoneFrame(AnimationInst& instance, BoneKey key)
{
    Vec3 pivot;
    instance.GetBonePivot(key, &pivot);
    Matrix joint;
    instance.GetBoneMatrix(key, &joint);
    Matrix frame;
    frame.SetTranslation(pivot);
    frame *= joint;
    return frame;
}

} // namespace

void AnimLink::Init(AnimationInst* newParent, BoneKey newParentKey, BoneKey newChildKey, const Vec3* position,
                    const Vec3* rotation)
{
    // A time below zero lets the first Update through even at game time 0.
    updateTime = -1.0f;
    parent = newParent;
    parentKey = newParentKey;
    childKey = newChildKey;
    offsetPosition = position ? *position : Vec3{};
    offsetRotation = rotation ? *rotation : Vec3{};
    locked = false;
}

int32_t AnimLink::LinkTo(AnimationInst* child, const Skeleton* skeleton, AnimationInst* newParent, int32_t parentId,
                         int32_t ownId, const Vec3* position, const Vec3* rotation)
{
    // The old link goes before the checks, so a refused link leaves the child with no parent.
    Unlink();
    if (!skeleton || !newParent)
        return 0;
    const BoneKey newParentKey = newParent->FindBone(parentId);
    if ((BoneKeyId(newParentKey) & kIdBits) > kLargestJointId)
        return 0;
    // Walking up from the new parent also catches a child linked to itself. A loop would make the
    // instances wait on each other's matrices without end.
    for (AnimationInst* above = newParent; above; above = above->GetLinkParent()) {
        if (above == child) {
            DebugPrint("AnimInst::Link: the parent follows this instance already\n");
            return 0;
        }
    }
    const SkeletonJoint* own = skeleton->FindJoint(ownId);
    // An unknown own joint falls back to key 0.
    Init(newParent, newParentKey, own ? own->key : 0, position, rotation);
    return 1;
}

AnimationInst* AnimLink::Unlink()
{
    AnimationInst* old = parent;
    parent = nullptr;
    return old;
}

void AnimLink::GetBones(int32_t* parentId, int32_t* childId) const
{
    if (!parent) {
        *parentId = *childId = -1;
        return;
    }
    *parentId = int32_t(BoneKeyId(parentKey) & kIdBits);
    *childId = int32_t(BoneKeyId(childKey) & kIdBits);
}

// Read left to right: out of the child bone's frame, through the offset, into the parent bone's
// frame.
Matrix AnimLink::LinkMatrix(const Matrix& childFrame) const
{
    const Matrix frame = BoneFrame(*parent, parentKey);
    Matrix link;
    Matrix::InvertGeneral(childFrame, &link);
    Matrix offset;
    offset.SetEulerTranslation(offsetRotation, offsetPosition);
    link *= offset;
    link *= frame;
    return link;
}

Matrix AnimLink::Solve(AnimationInst* child) const
{
    // Clearing the world matrix first measures the child's bone from its own root, so the old
    // placement does not enter the result.
    child->SetWorldMatrix(nullptr);
    return LinkMatrix(BoneFrame(*child, childKey));
}

void AnimLink::Update(AnimationInst* child, float gameTime)
{
    if (gameTime <= updateTime)
        return;
    updateTime = gameTime;
    if (!locked) {
        // The bones cached so far hang from the root, which is among them: moving them moves the pose.
        child->TransformBones(Solve(child));
        return;
    }
    Matrix parentRoot;
    parent->GetBoneMatrix(0, &parentRoot);
    Matrix world = relative;
    world *= parentRoot;
    child->SetWorldMatrix(&world);
}

void AnimLink::SetLocked(bool lock, AnimationInst* child)
{
    if (!parent)
        lock = false;
    // The matrix is worked out only on the change to locked. It holds the child's root relative to
    // the parent's root, so Update can rebuild the world matrix with one multiplication.
    if (lock && !locked) {
        const Matrix w = Solve(child);
        Matrix parentRoot;
        parent->GetBoneMatrix(0, &parentRoot);
        Matrix parentRootInverse;
        Matrix::InvertGeneral(parentRoot, &parentRootInverse);
        child->GetBoneMatrix(0, &relative);
        relative *= w;
        relative *= parentRootInverse;
        Vec3 offset;
        relative.GetTranslation(&offset);
        // Beyond this distance the link stays unlocked, and the next call with lock set tries
        // again.
        if (offset.LengthSquared() > kMaxLockedDistance * kMaxLockedDistance)
            lock = false;
    }
    locked = lock;
}

} // namespace vyk
