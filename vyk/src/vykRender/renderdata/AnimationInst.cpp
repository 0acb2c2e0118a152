#include "vykRender/renderdata/AnimationInst.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

// Which field of a model's joint record feeds which field of a skeleton joint:
//   key     the joint index (high half) and currentMatrixIndex (the joint id, low half);
//   index   the joint's position in the table, which well-formed data also give as boneIdx; taking the position
//           keeps every per-joint array index inside the table whatever a damaged file holds;
//   parent  the joint at parentMatrixIndex (none when negative or outside the table);
//   data    stateMask and stateVal;
//   flags   chanMask (low half) and rotOrder (high half), as the record stores them side by side; lod is
//           its top three bits;
//   pivot   Pivot_Vec;
//   bind    RO_Vec, JO_Vec, Rot_Vec and Scl_Vec.
Skeleton::Skeleton(const Array<BoneData>* joints) : m_joints(AllocKind::Model)
{
    if (!joints)
        return;
    const int32_t count = joints->Count();
    m_joints.AddEach(count, [&](int32_t i) {
        const BoneData& bone = (*joints)[i];
        SkeletonJoint joint;
        joint.key = MakeBoneKey(uint32_t(i), uint32_t(bone.currentMatrixIndex));
        joint.index = i;
        joint.data[0] = bone.stateMask;
        joint.data[1] = bone.stateVal;
        joint.flags = uint32_t(bone.chanMask) | uint32_t(bone.rotOrder) << 16;
        joint.lod = joint.flags >> SkeletonJoint::kLodShift;
        joint.pivot = bone.Pivot_Vec;
        const Vec3* bind[] = {&bone.RO_Vec, &bone.JO_Vec, &bone.Rot_Vec, &bone.Scl_Vec};
        for (int32_t v = 0; v < 4; ++v) {
            joint.bind[v * 3] = bind[v]->x;
            joint.bind[v * 3 + 1] = bind[v]->y;
            joint.bind[v * 3 + 2] = bind[v]->z;
        }
        return joint;
    });
    // Walking the joints in order and putting each at the head of its parent's list leaves the children
    // linked last first.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t parent = (*joints)[i].parentMatrixIndex;
        if (parent < 0 || parent >= count)
            continue;
        SkeletonJoint& joint = m_joints[i];
        joint.parent = &m_joints[parent];
        joint.nextSibling = m_joints[parent].firstChild;
        m_joints[parent].firstChild = &joint;
    }
}

const SkeletonJoint* Skeleton::FindJoint(int32_t id) const
{
    const int16_t wanted = int16_t(id);
    for (const SkeletonJoint& joint : m_joints) {
        if (int16_t(joint.Id()) == wanted)
            return &joint;
    }
    return nullptr;
}

AnimationInst::~AnimationInst() = default;

int32_t AnimationInst::RequestStateByName(const Symbol& name, AnimOwner* owner, int32_t machine)
{
    const int32_t index = FindState(name);
    if (index < 0)
        DebugPrint("Animation %s requested but could not be found\n", name.CText());
    return RequestState(index, owner, machine);
}

int32_t AnimationInst::RequestStateByNameQuiet(const Symbol& name, AnimOwner* owner, int32_t machine)
{
    const int32_t index = FindState(name);
    if (index < 0)
        DebugPrint("Animation %s requested but could not be found\n", name.CText());
    return RequestStateQuiet(index, owner, machine);
}

int16_t* AnimationInst::GetDetailFlagsAddress()
{
    return &detailFlags;
}

int16_t AnimationInst::GetDetailFlags() const
{
    return detailFlags;
}

void AnimationInst::SetReelTime(float) {}

float AnimationInst::GetReelTime()
{
    return 0.0f;
}

const AnimData* AnimationInst::GetStateUserData(int32_t)
{
    return nullptr;
}

void AnimationInst::SetCheapLink(bool) {}

void AnimationInst::DescribeState(String* out)
{
    if (out)
        *out = String();
}

int32_t AnimationInst::GetMachineOfBone(BoneKey)
{
    return 0;
}

BoneKey AnimationInst::FindNearestBone(const Vec3&, Vec3*)
{
    return 0;
}

void AnimationInst::SetDirty(bool) {}

} // namespace vyk
