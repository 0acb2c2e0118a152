/*
 * Runs the numbered tests and actions that animation data refers to, fetched by number from
 * `AnimFuncLookup` and called as plain functions. A test gets the tables, a machine and an
 * argument list and returns a bool; an action gets the arguments and the machine and changes that
 * machine or its instance. Argument lists carry no count, so each one built here is closed by an
 * end entry. The fixture fills small tables, and the tests point machine 0 at entries in them
 * before calling.
 */
#include "tests/support/AnimArgs.h"
#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/tests/FakeAnimationInst.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using animargs::Ended;
using animargs::Int;
using animargs::Real;
using animargs::Text;
using vyk::AnimFuncLookup;
using vyk::AnimStateMachine;
using vyk::ArgData;

// Wraps a test as an argument of the logic tests. Only the pointer is stored, so the `AnimTTest`
// must outlive the call.
ArgData Operand(const vyk::AnimTTest* test)
{
    ArgData arg{};
    arg.value.test = test;
    arg.type = ArgData::kTest;
    return arg;
}


// An animation of three states, two clips and two sequences, and an instance whose machine 0 plays in it.
class EngineFunctionsTest : public testing::Test {
protected:
    // States get the numbers 0 idle, 1 walk and 2 run, so 3 is the first state number out of
    // range; for clips and sequences it is 2.
    void SetUp() override
    {
        for (const char* name : {"idle", "walk", "run"}) {
            vyk::AnimStateDef state{};
            state.name = name;
            data.stateDefs.Add(state);
        }
        for (int32_t i = 0; i < 2; ++i) {
            data.clips.Add(vyk::AnimClip{});
            data.seqs.Add(vyk::AnimSeq{});
            data.seqEntries.Add(vyk::AnimSeqEntry{i, nullptr});
        }
    }

    AnimStateMachine& Machine(int32_t index = 0) { return instance.machines[index]; }
    bool Run(int32_t test, std::initializer_list<ArgData> args, int32_t machine = 0)
    {
        std::vector<ArgData> list = Ended(args);
        return lookup.GetTest(test)(&data, &Machine(machine), list.data(), nullptr, nullptr);
    }
    // A test run on machine 0, the result expected.
    struct Case {
        const char* what;
        int32_t test;
        std::vector<ArgData> args;
        bool expected;
    };
    void ExpectCases(const std::vector<Case>& cases)
    {
        for (const Case& entry : cases) {
            // Cases hold their arguments without an end entry, so a copy is made and closed with
            // an empty `ArgData` here.
            std::vector<ArgData> list(entry.args);
            list.push_back(ArgData{});
            EXPECT_EQ(lookup.GetTest(entry.test)(&data, &Machine(), list.data(), nullptr, nullptr), entry.expected)
                << entry.what;
        }
    }
    void Act(int32_t action, std::initializer_list<ArgData> args)
    {
        std::vector<ArgData> list = Ended(args);
        lookup.GetAction(action)(list.data(), &Machine(), nullptr);
    }

    AnimFuncLookup lookup;
    vyk::AnimTables data;
    FakeAnimationInst instance;
};

TEST_F(EngineFunctionsTest, StateTests)
{
    // The enumerators are the test numbers themselves, so their order matters. `kAtEnd` isn't used
    // in this test but keeps `kEntryZero` at 8.
    enum { kAlways, kInState, kPlayingClip, kPlayingSequence, kRandom, kOtherInState, kNamed, kAtEnd, kEntryZero };
    Machine().state = &data.stateDefs[1];
    Machine().clip = &data.clips[1];
    Machine().sequence = &data.seqs[0];
    Machine().sequenceEntry = &data.seqEntries[0];
    Machine(3).state = &data.stateDefs[2];
    Machine(4).state = nullptr;
    // A separate array has an address of its own, so the name can only match by its characters,
    // not by pointer.
    char walk[] = "walk";
    // The chances 0 and 1.01 are picked so that the result doesn't depend on the number drawn. An
    // out-of-range state resolves to no state: it matches machine 4, which has none, but not
    // machine 0, which is in walk. Out-of-range clips and sequences simply don't match.
    ExpectCases({
        {"always", kAlways, {}, true},
        {"in its state", kInState, {Int(1)}, true},
        {"in another state", kInState, {Int(0)}, false},
        {"state out of range, machine in a state", kInState, {Int(3)}, false},
        {"negative state, machine in a state", kInState, {Int(-1)}, false},
        {"playing its clip", kPlayingClip, {Int(1)}, true},
        {"another clip", kPlayingClip, {Int(0)}, false},
        {"clip out of range", kPlayingClip, {Int(2)}, false},
        {"clip far out of range", kPlayingClip, {Int(-100000)}, false},
        {"playing its sequence", kPlayingSequence, {Int(0)}, true},
        {"sequence out of range", kPlayingSequence, {Int(7)}, false},
        {"chance 0", kRandom, {Real(0.0f)}, false},
        {"chance above 1", kRandom, {Real(1.01f)}, true},
        {"other machine in its state", kOtherInState, {Int(3), Int(2)}, true},
        {"other machine in another state", kOtherInState, {Int(3), Int(1)}, false},
        {"other machine without state, state out of range", kOtherInState, {Int(4), Int(9)}, true},
        {"no machine 16", kOtherInState, {Int(16), Int(9)}, false},
        {"state named", kNamed, {Text(walk)}, true},
        {"state named otherwise", kNamed, {Text("run")}, false},
        {"a number is no name", kNamed, {Int(1)}, false},
        {"no name at all", kNamed, {}, false},
        {"entry zero", kEntryZero, {}, true},
    });

    // Out of range, test 1 asks whether the machine has no state at all.
    Machine().state = nullptr;
    EXPECT_TRUE(Run(kInState, {Int(3)}));
    // Without a state there is no name to compare, so the named test is false instead of reading
    // through null.
    EXPECT_FALSE(Run(kNamed, {Text(walk)}));
    Machine().sequenceEntry = &data.seqEntries[1];
    EXPECT_FALSE(Run(kEntryZero, {}));
}

TEST_F(EngineFunctionsTest, ClipAtItsEndComparesWithTheOutTimeOnlyWhenPlayingForwards)
{
    // The window is 0.5 to 2. Forwards the end is reached at 2, the bound included; at speed 0 or
    // below the time is compared with the in time, so 0.5 counts as the end and, at speed 0, 2
    // does not.
    const struct {
        float speed;
        float time;
        bool expected;
    } cases[] = {
        {1.0f, 2.0f, true}, {1.0f, 0.5f, false}, {0.0f, 0.5f, true}, {0.0f, 2.0f, false}, {-1.0f, 0.5f, true},
    };
    for (const auto& entry : cases) {
        Machine().in = 0.5f;
        Machine().out = 2.0f;
        Machine().speed = entry.speed;
        Machine().time = entry.time;
        EXPECT_EQ(Run(7, {}), entry.expected) << "speed " << entry.speed << " time " << entry.time;
    }
}

TEST_F(EngineFunctionsTest, LogicTestsCombineTheirOperands)
{
    std::vector<ArgData> inWalk = Ended({Int(1)});
    // An operand pairs an argument list with a function. `yes` needs no arguments; `no` asks
    // whether the machine is in state 1, which is false until the state is set at the end of this
    // test.
    const vyk::AnimTTest yes{nullptr, lookup.GetTest(0)};
    const vyk::AnimTTest no{inWalk.data(), lookup.GetTest(1)};
    const vyk::AnimTTest broken{nullptr, nullptr};
    // 1024 negates, 1025 is or, 1026 is and. An operand of the wrong type, one without a function
    // and a missing second operand must all end in false and not in a call through a bad pointer.
    ExpectCases({
        {"not true", 1024, {Operand(&yes)}, false},
        {"not false", 1024, {Operand(&no)}, true},
        {"true or false", 1025, {Operand(&yes), Operand(&no)}, true},
        {"false or true", 1025, {Operand(&no), Operand(&yes)}, true},
        {"false or false", 1025, {Operand(&no), Operand(&no)}, false},
        {"true and false", 1026, {Operand(&yes), Operand(&no)}, false},
        {"true and true", 1026, {Operand(&yes), Operand(&yes)}, true},
        {"an operand without test is false", 1026, {Operand(&yes), Operand(&broken)}, false},
        {"a number is no operand", 1025, {Int(1), Int(1)}, false},
        {"and with one operand", 1026, {Operand(&yes)}, false},
    });
    // The operand's own arguments reach it: in state 1 the negation turns false.
    Machine().state = &data.stateDefs[1];
    EXPECT_FALSE(Run(1024, {Operand(&no)}));
}

TEST_F(EngineFunctionsTest, ActionsSetTheStartOverridesAndTheInstance)
{
    AnimStateMachine& machine = Machine();
    machine.time = 1.25f;
    Act(1, {Real(0.5f), Real(2.0f)});
    EXPECT_EQ(machine.startOverride, 1.25f);
    EXPECT_EQ(machine.inOffset, 0.5f);
    EXPECT_EQ(machine.outOffset, 2.0f);
    // Flags 7 mean that the start, in and out overrides are set, one bit each.
    EXPECT_EQ(machine.overrideFlags, 7u);

    machine.time = 3.0f;
    // Adding bit 3 makes the flags 15. Action 0 takes the start again but drops both offsets, so
    // 15 loses bits 1 and 2 and becomes 9.
    machine.overrideFlags |= 8;
    Act(0, {});
    EXPECT_EQ(machine.startOverride, 3.0f);
    EXPECT_EQ(machine.inOffset, 0.0f);
    EXPECT_EQ(machine.outOffset, 0.0f);
    EXPECT_EQ(machine.overrideFlags, 9u) << "bit 0 set, bits 1 and 2 cleared, the others kept";

    // The id travels as a signed integer and must arrive with the same 32 bits. An id of 0 is
    // passed on like the others, not skipped.
    Act(2, {Int(int32_t(0xDEADBEEF))});
    Act(2, {Int(0)});
    EXPECT_EQ(instance.attachments, (std::vector<uint32_t>{0xDEADBEEFu, 0u}));
    Act(3, {Int(2)});
    EXPECT_EQ(instance.rootMotionMachine, 2);

    // Action 4 must leave the machine and instance values checked here as they were.
    Act(4, {Int(1)});
    EXPECT_EQ(machine.overrideFlags, 9u);
    EXPECT_EQ(machine.startOverride, 3.0f);
    EXPECT_EQ(instance.attachments.size(), 2u);
    EXPECT_EQ(instance.rootMotionMachine, 2);
    // Without an instance or arguments the actions do nothing harmful.
    machine.instance = nullptr;
    // The instance is null for both calls and so is the argument list, so each action has to check
    // before it reads either.
    lookup.GetAction(2)(nullptr, &machine, nullptr);
    lookup.GetAction(1)(nullptr, &machine, nullptr);
    EXPECT_EQ(machine.inOffset, 0.0f);
    EXPECT_EQ(instance.attachments.size(), 2u);
}

} // namespace
