/*
 * Checks two animation records that pair a clip with one bone or with two, from creation to use. A
 * record starts from numbers, script arguments or a binary stream and stores its clip as a
 * reference number, which FromIndex turns back into a pointer into the animation's clip table.
 * Asked for a bone's transform, it looks the bone up in the skeleton it is given and caches the
 * result, so later skeletons no longer matter.
 */
#include "game/messages/ClipAndBoneID.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SkeletonRecords.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykRender/renderdata/AnimationInst.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace clipbonetest {

using skeletontest::JointRecords;
using vyk::Vec3;

// An animation's tables with four clips that play no reel.
vyk::AnimTables FourClips()
{
    vyk::AnimTables data;
    // Valid indexes are 0 to 3. The tests expect clip i to be stored as 2 * i + 1, so clip 0
    // becomes 1 and clip 3 becomes 7, which leaves 0 free to mean no clip.
    for (int32_t i = 0; i < 4; ++i)
        data.clips.Add(vyk::AnimClip{0.0f, 1.0f, 1.0f, nullptr, nullptr, nullptr, nullptr, nullptr, "clip"});
    return data;
}

Vec3 Translation(const vyk::Matrix& m)
{
    Vec3 t;
    m.GetTranslation(&t);
    return t;
}

// Expects a one-bone record of bone and clip reference number and a two-bone record of its bones and
// number, neither with a transform worked out.
void ExpectRecords(const vyk::AnimData& one, int32_t bone, uint32_t clip, const vyk::AnimData& two, int32_t bone0,
                   int32_t bone1, uint32_t clip2)
{
    // The casts are unchecked, so the one-bone record must be passed first and the two-bone record
    // second.
    const auto& first = static_cast<const ClipAndBoneID&>(one);
    const auto& second = static_cast<const ClipAndBoneID2&>(two);
    EXPECT_EQ(first.boneID, bone);
    EXPECT_EQ(first.clipNumber, clip);
    EXPECT_EQ(first.cached, 0);
    EXPECT_EQ(second.boneID[0], bone0);
    EXPECT_EQ(second.boneID[1], bone1);
    EXPECT_EQ(second.clipNumber, clip2);
    EXPECT_EQ(second.cachedTransform[1].kind, vyk::Matrix::kIdentity);
}

TEST(ClipAndBoneIDTest, ClipsAreStoredAsReferenceNumbersAndNumbersBeyondTheClipsReadAsNone)
{
    LogCapture messages;
    const vyk::AnimTables data = FourClips();
    // This clip lies outside the table, so no index belongs to it and it must be stored as 0, just
    // like null.
    const vyk::AnimClip other{};
    EXPECT_EQ(ClipReferenceNumber(data, nullptr), 0u);
    EXPECT_EQ(ClipReferenceNumber(data, &data.clips[0]), 1u);
    EXPECT_EQ(ClipReferenceNumber(data, &data.clips[3]), 7u);
    EXPECT_EQ(ClipReferenceNumber(data, &other), 0u) << "a clip of another animation";
    EXPECT_EQ(ClipOfReferenceNumber(data, 0), nullptr);
    EXPECT_EQ(ClipOfReferenceNumber(data, 1), &data.clips[0]);
    EXPECT_EQ(ClipOfReferenceNumber(data, 7), &data.clips[3]);
    EXPECT_EQ(messages.Count("beyond the animation's 4 clips"), 0);
    // By the 2 * i + 1 rule 9 would be index 4, one past the last clip. It reads as null with one
    // message, while the 0 above reads as null silently.
    EXPECT_EQ(ClipOfReferenceNumber(data, 9), nullptr);
    EXPECT_EQ(messages.Count("beyond the animation's 4 clips"), 1);

    ClipAndBoneID one(5, 0);
    one.clip = &data.clips[2];
    one.ToIndex(data);
    EXPECT_EQ(one.clipNumber, 5u);
    // Clearing the pointer forces FromIndex to find the clip from the number alone: 5 is 2 * 2 +
    // 1, hence index 2.
    one.clip = nullptr;
    one.FromIndex(data);
    EXPECT_EQ(one.clip, &data.clips[2]);
}

TEST(ClipAndBoneIDTest, ScriptsNameTheClipByIndexAndTheBonesById)
{
    LogCapture messages;
    const vyk::AnimTables data = FourClips();
    vyk::ArgData args[] = {{}, {}, {}, {}};
    // One argument list serves both kinds: the clip index, then the bones. The one-bone record
    // takes 12 and leaves 13 alone, and index 3 is stored as 7 in both.
    args[0].value.integer = 3;
    args[0].type = vyk::ArgData::kInteger;
    args[1].value.integer = 12;
    args[1].type = vyk::ArgData::kInteger;
    args[2].value.integer = 13;
    args[2].type = vyk::ArgData::kInteger;
    args[3].type = vyk::ArgData::kEnd;
    std::unique_ptr<vyk::AnimData> one(ClipAndBoneID::CreateFromScript(&data, 0, args));
    std::unique_ptr<vyk::AnimData> two(ClipAndBoneID2::CreateFromScript(&data, 0, args));
    ExpectRecords(*one, 12, 7, *two, 12, 13, 7);

    // Index 4 is one past the end: the record is still made, but with number 0 for no clip.
    args[0].value.integer = 4;
    std::unique_ptr<vyk::AnimData> beyond(ClipAndBoneID::CreateFromScript(&data, 0, args));
    EXPECT_EQ(static_cast<const ClipAndBoneID&>(*beyond).clipNumber, 0u);
    EXPECT_TRUE(messages.Has({"clip 4 is not a clip of the animation"}));
}

TEST(ClipAndBoneIDTest, BothKindsWriteTheirLabelKindBonesAndClipAndReadBack)
{
    const ClipAndBoneID one(21, 7);
    const ClipAndBoneID2 two(31, 32, 3);
    vyk::MemChunkOutput out(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::Animation);
    one.Write(out);
    two.Write(out);
    const vyk::DataBuffer written = out.Written();
    // Seven four-byte values: kind, bone and clip take 12 bytes, then kind, two bones and clip
    // take 16. That leaves no room for the names the text form carries.
    ASSERT_EQ(written.Size(), 28u);
    vyk::MemResourceInput input(written);
    // The kind has to be consumed here, because CreateFromChunk starts reading at the bones.
    EXPECT_EQ(input.ReadInt32(), ClipAndBoneID::kKind);
    EXPECT_EQ(ClipAndBoneID::kKind, 1);
    std::unique_ptr<vyk::AnimData> readOne(ClipAndBoneID::CreateFromChunk(input));
    EXPECT_EQ(input.ReadInt32(), ClipAndBoneID2::kKind);
    EXPECT_EQ(ClipAndBoneID2::kKind, 2);
    std::unique_ptr<vyk::AnimData> readTwo(ClipAndBoneID2::CreateFromChunk(input));
    ExpectRecords(*readOne, 21, 7, *readTwo, 31, 32, 3);

    vyk::MemChunkOutput text(vyk::ChunkOutput::kText, 256, vyk::AllocKind::Animation);
    two.Write(text);
    const vyk::DataBuffer dump = text.Written();
    const std::string lines(reinterpret_cast<const char*>(dump.Data()), dump.Size());
    EXPECT_NE(lines.find("ClipAndBoneID2"), std::string::npos) << lines;
    EXPECT_NE(lines.find("boneID1"), std::string::npos) << lines;
}

TEST(ClipAndBoneIDTest, TheFirstSkeletonAskedDecidesAndAMissingBoneFallsBackToBoneZero)
{
    LogCapture messages;
    const vyk::AnimTables data = FourClips();
    // Both skeletons have bones 0 and 5 but different root offsets, so the translation shows which
    // one answered.
    const vyk::Array<vyk::BoneData> near = JointRecords({{0, -1, {1, 2, 3}}, {5, 0, {0, 1, 0}}});
    const vyk::Array<vyk::BoneData> far = JointRecords({{0, -1, {7, 8, 9}}, {5, 0, {0, 1, 0}}});
    const vyk::Skeleton first(&near);
    const vyk::Skeleton second(&far);

    // The root's clip transform is the identity: what is left is its offset.
    ClipAndBoneID missing(9, 1);
    missing.FromIndex(data);
    vyk::Matrix out;
    missing.GetBoneTransform(&out, &first);
    EXPECT_EQ(Translation(out), (Vec3{1, 2, 3}));
    EXPECT_EQ(missing.boneID, 0) << "bone 0 for good";
    EXPECT_TRUE(messages.Has({"Unable to find boneID 9 in ClipAndBoneID.  Using bone 0 instead."}));
    missing.GetBoneTransform(&out, &second);
    EXPECT_EQ(Translation(out), (Vec3{1, 2, 3})) << "the cache keeps the first skeleton's answer";

    ClipAndBoneID2 pair(0, 44, 1);
    pair.FromIndex(data);
    // Each slot has its own cache: slot 1 is settled by the second skeleton here, slot 0 by the
    // first one below.
    pair.GetBoneTransform(1, &out, &second);
    EXPECT_EQ(Translation(out), (Vec3{7, 8, 9})) << "a missing second bone no longer ends the program";
    EXPECT_EQ(pair.boneID[1], 0);
    EXPECT_TRUE(messages.Has({"Unable to find boneID 44 in ClipAndBoneID2"}));
    pair.GetBoneTransform(0, &out, &first);
    EXPECT_EQ(Translation(out), (Vec3{1, 2, 3}));
    EXPECT_EQ(pair.cached[0], 1);
    EXPECT_EQ(pair.cached[1], 1);

    // The only bone is 3, so neither bone 9 nor the fallback to bone 0 can be found and the
    // identity is all that is left.
    const vyk::Array<vyk::BoneData> rootless = JointRecords({{3, -1, {1, 1, 1}}});
    const vyk::Skeleton noZero(&rootless);
    ClipAndBoneID lost(9, 1);
    lost.GetBoneTransform(&out, &noZero);
    EXPECT_EQ(out.kind, vyk::Matrix::kIdentity);
    EXPECT_TRUE(messages.Has({"ClipAndBoneID: the skeleton has no bone 0; using the identity."}));
}

} // namespace clipbonetest
