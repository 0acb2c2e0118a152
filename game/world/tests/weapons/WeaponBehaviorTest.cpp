#include "game/world/weapons/WeaponBehavior.h"

#include "game/messages/GameMsgTypes.h"
#include "game/messages/WeaponCondition.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/SymbolScope.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/system/Animation.h"
#include "vykScene/behavior/Behavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// An animation of nothing but its tables.
class TablesAnimation : public vyk::Animation {
public:
    const vyk::AnimTables* GetTables() const override { return &data; }

    vyk::AnimTables data;
};

// A weapon creature of a class whose tune record holds the words given, run by the weapon behaviour.
class WeaponBehaviorTest : public ::testing::Test {
protected:
    WeaponBehaviorTest() { RegisterGameMsgTypes(); }
    ~WeaponBehaviorTest() override
    {
        for (Creature* creature : made) {
            creature->SetTopBehavior(nullptr);
            delete creature;
        }
        RemoveAllCreatureFactories();
    }

    // The weapon behaviour of a new weapon creature.
    WeaponBehavior* MakeWeapon(const char* className, const std::vector<int32_t>& words,
                               vyk::Animation* animation = nullptr)
    {
        auto* image = static_cast<int32_t*>(operator new(sizeof(int32_t) * words.size()));
        std::memcpy(image, words.data(), sizeof(int32_t) * words.size());
        auto* factory = new CreatureFactory(vyk::String::FromText(className), nullptr, animation, vyk::String(), image,
                                            vyk::String(), vyk::String(), {}, nullptr, {});
        factory->SetTuneDataSize(int32_t(sizeof(int32_t) * words.size()));
        CreatureCreateInfo info;
        info.creatureClass = factory;
        Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        made.push_back(creature);
        return static_cast<WeaponBehavior*>(
            vyk::CreateBehavior(creature, vyk::CreateBehaviorOf<WeaponBehavior>, nullptr, nullptr));
    }
    static int32_t FloatWord(float value)
    {
        int32_t word = 0;
        std::memcpy(&word, &value, sizeof word);
        return word;
    }
    static void Wear(WeaponBehavior* weapon, int32_t damage)
    {
        DamageWeaponMsg msg;
        msg.damage = damage;
        weapon->HandleMsg(msg);
    }

    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    std::vector<Creature*> made;
};

// The weapon's condition, as the HUD reads it through the creature's behaviour: new at its class's
// maximum, worn down by blocked blows to no less than 0, 0 while broken, and whole again after a repair.
TEST_F(WeaponBehaviorTest, TheConditionStartsAtTheClassMaximumAndFollowsTheWearBreakAndRepair)
{
    WeaponBehavior* weapon = MakeWeapon("mace", {3, 1, FloatWord(40.0f)});
    ASSERT_NE(weapon, nullptr);
    const auto* condition = dynamic_cast<const WeaponCondition*>(made.back()->TopBehavior());
    ASSERT_EQ(condition, weapon);
    EXPECT_FLOAT_EQ(condition->MaxCondition(), 40.0f);
    const struct {
        int32_t damage;
        float condition;
        const char* what;
    } steps[] = {
        {0, 40.0f, "no wear"},          {10, 30.0f, "a blocked blow"},   {-1, 0.0f, "broken"},
        {-2, 40.0f, "whole again"},     {25, 15.0f, "worn"},             {30, 0.0f, "worn past nothing"},
        {-3, 0.0f, "other codes: kept"}, {-2, 40.0f, "whole again"},
    };
    for (const auto& step : steps) {
        Wear(weapon, step.damage);
        EXPECT_FLOAT_EQ(condition->Condition(), step.condition) << step.what;
        EXPECT_FLOAT_EQ(condition->MaxCondition(), 40.0f) << step.what;
    }
}

// A class record too short for the maximum reads 0: the weapon never shows worn.
TEST_F(WeaponBehaviorTest, AShortClassRecordGivesNoMaximumAndNoCondition)
{
    WeaponBehavior* weapon = MakeWeapon("stick", {3, 1});
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(weapon->MaxCondition(), 0.0f);
    Wear(weapon, 5);
    EXPECT_EQ(weapon->Condition(), 0.0f);
    EXPECT_EQ(weapon->Tune().Kind(), 1);
}

} // namespace

namespace {

TEST_F(WeaponBehaviorTest, TheWeaponKeepsItsTimeClassAndGoesWhereItIsAttracted)
{
    WeaponBehavior* weapon = MakeWeapon("sword", {3, 1, FloatWord(40.0f)});
    Creature* creature = made.back();
    SetTimeClassMsg timeClass;
    timeClass.timeClass = 2;
    EXPECT_TRUE(creature->HandleMsg(timeClass));
    EXPECT_EQ(weapon->TimeClass(), 2);

    ItemAttractMsg place;
    place.mode = 2;
    place.position = vyk::Vec3{10.0f, 20.0f, 30.0f};
    EXPECT_TRUE(creature->HandleMsg(place));
    EXPECT_FLOAT_EQ(creature->Position().x, 10.0f);
    EXPECT_FLOAT_EQ(creature->Position().z, 30.0f);

    WeaponBehavior* holderWeapon = MakeWeapon("axe", {3, 1, FloatWord(40.0f)});
    Creature* holder = made.back();
    holder->SetPosition(vyk::Vec3{-5.0f, 0.0f, 0.0f});
    ItemAttractMsg fly;
    fly.mode = 1;
    fly.target = holder;
    fly.bone = 201;
    EXPECT_TRUE(creature->HandleMsg(fly));
    EXPECT_EQ(weapon->Holder(), holder);
    EXPECT_FLOAT_EQ(creature->Position().x, -5.0f);
    ItemAttractMsg unknown;
    unknown.mode = 3;
    EXPECT_FALSE(creature->HandleMsg(unknown));
    EXPECT_EQ(holderWeapon->Holder(), nullptr);
}

TEST_F(WeaponBehaviorTest, TheInteractionIsHandledWithoutASequenceTheWeaponLacks)
{
    MakeWeapon("sword", {3, 1, FloatWord(40.0f)});
    StartInteractMsg interact;
    interact.name = vyk::String::FromText("malrek");
    EXPECT_TRUE(made.back()->HandleMsg(interact));
    EXPECT_FALSE(interact.sequence);
}

// A melee weapon nobody holds answers as one to take up, and may always be taken; held, it does not answer.
// Put down where it is attracted, it lies free again. A ranged weapon answers its own type either way.
TEST_F(WeaponBehaviorTest, AMeleeWeaponNobodyHoldsIsOneToTakeUp)
{
    const auto type = [](Creature* creature) {
        CreatureTypeMsg query;
        return creature->HandleMsg(query) ? query.type : -1;
    };
    MakeWeapon("sword", {3, WeaponTune::kMelee});
    Creature* sword = made.back();
    MakeWeapon("axe", {3, WeaponTune::kMelee});
    Creature* holder = made.back();
    EXPECT_EQ(type(sword), WeaponBehavior::kLyingWeaponType);
    InteractTestMsg test;
    EXPECT_TRUE(sword->HandleMsg(test));
    EXPECT_EQ(test.interactable, 1);
    EXPECT_EQ(test.priority, 0);

    LinkMsg link;
    link.link = 1;
    link.holder = holder;
    sword->HandleMsg(link);
    EXPECT_EQ(type(sword), -1) << "held";
    ItemAttractMsg place;
    place.mode = 2;
    sword->HandleMsg(place);
    EXPECT_EQ(type(sword), WeaponBehavior::kLyingWeaponType) << "put down";

    // A ranged weapon lies free to be taken like any other, and is a ranged weapon once held.
    MakeWeapon("bow", {3, WeaponTune::kRanged});
    Creature* bow = made.back();
    EXPECT_EQ(type(bow), WeaponBehavior::kLyingWeaponType) << "lying";
    bow->HandleMsg(link);
    EXPECT_EQ(type(bow), WeaponBehavior::kRangedWeaponType) << "held";
}

// A key is answered with the weapon's own sequence of its label, case aside; a key without a sequence,
// or a weapon without an animation, goes unanswered.
TEST_F(WeaponBehaviorTest, AKeyIsAnsweredWithTheSequenceOfItsLabelInTheWeaponsAnimation)
{
    vyk::RefCountPtr<TablesAnimation> animation(new TablesAnimation);
    animation->data.seqs.Add(vyk::AnimSeq{nullptr, nullptr, "sq_lying"});
    animation->data.seqs.Add(vyk::AnimSeq{nullptr, nullptr, "sq_weapon_out_malrek"});
    WeaponBehavior* sword = MakeWeapon("sword", {3, 1}, animation.Get());
    vyk::RequestAnimSeqMsg out("WEAPON_OUT::MALREK");
    EXPECT_TRUE(sword->HandleRequestAnimSeq(out));
    ASSERT_TRUE(out.sequence);
    EXPECT_EQ(out.sequence->sequence, &animation->data.seqs[1]);
    vyk::RequestAnimSeqMsg away("WEAPON_AWAY::MALREK");
    EXPECT_FALSE(sword->HandleRequestAnimSeq(away));
    EXPECT_FALSE(away.sequence);

    vyk::RequestAnimSeqMsg bare("WEAPON_OUT::MALREK");
    EXPECT_FALSE(MakeWeapon("axe", {3, 1})->HandleRequestAnimSeq(bare));
}

} // namespace
