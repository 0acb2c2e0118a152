/*
 * Feeds on a dead creature by sending it the blood-suck messages in order: query, init, start,
 * updates, finish. They reach GetSuckedBehavior as the sub-behaviour of a small top level, which
 * itself answers only the type and state queries. A second test asks IsCharmableCreature about
 * creatures that differ in type and in the tune of their class.
 */
#include "game/ai/states/GetSuckedBehavior.h"

#include "game/ai/actor/MonsterTune.h"
#include "game/ai/tests/ActorFixture.h"
#include "game/script/classes/Sbasescript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace aitest {

namespace {

// A top level of a dead creature of the type that lets its sub-behaviour answer the feeding messages.
class DeadTopLevel final : public CombatActorBehavior {
public:
    void Init(const void* record) override { InitCombatActor(*static_cast<const CombatActorInitData*>(record)); }
    bool HandleCreatureType(CreatureTypeMsg& msg) override
    {
        msg.type = type;
        return true;
    }
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        msg.state = 25;
        return true;
    }
    int32_t type = 1;
};

// A script object that keeps the signals pushed to it.
class SignalledScript final : public Sbasescript {
public:
    SignalledScript() : Sbasescript(nullptr) {}
    void PushSignal(int32_t code) override { signals.push_back(code); }
    std::vector<int32_t> signals;
};

class GetSuckedBehaviorTest : public ActorFixture {
protected:
    DeadTopLevel* StartDead(Creature* creature, int32_t type)
    {
        // The type is set after Start, so the behaviour is initialised with the default 1 and
        // answers with the given type only from here on.
        auto* top = Start<DeadTopLevel>(creature, &record);
        top->type = type;
        return top;
    }
    // The record holds the address of this state, so all top levels started within one test share
    // it.
    CombatActorStateData state;
    const CombatActorInitData record{&state};
};

TEST_F(GetSuckedBehaviorTest, AnswersTheFeedingPlayerAsACreatureUntilDrainedThenFinishesAndSignalsItsScript)
{
    Creature* victim = MakeCreature("box_a");
    auto* script = new SignalledScript;
    victim->AssignScript(script);
    DeadTopLevel* top = StartDead(victim, 1);
    // 40 health and 10 lore are handed out evenly over 2 seconds, and 16 is the bone the init
    // message returns. An update of 1 second is half of that: 20 health and 5 lore.
    const GetSuckedInitData sucked(&state, 40.0f, 10.0f, 2.0f, 16);
    top->ChangeSubBehavior(vyk::CreateBehaviorOf<GetSuckedBehavior>, &sucked);
    ASSERT_TRUE(top->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<GetSuckedBehavior>));

    BloodSuckQueryMsg query;
    victim->HandleMsg(query);
    EXPECT_EQ(query.answer, 1);
    BloodSuckInitMsg init;
    // Set to something other than the expected 0, so the check proves that the behaviour writes
    // the field.
    init.kind = 7;
    victim->HandleMsg(init);
    EXPECT_EQ(init.kind, 0);
    EXPECT_EQ(init.bone, 16);

    BloodSuckStartMsg start;
    victim->HandleMsg(start);
    BloodSuckUpdateMsg half;
    half.dt = 1.0f;
    victim->HandleMsg(half);
    EXPECT_FLOAT_EQ(half.loreGain, 5.0f);
    EXPECT_FLOAT_EQ(half.healthGain, 20.0f);
    EXPECT_FALSE(half.finished);
    BloodSuckFinishMsg letGo;
    victim->HandleMsg(letGo);
    EXPECT_FALSE(top->IsSubBehaviorFinished());
    EXPECT_TRUE(script->signals.empty()) << "let go half drained";

    // Progress survives being let go: with no new start message, one more second completes the 2.
    BloodSuckUpdateMsg rest;
    rest.dt = 1.0f;
    victim->HandleMsg(rest);
    EXPECT_TRUE(rest.finished);
    // The update only reports that the creature is drained. The finish message after it ends the
    // sub-behaviour and pushes the signal, once.
    victim->HandleMsg(letGo);
    EXPECT_TRUE(top->IsSubBehaviorFinished());
    EXPECT_EQ(script->signals, std::vector<int32_t>{GetSuckedBehavior::kDrainedSignal});
    BloodSuckQueryMsg drained;
    victim->HandleMsg(drained);
    EXPECT_NE(drained.answer, 1);
}

TEST_F(GetSuckedBehaviorTest, CharmableCreaturesAreOfTypeTwoWithoutTheNoCharmWord)
{
    MonsterTuneRecord forbidding{};
    forbidding.noCharm = 1;
    // The class takes its tune as an untyped block, so the record is copied into raw storage and
    // its size is given separately below.
    auto* image = static_cast<MonsterTuneRecord*>(operator new(sizeof(MonsterTuneRecord)));
    std::memcpy(image, &forbidding, sizeof forbidding);
    auto* noCharmClass = new CreatureFactory(vyk::String::FromText("warded"), nullptr, nullptr,
                                             vyk::String::FromText("donothing"), image, vyk::String(), vyk::String(),
                                             {}, nullptr, {});
    noCharmClass->SetTuneDataSize(int32_t(sizeof(MonsterTuneRecord)));
    struct Case {
        const char* name;
        int32_t type;
        CreatureFactory* creatureClass;
        bool charmable;
    };
    // Both conditions are needed: type 2 passes without a tune, fails once noCharm is 1, and type
    // 1 fails even with nothing forbidding it.
    const Case cases[] = {
        {"type 2 without a tune", 2, nullptr, true},
        {"type 2 that forbids charm", 2, noCharmClass, false},
        {"type 1", 1, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* creature = MakeCreature(c.name, {}, 0.0f, c.creatureClass);
        StartDead(creature, c.type);
        EXPECT_EQ(IsCharmableCreature(creature), c.charmable);
    }
    EXPECT_FALSE(IsCharmableCreature(nullptr));
}

} // namespace

} // namespace aitest
