#include "vykAnim/runtime/AnimLink.h"

namespace vyk {

void AnimLink::Init(AnimationInst* newParent, BoneKey newParentKey, BoneKey newChildKey, const Vec3* position,
                    const Vec3* rotation)
{
    updateTime = -1.0f;
    parent = newParent;
    parentKey = newParentKey;
    childKey = newChildKey;
    offsetPosition = position ? *position : Vec3{};
    offsetRotation = rotation ? *rotation : Vec3{};
    locked = false;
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

// The link is stamped once per game time; placing the child at its parent's joint comes with the links'
// solving.
void AnimLink::Update(AnimationInst*, float gameTime)
{
    if (gameTime <= updateTime)
        return;
    updateTime = gameTime;
}

void AnimLink::SetLocked(bool lock, AnimationInst*)
{
    locked = lock && parent;
}

} // namespace vyk
