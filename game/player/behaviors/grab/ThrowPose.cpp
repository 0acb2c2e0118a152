/*
 * Finds the pose data of a throw from an animation key. ReadThrowPose gathers the player's
 * animation tables and skeleton, and ThrowPoseOf looks up the state under the label ThrowPoseState
 * makes, checks its record and computes both bone transforms. The pose is written only on kFound,
 * so read the status first.
 */
#include "game/player/behaviors/grab/ThrowPose.h"

#include "game/messages/ClipAndBoneID.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/system/Animation.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/text/Symbol.h"

namespace malrek {

std::string ThrowPoseState(const char* key)
{
    std::string label = key ? key : "";
    for (char& c : label) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            c = '_';
    }
    return label;
}

ThrowPose::Status ThrowPoseOf(const vyk::AnimTables* tables, const vyk::Skeleton* skeleton, const char* key,
                              ThrowPose* pose)
{
    if (!tables)
        return ThrowPose::kMissing;
    // An unknown label gives -1, and together with the range check this keeps a bad number from
    // indexing stateDefs.
    const int32_t state = tables->StateIDMap.FindValue(vyk::Symbol::FromText(ThrowPoseState(key).c_str()), -1);
    if (state < 0 || state >= tables->stateDefs.Count() || !tables->stateDefs[state].userData)
        return ThrowPose::kMissing;
    // User data of another type casts to null, so it ends as kMalformed and not kMissing.
    const auto* record = dynamic_cast<const ClipAndBoneID2*>(tables->stateDefs[state].userData);
    if (!record || !record->clip || !skeleton || !skeleton->FindJoint(record->boneID[0]) ||
        !skeleton->FindJoint(record->boneID[1]))
        return ThrowPose::kMalformed;
    // Both bones are the skeleton's, so neither falls back to bone 0.
    int32_t from = record->boneID[0];
    int32_t to = record->boneID[1];
    pose->from = ClipBoneTransform(record->clip, skeleton, &from, "ClipAndBoneID2");
    pose->to = ClipBoneTransform(record->clip, skeleton, &to, "ClipAndBoneID2");
    return ThrowPose::kFound;
}

ThrowPose::Status ReadThrowPose(Creature* player, const char* key, ThrowPose* pose)
{
    // A null player, instance or animation leaves the tables null, which ThrowPoseOf answers with
    // kMissing.
    vyk::AnimationInst* instance = player ? player->GetAnimationInst() : nullptr;
    const vyk::Animation* animation = instance ? instance->GetAnimation() : nullptr;
    return ThrowPoseOf(animation ? animation->GetTables() : nullptr,
                       player ? player->GetModelInstance().GetSkeleton() : nullptr, key, pose);
}

} // namespace malrek
