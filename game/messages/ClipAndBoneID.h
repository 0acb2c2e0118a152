#pragma once

#include "vykAnim/lookup/AnimTables.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/memory/Allocator.h"

#include <cstdint>

class Creature;

namespace vyk {
class ChunkOutput;
class ResourceInput;
class Skeleton;
struct SkeletonJoint;
} // namespace vyk

// The reference number of a clip of the animation (0 for none or a clip not in it), and the clip a number
// names: null for 0 and, with a message, for a number beyond the animation's clips.
uint32_t ClipReferenceNumber(const vyk::AnimTables& data, const vyk::AnimClip* clip);
const vyk::AnimClip* ClipOfReferenceNumber(const vyk::AnimTables& data, uint32_t number);
// The transform of the joint of that id in the clip at its start, moved first by the joint's offset. A
// missing joint falls back to joint 0 (boneID becomes 0, with the message naming the class); a skeleton
// without joint 0, or no skeleton, gives the identity with a message.
vyk::Matrix ClipBoneTransform(const vyk::AnimClip* clip, const vyk::Skeleton* skeleton, int32_t* boneID,
                              const char* className);

// What ClipAndBoneID and ClipAndBoneID2 share: the clip, which is its reference number while written,
// and the making of a record from a chunk.
template <class Record>
class ClipReference : public vyk::AnimData {
public:
    // The fields after the kind, which the caller has read.
    static vyk::AnimData* CreateFromChunk(vyk::ResourceInput& input)
    {
        auto* made = new (vyk::AllocKind::Animation) Record;
        made->Read(input);
        return made;
    }

    // Sets the reference number from the clip pointer, and the pointer from the number.
    void ToIndex(const vyk::AnimTables& data) { clipNumber = ClipReferenceNumber(data, clip); }
    void FromIndex(const vyk::AnimTables& data) { clip = ClipOfReferenceNumber(data, clipNumber); }
    void Link(vyk::AnimTables& data) override { FromIndex(data); }

    const vyk::AnimClip* clip = nullptr;
    uint32_t clipNumber = 0;

protected:
    ClipReference() = default;
    explicit ClipReference(uint32_t clipNumber) : clipNumber(clipNumber) {}
};

// An animation clip and a bone of it, named by an animation script, whose transform at the clip's start
// game code asks for (where a hand will be when a grab begins). The transform is worked out for the first
// skeleton asked and kept for the animation's lifetime. While written, the clip is its reference number:
// 0 for none, else its index in the animation's clips times 2 plus 1.
class ClipAndBoneID : public ClipReference<ClipAndBoneID> {
public:
    // The user-data kind: the first after the engine's.
    static constexpr int32_t kKind = vyk::AnimFuncLookup::kEngineUserDataReaderCount;

    ClipAndBoneID() = default;
    ClipAndBoneID(int32_t boneID, uint32_t clipNumber) : ClipReference(clipNumber), boneID(boneID) {}

    void GetBoneTransform(vyk::Matrix* out, const vyk::Skeleton* skeleton);
    // With the skeleton of the creature's model.
    void GetCreatureBoneTransform(vyk::Matrix* out, Creature* creature);

    // The clip of index argument 0 and the bone of id argument 1.
    static vyk::AnimData* CreateFromScript(const vyk::AnimTables* data, int32_t state, const vyk::ArgData* args);

    void Write(vyk::ChunkOutput& out) const override;
    void Read(vyk::ResourceInput& input) override;

    int32_t boneID = 0;
    vyk::Matrix cachedTransform;
    uint8_t cached = 0;
};

// As ClipAndBoneID, with two bones of the clip.
class ClipAndBoneID2 : public ClipReference<ClipAndBoneID2> {
public:
    static constexpr int32_t kKind = ClipAndBoneID::kKind + 1;

    ClipAndBoneID2() = default;
    ClipAndBoneID2(int32_t bone0, int32_t bone1, uint32_t clipNumber)
        : ClipReference(clipNumber), boneID{bone0, bone1}
    {
    }

    // which is 0 or 1; any other value reads bone 0.
    void GetBoneTransform(int32_t which, vyk::Matrix* out, const vyk::Skeleton* skeleton);
    void GetCreatureBoneTransform(int32_t which, vyk::Matrix* out, Creature* creature);

    // The clip of index argument 0 and the bones of ids arguments 1 and 2.
    static vyk::AnimData* CreateFromScript(const vyk::AnimTables* data, int32_t state, const vyk::ArgData* args);

    void Write(vyk::ChunkOutput& out) const override;
    void Read(vyk::ResourceInput& input) override;

    int32_t boneID[2] = {0, 0};
    uint8_t cached[2] = {0, 0};
    vyk::Matrix cachedTransform[2];
};
