#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/AnimFuncStateFactory.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/tests/FakeAnimationInst.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using vyk::AnimFuncLookup;
using vyk::AnimStateMachine;
using vyk::ArgData;

ArgData Int(int32_t value)
{
    ArgData arg{};
    arg.value.integer = value;
    arg.type = ArgData::kInteger;
    return arg;
}

ArgData Real(float value)
{
    ArgData arg{};
    arg.value.real = value;
    arg.type = ArgData::kFloat;
    return arg;
}

ArgData Text(const char* text)
{
    ArgData arg{};
    arg.value.text = text;
    arg.type = ArgData::kString;
    return arg;
}

ArgData Operand(const vyk::AnimTTest* test)
{
    ArgData arg{};
    arg.value.test = test;
    arg.type = ArgData::kTest;
    return arg;
}

// An argument list with its end entry.
std::vector<ArgData> Args(std::initializer_list<ArgData> args)
{
    std::vector<ArgData> list(args);
    list.push_back(ArgData{});
    return list;
}

TEST(AnimFuncLookupTest, EngineTablesAnswerTheirNumbersBothWays)
{
    AnimFuncLookup lookup;
    const struct {
        AnimFuncLookup::Kind kind;
        int32_t count;
    } kinds[] = {
        {AnimFuncLookup::kAction, AnimFuncLookup::kEngineActionCount},
        {AnimFuncLookup::kFuncStateFactory, AnimFuncLookup::kEngineFuncStateFactoryCount},
        {AnimFuncLookup::kEvent, AnimFuncLookup::kEngineEventCount},
        {AnimFuncLookup::kTest, AnimFuncLookup::kEngineTestCount},
        {AnimFuncLookup::kUserDataFunc, AnimFuncLookup::kEngineUserDataFuncCount},
        {AnimFuncLookup::kUserDataReader, AnimFuncLookup::kEngineUserDataReaderCount},
    };
    // Each kind: whether index i gives a function, and the index that function gives back.
    auto get = [&](AnimFuncLookup::Kind kind, int32_t index, int32_t* back) -> bool {
        switch (kind) {
        case AnimFuncLookup::kAction: {
            auto f = lookup.GetAction(index);
            *back = lookup.ActionIndex(f);
            return f != nullptr;
        }
        case AnimFuncLookup::kFuncStateFactory: {
            auto f = lookup.GetFuncStateFactory(index);
            *back = lookup.FuncStateFactoryIndex(f);
            return f != nullptr;
        }
        case AnimFuncLookup::kEvent: {
            auto f = lookup.GetEvent(index);
            *back = lookup.EventIndex(f);
            return f != nullptr;
        }
        case AnimFuncLookup::kTest: {
            auto f = lookup.GetTest(index);
            *back = lookup.TestIndex(f);
            return f != nullptr;
        }
        case AnimFuncLookup::kUserDataFunc: {
            auto f = lookup.GetUserDataFunc(index);
            *back = lookup.UserDataFuncIndex(f);
            return f != nullptr;
        }
        default: {
            auto f = lookup.GetUserDataReader(index);
            *back = lookup.UserDataReaderIndex(f);
            return f != nullptr;
        }
        }
    };
    for (const auto& entry : kinds) {
        for (int32_t index = -1; index <= entry.count; ++index) {
            SCOPED_TRACE(testing::Message() << "kind " << entry.kind << " index " << index);
            int32_t back = -2;
            const bool present = get(entry.kind, index, &back);
            EXPECT_EQ(present, index >= 0 && index < entry.count);
            if (present) {
                EXPECT_EQ(back, index);
            }
        }
    }
    EXPECT_STREQ(lookup.GetFuncStateFactory(0)->Name(), "worldOrient");
    EXPECT_STREQ(lookup.GetFuncStateFactory(8)->Name(), "LipSync");
    EXPECT_NE(lookup.GetTest(0), lookup.GetTest(1)) << "every entry is its own function";
}

TEST(AnimFuncLookupTest, LogicTestsHaveFixedNumbers)
{
    AnimFuncLookup lookup;
    const struct {
        int32_t index;
        vyk::AnimTestFunc expected;
    } cases[] = {
        {1024, AnimFuncLookup::Not}, {1025, AnimFuncLookup::Or}, {1026, AnimFuncLookup::And},
        {1027, nullptr},             {1023, nullptr},            {-1, nullptr},
        {9, nullptr},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(lookup.GetTest(entry.index), entry.expected) << entry.index;
    EXPECT_EQ(lookup.TestIndex(AnimFuncLookup::And), 1026);
    EXPECT_EQ(lookup.TestIndex(nullptr), -1);
}

// A game's lookup answers its own numbers after the engine's and leaves the rest to the engine.
class GameLookup : public AnimFuncLookup {
public:
    static void Wave(const ArgData*, AnimStateMachine* machine) { machine->currentTime = 42.0f; }
    static bool Never(const vyk::AnimTables*, AnimStateMachine*, const ArgData*, void*, void*) { return false; }

    vyk::AnimActionFunc GetAction(int32_t index) const override
    {
        return index == kEngineActionCount ? Wave : AnimFuncLookup::GetAction(index);
    }
    int32_t ActionIndex(vyk::AnimActionFunc function) const override
    {
        return function == Wave ? kEngineActionCount : AnimFuncLookup::ActionIndex(function);
    }
    // The game lists the engine's AND in its own table too: the fixed number still wins.
    vyk::AnimTestFunc GetTest(int32_t index) const override
    {
        if (index == kEngineTestCount)
            return Never;
        if (index == kEngineTestCount + 1)
            return And;
        return AnimFuncLookup::GetTest(index);
    }
    int32_t TestIndex(vyk::AnimTestFunc function) const override
    {
        if (function == Never)
            return kEngineTestCount;
        return AnimFuncLookup::TestIndex(function);
    }
};

TEST(AnimFuncLookupTest, AGameLookupAddsItsFunctionsAfterTheEngines)
{
    AnimFuncLookup engine;
    GameLookup game;
    EXPECT_EQ(engine.GetAction(5), nullptr);
    EXPECT_EQ(game.GetAction(5), GameLookup::Wave);
    EXPECT_EQ(game.ActionIndex(GameLookup::Wave), 5);
    EXPECT_EQ(game.GetAction(4), engine.GetAction(4));
    EXPECT_EQ(game.ActionIndex(engine.GetAction(2)), 2);
    EXPECT_EQ(game.GetTest(10), AnimFuncLookup::And);
    EXPECT_EQ(game.TestIndex(AnimFuncLookup::And), 1026);
}

// An animation of three states, two clips and two sequences, and an instance whose machine 0 plays in it.
class EngineFunctionsTest : public testing::Test {
protected:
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
        std::vector<ArgData> list = Args(args);
        return lookup.GetTest(test)(&data, &Machine(machine), list.data(), nullptr, nullptr);
    }
    void Act(int32_t action, std::initializer_list<ArgData> args)
    {
        std::vector<ArgData> list = Args(args);
        lookup.GetAction(action)(list.data(), &Machine());
    }

    AnimFuncLookup lookup;
    vyk::AnimTables data;
    FakeAnimationInst instance;
};

TEST_F(EngineFunctionsTest, StateTests)
{
    enum { kAlways, kInState, kPlayingClip, kPlayingSequence, kRandom, kOtherInState, kNamed, kAtEnd, kEntryZero };
    Machine().currentState = &data.stateDefs[1];
    Machine().currentClip = &data.clips[1];
    Machine().currentSequence = &data.seqs[0];
    Machine().currentEntry = &data.seqEntries[0];
    Machine(3).currentState = &data.stateDefs[2];
    Machine(4).currentState = nullptr;
    char walk[] = "walk";
    const struct {
        const char* what;
        int32_t test;
        std::vector<ArgData> args;
        bool expected;
    } cases[] = {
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
    };
    for (const auto& entry : cases) {
        std::vector<ArgData> list(entry.args);
        list.push_back(ArgData{});
        EXPECT_EQ(lookup.GetTest(entry.test)(&data, &Machine(), list.data(), nullptr, nullptr), entry.expected)
            << entry.what;
    }

    // Out of range, test 1 asks whether the machine has no state at all.
    Machine().currentState = nullptr;
    EXPECT_TRUE(Run(kInState, {Int(3)}));
    EXPECT_FALSE(Run(kNamed, {Text(walk)}));
    Machine().currentEntry = &data.seqEntries[1];
    EXPECT_FALSE(Run(kEntryZero, {}));
}

TEST_F(EngineFunctionsTest, ClipAtItsEndComparesWithTheOutTimeOnlyWhenPlayingForwards)
{
    const struct {
        float speed;
        float time;
        bool expected;
    } cases[] = {
        {1.0f, 2.0f, true}, {1.0f, 0.5f, false}, {0.0f, 0.5f, true}, {0.0f, 2.0f, false}, {-1.0f, 0.5f, true},
    };
    for (const auto& entry : cases) {
        Machine().clipIn = 0.5f;
        Machine().clipOut = 2.0f;
        Machine().speed = entry.speed;
        Machine().currentTime = entry.time;
        EXPECT_EQ(Run(7, {}), entry.expected) << "speed " << entry.speed << " time " << entry.time;
    }
}

TEST_F(EngineFunctionsTest, LogicTestsCombineTheirOperands)
{
    std::vector<ArgData> inWalk = Args({Int(1)});
    const vyk::AnimTTest yes{nullptr, lookup.GetTest(0)};
    const vyk::AnimTTest no{inWalk.data(), lookup.GetTest(1)};
    const vyk::AnimTTest broken{nullptr, nullptr};
    const struct {
        const char* what;
        int32_t test;
        std::vector<ArgData> args;
        bool expected;
    } cases[] = {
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
    };
    for (const auto& entry : cases) {
        std::vector<ArgData> list(entry.args);
        list.push_back(ArgData{});
        EXPECT_EQ(lookup.GetTest(entry.test)(&data, &Machine(), list.data(), nullptr, nullptr), entry.expected)
            << entry.what;
    }
    // The operand's own arguments reach it: in state 1 the negation turns false.
    Machine().currentState = &data.stateDefs[1];
    EXPECT_FALSE(Run(1024, {Operand(&no)}));
}

TEST_F(EngineFunctionsTest, ActionsSetTheRestartFieldsAndTheInstance)
{
    AnimStateMachine& machine = Machine();
    machine.currentTime = 1.25f;
    Act(1, {Real(0.5f), Real(2.0f)});
    EXPECT_EQ(machine.pendingStartTime, 1.25f);
    EXPECT_EQ(machine.startOffset, 0.5f);
    EXPECT_EQ(machine.endOffset, 2.0f);
    EXPECT_EQ(machine.restartFlags, 7u);

    machine.currentTime = 3.0f;
    machine.restartFlags |= 8;
    Act(0, {});
    EXPECT_EQ(machine.pendingStartTime, 3.0f);
    EXPECT_EQ(machine.startOffset, 0.0f);
    EXPECT_EQ(machine.endOffset, 0.0f);
    EXPECT_EQ(machine.restartFlags, 9u) << "bit 0 set, bits 1 and 2 cleared, the others kept";

    Act(2, {Int(int32_t(0xDEADBEEF))});
    Act(2, {Int(0)});
    EXPECT_EQ(instance.attachments, (std::vector<uint32_t>{0xDEADBEEFu, 0u}));
    Act(3, {Int(2)});
    EXPECT_EQ(instance.rootMotionMachine, 2);

    Act(4, {Int(1)});
    EXPECT_EQ(machine.restartFlags, 9u);
    EXPECT_EQ(machine.pendingStartTime, 3.0f);
    EXPECT_EQ(instance.attachments.size(), 2u);
    EXPECT_EQ(instance.rootMotionMachine, 2);
    // Without an instance or arguments the actions do nothing harmful.
    machine.instance = nullptr;
    lookup.GetAction(2)(nullptr, &machine);
    lookup.GetAction(1)(nullptr, &machine);
    EXPECT_EQ(machine.startOffset, 0.0f);
    EXPECT_EQ(instance.attachments.size(), 2u);
}

} // namespace
