/*
 * Checks how a throw's start and end pose are looked up in an animation's user data. A key such as
 * GRAB_THROW::MALREK becomes a state name, the state leads to its record, and the record's two
 * bones are read from the skeleton as the from and to matrices. The result separates data that is
 * absent (kMissing) from data that is there but unusable (kMalformed). Each parameterized case
 * builds its own small tables, so the rows share nothing.
 */
#include "game/player/behaviors/grab/ThrowPose.h"

#include "game/messages/ClipAndBoneID.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SkeletonRecords.h"
#include "tests/support/SymbolScope.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/renderdata/AnimationInst.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using malrek::ThrowPose;
using vyk::Vec3;

Vec3 Translation(const vyk::Matrix& m)
{
    Vec3 t;
    m.GetTranslation(&t);
    return t;
}

// Each character that does not fit becomes one underscore, so the two colons of "::" give two;
// digits stay. A null key gives the same empty name as an empty one.
TEST(ThrowPoseTest, TheStateIsTheKeyLoweredWithWhatALabelCannotHoldMadeUnderscores)
{
    EXPECT_EQ(malrek::ThrowPoseState("GRAB_THROW::MALREK"), "grab_throw__malrek");
    EXPECT_EQ(malrek::ThrowPoseState("Grab release 2"), "grab_release_2");
    EXPECT_EQ(malrek::ThrowPoseState(""), "");
    EXPECT_EQ(malrek::ThrowPoseState(nullptr), "");
}

// An animation of two clips whose states are "grab_throw__malrek" (its user data the record under test)
// and "bare" (none), over a skeleton of a root at (0, 0, 5) and a head (id 2) at (0, 0, 38).
struct Case {
    const char* what;
    const char* key;
    // The record the throw state carries: a one-bone record, or a two-bone record of these bones and
    // clip reference number; none at all.
    enum { kNone, kOneBone, kTwoBones } record;
    // Bones are named by id, not by their place in the skeleton: the head is the second joint but
    // has id 2. A one-bone record uses bone0 alone.
    int32_t bone0;
    int32_t bone1;
    // Not a plain index into the clips: 3 is accepted although there are only two, while 0 counts
    // as no clip and 9 is refused.
    uint32_t clip;
    bool skeleton;
    ThrowPose::Status expected;
};

class ThrowPoseCaseTest : public testing::TestWithParam<Case> {};

TEST_P(ThrowPoseCaseTest, OnlyATwoBoneRecordOfAClipAndTheSkeletonsBonesGivesAPose)
{
    const Case& c = GetParam();
    SymbolScope symbols;
    LogCapture log;
    vyk::AnimTables data;
    for (int32_t i = 0; i < 2; ++i)
        data.clips.Add(vyk::AnimClip{0.0f, 1.0f, 1.0f, nullptr, nullptr, nullptr, nullptr, nullptr, "clip"});
    data.stateDefs.Add(vyk::AnimStateDef{});
    data.stateDefs.Add(vyk::AnimStateDef{});
    // The map holds the lowered name, as the lookup converts the key before it searches; the key's
    // own spelling would not be found here.
    data.StateIDMap.Insert(vyk::Symbol::FromText("grab_throw__malrek"), 0);
    data.StateIDMap.Insert(vyk::Symbol::FromText("bare"), 1);
    std::unique_ptr<vyk::AnimData> record;
    if (c.record == Case::kOneBone) {
        auto* one = new ClipAndBoneID(c.bone0, c.clip);
        // FromIndex is handed the tables, so the clips are added to them before any record is
        // made.
        one->FromIndex(data);
        record.reset(one);
    } else if (c.record == Case::kTwoBones) {
        auto* two = new ClipAndBoneID2(c.bone0, c.bone1, c.clip);
        two->FromIndex(data);
        record.reset(two);
    }
    // The state gets a bare pointer while the record stays owned here. For kNone it is null, which
    // leaves the state in place but without data.
    data.stateDefs[0].userData = record.get();
    const vyk::Array<vyk::BoneData> joints = skeletontest::JointRecords({{0, -1, {0, 0, 5}}, {2, 0, {0, 0, 38}}});
    const vyk::Skeleton skeleton(&joints);

    ThrowPose pose;
    EXPECT_EQ(malrek::ThrowPoseOf(&data, c.skeleton ? &skeleton : nullptr, c.key, &pose), c.expected) << c.what;
    // The pose is looked at only on success; for the other results nothing is promised about what
    // it holds.
    if (c.expected == ThrowPose::kFound) {
        EXPECT_EQ(Translation(pose.from), (Vec3{0, 0, 5})) << c.what;
        // The head's position comes back as given: 38, not 43 with the root's 5 added on top.
        EXPECT_EQ(Translation(pose.to), (Vec3{0, 0, 38})) << c.what;
    }
    // The log has been captured since before the record was made, so a bone swapped for bone 0
    // would show whether it happened in making the record or in reading it.
    EXPECT_FALSE(log.Has({"Using bone 0 instead"})) << "a bone is never silently replaced: " << log.All();
}

// The malformed rows each spoil one thing about the first row, such as bone 7, which the skeleton
// lacks. A missing skeleton is malformed too, because the record was found and only its bones
// cannot be placed.
INSTANTIATE_TEST_SUITE_P(
    Records, ThrowPoseCaseTest,
    testing::Values(
        Case{"found", "GRAB_THROW::MALREK", Case::kTwoBones, 0, 2, 3, true, ThrowPose::kFound},
        Case{"no state of the key", "GRAB_RELEASE::MALREK", Case::kTwoBones, 0, 2, 3, true, ThrowPose::kMissing},
        Case{"a state without user data", "bare", Case::kTwoBones, 0, 2, 3, true, ThrowPose::kMissing},
        Case{"the state, no record", "GRAB_THROW::MALREK", Case::kNone, 0, 0, 0, true, ThrowPose::kMissing},
        Case{"one bone", "GRAB_THROW::MALREK", Case::kOneBone, 2, 0, 3, true, ThrowPose::kMalformed},
        Case{"no clip", "GRAB_THROW::MALREK", Case::kTwoBones, 0, 2, 0, true, ThrowPose::kMalformed},
        Case{"a clip beyond the animation's", "GRAB_THROW::MALREK", Case::kTwoBones, 0, 2, 9, true,
             ThrowPose::kMalformed},
        Case{"a first bone the skeleton lacks", "GRAB_THROW::MALREK", Case::kTwoBones, 7, 2, 3, true,
             ThrowPose::kMalformed},
        Case{"a second bone the skeleton lacks", "GRAB_THROW::MALREK", Case::kTwoBones, 0, 7, 3, true,
             ThrowPose::kMalformed},
        Case{"no skeleton", "GRAB_THROW::MALREK", Case::kTwoBones, 0, 2, 3, false, ThrowPose::kMalformed}));

// No creature and no animation tables both count as missing data rather than malformed, the same
// answer as for a state that does not exist.
TEST(ThrowPoseTest, ACreatureWithoutAnAnimationHasNoPose)
{
    ThrowPose pose;
    EXPECT_EQ(malrek::ReadThrowPose(nullptr, "GRAB_THROW::MALREK", &pose), ThrowPose::kMissing);
    EXPECT_EQ(malrek::ThrowPoseOf(nullptr, nullptr, "GRAB_THROW::MALREK", &pose), ThrowPose::kMissing);
}

} // namespace
