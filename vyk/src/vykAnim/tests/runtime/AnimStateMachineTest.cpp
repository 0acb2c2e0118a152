/*
 * Checks the clip clock of one state machine: where a clip starts, how a step moves it through its
 * transition window and its range, and what is left of the step at the end. StartClip sets time,
 * in and out and opens the window; AdvanceClip then consumes dt and hands on the events crossed
 * and the root motion. Most cases use a fake instance, which records the calls the machine makes
 * to it, so the order around a pose capture can be compared. The cases with a reel check that
 * channels, root motion, clip text and joint matrices come from its samples.
 */
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimClipText.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/tests/FakeAnimationInst.h"
#include "vykAnim/tests/ReelTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

using vyk::AnimClip;
using vyk::AnimEvents;
using vyk::AnimMotion;
using vyk::AnimStateMachine;
using vyk::AnimTransition;
using vyk::ArgData;
using vyk::EventChannel;
using Call = FakeAnimationInst::Call;

// Events whose argument is their own time; the owner collects the times of the events that fire.
class TimedEvents {
public:
    TimedEvents(std::initializer_list<float> times, uint32_t flags = 0)
    {
        // The events point into args, so it is filled to its full size before the second loop
        // takes an address.
        args.reserve(times.size());
        for (float time : times) {
            ArgData& arg = args.emplace_back();
            arg.value.real = time;
            arg.type = ArgData::kFloat;
        }
        for (const ArgData& arg : args)
            events.events.Add(EventChannel{arg.value.real, flags, Record, &arg});
    }

    // The owner must be a vector of floats. It is written to without a check, so a test whose
    // events can fire passes &fired.
    static void Record(const ArgData* args, void* owner)
    {
        static_cast<std::vector<float>*>(owner)->push_back(args->value.real);
    }

    // Lives beside the events because they hold only pointers to their arguments.
    std::vector<ArgData> args;
    AnimEvents events;
};

// What is not set here stays null: without a reel, events, motion or transition a clip is only a
// range and a speed, and a test adds the part it is about.
AnimClip Clip(float in, float out, float speed)
{
    AnimClip clip{};
    clip.in = in;
    clip.out = out;
    clip.speed = speed;
    return clip;
}

AnimTransition Blend(float duration)
{
    AnimTransition blend{};
    blend.blendTime = duration;
    return blend;
}

class AnimStateMachineTest : public testing::Test {
protected:
    FakeAnimationInst instance;
    // Refers into instance, so it has to be declared after it.
    AnimStateMachine& machine = instance.machines[0];
    // The times of the events fired, as the owner the machine passes on.
    std::vector<float> fired;
};

// The clip clock: a start, an optional first step, then the step whose outcome the case gives.
TEST_F(AnimStateMachineTest, ClipClockStartsAdvancesAndEnds)
{
    // Start override, in and out offsets; a negative start leaves the overrides unset.
    struct Override {
        float start;
        float inOffset;
        float outOffset;
    };
    // The negative start is what the loop below goes by; the overrides then stay unset and the
    // clip uses its own in and out.
    constexpr Override kNone{-1, 0, 0};
    // The window lies ahead of in and runs at rate 1, whatever the clip's speed. A 0.5 s blend
    // onto 2 starts at 1.5; a step of 0.7 uses 0.5 to reach 2, and the other 0.2 runs at the
    // clip's speed, to 2.2 at speed 1 and 2.4 at speed 2. A negative speed enters at out, so the
    // window lies above it: 6.5 down to 6, then on to 5.8.
    const struct {
        const char* what;
        float in, out, speed;
        // 0: no transition.
        float blend;
        Override override;
        float startTime;
        // 0: none.
        float firstStep;
        float dt;
        float time, entry, clipIn, clipOut, dtLeft;
        int32_t ended;
    } cases[] = {
        {"0.5 s blend onto in 2.0", 2, 10, 1, 0.5f, kNone, 1.5f, 0, 0.7f, 2.2f, 2, 2, 10, 0, 0},
        {"the same at speed 2", 2, 10, 2, 0.5f, kNone, 1.5f, 0, 0.7f, 2.4f, 2, 2, 10, 0, 0},
        {"a step inside the window runs at rate 1", 2, 10, 2, 0.5f, kNone, 1.5f, 0, 0.25f, 1.75f, 2, 2, 10, 0, 0},
        {"an overshoot consumes out - p only", 0, 10, 1, 0, kNone, 0, 9.5f, 1, 10, 0, 0, 10, 0.5f, 1},
        {"override 3.0, -1, +1", 0, 10, 1, 0, {3, -1, 1}, 3, 0, 1.5f, 4, 3, 2, 4, 0.5f, 1},
        {"negative speed blends in above out", 2, 6, -1, 0.5f, kNone, 6.5f, 0, 0.7f, 5.8f, 6, 2, 6, 0, 0},
        {"negative speed ends at in", 2, 6, -2, 0, kNone, 6, 0, 2.5f, 2, 6, 2, 6, 0.5f, 1},
        {"speed 0 swallows the step", 1, 5, 0, 0, kNone, 1, 0, 0.3f, 1, 1, 1, 5, 0, 0},
        {"speed 0 in the window moves at rate 1", 1, 5, 0, 0.5f, kNone, 0.5f, 0, 0.3f, 0.8f, 1, 1, 5, 0, 0},
        {"speed 0 completes its window at entry", 1, 5, 0, 0.5f, kNone, 0.5f, 0, 0.7f, 1, 1, 1, 5, 0, 0},
        {"a leftover below 0.001 is consumed", 0, 10, 1, 0, kNone, 0, 9.9995f, 0.001f, 10, 0, 0, 10, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new machine for each case, so that no override or window is left from the one before.
        FakeAnimationInst fake;
        AnimStateMachine& m = fake.machines[0];
        const AnimClip clip = Clip(c.in, c.out, c.speed);
        const AnimTransition blend = Blend(c.blend);
        // The offsets move the clip's own ends: a range of 0 to 10 with in offset 2 less and out
        // offset 6 less would be 2 to 4, and the case with start 3, -1 and +1 gets the same ends
        // from the start, 3 - 1 and 3 + 1.
        if (c.override.start >= 0) {
            m.overrideFlags = AnimStateMachine::kOverridesPending | AnimStateMachine::kInOverride |
                              AnimStateMachine::kOutOverride;
            m.startOverride = c.override.start;
            m.inOffset = c.override.inOffset;
            m.outOffset = c.override.outOffset;
        }
        EXPECT_EQ(m.StartClip(&clip, c.blend > 0 ? &blend : nullptr, nullptr), 1);
        EXPECT_FLOAT_EQ(m.time, c.startTime);
        // An override holds for one start: StartClip uses it up, and the next clip begins at its
        // own in.
        EXPECT_EQ(m.overrideFlags & AnimStateMachine::kOverridesPending, 0u);
        // Brings the clip close to its end, so that the step checked below overshoots. From 9.5 a
        // step of 1 uses 0.5 and leaves 0.5; from 9.9995 a step of 0.001 would leave 0.0005, which
        // is dropped.
        if (c.firstStep > 0) {
            float first = c.firstStep;
            m.AdvanceClip(first, nullptr, nullptr);
        }
        float dt = c.dt;
        EXPECT_EQ(m.AdvanceClip(dt, nullptr, nullptr), c.ended);
        EXPECT_FLOAT_EQ(m.time, c.time);
        EXPECT_FLOAT_EQ(m.entry, c.entry);
        EXPECT_FLOAT_EQ(m.in, c.clipIn);
        EXPECT_FLOAT_EQ(m.out, c.clipOut);
        EXPECT_NEAR(dt, c.dtLeft, 1e-5f);
    }
}

TEST_F(AnimStateMachineTest, EventsAtInAndOutFireInTheStepsThatLeaveAndReachThem)
{
    // The last step overshoots by 0.25. It fires the event at the very end of the clip as well,
    // which an ordinary step would leave to its successor, because at the end there is none.
    const struct {
        const char* what;
        float speed;
        std::vector<float> steps;
        std::vector<std::vector<float>> firedPerStep;
    } cases[] = {
        {"forwards", 1, {0.25f, 0.5f, 0.5f}, {{0}, {0.5f}, {1}}},
        {"backwards", -1, {0.25f, 0.5f, 0.5f}, {{1}, {0.5f}, {0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAnimationInst fake;
        AnimStateMachine& m = fake.machines[0];
        TimedEvents events{0.0f, 0.5f, 1.0f};
        AnimClip clip = Clip(0, 1, c.speed);
        clip.events = &events.events;
        m.StartClip(&clip, nullptr, &fired);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Emptied for each step, so an event that fired twice or a step late would show.
            fired.clear();
            float dt = c.steps[i];
            m.AdvanceClip(dt, nullptr, &fired);
            EXPECT_EQ(fired, c.firedPerStep[i]) << "step " << i;
        }
    }
}

TEST_F(AnimStateMachineTest, ReplacingAClipFiresItsSkippedEventsAheadOfTheTime)
{
    TimedEvents skippable{0.2f, 0.8f, 0.9f}, plain{0.7f};
    AnimClip first = Clip(0, 1, 1);
    first.events = &skippable.events;
    // Only events with this flag are made up for when their clip is replaced. The third one, at
    // 0.9, is left without it on purpose.
    skippable.events.events[0].flags = EventChannel::kBy;
    skippable.events.events[1].flags = EventChannel::kBy;
    AnimClip second = Clip(0, 1, 1);
    second.events = &plain.events;

    machine.StartClip(&first, nullptr, &fired);
    float dt = 0.5f;
    machine.AdvanceClip(dt, nullptr, &fired);
    // The flag does not keep an event from firing in the normal way when it is crossed.
    ASSERT_EQ(fired, std::vector<float>{0.2f});
    fired.clear();
    // The clip stands at 0.5 when it is replaced. The new clip's own event at 0.7 does not fire
    // either, since starting a clip crosses nothing in it.
    machine.StartClip(&second, nullptr, &fired);
    EXPECT_EQ(fired, std::vector<float>{0.8f}) << "flagged and ahead: 0.8; behind: 0.2; not flagged: 0.9";
}

TEST_F(AnimStateMachineTest, ABlendedStartCapturesThePoseAndCompletesToANormalClip)
{
    const AnimClip clip = Clip(2, 10, 1);
    const AnimTransition blend = Blend(0.5f);
    machine.StartClip(&clip, &blend, nullptr);
    // The pose has to be captured before the new clip starts, as it is the old one that the blend
    // comes from. The last call carries the blend time.
    EXPECT_EQ(instance.calls, (std::vector<Call>{{"mask stale"}, {"capturing"}, {"refresh"}, {"capture pose"},
                                                 {"captured"}, {"start clip", 0, 0.5f}}));
    EXPECT_EQ(machine.machineFlags, AnimStateMachine::kTransitionPending);
    EXPECT_EQ(machine.window.transition, &blend);
    EXPECT_FLOAT_EQ(machine.window.start, 1.5f);
    EXPECT_FLOAT_EQ(machine.window.end, 2.0f);

    instance.calls.clear();
    float dt = 0.25f;
    machine.AdvanceClip(dt, nullptr, nullptr);
    EXPECT_TRUE(instance.calls.empty()) << "still inside the window";
    // The window has 0.25 left, so this step completes it. The second start call, with blend time
    // 0, tells the instance that the blend is over.
    dt = 0.5f;
    machine.AdvanceClip(dt, nullptr, nullptr);
    EXPECT_EQ(instance.calls, (std::vector<Call>{{"start clip", 0, 0.0f}}));
    EXPECT_EQ(machine.machineFlags, 0);

    // A clip's own transition of duration 0 does not blend: nothing is captured.
    instance.calls.clear();
    // Given as the clip's own transition, while StartClip gets none. The clip starts at its in,
    // with no window ahead of it.
    const AnimTransition none = Blend(0.0f);
    AnimClip cut = Clip(0, 1, 1);
    cut.transition = &none;
    machine.StartClip(&cut, nullptr, nullptr);
    EXPECT_EQ(instance.calls, (std::vector<Call>{{"mask stale"}, {"start clip", 0, 0.0f}}));
    EXPECT_EQ(machine.window.transition, nullptr);
    EXPECT_FLOAT_EQ(machine.time, 0.0f);
}

TEST_F(AnimStateMachineTest, ATransitionWindowFiresItsEventsAndGivesItsMotion)
{
    // Event times of a transition count from the start of its window: 0.5 is its end, where the
    // clip itself stands at 2.
    TimedEvents atEnd{0.5f};
    AnimMotion slide{};
    slide.translation.Set(4, 0, 0);
    AnimTransition blend = Blend(0.5f);
    blend.events = &atEnd.events;
    blend.motion = &slide;
    const AnimClip clip = Clip(2, 10, 1);
    machine.StartClip(&clip, &blend, &fired);

    AnimMotion step;
    float dt = 0.25f;
    machine.AdvanceClip(dt, &step, &fired);
    EXPECT_FLOAT_EQ(step.translation.x, 2.0f) << "half the window: half the motion";
    EXPECT_TRUE(fired.empty());
    // Lands exactly on the end of the window. The event fires now and not in the next step, which
    // already belongs to the clip.
    dt = 0.25f;
    machine.AdvanceClip(dt, &step, &fired);
    EXPECT_EQ(fired, std::vector<float>{0.5f}) << "an event at the window's end fires as it completes";
}

TEST_F(AnimStateMachineTest, RootMotionOfAClipMotionIsItsShareOfTheClip)
{
    AnimMotion walk{};
    walk.translation.Set(10, 0, 0);
    walk.rotation.Set(0, 2, 0);
    walk.scale.Set(1, 1, 1);
    AnimClip clip = Clip(0, 2, 1);
    clip.motion = &walk;
    machine.StartClip(&clip, nullptr, nullptr);
    AnimMotion step;
    // A quarter of the clip's 2 seconds, so each part of the motion comes out as a quarter: 10
    // gives 2.5, 2 gives 0.5 and 1 gives 0.25.
    float dt = 0.5f;
    machine.AdvanceClip(dt, &step, nullptr);
    EXPECT_EQ(step.translation, (vyk::Vec3{2.5f, 0, 0}));
    EXPECT_EQ(step.rotation, (vyk::Vec3{0, 0.5f, 0}));
    EXPECT_EQ(step.scale, (vyk::Vec3{0.25f, 0.25f, 0.25f}));

    // A clip of no length moves nothing.
    AnimClip still = Clip(1, 1, 1);
    still.motion = &walk;
    machine.StartClip(&still, nullptr, nullptr);
    dt = 0.5f;
    machine.AdvanceClip(dt, &step, nullptr);
    EXPECT_EQ(step.translation, vyk::Vec3{});
    EXPECT_EQ(step.scale, (vyk::Vec3{1, 1, 1}));

    // Speed 0 outside the window: the identity, and the step is gone.
    AnimClip frozen = Clip(0, 2, 0);
    frozen.motion = &walk;
    machine.StartClip(&frozen, nullptr, nullptr);
    // Values the machine has to overwrite; if it left the motion alone, the caller would apply an
    // old step again.
    step.translation.Set(9, 9, 9);
    dt = 0.5f;
    EXPECT_EQ(machine.AdvanceClip(dt, &step, nullptr), 0);
    EXPECT_EQ(step.translation, vyk::Vec3{});
    EXPECT_EQ(dt, 0.0f);
}

TEST_F(AnimStateMachineTest, WithoutAReelChannelsAreTheBindPose)
{
    // The pivot is stored under the whole key, so both halves have to match for the bind
    // translation to be found.
    const uint32_t key = 3u << 16 | 7u;
    instance.pivots[key] = vyk::Vec3{1, 2, 3};
    const AnimClip clip = Clip(0, 1, 1);
    machine.StartClip(&clip, nullptr, nullptr);
    // Field 2 answers 1, field 1 the joint's pivot by axis, and other fields or an axis past the
    // pivot's three answer 0.
    const struct {
        int32_t field;
        int32_t axis;
        float expected;
    } cases[] = {
        {2, 0, 1}, {2, 2, 1}, {1, 0, 1}, {1, 1, 2}, {1, 2, 3}, {1, 3, 0}, {0, 1, 0}, {7, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(machine.EvaluateChannel(key, c.field, c.axis, 0.5f), c.expected) << c.field << "/" << c.axis;

    // Starts with the bits set, so the zeros below show that the machine clears them and does not
    // merely leave them alone.
    vyk::ChannelClassMasks mask{1, 1, 1, 1, 1};
    machine.GetAttributeMask(mask);
    EXPECT_EQ(mask.class1000 | mask.class3000 | mask.class2000 | mask.field20 | mask.type8, 0u);
}

TEST(AnimStateMachineBlendingTest, WithBlendingOffAClipStartsWithoutItsTransition)
{
    // The blending switch belongs to the animation system, which the scope has to bring up before
    // Instance is used.
    EngineScope engine({EngineService::Animation});
    vyk::AnimationSystem::Instance()->SetBlendingEnabled(false);
    FakeAnimationInst fake;
    const AnimClip clip = Clip(2, 10, 1);
    const AnimTransition blend = Blend(0.5f);
    fake.machines[0].StartClip(&clip, &blend, nullptr);
    EXPECT_EQ(fake.calls, (std::vector<Call>{{"mask stale"}, {"start clip", 0, 0.0f}}));
    // The clip begins at its in. With the blend it would have begun at 1.5, and a pose would have
    // been captured.
    EXPECT_FLOAT_EQ(fake.machines[0].time, 2.0f);
    EXPECT_EQ(fake.machines[0].machineFlags, 0);
}

// A clip of a reel with root channels: translation x rises 3 a frame, the flag channel is on, and bone 5
// has a constant.
class ClipReelTest : public reeltest::ReelTest {
protected:
    void SetUp() override
    {
        ReelTest::SetUp();
        walk = reeltest::PackedReel(4)
                   .Constant(0, 0, 8, 1.0f)
                   .Uncompressed(0, 1, 0, {0.0f, 3.0f, 6.0f, 9.0f})
                   .Constant(5, 1, 1, 7.0f)
                   .Reel("walk");
    }
    void TearDown() override
    {
        // Let go of here because members are destroyed only after TearDown, when the base has
        // already taken its part down.
        walk = nullptr;
        ReelTest::TearDown();
    }

    vyk::RefCountPtr<vyk::AnimReel> walk;
    FakeAnimationInst instance;
    AnimStateMachine& machine = instance.machines[0];
};

TEST_F(ClipReelTest, ChannelsRootMotionAndTheFlagChannelComeFromTheReel)
{
    AnimClip clip = Clip(0, 0.1f, 1);
    clip.reel = walk.Get();
    machine.StartClip(&clip, nullptr, nullptr);
    // The index is three times the field plus the axis, so field 1 axis 0 is entry 3. Its value is
    // the channel's place in the reel: 1, after the flag channel at 0.
    EXPECT_EQ(machine.rootChannels[3], 1) << "translation x of the root";
    for (int32_t i : {0, 1, 2, 4, 5, 6, 7, 8})
        EXPECT_EQ(machine.rootChannels[i], -1) << i;

    // The reel's id 5 is found from the lower half of the key.
    EXPECT_FLOAT_EQ(machine.EvaluateChannel(3u << 16 | 5u, 1, 1, 0.0f), 7.0f);
    EXPECT_FLOAT_EQ(machine.EvaluateChannel(0, 1, 0, reeltest::Frame(2)), 6.0f);
    EXPECT_EQ(machine.EvaluateChannel(0, 2, 0, 0.0f), vyk::AnimReel::kMissing) << "a reel answers for its channels";
    vyk::ChannelClassMasks mask{};
    machine.GetAttributeMask(mask);
    EXPECT_EQ(mask.type8, 1u);

    // The flag channel is read only when the instance's mask says a reel has one.
    AnimMotion step;
    // One frame raises the root by 3: the motion is the difference between the samples at the two
    // ends of the step. The flag stays 0 here although the reel's flag channel holds 1.
    float dt = reeltest::Frame(1);
    machine.AdvanceClip(dt, &step, nullptr);
    EXPECT_EQ(machine.flagChannelOn, 0u);
    EXPECT_NEAR(step.translation.x, 3.0f, 1e-4f);
    EXPECT_EQ(step.rotation, vyk::Vec3{});
    EXPECT_EQ(step.scale, vyk::Vec3{}) << "a missing channel changes by 0";
    instance.SetFlagChannelBit(1);
    dt = reeltest::Frame(1);
    machine.AdvanceClip(dt, &step, nullptr);
    EXPECT_EQ(machine.flagChannelOn, 1u);
    EXPECT_NEAR(step.translation.x, 3.0f, 1e-4f);
}

TEST_F(ClipReelTest, ClipTextGivesTheClipItsReelItsMotionAndItsTransition)
{
    AnimMotion slide{};
    slide.translation.Set(1, 2, 3);
    const AnimTransition blend = Blend(0.25f);
    AnimClip clip = Clip(0, 0.1f, 1);
    clip.reel = walk.Get();
    clip.name = "walk_clip";
    clip.motion = &slide;
    clip.transition = &blend;
    // The text is appended to, so the # must still be at the front afterwards.
    vyk::String text = vyk::String::FromText("#");
    vyk::AppendClipText(text, clip, "<<", ">>");
    EXPECT_STREQ(text.CText(), "#<<walk_clip\n\tanimation=walk\n\tin=0.000000\n\tout=0.100000\n\tspeed=1.000000\n"
                               " translation=[1.000000,2.000000,3.000000] rotation=[0.000000,0.000000,0.000000]"
                               " scale=[1.000000,1.000000,1.000000] { >0.250000 }>>");
}

// A root, an arm whose height the reel raises a unit a frame, and a hand the reel turns half round about
// its own bind point.
TEST_F(ClipReelTest, AJointMatrixIsTheJointThenItsParentsAtTheClampedTime)
{
    auto arm = reeltest::PackedReel(4)
                   .Uncompressed(1, 1, 1, {1.0f, 2.0f, 3.0f, 4.0f})
                   .Constant(2, 0, 2, std::numbers::pi_v<float>)
                   .Reel("arm");
    // Covers frames 1 to 2 of the reel, where the arm's height is 2 to 3. Times outside are held
    // at these ends, so the heights 1 and 4 never show.
    AnimClip clip = Clip(reeltest::Frame(1), reeltest::Frame(2), 1);
    clip.reel = arm.Get();
    const vyk::SkeletonJoint root{};
    // The joints are linked by address, from child to parent, so each parent is declared before
    // its child.
    const vyk::SkeletonJoint upper{.parent = &root, .key = 1u << 16 | 1u, .index = 1, .pivot = {0, 1, 0}};
    const vyk::SkeletonJoint hand{.parent = &upper, .key = 2u << 16 | 2u, .index = 2, .pivot = {0, 1, 0}};
    // The point (1, 1, 0) is given in the bind pose. At in the arm stands at 2 and not at its bind
    // height of 1, which lifts the point by 1. The hand first turns it half round about (0, 1, 0)
    // to (-1, 1, 0), then the arm lifts it to (-1, 2, 0). At out the arm stands at 3 and lifts it
    // by 2, to (-1, 3, 0).
    const struct {
        const char* what;
        const vyk::SkeletonJoint* joint;
        float time;
        vyk::Vec3 expected;
    } cases[] = {
        {"the root is the identity", &root, 0.0f, {1, 1, 0}},
        {"before in: the arm at in", &upper, 0.0f, {1, 2, 0}},
        {"the hand turns about its bind point", &hand, 0.0f, {-1, 2, 0}},
        {"after out: the hand at out", &hand, 1.0f, {-1, 3, 0}},
    };
    for (const auto& c : cases) {
        vyk::Matrix matrix;
        clip.GetJointMatrix(*c.joint, matrix, c.time);
        vyk::Vec3 point;
        matrix.Transform(&point, vyk::Vec3{1, 1, 0});
        EXPECT_NEAR(point.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(point.y, c.expected.y, 1e-5f) << c.what;
        EXPECT_NEAR(point.z, c.expected.z, 1e-5f) << c.what;
    }
}

} // namespace
