/*
 * Runs the shared base of the melee behaviours against a target whose answers are scripted, and
 * checks its decisions, angles, steering and hit data. The fixture holds the script, the tune and
 * the state; Fight starts a behaviour on the creature and resets it, which makes the fight record
 * and joins the target's mob. Whether the creature may attack depends on that mob, on the target's
 * answers and on a random roll. Class data for weapons is built as raw bytes, with words first and
 * the names they point to behind them. The last tests check the lookups by weapon class that turn
 * such data into sounds, effects and damage.
 */
#include "game/ai/combat/MeleeCombatBase.h"

#include "game/ai/tests/ActorFixture.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameRand.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace aitest {

namespace {

using vyk::Vec3;

// What a target answers and what it was asked.
struct TargetScript {
    // The default is a state in which the target may be attacked; the seeded roll test relies on
    // it and sets only whom the target fights.
    int32_t state = 27;
    Creature* fighting = nullptr;
    int32_t stateAsks = 0;
    int32_t attackStateAsks = 0;
};

// Reads its answers from the script at each question, so a test can change them without starting
// the behaviour again.
class ScriptedTarget final : public ZR2CreatureBehavior {
public:
    // Keeps the pointer and writes its counts through it, hence the const cast. The script belongs
    // to the test and has to outlive this behaviour.
    void Init(const void* initData) override { script = static_cast<TargetScript*>(const_cast<void*>(initData)); }
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        ++script->stateAsks;
        msg.state = script->state;
        return true;
    }
    bool HandleAttackState(AttackStateMsg& msg) override
    {
        ++script->attackStateAsks;
        msg.target = script->fighting;
        return true;
    }
    TargetScript* script = nullptr;
};

// The melee base as a behaviour of its own, and the sub-behaviour it starts.
class TestMelee : public MeleeCombatBaseBehavior {};
// A type of its own, so that a dynamic_cast proves the sub-behaviour was started and not the outer
// one returned.
class TestMeleeSub final : public TestMelee {};

// A class-data image of 31 words and texts after them: word 0 the weapon class, the block words of
// classes 0 to 6 naming "sound<class>" and "effect<class>" (class 2 only a sound).
std::vector<uint8_t> BlockImage(int32_t weaponClass)
{
    // The words start as zero, and a zero offset reads as no name; that is how class 2 ends up
    // without an effect.
    std::vector<uint8_t> bytes(31 * sizeof(int32_t));
    // Looks up the address at each write, because appending a text can move the vector's storage.
    const auto word = [&](int32_t index, int32_t value) { std::memcpy(&bytes[size_t(index) * 4], &value, 4); };
    // Appends the text with its zero and returns the offset where it starts. The first one,
    // "sound0", lands at 31 * 4 = 124 and takes 7 bytes, so "effect0" starts at 131.
    const auto text = [&](const std::string& name) {
        const int32_t at = int32_t(bytes.size());
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        return at;
    };
    word(0, weaponClass);
    // Class 6 fills words 29 and 30, the last of the 31. Class 7 has no pair, so a lookup for it
    // must not read on into the texts.
    for (int32_t c = 0; c < 7; ++c) {
        word(17 + 2 * c, text("sound" + std::to_string(c)));
        if (c != 2)
            word(18 + 2 * c, text("effect" + std::to_string(c)));
    }
    return bytes;
}

// A weapon class with the class data; none for no bytes.
void AddClass(const char* name, const std::vector<uint8_t>& bytes)
{
    // Stays null for no bytes, which is how a test gets a weapon without class data.
    void* image = nullptr;
    if (!bytes.empty()) {
        image = operator new(bytes.size());
        std::memcpy(image, bytes.data(), bytes.size());
    }
    auto* factory = new CreatureFactory(vyk::String::FromText(name), nullptr, nullptr, vyk::String::FromText("weapon"),
                                        image, vyk::String(), vyk::String(), {}, nullptr, {});
    // The image is passed as a bare pointer, so its length has to be told separately; without it
    // the reader could not bound its reads.
    factory->SetTuneDataSize(int32_t(bytes.size()));
}

// A combat tune image: the block at offset 0 with the turn step, the post-hit time and the busy-target
// chance set.
std::vector<uint8_t> CombatImage(float busyChance)
{
    // Fields that are not set below read as zero, so a test sees only the three values it asked
    // for.
    std::vector<uint8_t> bytes(MeleeCombatTune::kSize);
    const auto put = [&](int32_t offset, float value) { std::memcpy(&bytes[size_t(offset)], &value, 4); };
    put(MeleeCombatTune::kTurnStep, 0.2f);
    put(MeleeCombatTune::kPostHitTime, 1.5f);
    put(MeleeCombatTune::kBusyTargetAttackChance, busyChance);
    return bytes;
}

// Sets up a scripted target 100 units along x and a creature to fight it. The state, the tune and
// the script live in the fixture, as the behaviours keep pointers to them.
class MeleeCombatBaseTest : public ActorFixture {
protected:
    MeleeCombatBaseTest()
    {
        // The registry has to exist before a fight is reset, since the reset looks up the mob for
        // its target.
        MobMgr::CreateRegistry();
        behaviors->Register("scripted", vyk::CreateBehaviorOf<ScriptedTarget>);
        target = MakeCreature("target", {100.0f, 0.0f, 0.0f});
        Start<ScriptedTarget>(target, &script);
        creature = MakeCreature("guard");
        SetTune(50.0f);
    }
    ~MeleeCombatBaseTest() override
    {
        // The behaviours point at the script, the state and the tune, which are destroyed right
        // after this body. They are taken off here, while those and the mob registry still exist.
        for (Creature* made : {creature, target})
            made->SetTopBehavior(nullptr);
        MobMgr::DestroyRegistry();
    }
    void SetTune(float busyChance)
    {
        // The bytes are replaced first and the view is then made over the new ones, as the old
        // view may point to freed memory. The tune object keeps its address, so a behaviour that
        // holds a pointer to it sees the new values.
        m_image = CombatImage(busyChance);
        tune = MeleeCombatTune(vyk::StructImageView(m_image.data(), int32_t(m_image.size())), 0);
    }
    // The melee base on the creature, owning a fresh fight against the target.
    TestMelee* Fight()
    {
        // The record lives only for this call; what it points to, the state and the tune, are
        // fixture members and last longer.
        MeleeCombatSubInitData record(&state);
        record.target = target;
        record.tune = &tune;
        auto* melee = Start<TestMelee>(creature, &record);
        // The tests read the fight and steering records straight after this, so the reset belongs
        // to the setup. Calling Fight again puts a new behaviour on the same creature.
        melee->ResetCombatState();
        return melee;
    }

    TargetScript script;
    CombatActorStateData state;
    MeleeCombatTune tune;
    Creature* target = nullptr;
    Creature* creature = nullptr;

private:
    // The bytes the tune's view reads; they must change only together with the view, in SetTune.
    std::vector<uint8_t> m_image;
};

TEST_F(MeleeCombatBaseTest, AResetMakesAFreshFightAndSubBehavioursShareIt)
{
    TestMelee* melee = Fight();
    ASSERT_NE(melee->melee, nullptr);
    ASSERT_NE(melee->steering, nullptr);
    MeleeCombatState& fight = *melee->melee;
    EXPECT_EQ(fight.mob.Get(), MobMgr::ForTarget(target).Get());
    EXPECT_EQ(fight.clock, 0.0f);
    // The reset leaves one position sample, taken at time 0 where the target stands, so code that
    // looks back in time has something to read from the start.
    ASSERT_EQ(fight.samples.Count(), 1);
    EXPECT_EQ(fight.samples[0].time, 0.0f);
    EXPECT_EQ(fight.samples[0].position.x, 100.0f);
    EXPECT_EQ(fight.attack.index, -1);
    EXPECT_EQ(fight.attack.flavor, AttackChoice::kNone);
    EXPECT_EQ(fight.defence.attackId, -1);
    EXPECT_EQ(fight.headTracker.handle, nullptr);
    EXPECT_TRUE(fight.canDefend);
    EXPECT_FALSE(fight.attackNow || fight.counterPending || fight.wasHit || fight.postHitWindow || fight.tired);
    EXPECT_EQ(fight.commitment, 0);
    EXPECT_EQ(melee->steering->active, nullptr);

    melee->StartSub(vyk::CreateBehaviorOf<TestMeleeSub>);
    auto* sub = dynamic_cast<TestMeleeSub*>(melee->SubBehavior());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Target(), target);
    EXPECT_EQ(sub->tune, &tune);
    // The same pointers, not copies: what the sub-behaviour changes in the fight or the steering
    // is seen by the outer one.
    EXPECT_EQ(sub->steering, melee->steering);
    EXPECT_EQ(sub->melee, melee->melee);
    EXPECT_EQ(sub->combatState, &state);

    // Made again: the old records go (the leak-checked run would tell), the mob stays the target's.
    fight.commitment = 2;
    // The sub-behaviour goes first, because it holds pointers to the records that the reset
    // replaces. The reference to the old fight is dead after the reset too, so the checks below go
    // through the behaviour again.
    melee->SetSubBehavior(nullptr, nullptr);
    melee->ResetCombatState();
    EXPECT_EQ(melee->melee->commitment, 0);
    // Still one: the second reset found the mob registered for this target and made no other.
    EXPECT_EQ(MobMgr::RegisteredCount(), 1);
    melee->OpenPostHitWindow();
    EXPECT_TRUE(melee->melee->postHitWindow);
    EXPECT_EQ(melee->melee->postHitTimer, 1.5f);
}

TEST_F(MeleeCombatBaseTest, CanAttackNowOverItsFiveSteps)
{
    Creature* other = MakeCreature("other", {0.0f, 100.0f, 0.0f});
    Creature* stranger = MakeCreature("stranger");
    // The order matches the array of creatures in the loop, which is indexed by these values.
    enum Busy { kNobody, kWithOther, kWithMe, kWithStranger };
    // The two engaged flags set marks in the mob, while alreadyEngaged is the argument of the
    // call. The last field counts how often the target was asked whom it fights, which shows how
    // far the decision got.
    struct Case {
        const char* name;
        int32_t state;
        bool allowed;
        bool secondAttacker;
        bool meEngaged;
        bool otherEngaged;
        Busy busy;
        float busyChance;
        bool alreadyEngaged;
        bool expected;
        int32_t attackStateAsks;
    };
    // Cases that an earlier step refuses carry a chance of 100, so the roll can't be what refused
    // them. With one attacker the busy question is never asked. With two, a target busy with the
    // other one is left to the roll, but only if the creature is not yet engaged: then even 100
    // gives no. A target busy with this creature, or with one outside the mob, is free to attack
    // even at chance 0.
    const Case cases[] = {
        {"free", 16, true, false, false, false, kNobody, 0, false, true, 0},
        {"lying on the ground, though allowed", 18, true, false, false, false, kNobody, 100, false, false, 0},
        {"attacks not allowed", 16, false, false, false, false, kNobody, 100, false, false, 0},
        {"one engaged, not I", 16, true, true, false, true, kNobody, 100, false, false, 0},
        {"one engaged, I hold the mark", 16, true, false, true, false, kNobody, 100, true, true, 0},
        {"two engaged", 16, true, true, true, true, kNobody, 100, true, false, 0},
        {"a single attacker never asks the target", 16, true, false, false, false, kWithOther, 0, false, true, 0},
        {"busy with another attacker, engaged", 16, true, true, true, false, kWithOther, 100, true, false, 1},
        {"busy with another attacker, chance 100", 16, true, true, false, false, kWithOther, 100, false, true, 1},
        {"busy with another attacker, chance 0", 16, true, true, false, false, kWithOther, 0, false, false, 1},
        {"busy with me", 16, true, true, false, false, kWithMe, 0, true, true, 1},
        {"busy with a creature not attacking it", 16, true, true, false, false, kWithStranger, 0, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTune(c.busyChance);
        TestMelee* melee = Fight();
        MobMgr& mob = *melee->melee->mob;
        mob.attacksAllowed = c.allowed;
        mob.AddAttacker(creature);
        if (c.secondAttacker)
            mob.AddAttacker(other);
        if (c.meEngaged)
            mob.SetEngaged(creature);
        if (c.otherEngaged)
            mob.SetEngaged(other);
        Creature* const busy[] = {nullptr, other, creature, stranger};
        // Assigned after Fight, which also sets both counters back to 0, so the counts below
        // belong to the one call alone.
        script = TargetScript{c.state, busy[c.busy]};
        EXPECT_EQ(melee->CanAttackNow(c.alreadyEngaged), c.expected);
        // One question about the state in each case, even where the attack is refused for another
        // reason.
        EXPECT_EQ(script.stateAsks, 1);
        EXPECT_EQ(script.attackStateAsks, c.attackStateAsks);
        // Taken out again so that the next case starts with only the attackers it adds.
        mob.RemoveAttacker(creature);
        mob.RemoveAttacker(other);
    }
}

TEST_F(MeleeCombatBaseTest, ABusyTargetIsAttackedByTheSeededRoll)
{
    Creature* other = MakeCreature("other", {0.0f, 100.0f, 0.0f});
    SetTune(50.0f);
    TestMelee* melee = Fight();
    melee->melee->mob->AddAttacker(creature);
    melee->melee->mob->AddAttacker(other);
    // Two attackers and a target busy with the other one: the only way to the roll, as the table
    // above shows.
    script.fighting = other;
    // The expected row is drawn with the same generator and the same rule, Next() % 100 below the
    // chance, and the seed is then set again. The rows match only if each call takes exactly one
    // number, so an extra draw inside would shift the rest.
    GameRand::Seed(7);
    std::vector<bool> expected;
    for (int32_t i = 0; i < 8; ++i)
        expected.push_back(GameRand::Next() % 100 < 50);
    GameRand::Seed(7);
    std::vector<bool> rolled;
    for (int32_t i = 0; i < 8; ++i)
        rolled.push_back(melee->CanAttackNow(false));
    EXPECT_EQ(rolled, expected);
    // Both outcomes have to occur, otherwise a constant answer could pass for a roll.
    EXPECT_NE(std::count(rolled.begin(), rolled.end(), true), 0);
    EXPECT_NE(std::count(rolled.begin(), rolled.end(), false), 0);
}

TEST_F(MeleeCombatBaseTest, RegionsIncludeEveryBoundAndTheLeftAngleIsPositive)
{
    // Distances 20 to 60, heights -10 to 30, angles 90 to the left and 45 to the right. The region
    // holds both angles as positive degrees, while a polar position has radians with the left
    // positive, so the right bound turns into -45 degrees.
    const AttackRegion region{40.0f, 20.0f, 60.0f, -10.0f, 30.0f, 90.0f, 45.0f};
    // The factor is pi / 180: 90 degrees become about 1.5708, and 45 to the right about -0.7854.
    // Sixty to the right, about -1.0472, is therefore outside, while sixty to the left is inside.
    const float left = 90.0f * 0.017453292f;
    const float right = -45.0f * 0.017453292f;
    struct Case {
        const char* name;
        PolarTriple polar;
        bool inside;
    };
    const Case cases[] = {
        {"middle", {40.0f, 0.0f, 0.0f}, true},
        {"nearest", {20.0f, 0.0f, 0.0f}, true},
        {"farthest", {60.0f, 0.0f, 0.0f}, true},
        {"lowest", {40.0f, 0.0f, -10.0f}, true},
        {"highest", {40.0f, 0.0f, 30.0f}, true},
        {"leftmost", {40.0f, left, 0.0f}, true},
        {"rightmost", {40.0f, right, 0.0f}, true},
        {"too near", {19.99f, 0.0f, 0.0f}, false},
        {"too far", {60.01f, 0.0f, 0.0f}, false},
        {"too low", {40.0f, 0.0f, -10.01f}, false},
        {"too high", {40.0f, 0.0f, 30.01f}, false},
        {"past the left", {40.0f, left + 0.001f, 0.0f}, false},
        {"past the right", {40.0f, right - 0.001f, 0.0f}, false},
        {"60 degrees right, within the left's 90 only", {40.0f, -60.0f * 0.017453292f, 0.0f}, false},
        {"60 degrees left", {40.0f, 60.0f * 0.017453292f, 0.0f}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeleeCombatBaseBehavior::IsInRegion(c.polar, region), c.inside) << c.name;

    // Measured from the creature: the target 100 ahead, 20 up, 90 degrees to the left.
    TestMelee* melee = Fight();
    target->SetPosition({0.0f, 100.0f, 20.0f});
    const PolarTriple polar = melee->PolarToTarget();
    // The distance is measured on the ground and the height kept apart; with the 20 up included it
    // would be about 101.98.
    EXPECT_FLOAT_EQ(polar.distance, 100.0f);
    EXPECT_NEAR(polar.angle, 1.5707964f, 1e-6f);
    EXPECT_FLOAT_EQ(polar.height, 20.0f);
}

TEST_F(MeleeCombatBaseTest, FacingTheTargetSetsTheTurnAndSteeringOnKeepsTheRequestWithoutTurning)
{
    TestMelee* melee = Fight();
    vyk::TargetTest& test = melee->steering->test;
    // A bit the behaviour doesn't use, to show that its own bits are added and the others are
    // kept.
    test.flags = 0x800;
    melee->AdvanceFacingTarget(0.1f, false);
    EXPECT_EQ(test.flags, 0x800u | 0x428u);
    // A step of 0.2 over a frame of 0.1 gives a rate of 2. The next call passes a frame of 0,
    // where the rate has to be 0 and not the result of a division by zero.
    EXPECT_FLOAT_EQ(test.turnRate, 2.0f) << "the turn step over the frame time";
    EXPECT_EQ(test.facingYawOffset, 0.0f);
    EXPECT_EQ(melee->steering->active, &test);
    melee->AdvanceFacingTarget(0.0f, true);
    EXPECT_EQ(test.turnRate, 0.0f) << "no time, no turn";
    // The flag turns the creature's back to the target: the offset is half a turn.
    EXPECT_EQ(test.facingYawOffset, vyk::kPi);

    melee->AdvanceSteered(0.1f);
    // Only the 0x400 bit goes from the 0x428 set before. The request stays active with 0x28, so
    // the creature is still steered but no longer told to turn.
    EXPECT_EQ(test.flags, 0x800u | 0x28u);
    EXPECT_EQ(melee->steering->active, &test);
}

TEST_F(MeleeCombatBaseTest, AHitCarriesTheDrawnMeleeWeaponsClassElseTheBareHandsAndTheSource)
{
    int32_t combatWords[20] = {};
    // Word 4 is the weapon class used for bare hands and word 19 the source of the hit. The source
    // is the same with and without a weapon; only the class changes.
    combatWords[4] = 6;
    combatWords[19] = -7;
    state.tuneBlocks[2] = combatWords;
    AddClass("sword", BlockImage(5));
    TestMelee* melee = Fight();
    GetHitMsg hit;
    melee->FillHitWeapon(hit);
    EXPECT_EQ(hit.weaponType, 6);
    EXPECT_EQ(hit.source, -7);

    // The guard draws a sword of weapon class 5 (its class data's first word, kind 1 as the second).
    std::vector<uint8_t> description(sizeof(WeaponDescriptionRecord));
    WeaponDescriptionRecord record{};
    // Taken while the bytes hold only the record, so the offset is where the name is appended
    // below. The name needs its zero, pushed after the loop.
    record.primaryClass = int32_t(description.size());
    record.primaryAttach = 4;
    record.secondaryAttach = -1;
    record.handAttach = 12;
    std::memcpy(description.data(), &record, sizeof record);
    for (char c : std::string("sword"))
        description.push_back(uint8_t(c));
    description.push_back(0);
    std::vector<uint8_t> swordClass = BlockImage(5);
    const int32_t kind = 1;
    // Written at byte 4, the second word. The weapon class in the first word stays 5.
    std::memcpy(&swordClass[4], &kind, 4);
    // The name is already taken by the class added above, whose kind is 0, so that one is removed
    // before the new one is added.
    RemoveAllCreatureFactories();
    AddClass("sword", swordClass);
    state.weaponSet = std::make_unique<CreatureWeaponSet>(
        creature, WeaponDescription(vyk::StructImageView(description.data(), int32_t(description.size())), 0));
    // The 12 is the hand attach from the description. Before the draw the hit carried class 6 from
    // the bare hands; after it, the sword's 5.
    ASSERT_TRUE(state.weaponSet->DrawWeapon(1, 12));
    melee->FillHitWeapon(hit);
    EXPECT_EQ(hit.weaponType, 5);
    EXPECT_EQ(hit.source, -7);
    // The set was made from bytes local to this test, while the state outlives it, so the set is
    // dropped here.
    state.weaponSet.reset();
}

TEST_F(MeleeCombatBaseTest, BlockNamesComeFromTheBlockersClassDataByTheAttackersClass)
{
    AddClass("axe", BlockImage(2));
    AddClass("mace", BlockImage(6));
    AddClass("odd", BlockImage(7));
    AddClass("shield", BlockImage(1));
    AddClass("bare", {});
    Creature* axe = SpawnCreature(vyk::String::FromText("axe"), nullptr);
    Creature* mace = SpawnCreature(vyk::String::FromText("mace"), nullptr);
    Creature* odd = SpawnCreature(vyk::String::FromText("odd"), nullptr);
    Creature* shield = SpawnCreature(vyk::String::FromText("shield"), nullptr);
    Creature* bare = SpawnCreature(vyk::String::FromText("bare"), nullptr);
    ASSERT_TRUE(axe && mace && odd && shield && bare);
    EXPECT_EQ(WeaponClassOf(nullptr), 0);
    EXPECT_EQ(WeaponClassOf(mace), 6);
    // One past the classes 0 to 7, so a lookup finds no entry for it. Null is different: it means
    // bare hands, class 0.
    EXPECT_EQ(WeaponClassOf(bare), 8) << "no class data";

    // The first creature strikes and the second blocks. A missing name becomes a dash, because a
    // std::string must not be made from a null pointer.
    const auto names = [](Creature* a, Creature* b) {
        const BlockEffectNames found = LookupWeaponClass(a, b);
        return std::string(found.sound ? found.sound : "-") + "/" + (found.effect ? found.effect : "-");
    };
    EXPECT_EQ(names(mace, shield), "sound6/effect6");
    EXPECT_EQ(names(nullptr, shield), "sound0/effect0") << "bare-handed attacker: class 0";
    EXPECT_EQ(names(axe, shield), "sound2/-");
    EXPECT_EQ(names(odd, shield), "-/-") << "class 7";
    EXPECT_EQ(names(bare, shield), "-/-") << "class 8";
    EXPECT_EQ(names(mace, bare), "-/-") << "a blocker without class data";
    {
        LogCapture log;
        // Without a blocker the class named "hands" is looked up. It is not registered yet, so the
        // call logs and gives no names; once added below, the same call finds them.
        EXPECT_EQ(names(mace, nullptr), "-/-");
        EXPECT_TRUE(log.Has({"Weapon class \"hands\" must exist to lookup weaponless blocking sounds and FX"}))
            << log.All();
    }
    AddClass("hands", BlockImage(0));
    EXPECT_EQ(names(mace, nullptr), "sound6/effect6") << "the bare hands' class blocks";

    // The wear reaches each weapon; the sound and effect, unknown here, play nothing.
    DamageWeapons(mace, 3, shield, -1, {});
    DamageWeapons(mace, 2, nullptr, 0, {});
    const auto* maceWeapon = dynamic_cast<WeaponBehavior*>(mace->TopBehavior());
    const auto* shieldWeapon = dynamic_cast<WeaponBehavior*>(shield->TopBehavior());
    ASSERT_TRUE(maceWeapon && shieldWeapon);
    // Two blows of 3 and 2 add up on the weapon. The shield is broken by its -1, and the further
    // -2 brings it out of that state.
    EXPECT_EQ(maceWeapon->Wear(), 5);
    EXPECT_TRUE(shieldWeapon->IsBroken());
    DamageWeapons(shield, -2, nullptr, 0, {});
    EXPECT_FALSE(shieldWeapon->IsBroken());
    // A null name and an unknown one both have to return quietly, since a block entry may lack its
    // effect.
    PlayEffectAt(nullptr, {});
    PlayEffectAt("nosucheffect", {});
}

TEST(LookupDamageTest, EightClassesByFiveLevelsOneWordIn)
{
    int32_t block[1 + 8 * 5];
    // The table starts one word in. This value appears in no expectation, so a lookup that forgets
    // the offset is noticed.
    block[0] = -99;
    // Each entry is 100 + class * 5 + level: class 3, level 2 is entry 17, so 117, and class 7,
    // level 4 is the last, 139.
    for (int32_t i = 0; i < 40; ++i)
        block[1 + i] = 100 + i;
    struct Case {
        int32_t weaponClass, level, damage;
    };
    // Both indexes need their own bounds. Level 5 of class 2 would otherwise read the first entry
    // of class 3, 115, and level -1 the last of class 1, 109, both inside the table and so
    // plausible.
    const Case cases[] = {{0, 0, 100}, {0, 4, 104}, {3, 2, 117}, {7, 4, 139}, {8, 0, 0},
                          {2, 5, 0},   {-1, 0, 0},  {9, 0, 0},   {2, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(LookupDamage(c.weaponClass, c.level, block), c.damage) << c.weaponClass << " " << c.level;
    EXPECT_EQ(LookupDamage(0, 0, nullptr), 0);
}

} // namespace

} // namespace aitest
