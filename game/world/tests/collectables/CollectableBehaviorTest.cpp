/*
 * Checks how a collectable is drained, first on Suckable alone and then through messages to a
 * creature that runs CollectableBehavior. The fixture builds each vial from its own creature class
 * with a tune record laid out in memory, and Drink plays one whole draw as start, update and
 * finish messages. Outcomes are read from the answers, the behaviour's state, its companion and
 * the method numbers that a hook collects in ScriptCalls. That list, the hook and the collector's
 * weapon count are static, so the fixture resets them for each test.
 */
#include "game/world/collectables/CollectableBehavior.h"

#include "game/messages/GameMsgTypes.h"
#include "game/world/WorldBehaviors.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace collectabletest {

// The record as a tune header lays it out.
struct TuneImage {
    // The fields must keep this order and these sizes, because AddClass hands the record over as
    // raw bytes.
    int32_t type;
    int32_t bone;
    float lumps[Suckable::kQuantityCount];
    float drainTime;
    // Offset from the start of the record to the name, 0 for no companion; with four lumps it is 8
    // + 16 + 4 + 4 = 32.
    int32_t companion; // name slot
    char companionName[16];
};

std::vector<int32_t>& ScriptCalls()
{
    static std::vector<int32_t> calls;
    return calls;
}

void RecordScriptCall(Creature&, int32_t method)
{
    ScriptCalls().push_back(method);
}

// A collector that answers how many weapons it holds.
class Collector final : public ZR2CreatureBehavior {
public:
    bool HandleGetWeapons(GetWeaponsMsg& msg) override
    {
        for (int32_t i = 0; i < weapons; ++i)
            msg.weapons.Add(WeaponListEntry{});
        return true;
    }
    // Shared by every collector, so a new MakeCollector call also changes the answer of those made
    // earlier.
    static int32_t weapons;
};
int32_t Collector::weapons = 0;

class CollectableBehaviorTest : public ::testing::Test {
protected:
    CollectableBehaviorTest()
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        RegisterWorldBehaviors();
        behaviors->Register("collector", vyk::CreateBehaviorOf<Collector>);
        behaviors->Register("companion", vyk::CreateBehaviorOf<vyk::CreatureBehavior>);
        AddClass("vialcompanion", "companion", nullptr, 0);
        ScriptCalls().clear();
        Collector::weapons = 0;
        // The hook is process-wide, so the earlier one is kept here and put back by the
        // destructor.
        previousHook = CollectableBehavior::SetScriptHook(RecordScriptCall);
    }
    ~CollectableBehaviorTest() override
    {
        CollectableBehavior::SetScriptHook(previousHook);
        // Creatures go first and the factories last, since the creatures were made with pointers
        // to them. Companions are made by the vials and are not in this list.
        for (Creature* creature : made)
            delete creature;
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        RemoveAllCreatureFactories();
    }

    static void AddClass(const char* name, const char* behavior, const void* tune, int32_t size)
    {
        void* image = nullptr;
        if (size > 0) {
            image = operator new(size_t(size));
            std::memcpy(image, tune, size_t(size));
        }
        // The pointer is not kept here: Make looks the class up again by name, and the destructor
        // drops it through RemoveAllCreatureFactories.
        auto* factory = new CreatureFactory(vyk::String::FromText(name), nullptr, nullptr,
                                            vyk::String::FromText(behavior), image, vyk::String(), vyk::String(), {},
                                            nullptr, {});
        factory->SetTuneDataSize(size);
    }
    // A vial of the type: 30 health, 20 lore over 2 seconds, drunk at bone 3, with a companion.
    CollectableBehavior* MakeVial(int32_t type, bool companion = true)
    {
        TuneImage tune{type, 3, {30.0f, 20.0f, 0.0f, 0.0f}, 2.0f, 0, "vialcompanion"};
        tune.companion = companion ? int32_t(offsetof(TuneImage, companionName)) : 0;
        // The count of creatures made so far keeps the names apart, so each vial gets its own
        // tune: a vial, a player and a second vial give vial0 and vial2.
        const std::string className = "vial" + std::to_string(made.size());
        AddClass(className.c_str(), CollectableBehavior::kBehaviorName, &tune, int32_t(sizeof(tune)));
        Creature* vial = Make(className.c_str());
        return static_cast<CollectableBehavior*>(
            vyk::CreateBehavior(vial, vyk::CreateBehaviorOf<CollectableBehavior>, nullptr, nullptr));
    }
    Creature* Make(const char* className)
    {
        CreatureCreateInfo info;
        const vyk::String name = vyk::String::FromText(className);
        info.name = &name;
        info.creatureClass = FindCreatureFactory(name);
        Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        made.push_back(creature);
        return creature;
    }
    Creature* MakeCollector(int32_t weapons)
    {
        Collector::weapons = weapons;
        Creature* player = Make("malrek");
        vyk::CreateBehavior(player, vyk::CreateBehaviorOf<Collector>, nullptr, nullptr);
        return player;
    }
    static void Drink(Creature* vial, Creature* player, float seconds)
    {
        BloodSuckStartMsg start;
        start.sucker = player;
        vial->HandleMsg(start);
        // One update carries the whole drinking time: with the tune's 2 second drain, 1 second
        // leaves half and 3 seconds are cut off at the full ratio.
        BloodSuckUpdateMsg update;
        update.dt = seconds;
        vial->HandleMsg(update);
        BloodSuckFinishMsg finish;
        finish.sucker = player;
        vial->HandleMsg(finish);
    }
    static Creature* Of(CollectableBehavior* behavior) { return static_cast<Creature*>(behavior->GetCreature()); }

    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    LogCapture messages;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    CollectableBehavior::ScriptHook previousHook = nullptr;
    std::vector<Creature*> made;
};

TEST(SuckableTest, DrainsEveryLumpLinearlyOverTheDrainTimeAndStopsAtOne)
{
    Suckable contents;
    const float lumps[Suckable::kQuantityCount] = {30.0f, 20.0f, 4.0f, 8.0f};
    contents.SetContents(lumps, 2.0f);
    struct Step {
        float dt;
        float ratio;
        float previous;
        float healthGain;
        float loreGain;
        float weaponTotal;
        bool finished;
    };
    // With a drain time of 2, a dt of 0.5 gives a ratio of 0.25. Gains cover only the step, so
    // going from 0.25 to 0.75 yields 30 * 0.5 = 15 health, while weaponTotal runs from the start,
    // 4 * 0.75 = 3. A negative dt counts as no time. The fourth step would reach 1.25 but stops at
    // 1, leaving 7.5 health; after that nothing more is gained.
    const Step steps[] = {
        {0.5f, 0.25f, 0.0f, 7.5f, 5.0f, 1.0f, false},   {-1.0f, 0.25f, 0.25f, 0.0f, 0.0f, 1.0f, false},
        {1.0f, 0.75f, 0.25f, 15.0f, 10.0f, 3.0f, false}, {1.0f, 1.0f, 0.75f, 7.5f, 5.0f, 4.0f, true},
        {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 4.0f, true},
    };
    for (const Step& step : steps) {
        BloodSuckUpdateMsg msg;
        msg.dt = step.dt;
        contents.Draw(msg);
        SCOPED_TRACE(step.dt);
        EXPECT_FLOAT_EQ(msg.ratio, step.ratio);
        EXPECT_FLOAT_EQ(msg.previousRatio, step.previous);
        EXPECT_FLOAT_EQ(msg.healthGain, step.healthGain);
        EXPECT_FLOAT_EQ(msg.loreGain, step.loreGain);
        EXPECT_FLOAT_EQ(msg.weaponTotal, step.weaponTotal);
        EXPECT_FLOAT_EQ(msg.loreLump, 20.0f);
        EXPECT_FLOAT_EQ(msg.otherLump, 8.0f);
        EXPECT_EQ(msg.finished, step.finished);
    }
}

TEST(SuckableTest, ContentsWithoutDrainTimeAreUsedUpAtTheFirstDraw)
{
    Suckable contents;
    const float lumps[Suckable::kQuantityCount] = {10.0f, 0.0f, 0.0f, 0.0f};
    contents.SetContents(lumps, 0.0f);
    BloodSuckUpdateMsg msg;
    msg.dt = 0.01f;
    contents.Draw(msg);
    EXPECT_TRUE(msg.finished);
    EXPECT_FLOAT_EQ(msg.healthGain, 10.0f);
}

TEST_F(CollectableBehaviorTest, IsFoodThatCanBeFedOnUntilDrainedAndNamesItsTypeAndBone)
{
    CollectableBehavior* vial = MakeVial(1);
    Creature* creature = Of(vial);
    CreatureTypeMsg type;
    EXPECT_TRUE(creature->HandleMsg(type));
    EXPECT_EQ(type.type, CollectableBehavior::kFoodType);
    BloodSuckInitMsg init;
    creature->HandleMsg(init);
    EXPECT_EQ(init.kind, 1);
    EXPECT_EQ(init.bone, 3);

    BloodSuckQueryMsg before;
    creature->HandleMsg(before);
    EXPECT_EQ(before.answer, 1);
    // Two seconds empty the vial completely, so from here on it must refuse both feeding and
    // interaction.
    Drink(creature, MakeCollector(0), 2.0f);
    BloodSuckQueryMsg after;
    creature->HandleMsg(after);
    EXPECT_EQ(after.answer, 0);
    InteractTestMsg test;
    creature->HandleMsg(test);
    EXPECT_EQ(test.interactable, 0);
}

TEST_F(CollectableBehaviorTest, TellsItsScriptHowEachDrawEnded)
{
    struct Case {
        const char* name;
        int32_t weapons;
        float seconds;
        std::vector<int32_t> calls;
        CollectableBehavior::State state;
    };
    // Emptying gives 3 then 4, whether the collector holds no weapon or two; stopping after 1 of 2
    // seconds gives 2 then 1. The order counts, as whole vectors are compared.
    const Case cases[] = {
        {"drained bare-handed", 0, 2.0f, {3, 4}, CollectableBehavior::kStopped},
        {"left half full with one weapon", 1, 1.0f, {2, 1}, CollectableBehavior::kStopped},
        {"drained with two weapons", 2, 3.0f, {3, 4}, CollectableBehavior::kStopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptCalls().clear();
        CollectableBehavior* vial = MakeVial(1);
        Drink(Of(vial), MakeCollector(c.weapons), c.seconds);
        EXPECT_EQ(ScriptCalls(), c.calls);
        EXPECT_EQ(vial->GetState(), c.state);
    }
}

TEST_F(CollectableBehaviorTest, HidesItsCompanionWhileDrawnShowsItWithContentsLeftAndDeletesItWhenUsedUp)
{
    CollectableBehavior* half = MakeVial(1);
    Creature* companion = half->Companion();
    ASSERT_NE(companion, nullptr);
    Creature* player = MakeCollector(0);
    BloodSuckStartMsg start;
    start.sucker = player;
    Of(half)->HandleMsg(start);
    EXPECT_TRUE(companion->IsHidden());
    // No update was sent, so the vial is still full when the draw ends and its companion must come
    // back.
    BloodSuckFinishMsg finish;
    Of(half)->HandleMsg(finish);
    EXPECT_FALSE(companion->IsHidden());

    CollectableBehavior* drained = MakeVial(1);
    // Taken before the draw, because the vial forgets its companion when empty. The creature is
    // only scheduled for deletion by then, so its flags can still be read.
    Creature* last = drained->Companion();
    Drink(Of(drained), player, 2.0f);
    EXPECT_EQ(drained->Companion(), nullptr);
    EXPECT_TRUE(last->HasFlags(Creature::kScheduledForDeletion));
}

TEST_F(CollectableBehaviorTest, AStopBeforeAnyCompletedDrawAndAnUntunedTypeCallNothing)
{
    CollectableBehavior* vial = MakeVial(1, false);
    BloodSuckFinishMsg finish;
    Of(vial)->HandleMsg(finish);
    EXPECT_EQ(vial->GetState(), CollectableBehavior::kFull);

    CollectableBehavior* untuned = MakeVial(0, false);
    Drink(Of(untuned), MakeCollector(0), 2.0f);
    // Covers both vials, since the list is not cleared between them.
    EXPECT_TRUE(ScriptCalls().empty());
    EXPECT_EQ(untuned->GetState(), CollectableBehavior::kFull);
    // The message is matched in two pieces because the class name ends in a running number.
    EXPECT_NE(messages.All().find("Collectable 'vial"), std::string::npos);
    EXPECT_NE(messages.All().find("' must have its collectable type tuned."), std::string::npos);
}

} // namespace collectabletest
