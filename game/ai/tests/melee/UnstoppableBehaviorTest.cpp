/*
 * Drives a guard's unstoppable attack through its start, the moment it reaches the target, a throw
 * and a held grab, and checks what the fight and the target are left with. Each test starts the
 * behaviour on a record that points at the shared fight, then sends the guard the messages that
 * mark points in the attack. Outcomes are read from that fight, from the guard's animation name
 * and from the script in which the target notes what it was told. The last test runs an ordinary
 * attack instead, with a target that is deleted halfway.
 */
#include "game/ai/melee/UnstoppableBehavior.h"

#include "game/ai/melee/AttackBehavior.h"
#include "game/ai/tests/melee/MeleeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace aitest {

namespace {

using T = MeleeCombatTune;

class UnstoppableBehaviorTest : public MeleeFixture {
protected:
    UnstoppableBehaviorTest()
    {
        // The single table row, with the fields not named here left zero. Its trigger region
        // reaches 200 but its hit region only 100, so a guard can be near enough to start and
        // still miss.
        UnstoppableAttackEntry grab{};
        grab.chance = 100.0f;
        grab.triggerPos = Everywhere();
        grab.hitPos = Everywhere();
        grab.hitPos.maxRange = 100.0f;
        grab.grab = 1;
        image.Word(T::kUnstoppableCommitment, 2).Rows<UnstoppableAttackEntry>(T::kUnstoppables, T::kUnstoppableCount,
                                                                             {grab});
        // The attack is filled in by hand as if already chosen; index 0 is the only row in the
        // table.
        fight.attack.index = 0;
        fight.attack.animName = vyk::String::FromText("unstoppable_1");
        fight.attack.flavor = AttackChoice::kUnstoppable;
        fight.attack.grab = true;
    }
    // Tells the guard that its blow has arrived. With mode 0 the target is asked for the reaction
    // by the name given; with mode 1 a reaction is looked up under "grab_react::", and none is
    // found here.
    void Reach(int32_t mode, const char* reaction)
    {
        NotifyEnemyOfUnstoppableMsg reached;
        reached.fromAnimation = mode;
        reached.reaction = reaction;
        guard->HandleMsg(reached);
    }
};

TEST_F(UnstoppableBehaviorTest, ItStartsItsAnimationCommittedAndAligned)
{
    UnstoppableBehavior* grab = StartOnGuard<UnstoppableBehavior>();
    EXPECT_STREQ(GuardAnim().CText(), "unstoppable_1");
    // The 2 is the kUnstoppableCommitment value put into the tune image.
    EXPECT_EQ(fight.commitment, 2);
    EXPECT_TRUE(grab->aligning);
    EXPECT_FALSE(grab->missed || grab->linked);

    NotifyEnemyOfAttackMsg announce;
    guard->HandleMsg(announce);
    // The whole list is compared, so the attack must be announced exactly once.
    EXPECT_EQ(script.announced, std::vector<int32_t>{0});
}

TEST_F(UnstoppableBehaviorTest, TheBlowReachesTheTargetOrPlaysItsMissedAnimation)
{
    struct Case {
        const char* name;
        float distance;
        const char* animName;
        int32_t mode;
        bool accepted;
        bool missed;
        const char* playing;
        const char* reaction; // what the target was asked, null for nothing
        const char* message;
    };
    const Case cases[] = {
        {"taken", 60.0f, "unstoppable_1", 0, true, false, "unstoppable_1", "1 name grab_react aligned", nullptr},
        {"refused", 60.0f, "unstoppable_1", 0, false, true, "unstoppable_1_missed", "1 name grab_react aligned",
         nullptr},
        {"out of reach", 101.0f, "unstoppable_1", 0, true, true, "unstoppable_1_missed", nullptr, nullptr},
        {"no reaction for the target's class", 60.0f, "unstoppable_1", 1, true, true, "unstoppable_1_missed", nullptr,
         "guard: unable to find reaction animation 'grab_react::' for target"},
        {"an attack without a missed animation", 101.0f, "special_attack_1", 0, true, true, "special_attack_1",
         nullptr, "guard: Unknown unstoppable animation 'special_attack_1'; can't pick 'missed' animation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is at the origin, so this x is the range: 60 lies inside the hit region's
        // 100, and 101 is just outside.
        guard->SetPosition({c.distance, 0.0f, 0.0f});
        fight.attack.animName = vyk::String::FromText(c.animName);
        script.acceptReaction = c.accepted;
        script.reactions.clear();
        // Starts as false so that a true after a miss can only come from the behaviour.
        fight.canDefend = false;
        log.lines.clear();
        UnstoppableBehavior* grab = StartOnGuard<UnstoppableBehavior>();
        Reach(c.mode, "grab_react");
        EXPECT_EQ(grab->missed, c.missed);
        EXPECT_FALSE(grab->aligning);
        EXPECT_TRUE(fight.postHitWindow);
        // A blow that is taken raises the commitment from 2 to 3, while a miss drops it to 0 and
        // lets the guard defend again.
        EXPECT_EQ(fight.commitment, c.missed ? 0 : 3);
        EXPECT_EQ(fight.canDefend, c.missed);
        // Without a missed animation to switch to, the last case stays on special_attack_1, yet it
        // still counts as a miss.
        EXPECT_STREQ(GuardAnim().CText(), c.playing);
        EXPECT_EQ(script.reactions, c.reaction ? std::vector<std::string>{c.reaction} : std::vector<std::string>{});
        if (c.message) {
            EXPECT_TRUE(log.Has({c.message}));
        }
        // A missed blow hits nothing.
        script.hits = 0;
        NotifyEnemyThatAttackHitMsg landed;
        guard->HandleMsg(landed);
        EXPECT_EQ(script.hits, c.missed ? 0 : 1);
        // The behaviour is removed before the window is closed, so the next round's postHitWindow
        // is its own doing.
        guard->SetTopBehavior(nullptr);
        fight.postHitWindow = false;
    }
}

TEST_F(UnstoppableBehaviorTest, TheThrowTurnsItsSpeedUpByThePitchAndRoundByTheHeading)
{
    // A heading of a quarter turn points the guard along +y in place of the fixture's -x.
    guard->SetRotation({0.0f, 0.0f, vyk::kHalfPi});
    StartOnGuard<UnstoppableBehavior>();
    ThrowEnemyMsg thrown;
    thrown.throwPitch = 30.0f;
    thrown.throwSpeed = 100.0f;
    guard->HandleMsg(thrown);
    ASSERT_EQ(script.falls.size(), 1u);
    EXPECT_NEAR(script.falls[0].x, 0.0f, 1e-3f);
    // The pitch is in degrees: 100 * cos 30 = 86.6025 runs along the heading, here y, and 100 *
    // sin 30 = 50 goes up.
    EXPECT_NEAR(script.falls[0].y, 86.6025f, 1e-3f);
    EXPECT_NEAR(script.falls[0].z, 50.0f, 1e-3f);
    EXPECT_TRUE(fight.canDefend);
    EXPECT_EQ(fight.commitment, 0);
}

TEST_F(UnstoppableBehaviorTest, TheLinkedTargetIsReleasedWhenTheGrabEnds)
{
    // Cleared first, so that the true at the end shows the release gave it back.
    fight.canDefend = false;
    UnstoppableBehavior* grab = StartOnGuard<UnstoppableBehavior>();
    Reach(0, "grab_react");
    vyk::AniEventWhatToLinkMsg link(true, 0);
    EXPECT_TRUE(guard->HandleMsg(link));
    // The message is also the reply: the behaviour writes into it the creature to link.
    EXPECT_EQ(link.linkTarget, target);
    // The target's script notes the link number, then the holder's name.
    EXPECT_EQ(script.links, std::vector<std::string>{"1 guard"});
    EXPECT_TRUE(grab->linked);

    // While the target is held the creature stays committed.
    NotifyEnemyThatAttackHitMsg landed;
    guard->HandleMsg(landed);
    EXPECT_EQ(fight.commitment, 3);
    EXPECT_FALSE(fight.canDefend);

    Frame(guard, 1.0f);
    EXPECT_TRUE(grab->IsFinished());
    // Finishing alone does not let go of the target; the unlink comes when the behaviour is taken
    // off the guard.
    EXPECT_EQ(Animation(target).unlinks, 0);
    guard->SetTopBehavior(nullptr);
    EXPECT_EQ(Animation(target).unlinks, 1);
    EXPECT_TRUE(fight.canDefend);
    EXPECT_EQ(fight.commitment, 0);
}

TEST_F(UnstoppableBehaviorTest, AnAttackWhoseTargetIsDeletedMidSwingReadsAsNone)
{
    // A certain counter and a trigger region reaching 200 let the attack swing from where the
    // guard stands, 60 away.
    image.Triple(T::kCounterAfterBlock, 100.0f, 0.0f, 0.0f).Word(T::kComboLength, 3).Region(T::kTriggerPos, Everywhere());
    fight.counterPending = true;
    // Made outside the fixture's list of owned creatures, because the test itself deletes it.
    Creature* victim = Loose("victim");
    MeleeCombatSubInitData record = Record();
    record.target = victim;
    Start<AttackBehavior>(guard, &record);
    Frame(guard, 0.1f);
    EXPECT_STREQ(GuardAnim().CText(), "swing1");
    delete victim;
    NotifyEnemyOfAttackMsg announce;
    // From here on, both messages, another frame and the teardown all run with the target gone.
    guard->HandleMsg(announce);
    NotifyEnemyThatAttackHitMsg landed;
    guard->HandleMsg(landed);
    Frame(guard, 0.1f);
    guard->SetTopBehavior(nullptr);
    // The script belongs to the fixture's own target, so the announcement must not fall back to
    // that one either.
    EXPECT_TRUE(script.announced.empty());
}

} // namespace

} // namespace aitest
