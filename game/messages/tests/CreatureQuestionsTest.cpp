/*
 * Checks that the scene's general queries about a creature reach its behaviour as game messages
 * and bring the answers back. One creature has a behaviour that answers for its state, type and
 * attackability, the other has none. The message types are registered before a query is made.
 */
#include "game/messages/ZR2CreatureBehavior.h"

#include "tests/support/GameMsgTypeScope.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/query/CreatureQueries.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// A corpse of type 5 that makes itself conspicuous and may not be attacked.
class CorpseBehavior final : public ZR2CreatureBehavior {
public:
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        EXPECT_EQ(msg.state, 27); // the sender's preset
        EXPECT_EQ(msg.param, 0.5f);
        msg.state = 25;
        msg.param = 1.0f;
        return true;
    }
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = 5;
        return true;
    }
    bool HandleIsAttackable(IsAttackableMsg& msg) override
    {
        EXPECT_TRUE(msg.attackable);
        msg.attackable = false;
        return true;
    }
};

TEST(CreatureQuestionsTest, TheQueriesAskCreaturesThroughTheGamesMessages)
{
    GameMsgTypeScope types;
    RegisterGameMsgTypes();
    vyk::RegisterCommonMsgTypes();
    CreatureCreateInfo info;
    Creature* corpse = ::new (vyk::AllocKind::Creature) Creature(info);
    auto* behavior = new (vyk::AllocKind::Behaviors) CorpseBehavior;
    corpse->SetTopBehavior(behavior);
    behavior->SetCreature(corpse);
    // With no behaviour set, nothing answers for this creature.
    Creature* silent = ::new (vyk::AllocKind::Creature) Creature(info);

    vyk::CreatureStateAnswer answer;
    EXPECT_TRUE(vyk::AskCreatureState(corpse, &answer));
    EXPECT_EQ(answer.state, 25);
    EXPECT_EQ(answer.level, 1.0f);
    EXPECT_TRUE(vyk::IsTargetTypeCreature(corpse));
    EXPECT_FALSE(vyk::IsLivingCreatureInTypeMask(corpse)); // dead
    EXPECT_FALSE(vyk::IsAttackableCreature(corpse));
    EXPECT_TRUE(vyk::CreatureTypeIsCategory1(corpse));

    vyk::CreatureStateAnswer unanswered;
    // An unanswered question returns false and leaves the preset 27 and 0.5 in the answer, the
    // same values CorpseBehavior finds in the message before it overwrites them.
    EXPECT_FALSE(vyk::AskCreatureState(silent, &unanswered));
    EXPECT_EQ(unanswered.state, 27);
    EXPECT_EQ(unanswered.level, 0.5f);
    EXPECT_FALSE(vyk::IsTargetTypeCreature(silent));
    delete corpse;
    delete silent;
    // The questions are set for the whole program, so they are emptied before other tests run.
    vyk::SetCreatureQuestions({});
}

} // namespace
