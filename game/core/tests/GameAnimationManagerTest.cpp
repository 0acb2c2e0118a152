/*
 * Pins how the game's animation lookup numbers its functions: the engine's numbers first, the
 * game's own table straight after, then null, and the same numbers back from a function. The six
 * kinds have different pointer types, so the fixture flattens each into a case holding plain
 * integers and two closures over its lookup. Two tests run the same assertions over those cases
 * and a third covers the logic tests' special numbers. The last test uses literal numbers, so a
 * shifted table fails even when the counts still agree with each other.
 */
#include "game/core/GameAnimationManager.h"

#include "game/messages/ClipAndBoneID.h"
#include "game/messages/GameAnimEvents.h"
#include "vykScene/bone/BoneFuncStates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace gameanimationmanagertest {

using vyk::AnimFuncLookup;

// A function or factory as a number, so that the six kinds share one table of cases.
template <typename F>
uintptr_t Id(F function)
{
    // A null function becomes 0, the value the cases use for "no function".
    return reinterpret_cast<uintptr_t>(function);
}

// One kind of function as the game's lookup answers it, through its virtual slots.
struct KindCase {
    // Names the case in failure messages, and the logic-number test picks out the "tests" kind by
    // this exact text.
    const char* kind;
    // Also the number of the game's first function, as its table starts where the engine's ends.
    int32_t engineCount;
    // How many functions the game adds, and its table in number order.
    int32_t gameCount;
    std::vector<uintptr_t> game;
    // The engine's function numbered engineCount - 1; 0 when the engine has none of the kind.
    uintptr_t engineLast;
    // Number to function, and below it function to number; a number with no function gives 0, and
    // a function in no table gives -1.
    std::function<uintptr_t(int32_t)> get;
    std::function<int32_t(uintptr_t)> index;
};

// Builds a case from a pair of lookup methods. F and Param are deduced separately, so the type the
// getter returns may differ from the one the index method takes, as long as the first converts to
// the second. Both closures hold the lookup by reference, so it must outlive the case.
template <typename F, typename Param, typename Table>
KindCase MakeKind(const char* kind, int32_t engineCount, int32_t gameCount, const Table& table, uintptr_t engineLast,
                  const AnimFuncLookup& lookup, F (AnimFuncLookup::*get)(int32_t) const,
                  int32_t (AnimFuncLookup::*index)(Param) const)
{
    // The table and the two closures start empty and are filled below.
    KindCase c{kind, engineCount, gameCount, {}, engineLast, {}, {}};
    for (const auto& function : table)
        c.game.push_back(Id(function));
    c.get = [&lookup, get](int32_t i) { return Id((lookup.*get)(i)); };
    // The integer is cast back to the exact type it came from, F, before the call; casting 0 gives
    // the null pointer.
    c.index = [&lookup, index](uintptr_t function) { return (lookup.*index)(reinterpret_cast<F>(function)); };
    return c;
}

// Keeps the game's lookup and a plain engine lookup alive for the whole test, which the references
// inside the cases rely on.
class GameAnimationKinds : public ::testing::Test {
protected:
    // The engine's last function of each kind comes from a lookup of its own, except the function states:
    // those are each lookup's own objects, so the game's lip-sync factory is the engine's last.
    std::vector<KindCase> Kinds()
    {
        using namespace GameAnimEvents;
        // The game's single factory, written out here as a table of one. With lip-sync at 8 as the
        // engine's last, it sits at 9.
        const vyk::AnimFuncStateFactory* const factories[] = {&vyk::g_boneOrientAFSFactory};
        return {
            MakeKind("actions", AnimFuncLookup::kEngineActionCount, 2, kTransitions, Id(engine.GetAction(4)), game,
                     &AnimFuncLookup::GetAction, &AnimFuncLookup::ActionIndex),
            MakeKind("function states", AnimFuncLookup::kEngineFuncStateFactoryCount, 1, factories,
                     Id(&game.GetLipSyncFactory()), game, &AnimFuncLookup::GetFuncStateFactory,
                     &AnimFuncLookup::FuncStateFactoryIndex),
            MakeKind("events", AnimFuncLookup::kEngineEventCount, 69, kEvents, 0, game, &AnimFuncLookup::GetEvent,
                     &AnimFuncLookup::EventIndex),
            MakeKind("tests", AnimFuncLookup::kEngineTestCount, 1, kExpressions, Id(engine.GetTest(8)), game,
                     &AnimFuncLookup::GetTest, &AnimFuncLookup::TestIndex),
            MakeKind("user-data functions", AnimFuncLookup::kEngineUserDataFuncCount, 2, kUserDataFuncs,
                     Id(engine.GetUserDataFunc(0)), game, &AnimFuncLookup::GetUserDataFunc,
                     &AnimFuncLookup::UserDataFuncIndex),
            MakeKind("user-data readers", AnimFuncLookup::kEngineUserDataReaderCount, 2, kUserDataReaders,
                     Id(engine.GetUserDataReader(0)), game, &AnimFuncLookup::GetUserDataReader,
                     &AnimFuncLookup::UserDataReaderIndex),
        };
    }

    GameAnimationManager game;
    const AnimFuncLookup engine;
};

TEST_F(GameAnimationKinds, EachKindAnswersTheEnginesNumbersThenTheGamesTableThenNothing)
{
    // Probes both sides of each border. Events have no engine functions, so with 69 of the game's
    // the numbers tried are -1 (nothing), 0, 68 and 69 (nothing).
    for (const KindCase& c : Kinds()) {
        SCOPED_TRACE(c.kind);
        // Stops the test on a wrong size, because front() and back() below need a table with
        // entries in it.
        ASSERT_EQ(int32_t(c.game.size()), c.gameCount);
        const int32_t e = c.engineCount;
        const int32_t n = c.gameCount;
        EXPECT_EQ(c.engineLast != 0, e > 0) << "the engine's last function is known";
        EXPECT_EQ(c.get(e - 1), c.engineLast);
        EXPECT_EQ(c.get(e), c.game.front());
        EXPECT_EQ(c.get(e + n - 1), c.game.back());
        EXPECT_EQ(c.get(e + n), 0u);
    }
}

TEST_F(GameAnimationKinds, AFunctionMapsBackToItsGameNumberElseToTheEnginesNumber)
{
    for (const KindCase& c : Kinds()) {
        SCOPED_TRACE(c.kind);
        // For the actions, five engine functions and two of the game's put the last one at 5 + 2 -
        // 1 = 6.
        EXPECT_EQ(c.index(c.game.back()), c.engineCount + c.gameCount - 1);
        if (c.engineLast) {
            EXPECT_EQ(c.index(c.engineLast), c.engineCount - 1);
        }
        EXPECT_EQ(c.index(0), -1) << "no function";
    }
}

TEST_F(GameAnimationKinds, OnlyTheTestsKeepTheEnginesLogicNumbers)
{
    // Not, Or and And have numbers of their own, apart from the run that the other tests check,
    // and must map both ways.
    const struct {
        int32_t number;
        vyk::AnimTestFunc test;
    } logic[] = {
        {AnimFuncLookup::kTestNot, AnimFuncLookup::Not},
        {AnimFuncLookup::kTestOr, AnimFuncLookup::Or},
        {AnimFuncLookup::kTestAnd, AnimFuncLookup::And},
    };
    for (const auto& l : logic) {
        EXPECT_EQ(game.GetTest(l.number), l.test) << l.number;
        EXPECT_EQ(game.TestIndex(l.test), l.number) << l.number;
    }
    // The number before Not and the one after And must be empty.
    EXPECT_EQ(game.GetTest(AnimFuncLookup::kTestNot - 1), nullptr);
    EXPECT_EQ(game.GetTest(AnimFuncLookup::kTestAnd + 1), nullptr);
    // Asked for the number of Or, the other five kinds must give nothing, so the special numbers
    // belong to the tests alone.
    for (const KindCase& c : Kinds()) {
        if (std::string_view(c.kind) != "tests") {
            EXPECT_EQ(c.get(AnimFuncLookup::kTestOr), 0u) << c.kind;
        }
    }
}

TEST(GameAnimationManagerTest, TheGamesEventsExpressionTransitionsAndClipBoneKindsSitAtTheirNumbers)
{
    const GameAnimationManager game;
    const AnimFuncLookup engine;
    // Sends each event through the lookup and back. A shared function comes back as its first
    // position: event 5 gives the function also at 4, so the answer is 4.
    for (int32_t i = 0; i < GameAnimEvents::kEventCount; ++i) {
        ASSERT_NE(game.GetEvent(i), nullptr) << i;
        const int32_t back = game.EventIndex(game.GetEvent(i));
        // One function serves positions 4 and 5, and 11 and 12: it names the first of them.
        const int32_t expected = i == 5 ? 4 : i == 12 ? 11 : i;
        EXPECT_EQ(back, expected) << i;
    }
    // These two must stay separate functions; if they were one, the way back would answer 19 for
    // both.
    EXPECT_NE(game.GetEvent(19), game.GetEvent(20)) << "two entries with one effect";
    EXPECT_EQ(game.GetEvent(69), nullptr);
    EXPECT_EQ(game.GetEvent(-1), nullptr);

    EXPECT_EQ(game.GetTest(9), GameAnimEvents::IsInCombatMode);
    EXPECT_EQ(game.TestIndex(GameAnimEvents::IsInCombatMode), 9);
    EXPECT_EQ(game.GetTest(10), nullptr);
    EXPECT_EQ(game.GetTest(AnimFuncLookup::kTestAnd), AnimFuncLookup::And);
    // The engine's nine tests, 0 to 8, come through the game's lookup unchanged.
    for (int32_t i = 0; i < AnimFuncLookup::kEngineTestCount; ++i)
        EXPECT_EQ(game.GetTest(i), engine.GetTest(i)) << i;

    EXPECT_NE(game.GetAction(5), nullptr);
    EXPECT_NE(game.GetAction(6), nullptr);
    EXPECT_NE(game.GetAction(5), game.GetAction(6));
    EXPECT_EQ(game.ActionIndex(game.GetAction(6)), 6);
    EXPECT_EQ(game.GetAction(7), nullptr);
    EXPECT_EQ(game.GetAction(2), engine.GetAction(2));

    EXPECT_EQ(game.GetUserDataFunc(1), ClipAndBoneID::CreateFromScript);
    EXPECT_EQ(game.GetUserDataFunc(2), ClipAndBoneID2::CreateFromScript);
    // Each class's kKind doubles as its reader's number, so the constant and the order of the
    // table must change together.
    EXPECT_EQ(game.GetUserDataReader(ClipAndBoneID::kKind), ClipAndBoneID::CreateFromChunk);
    EXPECT_EQ(game.GetUserDataReader(ClipAndBoneID2::kKind), ClipAndBoneID2::CreateFromChunk);
    EXPECT_EQ(game.UserDataReaderIndex(ClipAndBoneID2::CreateFromChunk), 2);
    EXPECT_EQ(game.UserDataFuncIndex(ClipAndBoneID::CreateFromScript), 1);
    EXPECT_EQ(game.GetUserDataReader(0), engine.GetUserDataReader(0));
    EXPECT_EQ(game.GetUserDataReader(3), nullptr);
    // The cast is needed because the lip-sync getter can't be called on a const manager; only the
    // address is compared.
    EXPECT_EQ(game.GetFuncStateFactory(8), &const_cast<GameAnimationManager&>(game).GetLipSyncFactory());
    EXPECT_EQ(game.GetFuncStateFactory(9), &vyk::g_boneOrientAFSFactory);
    EXPECT_EQ(game.FuncStateFactoryIndex(&vyk::g_boneOrientAFSFactory), 9);
    EXPECT_EQ(game.GetFuncStateFactory(10), nullptr);
    EXPECT_EQ(game.FuncStateFactoryIndex(&vyk::g_boneControlAFSFactory), -1) << "only code starts bone control";
}

} // namespace gameanimationmanagertest
