// Reads clip-bone references from arbitrary bytes as a compiled animation stores them (a kind number,
// then the reference's own fields), resolves their clips against an animation of four clips and asks
// them for their bone transforms in a small skeleton. A reference must never point outside the clips,
// nor a bone query read outside the skeleton, however the fields are damaged.

#include "fuzz/FuzzSupport.h"
#include "game/messages/ClipAndBoneID.h"
#include "tests/support/SkeletonRecords.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/renderdata/AnimationInst.h"

#include <cstdint>
#include <memory>

namespace ClipBoneChunkFuzz {

int TestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (fuzz::SilenceDebugLog(), true);
    (void)silenced;
    static vyk::AnimTables animation = [] {
        vyk::AnimTables tables;
        for (int32_t i = 0; i < 4; ++i)
            tables.clips.Add(vyk::AnimClip{0.0f, 1.0f, 1.0f, nullptr, nullptr, nullptr, nullptr, nullptr, "clip"});
        return tables;
    }();
    static const vyk::Array<vyk::BoneData> joints =
        skeletontest::JointRecords({{0, -1, {1, 2, 3}}, {5, 0, {0, 1, 0}}, {7, 1, {0, 0, 1}}});
    static const vyk::Skeleton skeleton(&joints);

    vyk::MemResourceInput input(data, int32_t(size));
    for (int32_t records = 0; records < 16 && input.BytesLeft() >= 4; ++records) {
        const int32_t kind = input.ReadInt32();
        vyk::Matrix out;
        if (kind == ClipAndBoneID::kKind) {
            std::unique_ptr<vyk::AnimData> made(ClipAndBoneID::CreateFromChunk(input));
            auto& reference = static_cast<ClipAndBoneID&>(*made);
            reference.Link(animation);
            reference.GetBoneTransform(&out, &skeleton);
            reference.ToIndex(animation);
        } else if (kind == ClipAndBoneID2::kKind) {
            std::unique_ptr<vyk::AnimData> made(ClipAndBoneID2::CreateFromChunk(input));
            auto& reference = static_cast<ClipAndBoneID2&>(*made);
            reference.Link(animation);
            reference.GetBoneTransform(0, &out, &skeleton);
            reference.GetBoneTransform(1, &out, nullptr);
            reference.ToIndex(animation);
        }
    }
    return 0;
}

} // namespace ClipBoneChunkFuzz
