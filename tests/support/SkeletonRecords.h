#pragma once

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <initializer_list>

// The joint records of a model, written the way a test describes a skeleton: each joint's id, the table
// position of its parent (-1 for a root), its bind translation, its flag bits and its level of detail.
namespace skeletontest {

struct Joint {
    int32_t id;
    int32_t parent = -1;
    vyk::Vec3 pivot = {};
    uint32_t flags = 0;
    uint32_t lod = 0;
};

inline vyk::Array<vyk::BoneData> JointRecords(std::initializer_list<Joint> joints)
{
    vyk::Array<vyk::BoneData> records(vyk::AllocKind::Model);
    int32_t index = 0;
    for (const Joint& joint : joints) {
        vyk::BoneData record;
        record.boneIdx = index++;
        record.currentMatrixIndex = joint.id;
        record.parentMatrixIndex = joint.parent;
        record.Pivot_Vec = joint.pivot;
        // The flags word is chanMask in its low half and rotOrder in its high half; the level of detail
        // is its top three bits.
        const uint32_t flags = joint.flags | joint.lod << 29;
        record.chanMask = uint16_t(flags);
        record.rotOrder = uint16_t(flags >> 16);
        records.Add(record);
    }
    return records;
}

} // namespace skeletontest
