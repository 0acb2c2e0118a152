/*
 * Checks how an animation's states, tests and sequences drive a state machine, from the entry into
 * a state to the steps that follow. A case builds its states, clips and sequences into the
 * animation's data through graph, makes an instance and puts one of its machines into a state. The
 * actions of the test that fires play sequences, go on to further states or reach other machines,
 * and Advance then moves the clip on. Tests, actions and events report to a GraphLog, so the order
 * of the work can be checked as well as where the machine ends up. Event crossing and motions are
 * also checked on their own, without a state.
 */
#include "vykAnim/runtime/AnimClipText.h"
#include "vykAnim/runtime/AnimFuncStateEntity.h"
#include "vykAnim/tests/RuntimeTestSupport.h"
#include "vykSys/text/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using runtimetest::Graph;
using runtimetest::GraphLog;
using runtimetest::RecordEvent;
using vyk::AnimStateEntry;
using vyk::AnimStateMachine;
using vyk::AnimTables;
using vyk::ArgData;

// A function state that counts its entities.
class CountedEntity : public vyk::AnimFuncStateEntity {
public:
    // The counter is the factory's, so the factory has to outlive the entities it creates: the
    // destructor writes to it again.
    explicit CountedEntity(const vyk::AnimFuncState* state, int32_t* alive) : AnimFuncStateEntity(state), m_alive(alive)
    {
        ++*m_alive;
    }
    ~CountedEntity() override { --*m_alive; }
    // Takes the whole step and answers 0. The machine passes both on, which is how a test can tell
    // that Advance ran the function state and not a clip.
    int32_t Update(AnimStateMachine*, float& dt, vyk::AnimMotion*, void*) override
    {
        dt = 0.0f;
        return 0;
    }

private:
    int32_t* m_alive;
};

// Counts the entities created and not yet destroyed, so a test sees whether a machine lets go of
// its function state. Create hands out a plain new object and keeps no pointer to it; destroying
// it is left to the machine.
class CountingFactory : public vyk::AnimFuncStateFactory {
public:
    CountingFactory() : AnimFuncStateFactory("counting") {}
    vyk::AnimFuncStateEntity* Create(const vyk::AnimFuncState* state, AnimStateMachine*, const vyk::AnimTransition*,
                                     const ArgData*) override
    {
        return new CountedEntity(state, &alive);
    }

    int32_t alive = 0;
};

class AnimStateGraphTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override
    {
        // The base comes first because graph builds into the data of the animation, which has to
        // exist by then.
        RuntimeTest::SetUp();
        graph.emplace(animation->data);
        // Messages about a state quote this name; the test of the chain that comes back looks for
        // it.
        animation->SetName(reeltest::S("an_looper"));
    }
    void TearDown() override
    {
        // The graph works on the animation's data, so it goes before the base takes the animation
        // down.
        graph.reset();
        RuntimeTest::TearDown();
    }

    // Machine 0 of a new instance enters the state.
    AnimStateMachine* Enter(vyk::AnimInst& instance, int32_t state, int32_t number = 0)
    {
        AnimStateMachine* machine = instance.GetMachine(number);
        // The result is dropped here. Tests that need to know whether an index was accepted call
        // EnterStateByIndex themselves.
        animation->data.EnterStateByIndex(machine, state, &instance, &log);
        return machine;
    }
    // A machine points at its state inside stateDefs, so comparing addresses tells which state it
    // is in.
    const vyk::AnimStateDef* StateRecord(int32_t state) { return &animation->data.stateDefs[state]; }

    std::optional<Graph> graph;
    // Collects over calls: a test that wants to see only what later steps add replaces it with an
    // empty one first.
    GraphLog log;
};

TEST_F(AnimStateGraphTest, GoingToTheStateThatFiredStopsThere)
{
    const int32_t seq = graph->Sequence("sq_stand", {graph->Clip(0, 1)});
    const int32_t a = graph->State("st_a");
    // Going to the state whose test is running ends the list at once, so Record(2) is not reached.
    // In a list that goes to another state the later actions still run, as the next test shows.
    graph->Test(a, 1, {graph->Record(1), Graph::Play(seq), Graph::GoTo(a), graph->Record(2)});
    auto instance = MakeInstance(&skeleton);
    AnimStateMachine* machine = Enter(*instance, a);
    EXPECT_EQ(machine->state, StateRecord(a));
    EXPECT_EQ(log.actions, (std::vector<int32_t>{1}));
    EXPECT_EQ(log.tests, (std::vector<std::string>{"st_a"})) << "its tests are not run again";
    EXPECT_EQ(machine->sequence, &animation->data.seqs[seq]);
}

TEST_F(AnimStateGraphTest, AChainRunsEveryActionAndSettlesOnItsLastStateWhileTheFirstStaysEntered)
{
    const vyk::AnimTransition* leaving = graph->Transition(0.25f);
    const int32_t seqB = graph->Sequence("sq_b", {graph->Clip(0, 0.5f)});
    const int32_t seqA = graph->Sequence("sq_a", {graph->Clip(0, 0.5f)});
    const int32_t before = graph->State("st_before", leaving);
    const int32_t a = graph->State("st_a");
    const int32_t b = graph->State("st_b");
    const int32_t c = graph->State("st_c");
    // This state plays and holds the exit transition, so that the entry into A has something to
    // leave.
    graph->Test(before, 1, {Graph::Play(seqA)});
    // The move to B waits until this list is through: 1 and 2 are recorded, then B's test records
    // 3 and C's records 4.
    ArgData* chain = graph->Test(a, 1, {graph->Record(1), Graph::GoTo(b), graph->Record(2)});
    // Fires only once the first test of A fails, which the test brings about further down by
    // setting the argument of chain to 0.
    graph->Test(a, 1, {Graph::Play(seqA)});
    graph->Test(b, 1, {Graph::Play(seqB), Graph::GoTo(c), graph->Record(3)});
    // C plays nothing, so the sequence B started runs on while C is current.
    graph->Test(c, 1, {graph->Record(4)});
    // A stays entered as long as its stay test passes; when it fails, the machine goes to
    // st_before.
    graph->Stay(a, before);

    auto instance = MakeInstance(&skeleton);
    AnimStateMachine* machine = Enter(*instance, before);
    animation->data.EnterStateByIndex(machine, a, instance.get(), &log);
    EXPECT_EQ(log.actions, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(machine->state, StateRecord(c));
    EXPECT_EQ(machine->enteredState, StateRecord(a));
    EXPECT_EQ(machine->sequence, &animation->data.seqs[seqB]);
    EXPECT_EQ(machine->window.transition, leaving) << "the exit transition of the state held when the call began";

    // C's sequence ends: A's tests run again, and bit 4 stays clear while C is current.
    log = GraphLog{};
    // Longer than the 0.5 s clip, so the sequence ends in this step. The tests do not run yet;
    // that happens in the step after.
    float dt = 1.0f;
    const int32_t result = machine->Advance(dt, nullptr, &animation->data, &log);
    EXPECT_EQ(result & AnimStateMachine::kIdle, 0);
    EXPECT_EQ(log.stayTests, (std::vector<std::string>{"st_a"})) << "A's stay test keeps running";
    dt = 1.0f;
    machine->Advance(dt, nullptr, &animation->data, &log);
    EXPECT_EQ(log.tests, (std::vector<std::string>{"st_a", "st_b", "st_c"})) << "A's tests again, then the chain";
    EXPECT_EQ(machine->state, StateRecord(c));

    // Back at A, its finished sequence reports bit 4.
    chain->value.integer = 0;
    // The sequence ended in the step before, so this one begins with A's tests. The first now
    // fails and the second plays sq_a, which leaves A itself current.
    dt = 1.0f;
    machine->Advance(dt, nullptr, &animation->data, &log);
    EXPECT_EQ(machine->state, StateRecord(a));
    dt = 1.0f;
    EXPECT_EQ(machine->Advance(dt, nullptr, &animation->data, &log) & AnimStateMachine::kIdle,
              AnimStateMachine::kIdle);

    // A stay test that fails leaves A for its exit state.
    const_cast<ArgData*>(graph->d.stateDefs[a].continueArgs)->value.integer = 0;
    // Too short to end the 0.5 s clip by itself, so the change of state comes from the stay test.
    dt = 0.1f;
    machine->Advance(dt, nullptr, &animation->data, &log);
    EXPECT_EQ(machine->state, StateRecord(before));
}

TEST_F(AnimStateGraphTest, AOneClipSequenceAnswersThreeAndTheNextStepRunsTheTestsAgain)
{
    const int32_t seq = graph->Sequence("sq_once", {graph->Clip(0, 0.1f)});
    const int32_t s = graph->State("st_once");
    graph->Test(s, 1, {Graph::Play(seq)});
    auto instance = MakeInstance(&skeleton);
    AnimStateMachine* machine = Enter(*instance, s);
    // Kept to show where the machine stands after the end: the sequence has one clip entry and
    // then a terminating one.
    const vyk::AnimSeqEntry* first = machine->sequenceEntry;
    float dt = 0.05f;
    EXPECT_EQ(machine->Advance(dt, nullptr, &animation->data, &log), AnimStateMachine::kClipRunning);
    // The clip is 0.1 long and stands at 0.05, so this step uses 0.05 and leaves 0.05 in dt.
    dt = 0.1f;
    EXPECT_EQ(machine->Advance(dt, nullptr, &animation->data, &log),
              AnimStateMachine::kSequenceDone | AnimStateMachine::kIdle);
    EXPECT_EQ(machine->sequenceEntry, first + 1) << "it stays on the terminating entry";
    EXPECT_NEAR(dt, 0.05f, 1e-6f) << "the time left over";
    EXPECT_EQ(log.tests.size(), 1u);
    // The time left over is not kept by the machine; the caller gives a new step. The tests run
    // first and start the clip afresh, and the 0.05 then leaves it running.
    dt = 0.05f;
    EXPECT_EQ(machine->Advance(dt, nullptr, &animation->data, &log), AnimStateMachine::kClipRunning);
    EXPECT_EQ(log.tests.size(), 2u) << "entered again";
}

TEST_F(AnimStateGraphTest, ASequenceMovesToItsNextClipWithoutCarryingTheTimeLeftOver)
{
    const int32_t first = graph->Clip(0, 0.1f);
    // Runs from 1 to 2, so that starting at its in can be told from starting at 0.
    const int32_t second = graph->Clip(1, 2);
    const int32_t seq = graph->Sequence("sq_two", {first, second});
    graph->d.seqs[seq].events = graph->Events({0.05f, 0.15f});
    const int32_t s = graph->State("st_two");
    graph->Test(s, 1, {Graph::Play(seq)});
    auto instance = MakeInstance(&skeleton);
    AnimStateMachine* machine = Enter(*instance, s);
    // The first clip uses 0.1 of this. The other 0.2 does not move the second clip, which is why
    // its time is exactly 1.0 and the sequence time 0.1.
    float dt = 0.3f;
    EXPECT_EQ(machine->Advance(dt, nullptr, &animation->data, &log), AnimStateMachine::kNextClip);
    EXPECT_EQ(machine->clip, &animation->data.clips[second]);
    EXPECT_EQ(machine->time, 1.0f) << "the new clip starts at its in";
    EXPECT_NEAR(machine->sequenceTime, 0.1f, 1e-6f);
    // The log holds event times in hundredths: 5 is the event at 0.05. The one at 0.15 lies past
    // the sequence time of 0.1 and has to wait for the next step.
    EXPECT_EQ(log.events, (std::vector<int32_t>{5})) << "the sequence's events crossed";
    EXPECT_NEAR(vyk::GetMachineSequenceLength(instance.get(), 0), 1.1f, 1e-6f);
    EXPECT_NEAR(vyk::GetMachineClipLength(instance.get(), 0), 1.0f, 1e-6f);
    vyk::SetMachineSpeed(2.0f, instance.get(), 0);
    EXPECT_EQ(vyk::GetMachineSpeed(instance.get(), 0), 2.0f);
    dt = 0.25f;
    machine->Advance(dt, nullptr, &animation->data, &log);
    // At speed 2 a step of 0.25 moves 0.5. This is counted from the start of the current clip; the
    // sequence as a whole is at 0.6.
    EXPECT_NEAR(vyk::GetMachineElapsed(instance.get(), 0), 0.5f, 1e-6f);
    EXPECT_EQ(log.events, (std::vector<int32_t>{5, 15}));
}

TEST_F(AnimStateGraphTest, EventsFireWhenCrossedEitherWayAndAtAWindowsEnd)
{
    vyk::AnimEvents events;
    // Sized before the loop because the events keep pointers to its elements, which growing the
    // vector would break.
    std::vector<ArgData> args(3);
    const float times[] = {0.2f, 0.5f, 0.8f};
    for (int32_t i = 0; i < 3; ++i) {
        args[i].value.integer = i;
        events.events.Add({times[i], vyk::EventChannel::kBy, RecordEvent, &args[i]});
    }
    // A step includes the time it leaves and not the time it reaches, in both directions. Going
    // from 0.2 to 0.5 fires the event at 0.2, and the one at 0.5 is left to the following step, so
    // no event fires twice. Going backwards past two events still fires them in the order of the
    // list.
    const struct {
        const char* what;
        float now, previous;
        std::vector<int32_t> fired;
    } crossings[] = {
        {"forwards, from the event on", 0.5f, 0.2f, {0}},
        {"forwards past two", 0.9f, 0.3f, {1, 2}},
        {"backwards past the event", 0.4f, 0.7f, {1}},
        {"backwards down to the event itself is not past it", 0.5f, 0.7f, {}},
        {"backwards from the event", 0.1f, 0.5f, {0, 1}},
        {"still", 0.5f, 0.5f, {}},
    };
    for (const auto& c : crossings) {
        GraphLog fired;
        events.FireCrossed(c.now, c.previous, &fired);
        EXPECT_EQ(fired.events, c.fired) << c.what;
    }
    GraphLog skipped;
    events.FireSkipped(0.5f, -1.0f, &skipped);
    EXPECT_EQ(skipped.events, (std::vector<int32_t>{0})) << "ahead when playing backwards";
    // Times outside the range move to its nearer end, 0.2 to 0.3 and 0.8 to 0.6, while 0.5 stays.
    events.ClampTimes(0.3f, 0.6f);
    EXPECT_EQ(events.events[0].time, 0.3f);
    EXPECT_EQ(events.events[2].time, 0.6f);

    // A transition's event at its window's end fires in the step that completes the window.
    const vyk::AnimEvents* atEnd = graph->Events({0.5f});
    vyk::AnimTransition blend = runtimetest::Blend(0.5f);
    blend.events = atEnd;
    // The blend of 0.5 runs ahead of the clip's in at 2. The steps of 0.3 and 0.25 add up to 0.55,
    // so the second one completes the window.
    const vyk::AnimClip clip = runtimetest::Clip(nullptr, 2, 4);
    auto instance = MakeInstance(&skeleton);
    AnimStateMachine* machine = instance->GetMachine(0);
    machine->StartClip(&clip, &blend, &log);
    float dt = 0.3f;
    machine->AdvanceClip(dt, nullptr, &log);
    EXPECT_TRUE(log.events.empty());
    dt = 0.25f;
    machine->AdvanceClip(dt, nullptr, &log);
    EXPECT_EQ(log.events, (std::vector<int32_t>{50}));
}

TEST_F(AnimStateGraphTest, ActionsReachOtherMachinesAndFunctionStates)
{
    // Declared before the instance so that it is destroyed after it: an entity still held by a
    // machine counts itself out through the factory.
    CountingFactory factory;
    graph->d.funcStates.Add(vyk::AnimFuncState{});
    graph->d.funcStates[0].factory = &factory;
    const int32_t seq = graph->Sequence("sq_other", {graph->Clip(0, 1)});
    const int32_t other = graph->State("st_other");
    const int32_t driven = graph->State("st_driven");
    const int32_t start = graph->State("st_start");
    graph->Test(other, 1, {Graph::Play(seq)});
    // The action carries the address of the function state as a number, so funcStates must not
    // grow between here and the entry.
    graph->Test(driven, 1,
                {{AnimStateEntry::kStartFuncState, 0, nullptr, nullptr,
                  reinterpret_cast<uintptr_t>(&graph->d.funcStates[0])}});
    // The actions run in this order. Machine 1 enters st_other and is ended again by state -1,
    // machine 2 plays a sequence without any state, and the numbers 16 and -1 are refused with a
    // message. A refusal does not stop the list: the last action still takes machine 0 to
    // st_driven.
    graph->Test(start, 1,
                {Graph::OnMachine(other, 1), Graph::SequenceOnMachine(seq, 2), Graph::OnMachine(-1, 1),
                 Graph::OnMachine(other, 16), Graph::SequenceOnMachine(seq, -1), Graph::GoTo(driven)});
    auto instance = MakeInstance(&skeleton);
    LogCapture messages;
    AnimStateMachine* machine = Enter(*instance, start);
    ASSERT_NE(instance->GetStateMachine(1), nullptr);
    EXPECT_EQ(instance->GetStateMachine(1)->state, nullptr) << "entered st_other, then ended";
    ASSERT_NE(instance->GetStateMachine(2), nullptr);
    EXPECT_EQ(instance->GetStateMachine(2)->sequence, &animation->data.seqs[seq]);
    EXPECT_EQ(instance->GetStateMachine(2)->state, nullptr);
    EXPECT_TRUE(messages.Has({"machine 16 is not one of the 16"})) << messages.All();
    EXPECT_TRUE(messages.Has({"machine -1 is not one of the 16"})) << messages.All();
    EXPECT_EQ(factory.alive, 1);
    EXPECT_NE(machine->funcState, nullptr);
    float dt = 0.5f;
    EXPECT_EQ(machine->Advance(dt, nullptr, &animation->data, &log), 0) << "the function state's step";
    EXPECT_EQ(dt, 0.0f);
    Enter(*instance, other);
    EXPECT_EQ(factory.alive, 0) << "entering another state destroys the function state first";
}

TEST_F(AnimStateGraphTest, AChainBackToAStateEnteredInTheSameCallStopsThereWithAMessage)
{
    const int32_t a = graph->State("st_a");
    const int32_t b = graph->State("st_b");
    graph->Test(a, 1, {graph->Record(1), Graph::GoTo(b)});
    graph->Test(b, 1, {graph->Record(2), Graph::GoTo(a)});
    auto instance = MakeInstance(&skeleton);
    // Has to be in place before the entry, since the message is logged during it.
    LogCapture messages;
    AnimStateMachine* machine = Enter(*instance, a);
    EXPECT_EQ(machine->state, StateRecord(a)) << "the repeated state becomes current";
    // A's action is recorded once: coming back to A ends the chain without running its tests a
    // second time.
    EXPECT_EQ(log.actions, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(messages.Has({"comes back to a state", "'an_looper'", "'st_a'"})) << messages.All();
}

TEST_F(AnimStateGraphTest, AStateWhoseTestsAllFailBecomesCurrentWithOneMessage)
{
    const int32_t seq = graph->Sequence("sq_stand", {graph->Clip(0, 1)});
    const int32_t before = graph->State("st_before");
    const int32_t stuck = graph->State("st_stuck");
    graph->Test(before, 1, {Graph::Play(seq)});
    graph->Test(stuck, 0, {graph->Record(1)});
    auto instance = MakeInstance(&skeleton);
    AnimStateMachine* machine = Enter(*instance, before);
    // Starts after the entry into st_before, so the single line counted below belongs to st_stuck.
    LogCapture messages;
    animation->data.EnterStateByIndex(machine, stuck, instance.get(), &log);
    EXPECT_EQ(machine->state, StateRecord(stuck));
    EXPECT_TRUE(log.actions.empty());
    EXPECT_EQ(machine->sequence, &animation->data.seqs[seq]) << "nothing was played";
    EXPECT_EQ(messages.lines.size(), 1u);
    EXPECT_TRUE(messages.Has({"no test fires", "'st_stuck'"})) << messages.All();
}

TEST_F(AnimStateGraphTest, EnteringByIndexRefusesIndicesOutsideTheStatesAndEndsWithMinusOne)
{
    const int32_t seq = graph->Sequence("sq_stand", {graph->Clip(0, 1)});
    const int32_t s = graph->State("st_stand");
    graph->Test(s, 1, {Graph::Play(seq)});
    auto instance = MakeInstance(&skeleton);
    AnimStateMachine* machine = Enter(*instance, s);
    // There is one state, so 1 is the first index past the end. Of the negative indices only -1
    // has a meaning; -2 is refused like 1 and leaves the machine as it was.
    EXPECT_EQ(animation->data.EnterStateByIndex(machine, 1, instance.get(), &log), 0);
    EXPECT_EQ(animation->data.EnterStateByIndex(machine, -2, instance.get(), &log), 0);
    EXPECT_EQ(machine->state, StateRecord(s));
    EXPECT_NE(instance->GetFilterHolder()->GetTopManager(), nullptr);
    EXPECT_EQ(animation->data.EnterStateByIndex(machine, -1, instance.get(), &log), 1);
    EXPECT_EQ(machine->state, nullptr);
    EXPECT_EQ(instance->GetFilterHolder()->GetTopManager(), nullptr) << "its managers left the holder";
    // With no state and no clip nothing uses the step: dt comes back whole.
    float dt = 0.1f;
    EXPECT_EQ(machine->Advance(dt, nullptr, &animation->data, &log), AnimStateMachine::kIdle);
    EXPECT_EQ(dt, 0.1f);

    animation->data.SetStateId(reeltest::S("stand"), s);
    animation->data.SetStateId(reeltest::S("stand"), 0);
    EXPECT_EQ(animation->data.StateIDMap.FindValue(reeltest::S("stand"), -5), 0) << "replaced";
}

TEST_F(AnimStateGraphTest, AMotionMovesAlongTheAnglesItFinds)
{
    vyk::AnimMotion motion;
    motion.translation.Set(1, 0, 0);
    motion.rotation.Set(0, 0, 0.5f);
    motion.scale.Set(2, 2, 2);
    // The step is turned by the angles as they are found, before the motion's own rotation is
    // added. Turning by the sum would move x by about -0.48 instead of 0.
    vyk::Vec3 angles{0, 0, float(M_PI / 2)};
    vyk::Vec3 position{10, 0, 0};
    vyk::Vec3 scale;
    motion.Apply(&angles, &position, &scale);
    EXPECT_NEAR(position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(position.y, 1.0f, 1e-5f) << "the step turned by a quarter about z";
    EXPECT_NEAR(angles.z, float(M_PI / 2) + 0.5f, 1e-6f);
    EXPECT_EQ(scale, (vyk::Vec3{2, 2, 2}));
    // The scale may be left out.
    motion.Apply(&angles, &position, nullptr);
}

TEST_F(AnimStateGraphTest, SequenceTextsListTheirEntriesAndMarkTheCurrentOne)
{
    const vyk::AnimTransition* blend = graph->Transition(0.25f);
    const int32_t first = graph->Clip(0, 1);
    const int32_t seq = graph->Sequence("sq_text", {first, graph->Clip(1, 2)});
    graph->d.clips[first].name = "cl_first";
    // The second entry's transition gives the blend text looked for below.
    graph->d.seqEntries[1].transition = blend;
    vyk::String text;
    // Without a machine no entry is current, so no # appears; the given marks enclose the whole
    // text.
    vyk::AppendSequenceText(text, graph->d.seqs[seq], graph->d, nullptr, "<", ">");
    const std::string plain = text.CText();
    EXPECT_EQ(plain.rfind("<sq_text    ", 0), 0u) << plain;
    EXPECT_NE(plain.find(" cl_first\n\tanimation=\n\tin=0.000000"), std::string::npos) << plain;
    EXPECT_NE(plain.find(" { >0.250000 }"), std::string::npos) << plain;
    EXPECT_EQ(plain.back(), '>');
    EXPECT_EQ(plain.find('#'), std::string::npos);

    const int32_t s = graph->State("st_text");
    graph->Test(s, 1, {Graph::Play(seq)});
    auto instance = MakeInstance(&skeleton);
    // Makes the sequence the machine's current one, which the text then marks.
    AnimStateMachine* machine = Enter(*instance, s);
    vyk::String marked;
    vyk::AppendSequenceText(marked, graph->d.seqs[seq], graph->d, machine, "", "");
    EXPECT_NE(std::string(marked.CText()).find("#"), std::string::npos);
}

} // namespace
