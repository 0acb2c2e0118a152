/*
 * Checks that the lookup turns function numbers into functions and functions back into the same
 * numbers. The engine's own tables are walked from one below to one past their ends, and the logic
 * tests are checked at their fixed numbers from 1024 on. A derived lookup then adds functions
 * after the engine's last number and passes the rest to the base class, which is how the numbers
 * of both have to fit together.
 */
#include "vykAnim/lookup/AnimFuncLookup.h"
#include "vykAnim/lookup/AnimFuncStateFactory.h"
#include "vykAnim/lookup/AnimTables.h"

#include <gtest/gtest.h>

namespace {

using vyk::AnimFuncLookup;
using vyk::AnimStateMachine;
using vyk::ArgData;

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
        // The getters return different types, so each kind needs its own branch. The way back is
        // asked before the null check, so it also runs with a null function.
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
        // Stands for kUserDataReader, the one kind in the table above without a case of its own.
        default: {
            auto f = lookup.GetUserDataReader(index);
            *back = lookup.UserDataReaderIndex(f);
            return f != nullptr;
        }
        }
    };
    for (const auto& entry : kinds) {
        // Both ends are overstepped by one: with five actions the indices -1 to 5 are asked, and
        // just 0 to 4 may give a function.
        for (int32_t index = -1; index <= entry.count; ++index) {
            SCOPED_TRACE(testing::Message() << "kind " << entry.kind << " index " << index);
            // A value that is neither an index nor the -1 given for an unknown function, so a
            // lookup that left it unset would show.
            int32_t back = -2;
            const bool present = get(entry.kind, index, &back);
            EXPECT_EQ(present, index >= 0 && index < entry.count);
            if (present) {
                EXPECT_EQ(back, index);
            }
        }
    }
    // The loop would still pass if two entries changed places. These names pin the order, on which
    // the numbers depend.
    EXPECT_STREQ(lookup.GetFuncStateFactory(0)->Name(), "worldOrient");
    EXPECT_STREQ(lookup.GetFuncStateFactory(8)->Name(), "LipSync");
    // The way back goes from the function to its number, so two entries sharing one function could
    // not both get their own number back.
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
    // The neighbours 1023 and 1027 have to be empty, and so does 9, the first number after the
    // engine's nine tests.
    for (const auto& entry : cases)
        EXPECT_EQ(lookup.GetTest(entry.index), entry.expected) << entry.index;
    EXPECT_EQ(lookup.TestIndex(AnimFuncLookup::And), 1026);
    EXPECT_EQ(lookup.TestIndex(nullptr), -1);
}

// A game's lookup answers its own numbers after the engine's and leaves the rest to the engine.
class GameLookup : public AnimFuncLookup {
public:
    // The bodies do nothing because the tests compare addresses and do not call them.
    static void Wave(const ArgData*, AnimStateMachine*, void*) {}
    static bool Never(const vyk::AnimTables*, AnimStateMachine*, const ArgData*, void*, void*) { return false; }

    vyk::AnimActionFunc GetAction(int32_t index) const override
    {
        // Number 5, the first after the engine's actions. ActionIndex has to mirror this choice,
        // or the function would not get its number back.
        return index == kEngineActionCount ? Wave : AnimFuncLookup::GetAction(index);
    }
    int32_t ActionIndex(vyk::AnimActionFunc function) const override
    {
        return function == Wave ? kEngineActionCount : AnimFuncLookup::ActionIndex(function);
    }
    // The game lists the engine's AND in its own table too: the fixed number still wins.
    vyk::AnimTestFunc GetTest(int32_t index) const override
    {
        // Never takes number 9 and the engine's And is listed again as number 10.
        if (index == kEngineTestCount)
            return Never;
        if (index == kEngineTestCount + 1)
            return And;
        return AnimFuncLookup::GetTest(index);
    }
    int32_t TestIndex(vyk::AnimTestFunc function) const override
    {
        // And has no branch here, so the base class answers 1026 for it. The numbers do not run in
        // a circle for it: 10 gives And, and And gives 1026.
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
    // Numbers below the game's own reach the engine's table unchanged, in both directions.
    EXPECT_EQ(game.GetAction(4), engine.GetAction(4));
    EXPECT_EQ(game.ActionIndex(engine.GetAction(2)), 2);
    EXPECT_EQ(game.GetTest(10), AnimFuncLookup::And);
    EXPECT_EQ(game.TestIndex(AnimFuncLookup::And), 1026);
}

} // namespace
