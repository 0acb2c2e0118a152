/*
 * Checks which clip supplies each joint when several machines play on one instance, and how blends
 * start, progress and capture poses. Starting a clip on a machine puts a manager into the
 * instance's filter holder; with several machines a priority manager picks a winner for each
 * joint, and a clip started with a transition gets a transition manager that blends in from a
 * captured pose. The tests drive this through `StartClip`, `AdvanceClip` and `RemoveMachine`, then
 * read the top manager, joint transforms or attribute records.
 */
#include "vykAnim/reel/AnimBlendCurve.h"
#include "vykAnim/tests/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using posetest::kArm;
using posetest::kBody;
using posetest::kHead;
using posetest::kRoot;
using vyk::AnimFilterHolder;
using vyk::AnimFilterMgr;
using vyk::AnimPriority;
using vyk::AnimStateMachine;
using vyk::Matrix;
using vyk::Vec3;

class AnimFilterMgrTest : public runtimetest::RuntimeTest {
protected:
    // The machine number whose manager supplies each joint (from the holder's cached winners), -1 for
    // none.
    std::vector<int32_t> Suppliers(vyk::AnimInst& instance)
    {
        // A manager knows its machine only by pointer, so the number is found by comparing it with
        // each machine of the instance. A joint without a source skips the search and stays at -1.
        std::vector<int32_t> machines;
        for (int32_t i = 0; i < posetest::kJointCount; ++i) {
            const AnimFilterMgr* source = instance.GetFilterHolder()->GetSourceForBone(skeleton.Joint(i), true);
            int32_t number = -1;
            for (int32_t m = 0; source && m < vyk::AnimMachineInstance::kMachineCount; ++m) {
                if (instance.GetStateMachine(m) == source->GetMachine())
                    number = m;
            }
            machines.push_back(number);
        }
        return machines;
    }
};

TEST_F(AnimFilterMgrTest, EachJointGoesToTheHighestPriorityAndTiesToTheLowerSlot)
{
    // Machine 0 claims every joint at 5; machine 1 only the wave's joints (head, arm) at 5; machine 2
    // the same joints, the head at 7 and the arm at 2.
    const int8_t machine2Bytes[] = {7, 7, 7, 2};
    const AnimPriority all{0, 5, 0, nullptr};
    const AnimPriority waveJoints{1, 5, 0, nullptr};
    const AnimPriority headFirst{1, 0, 4, machine2Bytes};
    const vyk::AnimClip clips[] = {runtimetest::Clip(walk.Get(), 0, 1, &all), runtimetest::Clip(wave.Get(), 0, 1, &waveJoints),
                                   runtimetest::Clip(wave.Get(), 0, 1, &headFirst)};
    auto instance = MakeInstance(&skeleton);
    AnimFilterHolder& holder = *instance->GetFilterHolder();
    auto start = [&](int32_t m) { instance->GetMachine(m)->StartClip(&clips[m], nullptr, nullptr); };
    auto remove = [&](int32_t m) { holder.RemoveMachine(instance->GetMachine(m)); };

    const struct {
        const char* what;
        std::function<void()> step;
        // The top manager's kind, -1 for none.
        int32_t top;
        // Suppliers of root, body, head and arm.
        std::vector<int32_t> suppliers;
    } steps[] = {
        {"one machine is the top", [&] { start(0); }, AnimFilterMgr::kNormal, {0, 0, 0, 0}},
        {"equal priorities go to the lower slot", [&] { start(1); }, AnimFilterMgr::kPriority, {0, 0, 0, 0}},
        {"the head goes to the higher priority", [&] { start(2); }, AnimFilterMgr::kPriority, {0, 0, 2, 0}},
        {"unclaimed joints go to the lower slot", [&] { remove(0); }, AnimFilterMgr::kPriority, {1, 1, 2, 1}},
        {"a new start takes the free slot 0", [&] { start(0); }, AnimFilterMgr::kPriority, {0, 0, 2, 0}},
        {"restarting a machine keeps the others", [&] { start(2); }, AnimFilterMgr::kPriority, {0, 0, 2, 0}},
        {"the head falls back to slot 0", [&] { remove(2); }, AnimFilterMgr::kPriority, {0, 0, 0, 0}},
        {"one manager left dissolves the priority", [&] { remove(0); }, AnimFilterMgr::kNormal, {1, 1, 1, 1}},
        {"none left", [&] { remove(1); }, -1, {-1, -1, -1, -1}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        const AnimFilterMgr* top = holder.GetTopManager();
        EXPECT_EQ(top ? top->GetKind() : -1, s.top);
        EXPECT_EQ(Suppliers(*instance), s.suppliers);
    }
}

TEST_F(AnimFilterMgrTest, PriorityTablesLookUpByIdAndGrowForGameCode)
{
    const int8_t bytes[] = {3, -4};
    const AnimPriority compiled{0, 9, 2, bytes};
    EXPECT_EQ(AnimPriority::Lookup(nullptr, 1), 0) << "no table";
    // The joint id is in the low 16 bits; the 5 in the high bits must not affect the lookup.
    EXPECT_EQ(AnimPriority::Lookup(&compiled, 5u << 16 | 1u), -4) << "by the id, not the index";
    EXPECT_EQ(AnimPriority::Lookup(&compiled, 2), 9) << "beyond the run: the default";

    AnimPriority table{1, 2, 0, nullptr};
    const int32_t none[] = {-1, -5};
    table.SetBones(8, none, 2);
    EXPECT_EQ(table.count, 0) << "no id of 0 or more leaves the table alone";
    const int32_t ids[] = {4, -1, 1};
    table.SetBones(8, ids, 3);
    // The table grows to the largest id plus one, here 4 + 1 = 5. The negative id is skipped, and
    // entries 0, 2 and 3, which were not named, get the default of 2.
    ASSERT_EQ(table.count, 5);
    EXPECT_EQ(AnimPriority::Lookup(&table, 4), 8);
    EXPECT_EQ(AnimPriority::Lookup(&table, 1), 8);
    EXPECT_EQ(AnimPriority::Lookup(&table, 2), 2) << "grown entries take the default";
    // Copying the struct shares the pointer to `bytes`, so the first write has to move the copy to
    // a run of its own. It takes the old values along, which is why id 1 still reads -4.
    AnimPriority copy = compiled;
    const int32_t first[] = {0};
    copy.SetBones(1, first, 1);
    EXPECT_EQ(bytes[0], 3) << "a compiled run is copied before it is written";
    EXPECT_EQ(AnimPriority::Lookup(&copy, 0), 1);
    EXPECT_EQ(AnimPriority::Lookup(&copy, 1), -4);
    // Both tables own a run by now and must release it. `compiled` still points at the local array
    // and must not be freed.
    table.FreeValues();
    copy.FreeValues();
    EXPECT_EQ(table.bytes, nullptr);
}

TEST_F(AnimFilterMgrTest, TheBlendFactorRisesToTheEntryPointAndIsClamped)
{
    const struct {
        const char* what;
        float in;
        float speed;
        // Negative: no start override.
        float startOverride;
        int32_t curve;
        // The machine's time when the factor is read.
        float time;
        float delta;
        bool message;
    } cases[] = {
        {"at the start of the window", 2, 1, -1, 0, 1.5f, 0, false},
        {"half way", 2, 1, -1, 0, 1.75f, 0.5f, false},
        {"shaped by a curve", 2, 1, -1, 3, 1.75f, 0.5f, false},
        {"a lead beyond the duration is clamped", 2, 1, -1, 0, 1.0f, 0, true},
        {"within 0.001 below 0 quietly", 2, 1, -1, 0, 1.4998f, 0, false},
        {"backwards the lead is measured from out", 2, -1, -1, 0, 4.25f, 0.5f, false},
        {"a moved start leads to the moved entry point", 0, 1, 3, 0, 2.75f, 0.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const vyk::AnimClip clip = runtimetest::Clip(walk.Get(), c.in, 4, nullptr, c.speed);
        const vyk::AnimTransition blend = runtimetest::Blend(0.5f, vyk::CurveFromNumber(c.curve));
        auto instance = MakeInstance(&skeleton);
        AnimStateMachine* machine = instance->GetMachine(0);
        if (c.startOverride >= 0) {
            // The override has to be in place before `StartClip`, which works out the entry point
            // from it.
            machine->overrideFlags = AnimStateMachine::kOverridesPending;
            machine->startOverride = c.startOverride;
        }
        machine->StartClip(&clip, &blend, nullptr);
        auto* transition = static_cast<vyk::TransitionFilterMgr*>(instance->GetFilterHolder()->GetTopManager());
        ASSERT_EQ(transition->GetKind(), AnimFilterMgr::kTransition);
        // Set after the start, so that the factor is computed for the case's time and not for the
        // one the clip began with.
        machine->time = c.time;
        LogCapture log;
        transition->PrepareForGets();
        const float expected = c.curve ? vyk::CurveFromNumber(c.curve)->Evaluate(c.delta, 0, nullptr) : c.delta;
        EXPECT_NEAR(transition->GetDelta(), expected, 1e-4f);
        EXPECT_EQ(log.Has({"TransitionFilterMgr::PrepareForGets m_delta = "}), c.message) << log.All();
    }
}

TEST_F(AnimFilterMgrTest, AScaleBelowAHundredthIsUndoneByAHundredUnlessTheChildKeepsIt)
{
    Vec3 inverse[posetest::kJointCount] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    vyk::BoneTransform squashed;
    squashed.scale.Set(posetest::kBodySquash, 2.0f, 1.0f);
    squashed.translation = skeleton.Joint(kBody).pivot;
    Matrix body;
    // The body goes first because the call stores the joint's inverse scale in `inverse`, where
    // the children's calls pick up their parent's entry.
    vyk::TransformToBoneMatrix(skeleton.Joint(kBody), squashed, inverse, &body);
    EXPECT_EQ(inverse[kBody], (Vec3{100.0f, 0.5f, 1.0f}));
    // 1 / 0.0099 would be about 101; below a hundredth the inverse is held at 100, which also
    // keeps a scale of 0 from dividing by zero.
    EXPECT_EQ(vyk::InverseScale({1.0f, 0.0099f, 4.0f}), (Vec3{1.0f, 100.0f, 0.25f}));

    // Children at their bind place: the arm's matrix undoes the body's squash, the head's keeps it.
    const struct {
        posetest::JointId joint;
        Vec3 xAxisLength;
    } cases[] = {{kArm, {100.0f, 0, 0}}, {kHead, {1.0f, 0, 0}}};
    for (const auto& c : cases) {
        vyk::BoneTransform bind;
        bind.translation = skeleton.Joint(c.joint).pivot;
        Matrix local;
        vyk::TransformToBoneMatrix(skeleton.Joint(c.joint), bind, inverse, &local);
        Matrix world;
        world.Multiply(body, local);
        Vec3 x;
        // Rotating a unit vector leaves out the translation and shows the scale that reaches the
        // joint: the body's squash times 100 for the arm, the squash alone for the head.
        world.RotateVector({1, 0, 0}, &x);
        EXPECT_NEAR(x.x, posetest::kBodySquash * c.xAxisLength.x, 1e-6f) << c.joint;
        EXPECT_EQ(inverse[c.joint], (Vec3{1, 1, 1})) << "a unit scale leaves nothing to undo";
    }
}

TEST_F(AnimFilterMgrTest, CapturesFollowTheHoldersMode)
{
    const vyk::AnimClip standing = runtimetest::Clip(walk.Get(), 0, 1);
    const vyk::AnimClip waving = runtimetest::Clip(wave.Get(), 0, 1);
    const vyk::AnimTransition blend = runtimetest::Blend(0.5f);
    const struct {
        int32_t mode;
        bool kept;
        // Whether the blend starts from the walk's pose rather than the identity.
        bool fromPose;
    } cases[] = {
        {AnimFilterHolder::kCaptureAndConsume, false, true},
        {AnimFilterHolder::kCaptureAndKeep, true, true},
        {AnimFilterHolder::kNeverCapture, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto instance = MakeInstance(&skeleton);
        AnimFilterHolder& holder = *instance->GetFilterHolder();
        holder.SetCaptureMode(c.mode);
        AnimStateMachine* machine = instance->GetMachine(0);
        machine->StartClip(&standing, nullptr, nullptr);
        // Moves the walk to its end before the second start, so the captured arm, at (1, 2), can
        // be told from the identity.
        machine->time = 1.0f;
        machine->StartClip(&waving, &blend, nullptr);
        EXPECT_EQ(holder.GetCapturedPose() != nullptr, c.kept);
        // At m_delta 0 the blend shows where it starts: the arm at the walk's end (y 2) or the identity.
        instance->SetWorldMatrix(nullptr);
        Vec3 translation, rotation, scale;
        instance->GetBoneTransform(posetest::KeyOf(kArm), &translation, &rotation, &scale);
        EXPECT_NEAR(translation.y, c.fromPose ? 2.0f : 0.0f, 1e-5f);
        EXPECT_NEAR(translation.x, c.fromPose ? 1.0f : 0.0f, 1e-5f);
    }
    auto instance = MakeInstance(&skeleton);
    AnimFilterHolder& holder = *instance->GetFilterHolder();
    holder.SetCaptureMode(AnimFilterHolder::kCaptureAndKeep);
    // Captures directly, with no clip started, so there is no manager to take a pose from.
    holder.CaptureCurrentPose(instance->GetMachine(0));
    ASSERT_NE(holder.GetCapturedPose(), nullptr);
    EXPECT_EQ(holder.GetCapturedPose()[kArm].translation, skeleton.Joint(kArm).pivot)
        << "without a manager or a reel the machine shows the bind pose";
    holder.SetCaptureMode(AnimFilterHolder::kCaptureAndConsume);
    EXPECT_EQ(holder.GetCapturedPose(), nullptr) << "mode 0 frees the pose held";
}

TEST_F(AnimFilterMgrTest, ABlendStartedMidBlendStartsFromTheBlendedPose)
{
    const vyk::AnimClip standing = runtimetest::Clip(walk.Get(), 0, 0);
    const vyk::AnimClip waving = runtimetest::Clip(wave.Get(), 0, 1);
    const vyk::AnimClip walking = runtimetest::Clip(walk.Get(), 1, 1);
    const vyk::AnimTransition blend = runtimetest::Blend(0.5f);
    auto instance = MakeInstance(&skeleton);
    AnimStateMachine* machine = instance->GetMachine(0);
    machine->StartClip(&standing, nullptr, nullptr);
    machine->StartClip(&waving, &blend, nullptr);
    float dt = 0.25f;
    // A quarter of a second into a half-second blend gives a factor of 0.5.
    machine->AdvanceClip(dt, nullptr, nullptr);
    instance->SetWorldMatrix(nullptr);
    Vec3 halfWay, rotation, scale;
    instance->GetBoneTransform(posetest::KeyOf(kArm), &halfWay, &rotation, &scale);
    EXPECT_NEAR(rotation.x, 0.5f, 1e-4f) << "half way from 0 to the wave's 1";

    // The pose has to be captured before the machine's old managers are removed, since the
    // half-way rotation exists only in the running blend. The new blend is still at factor 0, so
    // what is read below is its starting pose.
    machine->StartClip(&walking, &blend, nullptr);
    instance->SetWorldMatrix(nullptr);
    Vec3 translation, start;
    instance->GetBoneTransform(posetest::KeyOf(kArm), &translation, &start, &scale);
    EXPECT_NEAR(start.x, 0.5f, 1e-4f) << "the new blend starts where the old one stood";
    EXPECT_EQ(instance->GetFilterHolder()->GetTopManager()->GetKind(), AnimFilterMgr::kTransition)
        << "the old blend went with the machine's managers";
}

TEST_F(AnimFilterMgrTest, AttributeRecordsReadTheirGroupsChannelsOrGiveTheDefaults)
{
    const vyk::RefCountPtr<vyk::AnimReel> camera = reeltest::PackedReel(posetest::kFrames)
                                                        .Constant(0x1005, 7, 0, 1.5f)
                                                        .Constant(0x1005, 8, 2, 90.0f)
                                                        .Constant(0x3005, 17, 0, 4.0f)
                                                        .Reel("camera");
    const vyk::AnimClip clip = runtimetest::Clip(camera.Get(), 0, 1);
    auto instance = MakeInstance(&skeleton);
    // Ten floats, because the group 2 record read at the end goes up to index 9.
    float record[10];
    EXPECT_FALSE(instance->GetGroup1Attributes(5, record)) << "nothing installed";
    // Even when it returns false the call fills the record with defaults, so callers can use it
    // without looking at the result.
    EXPECT_EQ(std::vector<float>(record, record + 7), (std::vector<float>{0, 0, 0, 0, 0, 0, std::numbers::pi_v<float> / 4}));
    EXPECT_FALSE(instance->GetGroup3Attributes(5, record));
    EXPECT_EQ(std::vector<float>(record, record + 8), (std::vector<float>{0, 0, 0, 0, 1, 1, 1, 0}));

    instance->GetMachine(0)->StartClip(&clip, nullptr, nullptr);
    constexpr float kMissing = vyk::AnimReel::kMissing;
    EXPECT_TRUE(instance->GetGroup1Attributes(0x7005, record)) << "the group bits of the id are replaced";
    // Constants keep their low bit set: they read within a float's last place.
    const float expected[] = {1.5f, kMissing, kMissing, kMissing, kMissing, 90, -1};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_NEAR(record[i], expected[i], 1e-4f) << i;
    // A marker value, to show whether the next call writes this place. The defaults above do write
    // it, as 1.
    record[6] = 42.0f;
    EXPECT_TRUE(instance->GetGroup3Attributes(5, record));
    EXPECT_EQ(record[6], 42.0f) << "group 3 leaves its seventh value alone";
    EXPECT_FLOAT_EQ(record[7], 4.0f);
    // The clip has no channel for 0x2005, so the result is false and the defaults are written
    // although a clip is playing.
    EXPECT_FALSE(instance->GetGroup2Attributes(5, record));
    EXPECT_EQ(record[9], 1.0f) << "the extra value";
    // With the group bits gone the id is plain 5, which the reel doesn't have. Had they been kept,
    // the channels of 0x1005 would have been found.
    EXPECT_FALSE(instance->GetGroup0Attributes(0x1005, record)) << "group 0 drops the group bits";
}

} // namespace
