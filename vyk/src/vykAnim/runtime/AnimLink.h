#pragma once

#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// An instance's link to a bone of another instance (a weapon in a hand, a rider on a mount): one of the
// child's joints is kept at the parent joint's pivot, with an offset. The child's bone query updates the
// link once per game time, before its first matrix of that time: the child's pose is solved through its
// bones and moved as a whole onto the parent's bone. In the cheap (locked) mode the parent's root carries
// the child with a fixed relative matrix instead.
class AnimLink {
public:
    // The kept id bits of a joint key.
    static constexpr uint32_t kIdBits = 0x8FFF;
    // A parent joint key whose id, with only kIdBits kept, lies above it names no joint (the absent key,
    // id -1, among them).
    static constexpr uint32_t kLargestJointId = 32766;
    // Locking is refused, silently, when the child would sit further than this from the parent's root.
    static constexpr float kMaxLockedDistance = 120.0f;

    // Links to the parent's joint; the update time becomes -1 so that the next query updates.
    void Init(AnimationInst* newParent, BoneKey newParentKey, BoneKey newChildKey, const Vec3* position,
              const Vec3* rotation);
    // The link an instance makes with its Link slot: its own joint ownId at the parent's joint parentId.
    // Nothing is linked (0) without a skeleton, when the parent lacks the joint, or when the parent
    // follows the child already through links of its own, which would make the bone queries go round for
    // ever. 1 when linked.
    int32_t LinkTo(AnimationInst* child, const Skeleton* skeleton, AnimationInst* newParent, int32_t parentId,
                   int32_t ownId, const Vec3* position, const Vec3* rotation);
    // The old parent.
    AnimationInst* Unlink();
    // Both joint ids with only kIdBits kept; -1 each when not linked.
    void GetBones(int32_t* parentId, int32_t* childId) const;
    // Called by the child's bone query while linked, once per game time.
    void Update(AnimationInst* child, float gameTime);
    // Enters or leaves the cheap mode, in which the parent's root carries the child. An unlinked child
    // does not lock.
    void SetLocked(bool lock, AnimationInst* child);

    bool IsLinked() const { return parent != nullptr; }
    AnimationInst* GetParent() const { return parent; }
    bool IsLocked() const { return locked; }
    // The next query updates the link.
    void Invalidate() { updateTime = -1.0f; }

private:
    // The world transform that takes the child's joint frame onto the parent's joint: the inverse of the
    // frame, then the offsets, then the parent joint's frame at its pivot.
    Matrix LinkMatrix(const Matrix& childFrame) const;
    // The link matrix of the child joint's frame now, the child's world matrix brought up to date first.
    Matrix Solve(AnimationInst* child) const;

    float updateTime = -1.0f;
    AnimationInst* parent = nullptr;
    BoneKey parentKey = 0;
    BoneKey childKey = 0;
    Vec3 offsetPosition;
    Vec3 offsetRotation;
    bool locked = false;
    // Valid while locked.
    Matrix relative;
};

} // namespace vyk
