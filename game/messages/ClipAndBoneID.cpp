/*
 * Gives game code the transform of a bone at the start of a clip, and carries the clip and bone
 * through script compiling, writing and reading. A script makes a record with a clip number; Link
 * later turns that number into a clip pointer, which the transform needs. The first request works
 * the transform out through ClipBoneTransform and caches it in the record. Both record types
 * follow the same path, the second with a cache for each of its two bones.
 */
#include "game/messages/ClipAndBoneID.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

namespace {

const vyk::Skeleton* SkeletonOf(Creature* creature)
{
    return creature ? creature->GetModelInstance().GetSkeleton() : nullptr;
}

// The clip of index argument 0 of the animation being compiled, as its reference number: none for an
// index outside its clips.
uint32_t ScriptClipNumber(const vyk::AnimTables* data, const vyk::ArgData* args)
{
    const int32_t index = vyk::ArgData::IntegerAt(args, 0);
    if (!data || index < 0 || index >= data->clips.Count()) {
        DebugPrint("ClipAndBoneID: clip %d is not a clip of the animation\n", index);
        return 0;
    }
    // The added 1 keeps clip 0 apart from none: index 0 becomes 1 and index 3 becomes 7, while 0
    // stays free for no clip.
    return uint32_t(index) * 2 + 1;
}

} // namespace

uint32_t ClipReferenceNumber(const vyk::AnimTables& data, const vyk::AnimClip* clip)
{
    const vyk::AnimClip* first = data.clips.Count() ? &data.clips[0] : nullptr;
    // Only a pointer into this animation's own clip array has an index; a clip of another
    // animation counts as none.
    if (!clip || !first || clip < first || clip >= first + data.clips.Count())
        return 0;
    return uint32_t(clip - first) * 2 + 1;
}

const vyk::AnimClip* ClipOfReferenceNumber(const vyk::AnimTables& data, uint32_t number)
{
    if (number == 0)
        return nullptr;
    // The shift drops the low bit, so 7 gives index 3 again.
    const uint32_t index = number >> 1;
    if (index >= uint32_t(data.clips.Count())) {
        DebugPrint("ClipAndBoneID: clip reference %u lies beyond the animation's %d clips\n", number,
                   data.clips.Count());
        return nullptr;
    }
    return &data.clips[int32_t(index)];
}

vyk::Matrix ClipBoneTransform(const vyk::AnimClip* clip, const vyk::Skeleton* skeleton, int32_t* boneID,
                              const char* className)
{
    vyk::Matrix transform;
    const vyk::SkeletonJoint* joint = skeleton ? skeleton->FindJoint(*boneID) : nullptr;
    if (!joint) {
        // The message must come before boneID is set to 0, or it would name the wrong bone.
        DebugPrint("Unable to find boneID %d in %s.  Using bone 0 instead.", *boneID, className);
        *boneID = 0;
        joint = skeleton ? skeleton->FindJoint(0) : nullptr;
    }
    if (!joint) {
        DebugPrint("%s: the skeleton has no bone 0; using the identity.\n", className);
        return transform;
    }
    // Without a clip the joint's pivot alone makes the transform.
    if (clip)
        clip->GetJointMatrix(*joint, transform, 0.0f);
    vyk::Matrix offset;
    offset.SetTranslation(joint->pivot);
    transform.PreMultiply(offset);
    return transform;
}

void ClipAndBoneID::GetBoneTransform(vyk::Matrix* out, const vyk::Skeleton* skeleton)
{
    // Later calls ignore their skeleton, and a fallback result is cached like any other. A missing
    // bone also leaves boneID at 0, so its message comes once and a later Write stores 0.
    if (!cached) {
        cachedTransform = ClipBoneTransform(clip, skeleton, &boneID, "ClipAndBoneID");
        cached = 1;
    }
    *out = cachedTransform;
}

void ClipAndBoneID::GetCreatureBoneTransform(vyk::Matrix* out, Creature* creature)
{
    GetBoneTransform(out, SkeletonOf(creature));
}

vyk::AnimData* ClipAndBoneID::CreateFromScript(const vyk::AnimTables* data, int32_t, const vyk::ArgData* args)
{
    // Only the number is set here; the clip pointer stays null until Link.
    return new (vyk::AllocKind::Animation) ClipAndBoneID(vyk::ArgData::IntegerAt(args, 1), ScriptClipNumber(data, args));
}

void ClipAndBoneID::Write(vyk::ChunkOutput& out) const
{
    out.WriteTextLine("ClipAndBoneID");
    out.SetLabel("kind").WriteInt32(kKind);
    out.SetLabel("boneID").WriteInt32(boneID);
    out.SetLabel("clip").WriteUInt32(clipNumber);
}

void ClipAndBoneID::Read(vyk::ResourceInput& input)
{
    // The order must match Write: the bone, then the clip number. The kind was read before, to
    // choose this record type.
    boneID = input.ReadInt32();
    clipNumber = input.ReadUInt32();
}

void ClipAndBoneID2::GetBoneTransform(int32_t which, vyk::Matrix* out, const vyk::Skeleton* skeleton)
{
    const int32_t bone = which == 1 ? 1 : 0;
    // Each bone has its own flag, so asking for one does not work out the other.
    if (!cached[bone]) {
        cachedTransform[bone] = ClipBoneTransform(clip, skeleton, &boneID[bone], "ClipAndBoneID2");
        cached[bone] = 1;
    }
    *out = cachedTransform[bone];
}

void ClipAndBoneID2::GetCreatureBoneTransform(int32_t which, vyk::Matrix* out, Creature* creature)
{
    GetBoneTransform(which, out, SkeletonOf(creature));
}

vyk::AnimData* ClipAndBoneID2::CreateFromScript(const vyk::AnimTables* data, int32_t, const vyk::ArgData* args)
{
    return new (vyk::AllocKind::Animation) ClipAndBoneID2(vyk::ArgData::IntegerAt(args, 1),
                                                           vyk::ArgData::IntegerAt(args, 2),
                                                           ScriptClipNumber(data, args));
}

void ClipAndBoneID2::Write(vyk::ChunkOutput& out) const
{
    out.WriteTextLine("ClipAndBoneID2");
    out.SetLabel("kind").WriteInt32(kKind);
    out.SetLabel("boneID0").WriteInt32(boneID[0]);
    out.SetLabel("boneID1").WriteInt32(boneID[1]);
    out.SetLabel("clip").WriteUInt32(clipNumber);
}

void ClipAndBoneID2::Read(vyk::ResourceInput& input)
{
    // Both bones come before the clip number, as Write puts them.
    boneID[0] = input.ReadInt32();
    boneID[1] = input.ReadInt32();
    clipNumber = input.ReadUInt32();
}
