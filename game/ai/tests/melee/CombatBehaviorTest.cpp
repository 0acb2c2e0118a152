/*
 * Tests a whole fight: how it opens, how it moves from one sub-behavior to the next, how it
 * answers attacks and hits, and what ends it. Below that, the maneuver and the running attack are
 * run on their own against the fixture's shared fight record. Fight takes a fresh view of the tune
 * image, so edits to the image come before it. Tests then finish a sub-behavior by hand, send the
 * guard messages or run frames, with dice scripted ahead of each step that rolls.
 */
#include "game/ai/melee/CombatBehavior.h"

#include "game/ai/melee/AttackBehavior.h"
#include "game/ai/melee/DefendBehavior.h"
#include "game/ai/melee/HitReactionBehaviors.h"
#include "game/ai/tests/melee/MeleeFixture.h"
#include "game/planning/walker/Polywalker.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

namespace aitest {

namespace {

using T = MeleeCombatTune;

class CombatTest : public MeleeFixture {
protected:
    CombatTest()
    {
        // The crypt has no cells in the common space: a guard of it would lose every target at once.
        guard->ForgetRegion(&crypt);
        // The animation states the guard owns beyond the fixture's. "runningattack" is left out on
        // purpose: tests that need it add it, and the last test depends on its absence.
        auto& more = Animation(guard).moreStates;
        for (const char* name : {"ready_tired", "left", "right", "gethit_small_high_front", "knockdown_small_back"})
            more.push_back(name);
        // An optimal range of 50 with a tolerance of 10 gives a band from 40 to 60, which is why
        // the tests use distances such as 39, 45, 55 and 61. With an attack chance of 0, a
        // scripted roll of 99 opens a fight with a maneuver.
        image.Float(T::kSampleWindow, 0.2f)
            .Float(T::kTurnStep, 0.1f)
            .Float(T::kAttackChance, 0.0f)
            .Float(T::kOptimalRange, 50.0f)
            .Float(T::kRangeTolerance, 10.0f)
            .Float(T::kManeuverTime, 5.0f)
            .Float(T::kTiredManeuverTime, 4.0f)
            .Float(T::kHopChance, 30.0f)
            .Float(T::kHopCooldown, 0.0f)
            .Float(T::kMinCircleTime, 1.0f)
            .Float(T::kMaxCircleTime, 3.0f)
            .Float(T::kCircleChance, 50.0f)
            .Float(T::kDefendTime, 2.0f)
            .Triple(T::kDefaultDefence, 100.0f, 0.0f, 0.0f)
            .Word(T::kMaxBlocks, 9);
        state.tuneBlocks[1] = reactions;
        // Full health is 1, so a damage of 0.25 is a quarter of it.
        state.maxHealth = 1.0f;
        state.health = 1.0f;
    }
    // Starts a fight against the fixture's target. The view and the block pointer are taken again
    // on each call, so they match the image as it stands now. Running needs both mayRun here and
    // kMayRun in the image.
    CombatBehavior* Fight(bool mayRun = false, Creature* on = nullptr)
    {
        tune = image.View();
        state.tuneBlocks[2] = image.bytes.data();
        CombatInitData record(&state);
        record.target = target;
        record.tune = &tune;
        record.mayRun = mayRun;
        return Start<CombatBehavior>(on ? on : guard, &record);
    }
    static std::string SubName(CombatBehavior* fight)
    {
        vyk::Behavior* sub = fight->SubBehavior();
        return sub ? sub->Name().CText() : "none";
    }
    // Makes the fight's sub-behaviour one of the kind that has just finished.
    template <class B>
    static void Finished(CombatBehavior* fight)
    {
        // Replaces whatever the fight was running, then marks the new one finished, which is the
        // state ChooseNextSub decides from.
        fight->StartSub(vyk::CreateBehaviorOf<B>);
        fight->SubBehavior()->Finish();
    }
    // Returns the message after the guard has handled it, because the handler answers by changing
    // its active field.
    AttackStartingMsg Announce(int32_t id, int32_t attackClass)
    {
        AttackStartingMsg blow;
        blow.attackId = id;
        blow.attackClass = attackClass;
        blow.param = 1;
        blow.attacker = target;
        guard->HandleMsg(blow);
        return blow;
    }

    // Stands in the second tune block. All zeros means an ordinary creature; a 1 in the first word
    // makes it one that takes no damage.
    int32_t reactions[64] = {};
};

TEST_F(CombatTest, StartFightOpensWithRunAttackOrManeuver)
{
    Animation(guard).moreStates.push_back("runningattack");
    image.Word(T::kMayRun, 1);
    struct Case {
        bool mayRun;
        bool targetFighting;
        int32_t roll;
        float chance;
        const char* first;
    };
    // Running wins only if the target is not fighting someone else; otherwise the roll decides.
    // The comparison is inclusive: at a chance of 40, a roll of 40 attacks and 41 maneuvers, and
    // even a chance of 0 attacks on a roll of 0.
    const Case cases[] = {
        {true, false, 50, 0.0f, "running attack"},
        {true, true, 0, 0.0f, "attack"},
        {false, false, 0, 0.0f, "attack"},
        {false, false, 1, 0.0f, "maneuver"},
        {false, false, 40, 40.0f, "attack"},
        {false, false, 41, 40.0f, "maneuver"},
    };
    Creature* other = MakeCreature("other");
    for (const Case& c : cases) {
        script.fighting = c.targetFighting ? other : nullptr;
        image.Float(T::kAttackChance, c.chance);
        GameRand::Script({c.roll});
        CombatBehavior* fight = Fight(c.mayRun);
        EXPECT_EQ(SubName(fight), c.first) << c.roll << " " << c.chance;
        // Whatever the opening, the guard must be registered with the target's attackers.
        EXPECT_TRUE(fight->melee->mob->HasAttacker(guard));
    }
}

// Sets each finished sub-behavior beside the flags that steer the transfer, then checks what runs
// next and which flags were used up.
TEST_F(CombatTest, ChooseNextSubFollowsTheFinishedOne)
{
    struct Case {
        const char* finished;
        bool attackNow;
        bool counter;
        bool wasHit;
        const char* next;
    };
    // A maneuver goes on only if it asked for an attack. A defence turns into an attack if a
    // counter is pending, and a reaction into a defence if the guard was hit; otherwise both
    // return to maneuvering.
    const Case cases[] = {
        {"maneuver", true, false, false, "attack"}, {"maneuver", false, false, false, "none"},
        {"attack", false, false, false, "maneuver"}, {"defend", false, true, false, "attack"},
        {"defend", false, false, false, "maneuver"}, {"combat_gethit", false, false, true, "defend"},
        {"combat_gethit", false, false, false, "maneuver"},
    };
    for (const Case& c : cases) {
        // Keeps the fight from opening with an attack, which would bring its own state into the
        // record.
        GameRand::Script({99});
        CombatBehavior* fight = Fight();
        const std::string name = c.finished;
        if (name == "maneuver")
            Finished<ManeuverBehavior>(fight);
        else if (name == "attack")
            Finished<AttackBehavior>(fight);
        else if (name == "defend")
            Finished<DefendBehavior>(fight);
        else
            Finished<CombatGetHitBehavior>(fight);
        fight->melee->attackNow = c.attackNow;
        fight->melee->counterPending = c.counter;
        fight->melee->wasHit = c.wasHit;
        // Values that differ from a fresh record, so the reset after a reaction can be seen.
        fight->melee->tired = true;
        fight->melee->swingCount = 3;
        fight->melee->blockCount = 2;
        fight->ChooseNextSub();
        if (std::string(c.next) == "none") {
            EXPECT_TRUE(fight->IsFinished()) << "a maneuver without an attack ends the fight";
        } else {
            EXPECT_EQ(SubName(fight), c.next) << c.finished;
            // The flags are spent by the transfer. Left set, they would launch a second attack at
            // the next one.
            EXPECT_FALSE(fight->melee->attackNow);
            EXPECT_FALSE(fight->melee->counterPending);
        }
        if (name == "combat_gethit") {
            EXPECT_FALSE(fight->melee->tired);
            EXPECT_EQ(fight->melee->swingCount, 0);
            EXPECT_EQ(fight->melee->blockCount, 0) << "the counters restart after a reaction";
        }
    }

    // Any other sub-behaviour ends the fight, naming its whole address.
    CombatBehavior* fight = Fight();
    Finished<CrawlAwayBehavior>(fight);
    // Large enough for "0x", the 16 digits of a 64-bit address and the terminator.
    char address[32];
    std::snprintf(address, sizeof address, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(fight->SubBehavior()));
    fight->ChooseNextSub();
    EXPECT_TRUE(fight->IsFinished());
    EXPECT_NE(log.All().find(std::string("no handling of transfer from combat subbehavior crawlaway @ ") + address),
              std::string::npos)
        << log.All();
}

TEST_F(CombatTest, IgnoreRulesByCommitmentAndClass)
{
    // D defends, I ignores the attack.
    const char* expected[4] = {"DDD", "DID", "IID", "III"};
    // The columns of the table above; its rows are the commitments 0 to 3. At commitment 1 only
    // class 3 is ignored, at 2 class 5 still makes the guard defend, and at 3 nothing does.
    const int32_t classes[3] = {1, 3, 5};
    for (int32_t commitment = 0; commitment < 4; ++commitment) {
        for (int32_t k = 0; k < 3; ++k) {
            GameRand::Script({99});
            CombatBehavior* fight = Fight();
            // Set after the start and before the announcement, since the decision is made while
            // the message is handled.
            fight->melee->commitment = commitment;
            const AttackStartingMsg blow = Announce(7, classes[k]);
            const bool ignored = expected[commitment][k] == 'I';
            // The id is remembered so that the hit which follows can be matched to the ignored
            // attack.
            EXPECT_EQ(fight->ignoredAttack, ignored ? 7 : -1) << commitment << " x " << classes[k];
            EXPECT_EQ(blow.active, ignored ? 0 : 1);
            EXPECT_EQ(SubName(fight) == "defend", !ignored) << commitment << " x " << classes[k];
        }
    }
    // While reacting: a light blow is let through undefended, other plain ones ignored.
    CombatBehavior* fight = Fight();
    fight->StartSub(vyk::CreateBehaviorOf<CombatGetHitBehavior>);
    // The attack is made inactive but its id is not stored, so its hit would still count. Attack 9
    // below is stored, and its hit would be dropped.
    AttackStartingMsg blow = Announce(8, 3);
    EXPECT_EQ(blow.active, 0);
    EXPECT_EQ(fight->ignoredAttack, -1);
    blow = Announce(9, 1);
    EXPECT_EQ(fight->ignoredAttack, 9);
    EXPECT_EQ(SubName(fight), "combat_gethit");
}

TEST_F(CombatTest, HitsReactUnlessIgnoredAndTheInvulnerableBlock)
{
    GameRand::Script({99});
    CombatBehavior* fight = Fight();
    // No attack with this id was ignored, so the hit takes effect: the result is 2 and health
    // falls from 1 to 0.75.
    state.lastAttack.attackId = 4;
    state.lastAttack.strength = 1;
    GetHitMsg hit;
    hit.damage = 0.25f;
    hit.attacker = target;
    EXPECT_TRUE(guard->HandleMsg(hit));
    EXPECT_EQ(hit.result, 2);
    EXPECT_EQ(SubName(fight), "combat_gethit");
    EXPECT_FLOAT_EQ(state.health, 0.75f);

    // At this commitment every class is ignored, so announcing attack 5 stores its id. The hit
    // then carries the same id, is still handled, but gives the result 0 and costs no health.
    fight->melee->commitment = 3;
    Announce(5, 1);
    state.lastAttack.attackId = 5;
    GetHitMsg ignored;
    ignored.damage = 0.25f;
    EXPECT_TRUE(guard->HandleMsg(ignored));
    EXPECT_EQ(ignored.result, 0);
    EXPECT_FLOAT_EQ(state.health, 0.75f);

    // Set before the new fight begins, so the whole of it runs with a creature that takes no
    // damage.
    reactions[0] = 1;
    fight = Fight();
    BonedFighter* sword = Boned("sword", {});
    sword->bones = {{2, {0.0f, 0.0f, 10.0f}}, {3, {0.0f, 0.0f, 30.0f}}};
    state.lastAttack.weapon = sword;
    GetHitMsg blocked;
    // More than the health that is left, as is the missile's below, so unchanged health cannot
    // come from a small blow.
    blocked.damage = 5.0f;
    EXPECT_TRUE(guard->HandleMsg(blocked));
    EXPECT_EQ(blocked.result, 0);
    EXPECT_NE(SubName(fight), "combat_gethit");
    EXPECT_FLOAT_EQ(state.health, 0.75f) << "a creature that takes no damage blocks every blow";
    MissileImpactMsg missile;
    missile.damage = 1.0f;
    EXPECT_TRUE(guard->HandleMsg(missile));
    EXPECT_EQ(missile.result, 0);
}

// Three ways out of a fight. Death and deletion of the target set the ended flag; leaving the
// region finishes the fight without it.
TEST_F(CombatTest, TheFightEndsOnDeathDeletionOrRegionExit)
{
    GameRand::Script({99});
    CombatBehavior* fight = Fight();
    // Before the top level has started the record, a death ends the fight but is not recorded.
    InterestingEventMsg died;
    died.source = target;
    // Kinds 24 and 25 both report a death, and the second report below must not add the target
    // again.
    died.kind = 24;
    EXPECT_TRUE(guard->HandleMsg(died));
    EXPECT_TRUE(state.deadTargets[0].IsEmpty());
    // Once started, the dying target goes into both sets once, however often it is reported.
    state.startPhase = 0;
    EXPECT_TRUE(guard->HandleMsg(died));
    died.kind = 25;
    EXPECT_TRUE(guard->HandleMsg(died));
    for (const vyk::Set<WeakCreature>& set : state.deadTargets) {
        ASSERT_EQ(set.Count(), 1);
        EXPECT_EQ(set.begin()->Get(), target);
    }
    // The fight is marked as ended right away, but it finishes only after its sub-behavior has
    // finished and a frame has run.
    EXPECT_TRUE(CombatBehavior::HasEnded(fight));
    fight->SubBehavior()->Finish();
    Frame(guard, 0.05f);
    EXPECT_TRUE(fight->IsFinished());
    EXPECT_FALSE(CombatBehavior::HasEnded(fight->SubBehavior()));

    // A target deleted mid-fight.
    Creature* doomed = Loose("doomed");
    {
        // Fight always uses the fixture's target, so the record for this one is built by hand.
        tune = image.View();
        CombatInitData record(&state);
        record.target = doomed;
        record.tune = &tune;
        GameRand::Script({99});
        fight = Start<CombatBehavior>(guard, &record);
    }
    // The fight has to notice that its target is gone and must not follow a stale pointer on the
    // next frame.
    delete doomed;
    fight->SubBehavior()->Finish();
    Frame(guard, 0.05f);
    EXPECT_TRUE(fight->IsFinished());
    EXPECT_TRUE(fight->ended);

    // The crypt's guard whose target is nowhere near the crypt.
    homeRegion = &crypt;
    BonedFighter* warden = Boned("warden", {60.0f, 0.0f, 0.0f});
    homeRegion = nullptr;
    Animation(warden).moreStates = Animation(guard).moreStates;
    GameRand::Script({99});
    fight = Fight(false, warden);
    fight->SubBehavior()->Finish();
    Frame(warden, 0.05f);
    EXPECT_TRUE(fight->IsFinished());
    EXPECT_FALSE(fight->ended);
    // The fight is taken down first, while the region it checks is still known to the warden.
    warden->SetTopBehavior(nullptr);
    warden->ForgetRegion(&crypt);
}

// Suspending drops the sub-behavior and the place among the attackers. Resuming opens the fight
// anew, with its own roll, unless the target has died meanwhile.
TEST_F(CombatTest, SuspendAndResume)
{
    GameRand::Script({99});
    CombatBehavior* fight = Fight();
    SuspendMsg suspend;
    guard->HandleMsg(suspend);
    EXPECT_EQ(fight->SubBehavior(), nullptr);
    EXPECT_FALSE(fight->melee->mob->HasAttacker(guard));
    GameRand::Script({99});
    ResumeMsg resume;
    guard->HandleMsg(resume);
    EXPECT_EQ(SubName(fight), "maneuver");
    EXPECT_TRUE(fight->melee->mob->HasAttacker(guard));
    EXPECT_FALSE(fight->ended);

    guard->HandleMsg(suspend);
    // The target's state now says dead, though no event was sent, so resuming has to check for
    // itself.
    script.state = 25;
    guard->HandleMsg(resume);
    EXPECT_TRUE(fight->ended) << "the target died while the fight was suspended";
}

TEST_F(CombatTest, TargetSamplesKeepTheirWindow)
{
    GameRand::Script({99});
    CombatBehavior* fight = Fight();
    // Twenty samples are far more than the window holds, so old ones must have been dropped.
    for (int32_t i = 0; i < 20; ++i) {
        target->SetPosition({float(i), 0.0f, 0.0f});
        Frame(guard, 0.05f);
    }
    // Samples every 0.05 s, none older than the window of 0.2 s and its 0.025 s of slack.
    ASSERT_EQ(fight->melee->samples.Count(), 5);
    // Samples run from oldest to newest. The last is the current 19 and the first, four steps or
    // 0.2 seconds back, is 15; one at 0.25 seconds would be past the limit of 0.225.
    EXPECT_FLOAT_EQ(fight->melee->samples[4].position.x, 19.0f);
    EXPECT_FLOAT_EQ(fight->melee->samples[0].position.x, 15.0f);
    EXPECT_NEAR(fight->PredictedTargetPosition().x, 19.0f, 0.01f);
}

// ---------------------------------------------------------------------------------------------------------
// maneuver

class ManeuverTest : public CombatTest {
protected:
    // Runs a maneuver without a fight above it. The commitment lives in the shared record and
    // would otherwise carry over from an earlier call.
    ManeuverBehavior* Maneuver()
    {
        fight.commitment = 0;
        return StartOnGuard<ManeuverBehavior>();
    }
};

TEST_F(ManeuverTest, ChooseAnimationTable)
{
    struct Case {
        float distance;
        const char* current;
        int32_t circle;
        bool standing;
        bool tired;
        int32_t neverRetreat;
        int32_t roll;
        const char* wanted;
    };
    // Outside the band the guard closes in or backs away: 61 advances, 39 retreats. Inside it, a
    // move already begun goes on until 50 is reached, so retreat continues at 45 and advance at
    // 55, while advance at 45 is over and gives way to circling. A circle of 1 is right and 2 is
    // left. Hops need a roll below 30, so 29 hops and 30 walks; a guard that neither circles nor
    // retreats does not hop. Standing overrides the distance.
    const Case cases[] = {
        {80.0f, "ready", 0, true, false, 0, 99, "ready"},
        {80.0f, "ready", 0, true, true, 0, 99, "ready_tired"},
        {61.0f, "ready", 1, false, false, 0, 99, "advance"},
        {39.0f, "ready", 0, false, false, 0, 99, "retreat"},
        {39.0f, "ready", 0, false, false, 0, 0, "hop_back"},
        {39.0f, "ready", 0, false, false, 1, 99, "ready"},
        {45.0f, "retreat", 0, false, false, 0, 99, "retreat"},
        {55.0f, "advance", 0, false, false, 0, 99, "advance"},
        {45.0f, "advance", 1, false, false, 0, 99, "right"},
        {45.0f, "ready", 1, false, false, 0, 29, "hop_right"},
        {45.0f, "ready", 2, false, false, 0, 30, "left"},
        {45.0f, "ready", 2, false, false, 0, 0, "hop_left"},
        {45.0f, "ready", 0, false, false, 0, 0, "ready"},
    };
    for (const Case& c : cases) {
        image.Word(T::kNeverRetreat, c.neverRetreat);
        ManeuverBehavior* maneuver = Maneuver();
        // The choice depends on the animation being played, so it is set after the start, which
        // may have changed it.
        state.animName = vyk::String::FromText(c.current);
        maneuver->circle = c.circle;
        maneuver->standing = c.standing;
        fight.tired = c.tired;
        GameRand::Script({c.roll});
        EXPECT_STREQ(maneuver->ChooseAnimation(c.distance), c.wanted) << c.distance << " " << c.current;
    }
    fight.tired = false;
}

// The rules depend on the two names alone, so no creature is needed. The guard does not restart
// the animation it is in or swap left for right directly, but walking may turn into retreating or
// circling. A swing may start from ready or from a chained reaction, not from a recoil.
TEST(ManeuverRules, CanSwitchAnimationTable)
{
    struct Case {
        const char* current;
        const char* wanted;
        bool may;
    };
    const Case cases[] = {
        {"ready", "ready", false},          {"ready", "left", false},
        {"ready_tired", "right", false},    {"ready", "hop_back", false},
        {"hop_left", "left", false},        {"hop_right", "right", false},
        {"right", "left", false},           {"hop_right", "left", false},
        {"left", "right", false},           {"advance", "swing_blocked", false},
        {"ready", "swing1", true},          {"gethit_chained", "unstoppable_2", true},
        {"swing_blocked", "swing2", false}, {"advance", "retreat", true},
        {"advance", "left", true},          {"knockdown_corkscrew", "ready", false},
        {"ready", "block_high_left", false}, {"ready", "duck", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManeuverBehavior::CanSwitchAnimation(vyk::String::FromText(c.current), vyk::String::FromText(c.wanted)),
                  c.may)
            << c.current << " -> " << c.wanted;
}

// A positive memory counts turns of way 1 in a row and a negative one turns of way 2. For a memory
// n of 0 or more the chance of way 2 is 1 - 1/2^(n+1), so 5 gives 63/64; below 0 it is
// 1/2^(|n|+1), so -2 gives 1/8. A turn against a run resets it to 0 and does not start the
// opposite run.
TEST(ManeuverRules, CircleMemoryFavoursTheOtherWay)
{
    int32_t memory = 0;
    for (int32_t i = 0; i < 5; ++i)
        memory = ManeuverBehavior::NextCircleMemory(memory, 1);
    EXPECT_EQ(memory, 5);
    EXPECT_FLOAT_EQ(ManeuverBehavior::CircleTwoChance(memory), 63.0f / 64.0f) << "five right turns: a left at 63/64";
    EXPECT_EQ(ManeuverBehavior::NextCircleMemory(memory, 2), 0);
    EXPECT_EQ(ManeuverBehavior::NextCircleMemory(0, 2), -1);
    EXPECT_EQ(ManeuverBehavior::NextCircleMemory(-1, 2), -2);
    EXPECT_FLOAT_EQ(ManeuverBehavior::CircleTwoChance(0), 0.5f);
    EXPECT_FLOAT_EQ(ManeuverBehavior::CircleTwoChance(-2), 0.125f);
}

TEST(ManeuverRules, CirclingKeepsTheDistance)
{
    // The target 60 away along x; a step of 10 straight across the line to it.
    const vyk::Vec3 toTarget{60.0f, 0.0f, 0.0f};
    const vyk::Vec3 step = ManeuverBehavior::CirclingStep({0.0f, 10.0f, 0.0f}, toTarget);
    // Unpulled it would end 60.83 away; the pull of sqrt(F^2 + D^2) - F keeps it to within a hundredth of
    // the step.
    EXPECT_NEAR((toTarget - step).Length(), 60.0f, 0.1f) << "the pull toward the target keeps the distance";
    // The pull is about 0.83. It leaves 59.17 along x and 10 across, which is a distance of about
    // 60.01.
    EXPECT_NEAR(step.x, std::sqrt(3700.0f) - 60.0f, 1e-4f);
    EXPECT_NEAR(step.y, 10.0f, 1e-6f);
    EXPECT_NEAR(step.z, 0.0f, 1e-6f) << "no vertical part";
    // A zero vector has no direction to pull along, so the step must come back unchanged and not
    // be divided by a zero length.
    const vyk::Vec3 still = ManeuverBehavior::CirclingStep({0.0f, 10.0f, 0.0f}, {});
    EXPECT_EQ(still.y, 10.0f) << "no target direction, no pull";
}

TEST_F(ManeuverTest, CirclingTimersAndMemory)
{
    ManeuverBehavior* maneuver = Maneuver();
    // Not circling, timer out: circle on the chance roll, the way by the memory, for a drawn time.
    maneuver->circleTimer = -1.0f;
    fight.circleMemory = 5;
    // 49 is below the circle chance of 50, so circling starts. 98 is below the 98.4 percent that a
    // memory of 5 gives to way 2. 16383 is about half of the full range and draws a time of about
    // 2 seconds between 1 and 3.
    GameRand::Script({49, 98, 16383});
    maneuver->UpdateCircling(0.1f);
    EXPECT_EQ(maneuver->circle, 2);
    EXPECT_EQ(fight.circleMemory, 0) << "a turn the other way clears a run";
    EXPECT_NEAR(maneuver->circleTimer, 1.0f + 16383.0f / 32767.0f * 2.0f, 1e-5f);
    // Circling, timer out: stop for (r % 100) x 0.02 + 0.25.
    maneuver->circleTimer = 0.0f;
    // 250 % 100 is 50, which makes a pause of 1.25 seconds.
    GameRand::Script({250});
    maneuver->UpdateCircling(0.1f);
    EXPECT_EQ(maneuver->circle, 0);
    EXPECT_FLOAT_EQ(maneuver->circleTimer, 50.0f * 0.02f + 0.25f);
}

TEST_F(ManeuverTest, TiredCreatureRestartsItsTimerOnALightAttack)
{
    // Set before the start, which reads it to make the guard stand and to take the tired time of 4
    // instead of 5.
    fight.tired = true;
    ManeuverBehavior* maneuver = Maneuver();
    EXPECT_TRUE(maneuver->standing);
    EXPECT_FLOAT_EQ(maneuver->maneuverTimer, 4.0f);
    maneuver->maneuverTimer = 1.0f;
    AttackStartingMsg heavy;
    heavy.attackClass = 5;
    guard->HandleMsg(heavy);
    // A class 5 attack leaves the timer running; the class 3 attack below puts it back to the full
    // tired time.
    EXPECT_FLOAT_EQ(maneuver->maneuverTimer, 1.0f);
    AttackStartingMsg light;
    light.attackClass = 3;
    guard->HandleMsg(light);
    EXPECT_FLOAT_EQ(maneuver->maneuverTimer, 4.0f);
    fight.tired = false;
}

// The level sent from outside and the one of the guard's own move are kept apart, and the record
// holds the larger. Lowering the outside level to 1 must therefore not undo the 3 of the hop.
TEST_F(ManeuverTest, CommitmentIsTheLargerOfExternalAndOwn)
{
    ManeuverBehavior* maneuver = Maneuver();
    SetHitLevelMsg level;
    level.hitLevel = 2;
    guard->HandleMsg(level);
    EXPECT_EQ(fight.commitment, 2);
    state.animName = vyk::String::FromText("ready");
    GameRand::Script({0});
    CombatMoveMsg step;
    step.direction = 3;
    guard->HandleMsg(step);
    EXPECT_EQ(GuardAnim(), "hop_left");
    EXPECT_EQ(maneuver->ownCommitment, 3);
    EXPECT_EQ(fight.commitment, 3);
    level.hitLevel = 1;
    guard->HandleMsg(level);
    EXPECT_EQ(fight.commitment, 3);
}

TEST_F(ManeuverTest, ApproachRollAndBlockedWall)
{
    // The target crosses into the band: a roll below stand-ground stands, the next band attacks.
    image.Float(T::kStandGroundChance, 20.0f).Float(T::kApproachAttackChance, 30.0f);
    struct Case {
        int32_t roll;
        bool standing;
        bool attack;
    };
    // The two chances are stacked on one roll: 0 to 19 stands, 20 to 49 attacks and 50 upward does
    // neither.
    for (const Case c : {Case{19, true, false}, Case{49, false, true}, Case{50, false, false}}) {
        guard->SetPosition({60.0f, 0.0f, 0.0f});
        ManeuverBehavior* maneuver = Maneuver();
        // A long timer keeps circling from taking the scripted rolls meant for the approach.
        maneuver->circleTimer = 10.0f;
        // This frame records the distance of 60, without which the next one could not see that the
        // gap has closed.
        Frame(guard, 0.01f);
        guard->SetPosition({30.0f, 0.0f, 0.0f});
        GameRand::Script({c.roll, 99, 99, 99});
        Frame(guard, 0.01f);
        EXPECT_EQ(maneuver->standing, c.standing) << c.roll;
        EXPECT_EQ(fight.attackNow, c.attack) << c.roll;
    }

    // Walking into a wall toward the target ends the maneuver.
    guard->SetPosition({100.0f, 0.0f, 0.0f});
    ManeuverBehavior* maneuver = Maneuver();
    maneuver->circleTimer = 10.0f;
    // A walker with no face to walk on stays where it is, as against a wall.
    state.walker = std::make_unique<Polywalker>();
    state.walker->SetPosition(guard->Position(), nullptr);
    Animation(guard).speed = 100.0f;
    GameRand::Script({99, 99, 99});
    Frame(guard, 0.1f);
    EXPECT_TRUE(maneuver->IsFinished());
    // The maneuver finishes without asking for an attack, which in a whole fight would end the
    // fight as well.
    EXPECT_FALSE(fight.attackNow);
}

// ---------------------------------------------------------------------------------------------------------
// running attack

TEST_F(CombatTest, RunningAttackStopsClosingAt54)
{
    Animation(guard).moreStates.push_back("runningattack");
    auto* run = StartOnGuard<RunningAttackBehavior>();
    ASSERT_FALSE(run->IsFinished());
    EXPECT_EQ(GuardAnim(), "run");
    EXPECT_TRUE(fight.mob->Attackers()[0].engaged);
    // A speed of 20 is 2 units a frame, and the long clip does not run out during the test, so the
    // guard stops because of the distance and not because the animation ended.
    Animation(guard).speed = 20.0f;
    Animation(guard).clipLength = 100.0f;
    for (int32_t i = 0; i < 10; ++i)
        Frame(guard, 0.1f);
    EXPECT_NEAR(guard->Position().x, 54.0f, 0.01f);
    Frame(guard, 0.1f);
    EXPECT_NEAR(guard->Position().x, 54.0f, 0.01f) << "it no longer closes in";

    // Its blow, without per-swing hit regions, misses.
    NotifyEnemyThatAttackHitMsg hit;
    guard->HandleMsg(hit);
    EXPECT_EQ(script.hits, 0);
    EXPECT_TRUE(fight.canDefend);
    image.Rows(T::kComboHitPos, T::kComboHitPosCount, std::vector<AttackRegion>{Everywhere()});
    // Started again after the region was added, so that the new run works from the changed image.
    run = StartOnGuard<RunningAttackBehavior>();
    guard->HandleMsg(hit);
    EXPECT_EQ(script.hits, 1);
}

TEST_F(CombatTest, AGuardWithoutRunningAttackManeuvers)
{
    image.Word(T::kMayRun, 1);
    GameRand::Script({99});
    CombatBehavior* fight = Fight(true);
    ASSERT_EQ(SubName(fight), "running attack");
    // Without the animation state the running attack finishes as soon as it starts. The fight must
    // take that as a normal transfer and go on to a maneuver at the next frame.
    EXPECT_TRUE(fight->SubBehavior()->IsFinished());
    GameRand::Script({99, 99, 99});
    Frame(guard, 0.05f);
    EXPECT_EQ(SubName(fight), "maneuver");
}

} // namespace

} // namespace aitest
