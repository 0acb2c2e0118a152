#pragma once

#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// An instance's link to a bone of another instance (a weapon in a hand, a rider on a mount): one of the
// child's joints is kept at the parent joint's pivot, with an offset. The child's bone query updates the
// link once per game time, before its first matrix of that time.
class AnimLink {
public:
    // The kept id bits of a joint key.
    static constexpr uint32_t kIdBits = 0x8FFF;

    // Links to the parent's joint; the update time becomes -1 so that the next query updates.
    void Init(AnimationInst* newParent, BoneKey newParentKey, BoneKey newChildKey, const Vec3* position,
              const Vec3* rotation);
    // The old parent.
    AnimationInst* Unlink();
    // Both joint ids with only kIdBits kept; -1 each when not linked.
    void GetBones(int32_t* parentId, int32_t* childId) const;
    // Called by the child's bone query while linked, once per game time.
    void Update(AnimationInst* child, float gameTime);
    // Enters or leaves the cheap mode, in which the parent's root carries the child.
    void SetLocked(bool lock, AnimationInst* child);

    bool IsLinked() const { return parent != nullptr; }
    AnimationInst* GetParent() const { return parent; }
    bool IsLocked() const { return locked; }
    // The next query updates the link.
    void Invalidate() { updateTime = -1.0f; }

private:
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
