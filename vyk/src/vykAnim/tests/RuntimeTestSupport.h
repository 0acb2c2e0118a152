#pragma once

// Instances of state-machine animations whose tables a test fills by hand, over the four-joint creature
// of the shared pose fixtures.

#include "tests/support/AnimArgs.h"
#include "tests/support/AnimPoseFixtures.h"
#include "tests/support/LogCapture.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimFilterHolder.h"
#include "vykAnim/runtime/AnimFilterMgr.h"
#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/AnimOwner.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykSys/math/Matrix.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace runtimetest {

// A state-machine animation over tables the test fills; counted like the animations it stands for.
class TablesAnimation : public vyk::Animation {
public:
    const vyk::AnimTables* GetTables() const override { return &data; }

    vyk::AnimTables data;
};

// The entity an instance moves: it keeps every transform it was handed.
class RecordingOwner : public vyk::AnimOwner {
public:
    void SetTransformFromAnimation(const vyk::Matrix& world) override { transforms.push_back(world); }

    std::vector<vyk::Matrix> transforms;
};

inline vyk::AnimClip Clip(const vyk::AnimReel* reel, float in, float out, const vyk::AnimPriority* priority = nullptr,
                          float speed = 1.0f)
{
    vyk::AnimClip clip{};
    clip.in = in;
    clip.out = out;
    clip.speed = speed;
    clip.reel = reel;
    clip.priority = priority;
    return clip;
}

inline vyk::AnimTransition Blend(float duration, const vyk::AnimChan* curve = nullptr)
{
    vyk::AnimTransition blend{};
    blend.blendTime = duration;
    blend.blendCurve = curve;
    return blend;
}

// What the graph's functions saw: the actions run and the events fired (their argument values), and
// how often each state's tests and stay tests were asked. The owner handed through the machines, which
// the functions receive as the entity's address.
struct GraphLog : RecordingOwner {
    std::vector<int32_t> actions;
    std::vector<int32_t> events;
    std::vector<std::string> tests;
    std::vector<std::string> stayTests;
};

inline GraphLog* LogOf(void* owner)
{
    return static_cast<GraphLog*>(static_cast<vyk::AnimOwner*>(owner));
}

inline const char* NameOf(void* state)
{
    return static_cast<const vyk::AnimStateDef*>(state)->name;
}

// A test fires while its argument is not 0.
inline bool WhileSet(const vyk::AnimTables*, vyk::AnimStateMachine*, const vyk::ArgData* args, void* state, void* owner)
{
    if (owner)
        LogOf(owner)->tests.push_back(NameOf(state));
    return args && args->value.integer != 0;
}

inline bool StayWhileSet(const vyk::AnimTables*, vyk::AnimStateMachine*, const vyk::ArgData* args, void* state, void* owner)
{
    if (owner)
        LogOf(owner)->stayTests.push_back(NameOf(state));
    return args && args->value.integer != 0;
}

inline void RecordAction(const vyk::ArgData* args, vyk::AnimStateMachine*, void* owner)
{
    if (owner)
        LogOf(owner)->actions.push_back(args->value.integer);
}

inline void RecordEvent(const vyk::ArgData* args, void* owner)
{
    if (owner)
        LogOf(owner)->events.push_back(args->value.integer);
}

// A state graph written into an animation's tables. Every array is given room first, so that the
// records keep their places while the graph grows.
class Graph {
public:
    static constexpr int32_t kRoom = 64;

    explicit Graph(vyk::AnimTables& data) : d(data)
    {
        d.args.Reserve(kRoom * 2);
        d.stateDefs.Reserve(kRoom);
        d.seqs.Reserve(kRoom);
        d.seqEntries.Reserve(kRoom);
        d.clips.Reserve(kRoom);
        d.transitions.Reserve(kRoom);
        d.events.Reserve(kRoom);
    }

    // An argument list of one integer.
    vyk::ArgData* Arg(int32_t value)
    {
        d.args.Add(animargs::Int(value));
        d.args.Add(vyk::ArgData{});
        return &d.args[d.args.Count() - 2];
    }
    int32_t Clip(float in, float out, float speed = 1.0f, const vyk::AnimReel* reel = nullptr)
    {
        d.clips.Add(runtimetest::Clip(reel, in, out, nullptr, speed));
        return d.clips.Count() - 1;
    }
    const vyk::AnimTransition* Transition(float duration)
    {
        d.transitions.Add(runtimetest::Blend(duration));
        return &d.transitions[d.transitions.Count() - 1];
    }
    int32_t Sequence(const char* name, std::initializer_list<int32_t> clips)
    {
        const int32_t first = d.seqEntries.Count();
        for (int32_t clip : clips)
            d.seqEntries.Add({clip, nullptr});
        d.seqEntries.Add({-1, nullptr});
        d.seqs.Add({&d.seqEntries[first], nullptr, name});
        return d.seqs.Count() - 1;
    }
    // Events at the times, each recording its time in hundredths.
    const vyk::AnimEvents* Events(std::initializer_list<float> times)
    {
        vyk::AnimEvents events;
        for (float time : times)
            events.events.Add({time, 0, RecordEvent, Arg(int32_t(time * 100.0f + 0.5f))});
        d.events.Add(events);
        return &d.events[d.events.Count() - 1];
    }
    int32_t State(const char* name, const vyk::AnimTransition* exitTransition = nullptr)
    {
        d.stateDefs.Add({vyk::Array<vyk::AnimTransTest>(vyk::AllocKind::Animation), nullptr, nullptr, -1, exitTransition,
                         nullptr, name});
        return d.stateDefs.Count() - 1;
    }
    // A test of the state that fires while its argument is set; the argument, for the test to change.
    vyk::ArgData* Test(int32_t state, int32_t set, std::initializer_list<vyk::AnimStateEntry> actions)
    {
        vyk::ArgData* flag = Arg(set);
        vyk::AnimTransTest test{flag, WhileSet, vyk::Array<vyk::AnimStateEntry>(vyk::AllocKind::Animation)};
        for (const vyk::AnimStateEntry& action : actions)
            test.targets.Add(action);
        d.stateDefs[state].transitions.Add(test);
        return flag;
    }
    vyk::ArgData* Stay(int32_t state, int32_t exitState)
    {
        vyk::ArgData* flag = Arg(1);
        d.stateDefs[state].continueArgs = flag;
        d.stateDefs[state].continueTest = StayWhileSet;
        d.stateDefs[state].continueState = exitState;
        return flag;
    }

    static vyk::AnimStateEntry Play(int32_t sequence, const vyk::AnimTransition* transition = nullptr)
    {
        return {vyk::AnimStateEntry::kPlaySequence, sequence, transition, nullptr, 0};
    }
    static vyk::AnimStateEntry GoTo(int32_t state) { return {vyk::AnimStateEntry::kGoToState, state, nullptr, nullptr, 0}; }
    static vyk::AnimStateEntry OnMachine(int32_t state, int32_t machine)
    {
        return {vyk::AnimStateEntry::kSpawnState, state, nullptr, nullptr, uintptr_t(machine)};
    }
    static vyk::AnimStateEntry SequenceOnMachine(int32_t sequence, int32_t machine)
    {
        return {vyk::AnimStateEntry::kSpawnSequence, sequence, nullptr, nullptr, uintptr_t(machine)};
    }
    vyk::AnimStateEntry Record(int32_t value)
    {
        return {vyk::AnimStateEntry::kRunAction, 0, nullptr, Arg(value), reinterpret_cast<uintptr_t>(RecordAction)};
    }

    vyk::AnimTables& d;
};

// The symbol manager, the streams and the animation system (its clock and its blending switch), with
// the creature's skeleton and reels and an animation whose tables a test fills before it makes instances.
class RuntimeTest : public reeltest::ReelTest {
protected:
    void SetUp() override
    {
        services = {EngineService::Animation};
        ReelTest::SetUp();
        system = vyk::AnimationSystem::Instance();
        walk = posetest::WalkReel();
        wave = posetest::WaveReel();
        animation = vyk::RefCountPtr<TablesAnimation>(new TablesAnimation);
    }
    void TearDown() override
    {
        animation = vyk::RefCountPtr<TablesAnimation>();
        walk = vyk::RefCountPtr<vyk::AnimReel>();
        wave = vyk::RefCountPtr<vyk::AnimReel>();
        ReelTest::TearDown();
    }

    // A new instance on the skeleton, with no machine yet.
    std::unique_ptr<vyk::AnimInst> MakeInstance(const vyk::Skeleton* on)
    {
        return std::unique_ptr<vyk::AnimInst>(new (vyk::AllocKind::Animation) vyk::AnimInst(animation.Get(), on));
    }
    // Moves the game clock on, so that bone matrices are computed afresh.
    void NextFrame(float seconds = 1.0f / 30.0f) { system->Update(seconds); }

    vyk::AnimationSystem* system = nullptr;
    posetest::FourJointSkeleton skeleton;
    vyk::RefCountPtr<vyk::AnimReel> walk;
    vyk::RefCountPtr<vyk::AnimReel> wave;
    vyk::RefCountPtr<TablesAnimation> animation;
};

} // namespace runtimetest
