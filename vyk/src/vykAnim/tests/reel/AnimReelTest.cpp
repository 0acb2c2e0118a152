/*
 * Exercises how a reel finds, evaluates and measures its channels, and how reels enter and leave a
 * registry. Each test packs channels into a `PackedReel`, turns it into a reference-counted reel
 * with `Reel`, and compares lookups or values with numbers worked out by hand. Channels are
 * addressed either by bone, field and type or by their position in the reel's index, so positions
 * in the expectations depend on the order of that index. The later tests layer two reels into one
 * and let reel and registry die in either order.
 */
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reel/AnimReelRegistry.h"
#include "vykAnim/reel/MultiAnimReel.h"
#include "vykAnim/stream/AnimReelWindow.h"

#include "vykAnim/tests/ReelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace reeltest;
using vyk::AnimReelWindow;
using vyk::ChannelIndexEntry;

class AnimReelTest : public ReelTest {};

// A registry of its own, as the animation system is one.
struct Registry : vyk::AnimReelRegistry {};

// The nine channels of bones 1 and 3, and bone 2's translation x, all constants of value bone * 10 +
// field * 3 + type.
PackedReel NineChannelBones()
{
    // Gives 9 + 1 + 9 = 19 channels: bone 1 at positions 0 to 8, bone 2 at 9, bone 3 at 10 to 18.
    // The cursor test counts on these positions.
    PackedReel reel(2);
    for (uint16_t bone : {1, 2, 3}) {
        for (uint8_t field = 0; field < 3; ++field) {
            for (uint8_t type = 0; type < 3; ++type) {
                if (bone != 2 || (field == 1 && type == 0))
                    reel.Constant(bone, field, type, float(bone * 10 + field * 3 + type));
            }
        }
    }
    return reel;
}

TEST_F(AnimReelTest, FindChannelSearchesTheIndex)
{
    auto reel = NineChannelBones().Reel();
    ASSERT_EQ(reel->GetChannelCount(), 19);
    for (int32_t position = 0; position < reel->GetChannelCount(); ++position) {
        const ChannelIndexEntry& entry = reel->GetIndex()[position];
        EXPECT_EQ(reel->FindChannel(entry.BoneId(), entry.Field(), entry.Type()), position);
    }
    // Three ways to miss: a bone that is present but lacks the channel, a bone before the first
    // one and a bone after the last.
    EXPECT_EQ(reel->FindChannel(2, 0, 0), -1);
    EXPECT_EQ(reel->FindChannel(0, 0, 0), -1);
    EXPECT_EQ(reel->FindChannel(4, 0, 0), -1);
    EXPECT_EQ(reel->EvaluateChannel(2, 0, 0, 0.0f, nullptr), AnimReel::kMissing);
    EXPECT_EQ(reel->EvaluateFirst(2, 0, 0), AnimReel::kMissing);
}

TEST_F(AnimReelTest, FindChannelWithACursorScansForwardFromTheLastHit)
{
    auto reel = NineChannelBones().Reel();
    int32_t cursor = -1;
    // A hit leaves the cursor one past the position found, so asking for channels in index order
    // never goes back over earlier entries. Here the hit at 10 leaves 11, and the hit at 12 leaves
    // 13, which puts (3, 0, 1) at position 11 behind it.
    EXPECT_EQ(reel->FindChannel(3, 0, 0, &cursor), 10);
    EXPECT_EQ(cursor, 11);
    EXPECT_EQ(reel->FindChannel(3, 0, 2, &cursor), 12);
    EXPECT_EQ(cursor, 13);
    // A key behind the cursor is not found by the scan.
    EXPECT_EQ(reel->FindChannel(3, 0, 1, &cursor), -1);
    // The scan stops at the first greater bone.
    cursor = 0;
    EXPECT_EQ(reel->FindChannel(1, 3, 0, &cursor), -1);
    EXPECT_EQ(cursor, 0);
    // A cursor equal to the channel count has nothing left to scan, even though the last entry is
    // the one asked for.
    cursor = 19;
    EXPECT_EQ(reel->FindChannel(3, 2, 2, &cursor), -1);
    auto empty = PackedReel(1).Reel();
    cursor = -1;
    EXPECT_EQ(empty->FindChannel(1, 0, 0, &cursor), -1);
}

TEST_F(AnimReelTest, TaggedConstantsKeepTheirValueAndZeroIsPatternThree)
{
    // Zero is stored as bit pattern 3, not 0. Read back as a float that is a tiny denormal, hence
    // the tolerance of 1e-30 below instead of an exact comparison.
    EXPECT_EQ(ChannelIndexEntry::TagConstant(0.0f), 3u);
    auto reel = PackedReel(2).Constant(1, 1, 0, 0.0f).Constant(1, 1, 1, 1.5f).Constant(1, 1, 2, -2.25f).Reel();
    EXPECT_EQ(reel->GetIndex()[0].value, 3u);
    EXPECT_NEAR(reel->EvaluateChannel(1, 1, 0, 0.3f, nullptr), 0.0f, 1e-30f);
    EXPECT_NEAR(reel->EvaluateChannel(1, 1, 1, 0.3f, nullptr), 1.5f, 1e-6f);
    EXPECT_NEAR(reel->EvaluateFirst(1, 1, 2), -2.25f, 1e-6f);
}

TEST_F(AnimReelTest, DeltasAreTheChangeBetweenTwoTimes)
{
    auto reel = PackedReel(4).Uncompressed(1, 1, 0, {0, 2, 6, 12}).Constant(1, 1, 1, 5.0f).Reel();
    // Frame 1 holds 2 and frame 3 holds 12, so the change is 10 forwards and -10 backwards. A
    // constant changes by exactly 0, while an absent channel still reports `kMissing` rather than
    // 0.
    EXPECT_NEAR(reel->EvaluateDelta(1, 1, 0, Frame(1), Frame(3), nullptr), 10.0f, 1e-4f);
    EXPECT_NEAR(reel->EvaluateDelta(1, 1, 0, Frame(3), Frame(1), nullptr), -10.0f, 1e-4f);
    EXPECT_EQ(reel->EvaluateDelta(1, 1, 1, 0.0f, 1.0f, nullptr), 0.0f);
    EXPECT_EQ(reel->EvaluateDelta(1, 1, 2, 0.0f, 1.0f, nullptr), AnimReel::kMissing);
    EXPECT_NEAR(reel->EvaluateDeltaAt(0, 0.0f, Frame(2), nullptr), 6.0f, 1e-4f);
}

// A position past the index (a stale cursor, a position of another reel) is refused, not read.
TEST_F(AnimReelTest, PositionsOutsideTheIndexAreMissing)
{
    auto reel = PackedReel(4).Uncompressed(1, 1, 0, {0, 2, 6, 12}).Reel();
    // With one channel only position 0 is valid; 1 is the first position past the end.
    for (int32_t position : {-1, 1, 500}) {
        EXPECT_EQ(reel->EvaluateDeltaAt(position, 0.0f, 1.0f, nullptr), AnimReel::kMissing);
        EXPECT_EQ(reel->EvaluateAt(position, 0.0f, nullptr), AnimReel::kMissing);
    }
}

// A pose plan sorts its channels by kind; each value still comes out in its place and exactly as
// EvaluateAt gives it: with no window, with a window sampled at the time (and stepping), at a time the
// window did not sample, inside a window's range and past its ends, before the first frame and after the
// last, and at a time that is not a number.
TEST_F(AnimReelTest, PosePlanGivesEachChannelsValueInItsPlace)
{
    auto reel = PackedReel(4)
                    .Uncompressed(1, 0, 0, {0, 2, 6, 12})
                    .Constant(1, 0, 1, 5.0f)
                    .Quantized(1, 0, 2, LCRecord(1.0f, 0.5f, {0, 10, 20, 30}))
                    .Segments(1, 1, 0, LSCRecord(0.0f, 1.0f, 0.0f, {{2, 4}, {1, 3}}))
                    .Quantized(1, 1, 1, LCRecord(-2.0f, 0.25f, {255, 3, 7, 0}))
                    .Constant(1, 1, 2, 0.0f)
                    .Reel();
    // The index has positions 0 to 5, so -1 and 7 name no channel. Position 2 comes twice, since a
    // plan may ask for a channel more than once and must fill both places.
    const int32_t positions[] = {3, 2, -1, 1, 0, 7, 4, 5, 2};
    constexpr int kCount = 9;
    AnimReel::PosePlan plan;
    reel->MakePosePlan(positions, kCount, &plan);
    // Positions 1 and 5 are constants; 2, 4 and the repeated 2 are quantized. The other four are
    // the uncompressed 0, the segmented 3 and the two invalid positions, which stay in the plan so
    // that their places receive `kMissing`.
    EXPECT_EQ(plan.constants, 2);
    EXPECT_EQ(plan.quantized.Count(), 3);
    EXPECT_EQ(plan.others.Count(), 4);

    AnimReelWindow stepping;
    stepping.stepFlag = 1;
    AnimReelWindow ranged;
    ranged.SetRange(Frame(0.5f), Frame(2.5f), *reel);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (AnimReelWindow* window : {static_cast<AnimReelWindow*>(nullptr), &stepping, &ranged}) {
        for (float frame : {-1.0f, 0.0f, 0.25f, 1.5f, 2.25f, 2.75f, 3.0f, 9.0f}) {
            for (bool sampled : {true, false}) {
                // Frame -1 stands for the time that is not a number.
                const float time = frame < 0.0f ? nan : Frame(frame);
                if (window)
                    window->Sample(sampled ? time : Frame(1.0f), *reel);
                float pose[kCount];
                reel->EvaluatePose(plan, time, window, pose);
                // The comparison is exact, so the plan has to do the same arithmetic as
                // `EvaluateAt`. It also fails if either side yields NaN, because NaN equals
                // nothing, so a NaN time must still give an ordinary value.
                for (int i = 0; i < kCount; ++i)
                    EXPECT_EQ(pose[i], reel->EvaluateAt(positions[i], time, window))
                        << frame << (sampled ? " sampled" : " not sampled") << " channel " << i;
                EXPECT_EQ(pose[2], AnimReel::kMissing);
                EXPECT_EQ(pose[5], AnimReel::kMissing);
            }
        }
    }
}

// 8-bit channels decode between their samples and stop at their last one.
TEST_F(AnimReelTest, QuantizedChannelsInterpolateAndHoldTheirLastSample)
{
    // A sample decodes as 1 + 0.5 * byte, giving 1, 6 and 11. Frame 1.75 lies three quarters of
    // the way from 6 to 11, which is 9.75; frame 5 is past the end and holds 11.
    auto reel = PackedReel(3).Quantized(1, 0, 0, LCRecord(1.0f, 0.5f, {0, 10, 20})).Reel();
    const struct {
        float frame;
        float value;
    } cases[] = {{0.0f, 1.0f}, {0.5f, 3.5f}, {1.0f, 6.0f}, {1.75f, 9.75f}, {2.0f, 11.0f}, {5.0f, 11.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(reel->EvaluateAt(0, Frame(c.frame), nullptr), c.value, 1e-4f) << c.frame;
}

TEST_F(AnimReelTest, FlagChannelIsOnAboveAThousandth)
{
    auto reel = PackedReel(3).Uncompressed(0, 0, 8, {0.0f, 0.001f, 1.0f}).Constant(2, 0, 8, 1.0f).Reel();
    // The comparison is strict: a sample of exactly 0.001 is still off. Bone 1 has no flag channel
    // and reads as off, not as `kMissing`.
    EXPECT_EQ(reel->IsFlagChannelOn(0, Frame(0), nullptr), 0);
    EXPECT_EQ(reel->IsFlagChannelOn(0, Frame(1), nullptr), 0);
    EXPECT_EQ(reel->IsFlagChannelOn(0, Frame(2), nullptr), 1);
    EXPECT_EQ(reel->IsFlagChannelOn(2, 0.0f, nullptr), 1);
    EXPECT_EQ(reel->IsFlagChannelOn(1, 0.0f, nullptr), 0);
}

TEST_F(AnimReelTest, ClassMasksSortBonesByClass)
{
    auto reel = PackedReel(1)
                    .Constant(4, 20, 0, 1.0f)
                    .Constant(5, 0, 8, 1.0f)
                    .Constant(36, 20, 8, 1.0f)
                    .Constant(0x1001, 0, 0, 1.0f)
                    .Constant(0x2003, 0, 0, 1.0f)
                    .Constant(0x3002, 20, 8, 1.0f)
                    .Constant(0x4006, 20, 8, 1.0f)
                    .Reel();
    vyk::ChannelClassMasks masks;
    reel->GetChannelClassMasks(masks);
    // Each bone sets the bit of its number modulo 32, so 4 and 36 share bit 4 in `field20`. The
    // class bits come first: 0x3002 has field 20 and type 8 but sets only `class3000`, and 0x4006
    // sets no bit in the masks checked here.
    EXPECT_EQ(masks.class1000, 1u << 1);
    EXPECT_EQ(masks.class3000, 1u << 2);
    EXPECT_EQ(masks.class2000, 1u << 3);
    EXPECT_EQ(masks.field20, (1u << 4) | (1u << 4));
    EXPECT_EQ(masks.type8, (1u << 5) | (1u << 4));
}

TEST_F(AnimReelTest, DurationIsTheLongestChannelAndAtLeastAFrame)
{
    EXPECT_EQ(PackedReel(1).Reel()->GetDuration(), 0.0f);
    // A reel without channels lasts 0, one with only a constant lasts a single frame whatever its
    // frame count. The 31 samples below span 30 frame steps, which is one second.
    EXPECT_NEAR(PackedReel(10).Constant(1, 0, 0, 1.0f).Reel()->GetDuration(), 0.033333f, 1e-7f);
    std::vector<float> samples(31, 0.0f);
    samples[3] = 1.0f;
    auto reel = PackedReel(31).Constant(1, 0, 0, 1.0f).Uncompressed(2, 0, 0, samples).Reel();
    EXPECT_NEAR(reel->GetDuration(), 1.0f, 1e-6f);
}

TEST_F(AnimReelTest, PlaceChannelReturnsTaggedConstantsAndMovesNothing)
{
    uint8_t object[32];
    uint8_t data[8];
    uint8_t* objectCursor = object;
    uint8_t* dataCursor = data;
    uint32_t tagged = ChannelIndexEntry::TagConstant(4.0f);
    EXPECT_EQ(AnimReel::PlaceChannel(tagged, objectCursor, dataCursor, 9), tagged);
    EXPECT_EQ(objectCursor, object);
    EXPECT_EQ(dataCursor, data);
}

TEST_F(AnimReelTest, MultiReelLetsTheLayeredReelWin)
{
    Registry system;
    // Bone 2 is in both reels and must appear once, so 3 + 3 channels merge into 5. Neither source
    // is given a registry; only the combined reel enters `system`, under the joined name.
    auto base = PackedReel(20).Constant(1, 0, 0, 1.0f).Constant(2, 0, 0, 2.0f).Constant(4, 0, 0, 4.0f).Reel("a");
    auto layered = PackedReel(10)
                       .Constant(2, 0, 0, 20.0f)
                       .Uncompressed(3, 0, 0, std::vector<float>(10, 0.0f))
                       .Constant(5, 0, 0, 50.0f)
                       .Reel("b");
    vyk::RefCountPtr<AnimReel> multi(new vyk::MultiAnimReel(base.Get(), layered.Get(), &system));
    EXPECT_STREQ(multi->GetName().CText(), "a+b");
    EXPECT_EQ(system.FindReel(S("a+b")), multi);
    EXPECT_EQ(multi->GetFrameCount(), 10);
    ASSERT_EQ(multi->GetChannelCount(), 5);
    const float expected[] = {1.0f, 20.0f, 0.0f, 4.0f, 50.0f};
    for (uint16_t bone = 1; bone <= 5; ++bone)
        EXPECT_FLOAT_EQ(multi->EvaluateChannel(bone, 0, 0, 0.0f, nullptr), expected[bone - 1]) << bone;
    // Its own channels say 9 frames; its frame count caps the duration below 10 frames.
    EXPECT_LE(multi->GetDuration(), 10 * 0.0333333f);

    // The multi-reel holds its sources.
    base.Release();
    layered.Release();
    EXPECT_FLOAT_EQ(multi->EvaluateChannel(2, 0, 0, 0.0f, nullptr), 20.0f);
    // Dropping the last outside reference empties the registry, so its entry doesn't keep a reel
    // alive.
    multi.Release();
    EXPECT_EQ(system.GetReelCount(), 0);
}

TEST_F(AnimReelTest, MultiReelDurationNeverExceedsItsFrameCount)
{
    auto base = PackedReel(4).Uncompressed(1, 0, 0, {0, 1, 2, 3}).Reel("long");
    auto layered = PackedReel(2).Constant(2, 0, 0, 1.0f).Reel("short");
    vyk::RefCountPtr<AnimReel> multi(new vyk::MultiAnimReel(base.Get(), layered.Get(), nullptr));
    // The base's four samples last three frames, 0.1 s, but the layered reel has two frames and
    // caps the result at about 0.067 s.
    EXPECT_NEAR(base->GetDuration(), 0.1f, 1e-6f);
    EXPECT_NEAR(multi->GetDuration(), 2 * 0.0333333f, 1e-6f);
}

TEST_F(AnimReelTest, ReelsEnterAndLeaveTheirOwnersRegistry)
{
    Registry system;
    {
        auto reel = PackedReel(2).Constant(1, 0, 0, 1.0f).Reel("walk", &system);
        EXPECT_EQ(system.FindReel(S("walk")), reel);
        // Renamed into a scope after it was registered, it still takes its entry with it when it goes.
        reel->SetNames(S("walk"), S("cellgroup"));
    }
    // Removal can't be decided by whether the reel has a scope now, or this renamed reel would
    // leave a stale entry behind.
    EXPECT_EQ(system.GetReelCount(), 0);

    auto scoped = PackedReel(2).Reel("ledge");
    scoped->SetNames(S("ledge"), S("cellgroup"));
    // A reel that already has a scope when it is registered gets no entry.
    system.RegisterReel(scoped.Get());
    EXPECT_EQ(system.GetReelCount(), 0);
}

TEST_F(AnimReelTest, ReelsOutlivingTheirRegistryForgetIt)
{
    vyk::RefCountPtr<AnimReel> reel;
    {
        Registry system;
        reel = PackedReel(2).Reel("run", &system);
    }
    // The registry died first and must have cleared the reel's owner; otherwise the reel would
    // keep a pointer to a destroyed object.
    EXPECT_EQ(reel->GetOwner(), nullptr);
}

} // namespace
