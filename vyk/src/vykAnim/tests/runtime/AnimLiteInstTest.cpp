#include "vykAnim/runtime/AnimLiteInst.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SkeletonRecords.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/text/String.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using reeltest::PackedReel;
using reeltest::S;
using vyk::AnimLite;
using vyk::AnimLiteInst;
using vyk::AnimMotion;
using vyk::AnimReel;
using vyk::Matrix;
using vyk::RefCountPtr;
using vyk::Vec3;

// Samples that rise by step a frame from start.
std::vector<float> Ramp(int32_t frames, float start, float step)
{
    std::vector<float> samples;
    for (int32_t f = 0; f < frames; ++f)
        samples.push_back(start + step * float(f));
    return samples;
}

// Light animations over reels made in memory, with the animation system's clock for the game time.
class AnimLiteInstTest : public reeltest::ReelTest {
protected:
    AnimLiteInstTest() { services = {EngineService::Animation}; }

    // Root id 0 at the origin; joint id 1 above it; joint id 2 in front of joint 1.
    void SetUp() override
    {
        ReelTest::SetUp();
        records = skeletontest::JointRecords({{0}, {1, 0, {0.0f, 0.0f, 10.0f}}, {2, 1, {0.0f, 5.0f, 0.0f}}});
        skeleton = std::make_unique<vyk::Skeleton>(&records);
    }
    void TearDown() override
    {
        instance.reset();
        lite = nullptr;
        skeleton.reset();
        ReelTest::TearDown();
    }

    // An animation of the reels, and its instance on the skeleton (or on none).
    void Play(std::initializer_list<RefCountPtr<AnimReel>> reels, bool withSkeleton = true)
    {
        AnimLite::ReelList list(vyk::AllocKind::Animation);
        for (const RefCountPtr<AnimReel>& reel : reels)
            list.Add(reel);
        lite = new AnimLite(list);
        instance.reset(static_cast<AnimLiteInst*>(lite->CreateInstance(withSkeleton ? skeleton.get() : nullptr)));
    }
    static void NextFrame(float seconds = 1.0f / 30.0f) { vyk::AnimationSystem::Instance()->Update(seconds); }

    vyk::Array<vyk::BoneData> records{vyk::AllocKind::Model};
    std::unique_ptr<vyk::Skeleton> skeleton;
    RefCountPtr<AnimLite> lite;
    std::unique_ptr<AnimLiteInst> instance;
};

TEST_F(AnimLiteInstTest, AdvanceLoopsTheReelAndTakesTheWrapAtTheNextStep)
{
    // 61 samples at 30 a second: 2 seconds.
    Play({PackedReel(61).Uncompressed(1, 0, 0, Ramp(61, 0.0f, 0.01f)).Reel("swing")});
    ASSERT_FLOAT_EQ(instance->GetReel()->GetDuration(), 2.0f);
    struct Step {
        float time;
        uint32_t result;
        float dtLeft;
    };
    const Step steps[] = {{0.75f, 0, 0.0f}, {1.5f, 0, 0.0f}, {2.0f, AnimLiteInst::kReelEnded, 0.25f}, {0.75f, 0, 0.0f}};
    for (const Step& step : steps) {
        float dt = 0.75f;
        EXPECT_EQ(instance->Advance(dt, nullptr, nullptr), step.result) << step.time;
        EXPECT_FLOAT_EQ(instance->GetReelTime(), step.time);
        EXPECT_FLOAT_EQ(dt, step.dtLeft) << step.time;
    }
}

TEST_F(AnimLiteInstTest, RootMotionTurnsTheReelsAxisZeroIntoYAndAxisOneIntoMinusX)
{
    // The root rises along axis 0 by 1 a frame and along axis 1 by 2; it has no rotation or scale.
    Play({PackedReel(31).Uncompressed(0, 1, 0, Ramp(31, 0.0f, 1.0f)).Uncompressed(0, 1, 1, Ramp(31, 0.0f, 2.0f)).Reel("walk")});
    float dt = 0.5f;
    AnimMotion motion;
    instance->Advance(dt, &motion, nullptr);
    EXPECT_NEAR(motion.translation.x, -30.0f, 1e-3f);
    EXPECT_NEAR(motion.translation.y, 15.0f, 1e-3f);
    EXPECT_EQ(motion.translation.z, 0.0f);
    EXPECT_EQ(motion.rotation, Vec3{});
    EXPECT_EQ(motion.scale, Vec3{});
}

TEST_F(AnimLiteInstTest, ReelsAreFoundByTheirOwnNamesAndDefaultOnlyForASingleCellGroupReel)
{
    RefCountPtr<AnimReel> walk = PackedReel(2).Constant(0, 1, 0, 1.0f).Reel("Walk");
    RefCountPtr<AnimReel> idle = PackedReel(2).Constant(0, 1, 0, 2.0f).Reel("idle");
    Play({walk, idle});
    EXPECT_EQ(instance->FindState(S("Walk")), 0);
    EXPECT_EQ(instance->FindState(S("walk")), -1);
    EXPECT_EQ(instance->FindState(S("default")), -1);
    EXPECT_STREQ(instance->GetStateName(0), "Walk");
    EXPECT_EQ(instance->RequestState(1, nullptr, 0), 1);
    EXPECT_STREQ(instance->GetStateName(0), "idle");
    for (int32_t refused : {-1, 2})
        EXPECT_EQ(instance->RequestState(refused, nullptr, 0), 0) << refused;
    EXPECT_STREQ(instance->GetStateName(0), "idle");

    // A handle is looked up in lower case, while names compare byte by byte: a reel named in capitals
    // has no handle.
    EXPECT_EQ(instance->GetStateHandle("Walk"), nullptr);
    vyk::ExternalAnim* handle = instance->GetStateHandle("IDLE");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetKind(), vyk::ExternalAnim::kLiteReel);
    instance->RequestState(0, nullptr, 0);
    EXPECT_EQ(instance->RequestHandle(handle, nullptr, 0), 1);
    EXPECT_STREQ(instance->GetStateName(0), "idle");
    vyk::String text;
    instance->DescribeState(&text);
    EXPECT_STREQ(text.CText(), "idle\n");

    // "default": a reel of a cell group, alone in its animation.
    struct Case {
        const char* group;
        int32_t reels;
        int32_t found;
    };
    for (const Case& c : {Case{"castle", 1, 0}, Case{"", 1, -1}, Case{"castle", 2, -1}}) {
        RefCountPtr<AnimReel> reel = PackedReel(2).Constant(0, 1, 0, 1.0f).Reel("gate_open");
        reel->SetNames(S("gate_open"), S(c.group));
        if (c.reels == 1)
            Play({reel});
        else
            Play({reel, idle});
        EXPECT_EQ(instance->FindState(S("default")), c.found) << c.group << " " << c.reels;
    }
}

TEST_F(AnimLiteInstTest, AttributeRecordsComeStraightFromTheReel)
{
    // Group 3 of id 5: every channel its layout names, field 14 axis 2 included, which the light
    // instance does not read.
    PackedReel reel(2);
    const uint16_t id3 = 0x3005;
    const uint16_t id2 = 0x2005;
    reel.Constant(id2, 10, 0, 4.0f);
    for (auto [field, axis, value] : {std::tuple{14, 0, 1.0f}, {14, 1, 2.0f}, {14, 2, 3.0f}, {15, 0, 4.0f},
                                      {16, 0, 5.0f}, {16, 1, 6.0f}, {17, 0, 8.0f}})
        reel.Constant(id3, uint8_t(field), uint8_t(axis), value);
    Play({reel.Reel("record")});

    float out[10];
    std::fill(std::begin(out), std::end(out), 42.0f);
    EXPECT_TRUE(instance->GetGroup3Attributes(5, out));
    // Constants keep all but the lowest bit of their value.
    EXPECT_THAT(std::vector<float>(out, out + 8),
                testing::Pointwise(testing::FloatEq(), std::vector<float>{1, 2, 42, 4, 5, 6, 42, 8}));

    std::fill(std::begin(out), std::end(out), 42.0f);
    EXPECT_TRUE(instance->GetGroup2Attributes(5, out));
    EXPECT_FLOAT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[1], AnimReel::kMissing);
    EXPECT_EQ(out[9], 1.0f);

    std::fill(std::begin(out), std::end(out), 42.0f);
    EXPECT_FALSE(instance->GetGroup1Attributes(5, out));
    EXPECT_EQ(std::vector<float>(out, out + 7),
              (std::vector<float>{AnimReel::kMissing, AnimReel::kMissing, AnimReel::kMissing, AnimReel::kMissing,
                                  AnimReel::kMissing, AnimReel::kMissing, -1.0f}));
}

TEST_F(AnimLiteInstTest, EachJointKeepsItsNineChannelsAndWhetherItHasThemAll)
{
    PackedReel reel(2);
    for (uint8_t field = 0; field < 3; ++field) {
        for (uint8_t axis = 0; axis < 3; ++axis)
            reel.Constant(1, field, axis, 1.0f);
    }
    reel.Constant(2, 1, 2, 7.0f);
    Play({reel.Reel("full")});
    const vyk::BoneChannelSet& root = instance->GetJointChannels(0);
    const vyk::BoneChannelSet& full = instance->GetJointChannels(1);
    const vyk::BoneChannelSet& part = instance->GetJointChannels(2);
    for (int32_t i = 0; i < vyk::BoneChannelSet::kChannelCount; ++i) {
        EXPECT_EQ(root.channels[i], -1);
        EXPECT_EQ(full.channels[i], i) << i;
        EXPECT_EQ(part.channels[i], i == 5 ? 9 : -1) << i;
    }
    EXPECT_EQ(root.claimed, 0);
    EXPECT_EQ(full.claimed, 1);
    EXPECT_EQ(part.claimed, 0);
}

TEST_F(AnimLiteInstTest, BoneMatricesChainToTheirParentsOncePerGameTime)
{
    // Joint 1 turns a quarter about z over the first second; joint 2 stays in its bind pose.
    Play({PackedReel(31).Uncompressed(1, 0, 2, Ramp(31, 0.0f, vyk::kHalfPi / 30.0f)).Reel("turn")});
    Matrix world;
    world.SetTranslation(Vec3{100.0f, 0.0f, 0.0f});
    instance->SetWorldMatrix(&world);
    NextFrame();
    float dt = 1.0f;
    instance->Advance(dt, nullptr, nullptr);
    Matrix m;
    instance->GetBoneMatrix(vyk::MakeBoneKey(2, 2), &m);
    // Joint 2 stands at (0, 5, 10) in the bind pose: turned about joint 1's (0, 0, 10), then moved.
    Vec3 at;
    m.Transform(&at, Vec3{0.0f, 5.0f, 10.0f});
    EXPECT_NEAR(at.x, 95.0f, 1e-3f);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f);
    EXPECT_NEAR(at.z, 10.0f, 1e-3f);
    instance->GetBoneMatrix(0, &m);
    EXPECT_EQ(m, world);

    // Within the same game time the cache answers, whatever the reel does; the next time computes anew.
    instance->SetReelTime(0.0f);
    instance->GetBoneMatrix(vyk::MakeBoneKey(2, 2), &m);
    m.Transform(&at, Vec3{0.0f, 5.0f, 10.0f});
    EXPECT_NEAR(at.x, 95.0f, 1e-3f);
    NextFrame();
    instance->GetBoneMatrix(vyk::MakeBoneKey(2, 2), &m);
    m.Transform(&at, Vec3{0.0f, 5.0f, 10.0f});
    EXPECT_NEAR(at.x, 100.0f, 1e-3f);
    EXPECT_NEAR(at.y, 5.0f, 1e-3f);
    // A key past the skeleton answers the root.
    instance->GetBoneMatrix(vyk::MakeBoneKey(9, 9), &m);
    EXPECT_EQ(m, world);
}

TEST_F(AnimLiteInstTest, BonePivotsAreTheBindTranslationsAndZeroPastTheSkeleton)
{
    records = skeletontest::JointRecords({{0, -1, {1.0f, 2.0f, 3.0f}}, {1, 0, {0.0f, 0.0f, 10.0f}}});
    skeleton = std::make_unique<vyk::Skeleton>(&records);
    Play({PackedReel(2).Constant(1, 0, 0, 1.0f).Reel("still")});
    const struct {
        vyk::BoneKey key;
        Vec3 pivot;
    } cases[] = {
        {vyk::MakeBoneKey(0, 0), {1.0f, 2.0f, 3.0f}},
        {vyk::MakeBoneKey(1, 1), {0.0f, 0.0f, 10.0f}},
        // Unlike the bone matrix, the pivot of a key past the skeleton is not the root's.
        {vyk::MakeBoneKey(2, 2), {}},
    };
    for (const auto& c : cases) {
        Vec3 pivot{9.0f, 9.0f, 9.0f};
        instance->GetBonePivot(c.key, &pivot);
        EXPECT_EQ(pivot, c.pivot) << vyk::BoneKeyIndex(c.key);
    }
    Play({PackedReel(2).Constant(1, 0, 0, 1.0f).Reel("still")}, false);
    Vec3 pivot{9.0f, 9.0f, 9.0f};
    instance->GetBonePivot(0, &pivot);
    EXPECT_EQ(pivot, Vec3{}) << "without a skeleton";
}

TEST_F(AnimLiteInstTest, AnAnimationWithoutReelsPlaysNothingAndAdvancesNothing)
{
    Play({});
    EXPECT_EQ(instance->GetReel(), nullptr);
    EXPECT_STREQ(instance->GetStateName(0), "");
    float dt = 0.5f;
    AnimMotion motion;
    motion.translation.x = 3.0f;
    EXPECT_EQ(instance->Advance(dt, &motion, nullptr), 0u);
    EXPECT_EQ(dt, 0.5f);
    EXPECT_EQ(motion.translation.x, 3.0f);
    LogCapture log;
    EXPECT_EQ(instance->RequestStateByName(S("walk"), nullptr, 0), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Animation walk requested but could not be found\n");
}

TEST_F(AnimLiteInstTest, TheFlagChannelIsReadAtTheReelTimeWhenTheReelHasOne)
{
    // The root's flag channel rises from 0 to 1 over the second.
    Play({PackedReel(31).Uncompressed(0, 0, AnimReel::kFlagType, Ramp(31, 0.0f, 1.0f / 30.0f)).Reel("flagged")});
    EXPECT_EQ(instance->GetAttributeMask()[vyk::AnimationInst::kAttributeFlags] & 1, 1u);
    float dt = 0.0f;
    instance->Advance(dt, nullptr, nullptr);
    EXPECT_EQ(instance->IsFlagChannelOn(), 0u);
    dt = 0.5f;
    instance->Advance(dt, nullptr, nullptr);
    EXPECT_EQ(instance->IsFlagChannelOn(), 1u);
    vyk::AnimationInst& asAnyInstance = *instance;
    EXPECT_TRUE(asAnyInstance.FlagChannelOn(0)) << "the reel plays as machine 0";
    EXPECT_FALSE(asAnyInstance.FlagChannelOn(1));
}

} // namespace
