/*
 * Drives a guard creature through the messages of one blow and checks how DefendBehavior picks a
 * defence, answers the hit and ends. AttackStartingMsg picks a block, duck or dodge, GetHitMsg
 * delivers the blow, EndOfTickProcessMsg settles a block with its wear on the weapon, and
 * AttackStoppingMsg closes the defence. Chances come from the tune in image and the rolls against
 * them are scripted through GameRand, so outcomes are exact. The choice is recorded in
 * fight.defence, outside the behaviour, which is why looped cases set again the shared state they
 * depend on.
 */
#include "game/ai/melee/DefendBehavior.h"

#include "game/ai/tests/melee/MeleeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aitest {

namespace {

using T = MeleeCombatTune;

// A weapon that keeps the wear it is told of.
class WornWeapon final : public ZR2CreatureBehavior {
public:
    bool HandleDamageWeapon(DamageWeaponMsg& msg) override
    {
        // Appended rather than overwritten, so that a test sees how often the weapon was worn as
        // well as by how much.
        wear().push_back(msg.damage);
        return true;
    }
    static std::vector<int32_t>& wear()
    {
        // One list for the whole process: tests read it without holding the behaviour, but it also
        // survives from test to test and has to be cleared by the fixture.
        static std::vector<int32_t> taken;
        return taken;
    }
};

// The announcement of a blow of the player: its id, class and where it lands.
AttackStartingMsg Blow(int32_t attackId, int32_t attackClass = 1, int32_t location = 1)
{
    // Fields not set here keep the message's defaults. Tests that never touch active still expect
    // a defence, so they rely on the default counting as an active blow.
    AttackStartingMsg blow;
    blow.attackId = attackId;
    blow.attackClass = attackClass;
    blow.param = location;
    return blow;
}

class DefendBehaviorTest : public MeleeFixture {
protected:
    DefendBehaviorTest()
    {
        // The list is static, so wear left by an earlier test in the same run would otherwise be
        // counted here.
        WornWeapon::wear().clear();
        // The defence triple holds the chances of block, duck and dodge in that order. With 100,
        // 0, 0 a roll of 0 gives a block, and a dodge takes its first branch, "hop_back". Tests
        // override just the entries they are about.
        image.Float(T::kDefendTime, 2.0f)
            .Word(T::kMaxBlocks, 2)
            .Triple(T::kDodgeBranch, 100.0f, 0.0f, 0.0f)
            .Triple(T::kDefaultDefence, 100.0f, 0.0f, 0.0f);
        // The wear a blocked blow of the player's combo gives the attacker's weapon.
        image.Word(304, 7);
    }
    // Set tune values before calling this. The one test that changes the tune afterwards has to
    // call InitMelee again for the change to count.
    DefendBehavior* Defend() { return StartOnGuard<DefendBehavior>(); }
    // The weapon the target strikes with: its blade runs from (40, 0, 50) to (60, 0, 50).
    BonedFighter* Sword()
    {
        BonedFighter* sword = Boned("sword", {0.0f, 0.0f, 0.0f});
        // Blows struck with the sword name no bones in their message, so 2 and 3 have to be the
        // ids the behaviour looks up on a weapon.
        sword->bones = {{2, {40.0f, 0.0f, 50.0f}}, {3, {60.0f, 0.0f, 50.0f}}};
        Start<WornWeapon>(sword, nullptr);
        return sword;
    }
    // The guard's blocking arm, between its bones 6 and 7, runs across the blade at (50, -10..10, 50).
    void Arm() { guard->bones = {{6, {10.0f, 10.0f, 50.0f}}, {7, {10.0f, -10.0f, 50.0f}}}; }
    bool Hit(int32_t source, int32_t* result)
    {
        // The handler writes its answer into the message itself, so the result is read back from
        // the same object after the call.
        GetHitMsg hit;
        hit.source = source;
        const bool handled = guard->HandleMsg(hit);
        *result = hit.result;
        return handled;
    }
    void EndTick()
    {
        // Sent straight to the guard, so a tick can be closed without advancing the animation or
        // the defence's timer by a frame.
        vyk::EndOfTickProcessMsg end(0.0f, 1.0f);
        guard->HandleMsg(end);
    }
    void Hands(int32_t a, int32_t b)
    {
        // The ids of the two bones that span the blocking arm. Until they arrive a block has no
        // contact point and its spark has to wait.
        HandToHandInfoMsg hands;
        hands.first = a;
        hands.second = b;
        guard->HandleMsg(hands);
    }
};

// Each table points to one outcome, so the animation tells which table was used: default gives a
// duck, heavy and post-hit a dodge, after a block a duck, after a duck a dodge, after a dodge a
// block. The light attack chances are two floats, 30 to duck and 30 to dodge: roll 29 ducks, 59
// falls in the second 30 and dodges, 60 is past both and the blow is taken.
TEST_F(DefendBehaviorTest, TheDefenceIsRolledFromTheTableOfTheBlowAndTheLastDefence)
{
    image.Triple(T::kRepeatDefence, 100.0f, 0.0f, 0.0f)
        .Triple(T::kAfterBlockDefence, 0.0f, 100.0f, 0.0f)
        .Triple(T::kAfterDuckDefence, 0.0f, 0.0f, 100.0f)
        .Triple(T::kAfterDodgeDefence, 100.0f, 0.0f, 0.0f)
        .Triple(T::kPostHitDefence, 0.0f, 0.0f, 100.0f)
        .Triple(T::kHeavyAttackDefence, 0.0f, 0.0f, 100.0f)
        .Triple(T::kDefaultDefence, 0.0f, 100.0f, 0.0f)
        .Float(T::kLightAttackDefence, 30.0f)
        .Float(T::kLightAttackDefence + 4, 30.0f);
    // The blow under test has id 5. A lastId of 5 therefore means the same attack is announced
    // again, while 4 or -1 means the record belongs to another attack or to none.
    struct Case {
        const char* name;
        int32_t attackClass;
        bool active;
        bool tired;
        bool beingHit;
        int32_t lastId;   // the defence record's attack before the blow
        int32_t lastType; // and its type
        bool postHit;
        int32_t roll;
        bool chosen;
        int32_t id; // the record's attack after the choice
        const char* animName;
        bool stillActive;
    };
    // In the "already hitting" heavy case both the heavy table and the after-duck table would give
    // a dodge, so the expected "duck" shows that the standing record is kept without a new choice.
    const Case cases[] = {
        {"an inactive blow", 1, false, false, false, 42, 1, false, 0, false, 42, "", false},
        {"tired", 1, true, true, false, 42, 1, false, 0, false, -1, "", true},
        {"a light blow ducked", 3, true, false, false, -1, 0, false, 29, true, 5, "duck", false},
        {"a light blow dodged", 3, true, false, false, -1, 0, false, 59, true, 5, "hop_back", false},
        {"a light blow taken", 3, true, false, false, -1, 0, false, 60, false, -1, "", true},
        {"a heavy blow already hitting", 5, true, false, true, 5, 1, false, 99, true, 5, "duck", true},
        {"a heavy blow", 5, true, false, false, -1, 0, false, 0, true, 5, "hop_back", true},
        {"the blow now hitting", 1, true, false, true, -1, 0, false, 0, true, 5, "block_high_center", true},
        {"announced again after a block", 1, true, false, false, 5, 0, false, 0, true, 5, "duck", true},
        {"announced again after a duck", 1, true, false, false, 5, 1, false, 0, true, 5, "hop_back", true},
        {"announced again after a dodge", 1, true, false, false, 5, 2, false, 0, true, 5, "block_high_center", true},
        {"announced again after something else", 1, true, false, false, 5, 7, false, 0, false, -1, "", true},
        {"in the post-hit window", 1, true, false, false, 4, 0, true, 0, true, 5, "hop_back", true},
        {"a first blow", 1, true, false, false, 4, 0, false, 0, true, 5, "duck", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefendBehavior* defend = Defend();
        AttackStartingMsg blow = Blow(5, c.attackClass);
        blow.active = c.active ? 1 : 0;
        fight.tired = c.tired;
        fight.postHitWindow = c.postHit;
        // The record is written after the behaviour has started and before the choice, because
        // ChooseDefence both reads it, to find the last defence, and overwrites it.
        fight.defence.attackId = c.lastId;
        fight.defence.type = c.lastType;
        fight.defence.animName = vyk::String::FromText(c.lastType == 1 ? "duck" : "");
        // The blow counts as already hitting the guard when its id equals the one in
        // hitReactSound, hence 5 or a value that cannot match.
        state.hitReactSound.attackId = c.beingHit ? 5 : -1;
        // The first number picks the defence. The second is for a dodge, which rolls once more for
        // its branch.
        GameRand::Script({c.roll, 0});
        EXPECT_EQ(defend->ChooseDefence(blow), c.chosen);
        EXPECT_EQ(fight.defence.attackId, c.id);
        // Without a choice the name is not compared, since just the attack id tells whether the
        // record holds a defence.
        if (c.chosen) {
            EXPECT_STREQ(fight.defence.animName.CText(), c.animName);
        }
        EXPECT_EQ(blow.active != 0, c.stillActive);
        // Evading a light blow clears both active and unblocked. For other chosen defences
        // unblocked is still set here, because it is the handling of the whole message, not
        // ChooseDefence, that clears it. An inactive blow comes back untouched.
        EXPECT_EQ(blow.unblocked != 0, c.stillActive || !c.active);
        guard->SetTopBehavior(nullptr);
    }
}

// Being exactly on the line behind the attacker rules out a defence, and one unit to the side is
// enough to allow it again. The two get-up animations are the exception. The fixture's table
// blocks at roll 0, so a refusal here comes from the position and not from the dice.
TEST_F(DefendBehaviorTest, StraightBehindTheAttackerOnlyACreatureGettingUpDefends)
{
    struct Case {
        vyk::Vec3 at;
        const char* current;
        bool defends;
    };
    const Case cases[] = {{{-60.0f, 0.0f, 0.0f}, "ready", false},
                          {{-60.0f, 0.0f, 0.0f}, "get_up_off_front", true},
                          {{-60.0f, 0.0f, 0.0f}, "get_up_off_back", true},
                          {{-60.0f, 1.0f, 0.0f}, "ready", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        guard->SetPosition(c.at);
        state.animName = vyk::String::FromText(c.current);
        DefendBehavior* defend = Defend();
        AttackStartingMsg blow = Blow(8);
        GameRand::Script({0});
        EXPECT_EQ(defend->ChooseDefence(blow), c.defends);
        guard->SetTopBehavior(nullptr);
    }
}

// The limit is 2 blocks. At a chance of 99.5 a count of 1 still blocks and a count of 2 does not,
// while at 100 even a count of 50 is ignored. Roll 0 selects the block in each case, and a capped
// block is not replaced by another defence: the record is cleared to -1.
TEST_F(DefendBehaviorTest, BlocksAreCappedByMaxBlocksUnlessTheirChanceIsAboveNinetyNineAndAHalf)
{
    struct Case {
        float blockChance;
        uint16_t blockCount;
        bool blocks;
    };
    const Case cases[] = {{100.0f, 2, true}, {100.0f, 50, true}, {99.5f, 1, true}, {99.5f, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.blockChance) + " " + std::to_string(c.blockCount));
        image.Triple(T::kDefaultDefence, c.blockChance, 100.0f - c.blockChance, 0.0f);
        DefendBehavior* defend = Defend();
        fight.blockCount = c.blockCount;
        AttackStartingMsg blow = Blow(9);
        GameRand::Script({0});
        EXPECT_EQ(defend->ChooseDefence(blow), c.blocks);
        EXPECT_EQ(fight.defence.attackId, c.blocks ? 9 : -1);
        guard->SetTopBehavior(nullptr);
    }
}

TEST_F(DefendBehaviorTest, TheBlockFollowsWhereTheBlowLands)
{
    // Indexed by location minus one. Locations 1 and 4 share the high centre block, as there is no
    // low centre one in the table.
    const char* const blocks[] = {"block_high_center", "block_high_right", "block_high_left",
                                  "block_high_center", "block_low_right",  "block_low_left"};
    DefendBehavior* defend = Defend();
    for (int32_t location = 1; location <= 6; ++location) {
        EXPECT_TRUE(defend->GetBlockDefense(Blow(3, 1, location)));
        EXPECT_STREQ(fight.defence.animName.CText(), blocks[location - 1]);
        EXPECT_EQ(fight.defence.type, DefenceChoice::kBlock);
    }
    // A location outside 1 to 6 is refused, logged once, and clears the record that location 6 had
    // just filled.
    EXPECT_FALSE(defend->GetBlockDefense(Blow(3, 1, 7)));
    EXPECT_EQ(fight.defence.attackId, -1);
    EXPECT_EQ(log.Count("guard : unexpected attack location in GetBlockDefense()"), 1);

    // The branches add up to 90, so a roll of 95 lands past the last one. The dodge then fails
    // with a log line instead of falling back to some branch.
    image.Triple(T::kDodgeBranch, 30.0f, 30.0f, 30.0f);
    defend->InitMelee(Record());
    GameRand::Script({95});
    EXPECT_FALSE(defend->ChooseDodge(Blow(3)));
    EXPECT_EQ(fight.defence.attackId, -1);
    EXPECT_TRUE(log.Has({"guard : dodge branch chances do not sum to 100%"}));
}

// Result 1 stands for a block and 0 for a duck. A dodge handles the message but leaves the result
// alone, and an undefended hit is passed on. Wear is noted just for the blocked blow with source
// -3, which takes the 7 from the fixture.
TEST_F(DefendBehaviorTest, TheHitIsAnsweredByTheDefence)
{
    struct Case {
        const char* name;
        float block;
        float duck;
        int32_t source;
        bool handled;
        int32_t result;
        const char* playing;
        int32_t weaponDamage;
    };
    const Case cases[] = {
        {"blocked, a blow of the combo", 100.0f, 0.0f, -3, true, 1, "block_high_center_recoil", 7},
        {"blocked, another blow", 100.0f, 0.0f, 0, true, 1, "block_high_center_recoil", 0},
        {"ducked", 0.0f, 100.0f, -3, true, 0, "duck", 0},
        {"dodged", 0.0f, 0.0f, -3, true, 5, "hop_back", 0},
        {"undefended", 0.0f, 0.0f, -3, false, 5, "ready", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool undefended = std::string(c.name) == "undefended";
        // The dodge gets what block and duck leave of 100. For the undefended case all three are
        // 0, so not even a roll of 0 falls under a chance.
        image.Triple(T::kDefaultDefence, c.block, c.duck, undefended ? 0.0f : 100.0f - c.block - c.duck);
        state.animName = vyk::String::FromText("ready");
        DefendBehavior* defend = Defend();
        AttackStartingMsg blow = Blow(11);
        GameRand::Script({0, 0});
        guard->HandleMsg(blow);
        EXPECT_EQ(blow.unblocked, undefended ? 1 : 0);
        GetHitMsg hit;
        hit.source = c.source;
        // A value none of the defences writes, so that a result left untouched can be told from
        // one that was set to 0.
        hit.result = 5;
        EXPECT_EQ(guard->HandleMsg(hit), c.handled);
        EXPECT_EQ(hit.result, c.result);
        EXPECT_STREQ(GuardAnim().CText(), c.playing);
        EXPECT_EQ(defend->weaponDamage, c.weaponDamage);
        EXPECT_EQ(defend->blockedThisTick, c.result == 1);
        // A dodge raises the commitment to 3. The undefended case follows directly and expects 0,
        // so the value must not last into the next defence.
        EXPECT_EQ(fight.commitment, std::string(c.playing) == "hop_back" ? 3 : 0);
        guard->SetTopBehavior(nullptr);
    }
}

// Strength 3 is the lowest that counts as heavy here. With a laugh chance of 50, roll 49 laughs
// and gives up the counter, while roll 50 keeps it. A blow that got through to the guard leaves
// neither a count nor a counter.
TEST_F(DefendBehaviorTest, OnlyBlockedHeavyBlowsCountAndTheAttacksEndLeavesACounter)
{
    image.Float(T::kLaughChance, 50.0f);
    struct Case {
        const char* name;
        int32_t type;
        int32_t strength;
        bool beingHit;
        int32_t roll;
        uint16_t blockCount;
        bool counter;
        const char* playing;
    };
    const Case cases[] = {
        {"a blocked light blow", DefenceChoice::kBlock, 2, false, -1, 0, true, "block_high_center"},
        {"a blocked heavy blow", DefenceChoice::kBlock, 3, false, 50, 1, true, "block_high_center"},
        {"a blocked heavy blow, laughed at", DefenceChoice::kBlock, 5, false, 49, 1, false, "combat_laugh"},
        {"a ducked heavy blow", DefenceChoice::kDuck, 3, false, -1, 0, true, "block_high_center"},
        {"a blow that is hitting the guard", DefenceChoice::kBlock, 3, true, -1, 0, false, "block_high_center"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fight.blockCount = 0;
        DefendBehavior* defend = Defend();
        AttackStartingMsg blow = Blow(21);
        GameRand::Script({0});
        guard->HandleMsg(blow);
        // Changed after the block has begun playing, which is why the ducked case still expects
        // the block's animation.
        fight.defence.type = c.type;
        // The end of the attack carries no strength of its own, so it is judged by
        // state.lastAttack, filled in after the announcement.
        state.lastAttack = blow;
        state.lastAttack.strength = c.strength;
        state.hitReactSound.attackId = c.beingHit ? 21 : -1;
        GameRand::Script({c.roll >= 0 ? c.roll : 0});
        AttackStoppingMsg stopping;
        EXPECT_TRUE(guard->HandleMsg(stopping));
        EXPECT_EQ(fight.blockCount, c.blockCount);
        EXPECT_EQ(fight.counterPending, c.counter);
        // A roll of -1 marks cases that must not roll for the laugh: the one number scripted for
        // them has to be left over.
        EXPECT_EQ(GameRand::ScriptLeft(), c.roll >= 0 ? 0 : 1);
        EXPECT_STREQ(GuardAnim().CText(), c.playing);
        EXPECT_TRUE(defend->ending);
        guard->SetTopBehavior(nullptr);
    }
}

TEST_F(DefendBehaviorTest, ADuckHoldsUntilTheAttackStopsWhileABlockReturnsToReady)
{
    for (const bool duck : {true, false}) {
        SCOPED_TRACE(duck);
        image.Triple(T::kDefaultDefence, duck ? 0.0f : 100.0f, duck ? 100.0f : 0.0f, 0.0f);
        DefendBehavior* defend = Defend();
        AttackStartingMsg blow = Blow(30);
        GameRand::Script({0});
        guard->HandleMsg(blow);
        // A full second lets the defence animation run out, and the short frame after it shows
        // what follows: the block goes back to ready and the duck stays down. Neither ends the
        // defence.
        Frame(guard, 1.0f);
        Frame(guard, 0.1f);
        EXPECT_STREQ(GuardAnim().CText(), duck ? "duck" : "ready");
        EXPECT_FALSE(defend->IsFinished());
        AttackStoppingMsg stopping;
        guard->HandleMsg(stopping);
        Frame(guard, 0.1f);
        EXPECT_TRUE(defend->IsFinished());
        guard->SetTopBehavior(nullptr);
        // Taking the behaviour off the guard is what must leave it able to defend again.
        EXPECT_TRUE(fight.canDefend);
    }

    // Without the attack's end the defence gives up after its time.
    DefendBehavior* defend = Defend();
    // The fixture's defend time is 2 seconds: 1.5 is still inside it, and 0.6 more makes 2.1.
    Frame(guard, 1.5f);
    EXPECT_FALSE(defend->IsFinished());
    Frame(guard, 0.6f);
    EXPECT_TRUE(defend->IsFinished());
    EXPECT_TRUE(log.Has({"guard : unexpected defend timeout (2.0 sec)"}));
}

// The blade runs along x and the arm along y, both at height 50, so they cross at (50, 0, 50). The
// hit only marks the block; the wear reaches the weapon at the end of the tick, which also clears
// the mark.
TEST_F(DefendBehaviorTest, TheBlockSparksWhereTheBladeMeetsTheArmAndWearsTheBlade)
{
    Arm();
    BonedFighter* sword = Sword();
    DefendBehavior* defend = Defend();
    AttackStartingMsg blow = Blow(40);
    blow.attacker = target;
    blow.weapon = sword;
    GameRand::Script({0});
    guard->HandleMsg(blow);
    Hands(6, 7);
    int32_t result = 0;
    EXPECT_TRUE(Hit(-3, &result));
    EXPECT_EQ(result, 1);
    const vyk::Vec3 contact = defend->BlockContactPoint();
    EXPECT_NEAR(contact.x, 50.0f, 1e-3f);
    EXPECT_NEAR(contact.y, 0.0f, 1e-3f);
    EXPECT_NEAR(contact.z, 50.0f, 1e-3f);
    EndTick();
    EXPECT_EQ(WornWeapon::wear(), std::vector<int32_t>{7});
    EXPECT_FALSE(defend->blockedThisTick);

    // Without a weapon the blow runs between the attacker's own bones of the announcement.
    BonedFighter* fist = Boned("brawler", {0.0f, 0.0f, 0.0f});
    // This blow runs upward from height 60, above the arm at 50. The two do not touch, so the
    // contact is midway between their nearest points, (50, 0, 60) and (50, 0, 50), at height 55.
    fist->bones = {{4, {50.0f, 0.0f, 60.0f}}, {5, {50.0f, 0.0f, 80.0f}}};
    blow.weapon = nullptr;
    blow.attacker = fist;
    blow.boneA = 4;
    blow.boneB = 5;
    guard->HandleMsg(blow);
    const vyk::Vec3 bare = defend->BlockContactPoint();
    EXPECT_NEAR(bare.x, 50.0f, 1e-3f);
    EXPECT_NEAR(bare.y, 0.0f, 1e-3f);
    EXPECT_NEAR(bare.z, 55.0f, 1e-3f);
}

TEST_F(DefendBehaviorTest, ABlockWithoutHandInformationSaysSoOnceAndSparksWhenItComes)
{
    Arm();
    BonedFighter* sword = Sword();
    DefendBehavior* defend = Defend();
    AttackStartingMsg blow = Blow(50);
    blow.weapon = sword;
    GameRand::Script({0});
    guard->HandleMsg(blow);
    int32_t result = 0;
    Hit(-3, &result);
    // Several ticks show that the waiting block is kept and that the complaint is not repeated
    // with each of them.
    for (int32_t tick = 0; tick < 3; ++tick)
        EndTick();
    EXPECT_EQ(log.Count("Enemy didn't have HandToHandMsg before block"), 1);
    EXPECT_TRUE(defend->blockedThisTick);
    EXPECT_TRUE(WornWeapon::wear().empty());

    Hands(6, 7);
    EndTick();
    EXPECT_EQ(WornWeapon::wear(), std::vector<int32_t>{7});
    EXPECT_FALSE(defend->blockedThisTick);

    // The hand information is kept: the next block sparks at the end of its own tick.
    Hit(-3, &result);
    EXPECT_TRUE(defend->blockedThisTick);
    EndTick();
    EXPECT_EQ(WornWeapon::wear().size(), 2u);
    EXPECT_EQ(log.Count("Enemy didn't have HandToHandMsg before block"), 1);
}

TEST_F(DefendBehaviorTest, AnAttackersWeaponDeletedBeforeTheSparkReadsAsNone)
{
    Arm();
    Creature* axe = Loose("axe");
    DefendBehavior* defend = Defend();
    AttackStartingMsg blow = Blow(60);
    blow.weapon = axe;
    GameRand::Script({0});
    guard->HandleMsg(blow);
    Hands(6, 7);
    int32_t result = 0;
    Hit(-3, &result);
    // The deletion falls between the hit and the end of the tick, while the block is still waiting
    // to be settled. The behaviour has to hold the weapon by a handle that turns null, and still
    // clear its mark. The pointer in blow dangles from here on, so the message must not be sent
    // again.
    delete axe;
    EXPECT_EQ(defend->attackerWeapon.Get(), nullptr);
    EndTick();
    EXPECT_FALSE(defend->blockedThisTick);
}

} // namespace

} // namespace aitest
