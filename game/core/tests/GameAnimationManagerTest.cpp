#include "game/core/GameAnimationManager.h"

#include "game/messages/ClipAndBoneID.h"
#include "game/messages/GameAnimEvents.h"
#include "vykScene/bone/BoneFuncStates.h"

#include <gtest/gtest.h>

namespace gameanimationmanagertest {

using vyk::AnimFuncLookup;

TEST(GameAnimationManagerTest, TheGamesNumbersFollowTheEnginesAndEveryOtherNumberIsTheEngines)
{
    const GameAnimationManager game;
    const AnimFuncLookup engine;
    for (int32_t i = 0; i < GameAnimEvents::kEventCount; ++i) {
        ASSERT_NE(game.GetEvent(i), nullptr) << i;
        const int32_t back = game.EventIndex(game.GetEvent(i));
        // One function serves positions 4 and 5, and 11 and 12: it names the first of them.
        const int32_t expected = i == 5 ? 4 : i == 12 ? 11 : i;
        EXPECT_EQ(back, expected) << i;
    }
    EXPECT_NE(game.GetEvent(19), game.GetEvent(20)) << "two entries with one effect";
    EXPECT_EQ(game.GetEvent(69), nullptr);
    EXPECT_EQ(game.GetEvent(-1), nullptr);

    EXPECT_EQ(game.GetTest(9), GameAnimEvents::IsInCombatMode);
    EXPECT_EQ(game.TestIndex(GameAnimEvents::IsInCombatMode), 9);
    EXPECT_EQ(game.GetTest(10), nullptr);
    EXPECT_EQ(game.GetTest(AnimFuncLookup::kTestAnd), AnimFuncLookup::And);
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
    EXPECT_EQ(game.GetUserDataReader(ClipAndBoneID::kKind), ClipAndBoneID::CreateFromChunk);
    EXPECT_EQ(game.GetUserDataReader(ClipAndBoneID2::kKind), ClipAndBoneID2::CreateFromChunk);
    EXPECT_EQ(game.UserDataReaderIndex(ClipAndBoneID2::CreateFromChunk), 2);
    EXPECT_EQ(game.UserDataFuncIndex(ClipAndBoneID::CreateFromScript), 1);
    EXPECT_EQ(game.GetUserDataReader(0), engine.GetUserDataReader(0));
    EXPECT_EQ(game.GetUserDataReader(3), nullptr);
    EXPECT_EQ(game.GetFuncStateFactory(8), &const_cast<GameAnimationManager&>(game).GetLipSyncFactory());
    EXPECT_EQ(game.GetFuncStateFactory(9), &vyk::g_boneOrientAFSFactory);
    EXPECT_EQ(game.FuncStateFactoryIndex(&vyk::g_boneOrientAFSFactory), 9);
    EXPECT_EQ(game.GetFuncStateFactory(10), nullptr);
    EXPECT_EQ(game.FuncStateFactoryIndex(&vyk::g_boneControlAFSFactory), -1) << "only code starts bone control";
}

} // namespace gameanimationmanagertest
