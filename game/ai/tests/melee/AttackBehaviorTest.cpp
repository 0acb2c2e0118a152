/*
 * Drives a guard's attack choices and swings with scripted dice, a scripted target and a tune
 * image that the tests edit in memory. The fixture's constructor fills that image with one sure
 * entry per attack kind, and a test overwrites the tables it cares about before it starts the
 * behavior. Chooser gives a behavior whose rolling methods are called by hand, while Counter
 * starts a whole attack that Announce, Land and PlayOut then push along with messages and frames.
 * Results are read from the shared fight record, script, animation state and log, so loops end the
 * behavior between cases to start the next one from a clean record.
 */
#include "game/ai/melee/AttackBehavior.h"

#include "game/ai/melee/MoveToAttackBehavior.h"
#include "game/ai/melee/UnstoppableBehavior.h"
#include "game/ai/tests/melee/MeleeFixture.h"
#include "game/keeper/GameKeeper.h"
#include "game/script/classes/Sbasescript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace aitest {

namespace {

using T = MeleeCombatTune;

// Builds an entry that position cannot rule out: its trigger region is everywhere, which leaves
// the chance and the grab flag to decide. The flag is stored as 1 or 0.
UnstoppableAttackEntry Unstoppable(float chance, bool grab, const AttackRegion& hit = Everywhere())
{
    UnstoppableAttackEntry entry{};
    entry.chance = chance;
    entry.triggerPos = Everywhere();
    entry.hitPos = hit;
    entry.grab = grab ? 1 : 0;
    return entry;
}

SpecialAttackEntry Special(float chance)
{
    // The order is that of the entry's fields: a leading 0, the chance, then two regions that both
    // cover everything.
    return {0, chance, Everywhere(), Everywhere()};
}

// A script object that keeps the events pushed to it.
class HintScript final : public Sbasescript {
public:
    HintScript() : Sbasescript(nullptr) {}
    // Codes are kept in order of arrival, so a test can tell both how often and with what the
    // script was signalled.
    void PushSignal(int32_t code) override { signals.push_back(code); }
    std::vector<int32_t> signals;
};

class AttackBehaviorTest : public MeleeFixture {
protected:
    AttackBehaviorTest()
    {
        // The combo has three swings but two hit regions, which leaves the third swing to its
        // fallback. The optimal ranges 99, 10 and 20 differ so that a test can see which region a
        // choice was given.
        image.Word(T::kComboLength, 3)
            .Region(T::kTriggerPos, Everywhere(99.0f))
            .Rows<AttackRegion>(T::kComboHitPos, T::kComboHitPosCount, {Everywhere(10.0f), Everywhere(20.0f)})
            .Rows<SpecialAttackEntry>(T::kSpecials, T::kSpecialCount, {Special(100.0f)})
            .Rows<UnstoppableAttackEntry>(T::kUnstoppables, T::kUnstoppableCount, {Unstoppable(100.0f, false)});
    }
    // "attack" on the guard with its fields set up but nothing rolled: the rolls are called by the test.
    AttackBehavior* Chooser()
    {
        auto* attack = Start<AttackBehavior>(guard, nullptr);
        // The behavior was started without a record, so the melee part has to be set up here
        // before a roll can read its tables.
        attack->InitMelee(Record());
        return attack;
    }
    // "attack" started as a counter-attack after a block, whose table is the one given.
    AttackBehavior* Counter(float combo, float special, float unstoppable)
    {
        // The table has to be in the image before the behavior starts, because the start itself
        // makes the first choice from it.
        image.Triple(T::kCounterAfterBlock, combo, special, unstoppable);
        // These two fields lead the start to the table for a counter after a block; ChooseAttack
        // tests a pending counter ahead of what the target is doing.
        fight.counterPending = true;
        fight.defence.type = DefenceChoice::kBlock;
        return StartOnGuard<AttackBehavior>();
    }
    // The current swing plays to its end, and the next frame starts what is pending.
    void PlayOut()
    {
        Frame(guard, 1.0f);
        Frame(guard, 0.1f);
    }
    // Sent when a swing begins to threaten the enemy. The ids that reach the target are collected
    // in script.announced.
    void Announce()
    {
        NotifyEnemyOfAttackMsg notify;
        guard->HandleMsg(notify);
    }
    // Lands the current blow. The target answers from script.hitResults, where 1 is a block and 2
    // a hit, and that answer selects the follow-up table.
    void Land()
    {
        NotifyEnemyThatAttackHitMsg landed;
        guard->HandleMsg(landed);
    }
};

// Feeds each roll from 0 to 99 once, so the counts are the chances themselves. Three chances of 30
// cover 90 rolls and the last 10 choose nothing. The keys 0, 3 and 4 are combo start, special and
// unstoppable.
TEST_F(AttackBehaviorTest, ATripleOfThirtiesChoosesEachKindThirtyTimesAndNothingTenTimes)
{
    AttackBehavior* attack = Chooser();
    std::map<int32_t, int32_t> byFlavor;
    for (int32_t r = 0; r < 100; ++r) {
        // The first value is the branch roll; the 0 after it is there for a pick among the entries
        // of the chosen kind.
        GameRand::Script({r, 0});
        AttackChoice out;
        const bool chosen = attack->RollBranch({{30.0f, 30.0f, 30.0f}}, out);
        // An index of 0 or more is the mark of a choice made, and it has to agree with the
        // returned flag.
        EXPECT_EQ(chosen, out.index >= 0);
        ++byFlavor[chosen ? out.flavor : -1];
    }
    EXPECT_EQ(byFlavor, (std::map<int32_t, int32_t>{{-1, 10}, {0, 30}, {3, 30}, {4, 30}}));
    EXPECT_EQ(log.Count("branched to"), 0);

    // The first attack of a run that rolls past the chances says which table fell short.
    image.Triple(T::kInitialBranch, 30.0f, 30.0f, 30.0f).Word(T::kBlockyThreshold, 1);
    // Set up again so that the behavior works from the changed image. The block threshold of 1
    // matters because it is met by an equal count: at 0, a target that has blocked nothing would
    // already be sent to the other table.
    attack->InitMelee(Record());
    // 95 lies past the sum of 90, so no kind is chosen and the shortfall is logged.
    GameRand::Script({95});
    AttackChoice out;
    EXPECT_FALSE(attack->ChooseAttack(out));
    EXPECT_TRUE(log.Has({"guard : initial attack branch chances sum to less than 100%"}));
}

// Gives the tables different sure outcomes, so the chosen flavor shows which one was read: initial
// gives a combo, blocky a special, attacking an unstoppable and the duck counter a special.
TEST_F(AttackBehaviorTest, TheFirstAttackIsRolledFromTheTableOfWhatTheTargetDoes)
{
    Creature* other = MakeCreature("other");
    image.Triple(T::kInitialBranch, 100.0f, 0.0f, 0.0f)
        .Triple(T::kBlockyBranch, 0.0f, 100.0f, 0.0f)
        .Triple(T::kAttackingBranch, 0.0f, 0.0f, 100.0f)
        .Triple(T::kCounterAfterDuck, 0.0f, 100.0f, 0.0f)
        .Word(T::kBlockyThreshold, 3);
    struct Case {
        const char* name;
        bool counter;
        int32_t defence;
        uint8_t attacking;
        bool fightsOther;
        int32_t blockCount;
        int32_t flavor; // -1: nothing chosen
    };
    // The rows also fix the precedence. The first has a target that attacks another and has
    // blocked 5 times, yet the counter table wins; the third has the same target without a
    // counter, and attacking wins over blocking. An unknown defence chooses nothing instead of
    // falling back to the initial table. The block threshold is inclusive: 3 blocks reach it, 2 do
    // not.
    const Case cases[] = {
        {"a counter after a duck", true, DefenceChoice::kDuck, 1, true, 5, AttackChoice::kSpecial},
        {"a counter after an unknown defence", true, 7, 0, false, 0, -1},
        {"the target attacks another", false, 0, 1, true, 5, AttackChoice::kUnstoppable},
        {"the target attacks nobody", false, 0, 1, false, 0, AttackChoice::kComboStart},
        {"the target blocks often", false, 0, 0, false, 3, AttackChoice::kSpecial},
        {"the target blocks seldom", false, 0, 0, false, 2, AttackChoice::kComboStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttackBehavior* attack = Chooser();
        fight.counterPending = c.counter;
        fight.defence.type = c.defence;
        script.attacking = c.attacking;
        script.fighting = c.fightsOther ? other : nullptr;
        script.blockCount = c.blockCount;
        GameRand::Script({0, 0});
        AttackChoice out;
        EXPECT_EQ(attack->ChooseAttack(out), c.flavor >= 0);
        EXPECT_EQ(out.index >= 0 ? out.flavor : -1, c.flavor);
        // Ending the behavior clears the current attack from the shared record before the next
        // case sets its own.
        guard->SetTopBehavior(nullptr);
    }
}

// ContinueCombo works from the index and flavor in the fight record. With a length of 3 the index
// goes -1, 0, 1, 2 and back to 0. The restart is a linker, not a start, so a chain that goes round
// keeps counting as one combo.
TEST_F(AttackBehaviorTest, ACombosSwingsFollowEachOtherAndStartAgainAsLinkers)
{
    AttackBehavior* attack = Chooser();
    struct Case {
        int32_t index;
        int32_t flavor;
        bool chosen;
        int32_t nextIndex;
        const char* animName;
        int32_t nextFlavor;
        float hitOptimal;
    };
    // Animation names count from one, so index 0 plays swing1. The last row has a special as the
    // current attack, which is no combo state to continue from: the call fails and the output
    // keeps its index of -1.
    const Case cases[] = {
        {-1, AttackChoice::kNone, true, 0, "swing1", AttackChoice::kComboStart, 10.0f},
        {0, AttackChoice::kComboStart, true, 1, "swing2", AttackChoice::kComboLinker, 20.0f},
        // No third hit region: the trigger region stands in.
        {1, AttackChoice::kComboLinker, true, 2, "swing3", AttackChoice::kComboEnd, 99.0f},
        {2, AttackChoice::kComboEnd, true, 0, "swing1", AttackChoice::kComboLinker, 10.0f},
        {0, AttackChoice::kSpecial, false, -1, "", 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.flavor));
        fight.attack.index = c.index;
        fight.attack.flavor = c.flavor;
        AttackChoice out;
        EXPECT_EQ(attack->ContinueCombo(out), c.chosen);
        EXPECT_EQ(out.index, c.nextIndex);
        if (!c.chosen)
            continue;
        EXPECT_STREQ(out.animName.CText(), c.animName);
        EXPECT_EQ(out.flavor, c.nextFlavor);
        EXPECT_EQ(out.hitPos.optimalRange, c.hitOptimal);
        // The trigger region is shared by the whole combo, whichever swing is next.
        EXPECT_EQ(out.triggerPos.optimalRange, 99.0f);
        EXPECT_FALSE(out.grab);
    }
    EXPECT_EQ(log.Count("guard : no hit position specified for combo swing #3"), 1);
    EXPECT_EQ(log.Count("guard : attempting to continue combo from invalid combo swing state"), 1);
}

// Each table used here gives a combo for certain, so the results hit, hit and block lead from
// swing to swing and then round again. The target must see one attack id throughout.
TEST_F(AttackBehaviorTest, AChainedComboKeepsItsAttackIdThroughItsLinkersAndItsRestart)
{
    image.Triple(T::kAfterHitStartBranch, 100.0f, 0.0f, 0.0f)
        .Triple(T::kAfterHitLinkerBranch, 100.0f, 0.0f, 0.0f)
        .Triple(T::kAfterBlockEndBranch, 100.0f, 0.0f, 0.0f);
    script.hitResults = {2, 2, 1};
    Counter(100.0f, 0.0f, 0.0f);
    std::vector<std::string> swings;
    // The swing chosen at the start shows as the guard's animation only after a frame has run.
    Frame(guard, 0.1f);
    for (int32_t blow = 0; blow < 4; ++blow) {
        // Read before the blow lands, since a blocked combo swing changes the animation to its
        // recoil.
        swings.push_back(std::string(GuardAnim().CText()) + " " + std::to_string(fight.attack.flavor));
        Announce();
        Land();
        PlayOut();
    }
    EXPECT_EQ(swings, (std::vector<std::string>{"swing1 0", "swing2 1", "swing3 2", "swing1 1"}));
    // Stops the test on a wrong count, because the loop below reads the first element.
    ASSERT_EQ(script.announced.size(), 4u);
    for (const int32_t id : script.announced)
        EXPECT_EQ(id, script.announced[0]);
    EXPECT_EQ(script.hits, 4);
}

// Checks the pair of result and flavor against the one table it should read. A result of 1 is a
// block and 2 a hit.
TEST_F(AttackBehaviorTest, TheFollowUpIsRolledFromTheTableOfTheResultAndTheFlavor)
{
    const int32_t tables[] = {T::kAfterBlockStartBranch,  T::kAfterBlockLinkerBranch, T::kAfterBlockEndBranch,
                              T::kAfterBlockSpecialBranch, T::kAfterHitStartBranch,    T::kAfterHitLinkerBranch};
    struct Case {
        int32_t result;
        int32_t flavor;
        int32_t table; // -1: no table, whatever they hold
        bool chosen;
        const char* message;
    };
    // A hit that ends a combo or comes from a special has no follow-up and says nothing, whereas
    // an unstoppable is reported as unexpected after either result. Results 0, 3 and 4 choose
    // nothing.
    const Case cases[] = {
        {1, 0, T::kAfterBlockStartBranch, true, nullptr},
        {1, 1, T::kAfterBlockLinkerBranch, true, nullptr},
        {1, 2, T::kAfterBlockEndBranch, true, nullptr},
        {1, 3, T::kAfterBlockSpecialBranch, true, nullptr},
        {1, 4, -1, false, "guard : got unexpected current attack flavor after block"},
        {2, 0, T::kAfterHitStartBranch, true, nullptr},
        {2, 1, T::kAfterHitLinkerBranch, true, nullptr},
        {2, 2, -1, false, nullptr},
        {2, 3, -1, false, nullptr},
        {2, 4, -1, false, "guard : got unexpected current attack flavor after hit"},
        {0, 0, -1, false, nullptr},
        {3, 1, -1, false, nullptr},
        {4, 0, -1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " " + std::to_string(c.flavor));
        // Where a table is expected, it alone offers a special and the others offer nothing. Where
        // none is expected, all six offer one, so reading any of them by mistake would show up as
        // a choice.
        for (const int32_t table : tables)
            image.Triple(table, 0.0f, c.table < 0 ? 100.0f : 0.0f, 0.0f);
        if (c.table >= 0)
            image.Triple(c.table, 0.0f, 100.0f, 0.0f);
        AttackBehavior* attack = Chooser();
        fight.attack.index = 0;
        fight.attack.flavor = c.flavor;
        // Messages are counted per case, so lines from the earlier cases and from the setup have
        // to go.
        log.lines.clear();
        GameRand::Script({0, 0});
        AttackChoice out;
        EXPECT_EQ(attack->ChooseFollowUp(out, c.result), c.chosen);
        EXPECT_EQ(out.flavor, c.chosen ? AttackChoice::kSpecial : AttackChoice::kNone);
        EXPECT_EQ(log.Count("unexpected current attack flavor"), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_TRUE(log.Has({c.message}));
        }
        guard->SetTopBehavior(nullptr);
    }

    // A result outside the table leaves the choice as it was.
    AttackBehavior* attack = Chooser();
    AttackChoice out;
    // Filled with values that no roll here would give, so that an overwritten choice would be
    // noticed.
    out.index = 4;
    out.flavor = AttackChoice::kComboLinker;
    EXPECT_TRUE(attack->ChooseFollowUp(out, 7));
    EXPECT_EQ(out.index, 4);
    EXPECT_EQ(out.flavor, AttackChoice::kComboLinker);
}

// The guard is placed around the target at the origin, whose front is along x. The cone reaches 45
// degrees to each side, edge included: (100, 100) is inside and (100, 101) is not.
TEST_F(AttackBehaviorTest, AGrabIsChosenOnlyInsideTheConeInFrontOfThePlayer)
{
    image.Rows<UnstoppableAttackEntry>(T::kUnstoppables, T::kUnstoppableCount, {Unstoppable(100.0f, true)});
    struct Case {
        const char* name;
        vyk::Vec3 at;
        // Decides what replaces a refused grab. At -1 no attack is under way and a combo is
        // started instead; at 0 the guard is mid-attack and nothing is chosen.
        int32_t currentIndex;
        bool inFront;
        bool chosen;
        int32_t flavor;
    };
    const Case cases[] = {
        {"straight ahead", {100.0f, 0.0f, 0.0f}, -1, true, true, AttackChoice::kUnstoppable},
        {"at the cone's edge", {100.0f, 100.0f, 0.0f}, -1, true, true, AttackChoice::kUnstoppable},
        {"just past it, a combo instead", {100.0f, 101.0f, 0.0f}, -1, false, true, AttackChoice::kComboStart},
        {"just past it, mid-attack", {100.0f, -101.0f, 0.0f}, 0, false, false, AttackChoice::kNone},
        {"behind", {-100.0f, 0.0f, 0.0f}, -1, false, true, AttackChoice::kComboStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guard->SetPosition(c.at);
        AttackBehavior* attack = Chooser();
        fight.attack.index = c.currentIndex;
        fight.attack.flavor = c.currentIndex >= 0 ? AttackChoice::kComboStart : AttackChoice::kNone;
        EXPECT_EQ(attack->IsInFrontOfTarget(), c.inFront);
        GameRand::Script({0, 0});
        AttackChoice out;
        EXPECT_EQ(attack->RollBranch({{0.0f, 0.0f, 100.0f}}, out), c.chosen);
        EXPECT_EQ(out.flavor, c.flavor);
        EXPECT_EQ(out.grab, c.flavor == AttackChoice::kUnstoppable);
        guard->SetTopBehavior(nullptr);
    }
    // A grab refused for its position is an ordinary outcome, not a gap in the tune data, and must
    // not be logged as one.
    EXPECT_EQ(log.Count("no unstoppable attack is available"), 0);
}

// The grab at index 0 is passed over, and its chance of 50 must not count toward the total either.
TEST_F(AttackBehaviorTest, NonGrabUnstoppablesAreRolledOverTheirOwnChances)
{
    image.Rows<UnstoppableAttackEntry>(T::kUnstoppables, T::kUnstoppableCount,
                                       {Unstoppable(50.0f, true), Unstoppable(20.5f, false), Unstoppable(10.0f, false)});
    AttackBehavior* attack = Chooser();
    // A total of 30.5 rolls modulo 30: 0 to 19 pick the first non-grab entry, 20 to 29 the second.
    const std::pair<int32_t, int32_t> rolls[] = {{0, 1}, {20, 1}, {21, 2}, {29, 2}, {30, 1}, {59, 2}};
    for (const auto& [roll, index] : rolls) {
        GameRand::Script({roll});
        AttackChoice out;
        EXPECT_TRUE(attack->ChooseNonGrabUnstoppable(out));
        EXPECT_EQ(out.index, index) << roll;
        EXPECT_STREQ(out.animName.CText(), index == 1 ? "unstoppable_2" : "unstoppable_3");
        EXPECT_FALSE(out.grab);
    }
    // The only non-grab chance is 0.5, which truncates to a total of 0. There is nothing to take a
    // remainder by, so the call must return false before it rolls.
    image.Rows<UnstoppableAttackEntry>(T::kUnstoppables, T::kUnstoppableCount,
                                       {Unstoppable(50.0f, true), Unstoppable(0.5f, false)});
    attack->InitMelee(Record());
    AttackChoice out;
    EXPECT_FALSE(attack->ChooseNonGrabUnstoppable(out));
    EXPECT_EQ(out.index, -1);
    EXPECT_EQ(GameRand::ScriptLeft(), 0);
}

// The reach is inclusive: at 100 the swing starts at once, at 101 a walk comes first. The attack
// is chosen and the target engaged in both cases, but the swing is counted only when it starts.
TEST_F(AttackBehaviorTest, ACounterInReachStartsAtOnceAndOneOutOfReachWalksFirst)
{
    AttackRegion trigger = Everywhere(40.0f);
    trigger.maxRange = 100.0f;
    image.Region(T::kTriggerPos, trigger).Float(T::kApproachTime, 5.0f);
    struct Case {
        float distance;
        bool walks;
    };
    for (const Case c : {Case{100.0f, false}, Case{101.0f, true}}) {
        SCOPED_TRACE(c.distance);
        guard->SetPosition({c.distance, 0.0f, 0.0f});
        // The walk needs a current animation it can leave; from idle, an approach finishes at
        // once.
        state.animName = vyk::String::FromText("ready");
        fight.swingCount = 0;
        AttackBehavior* attack = Counter(100.0f, 0.0f, 0.0f);
        EXPECT_EQ(attack->IsSubBehaviorOfKind(vyk::CreateBehaviorOf<MoveToAttackBehavior>), c.walks);
        EXPECT_EQ(fight.swingCount, c.walks ? 0 : 1);
        EXPECT_TRUE(attack->choicePending);
        EXPECT_EQ(fight.mob->engagedCount, 1u);
        Frame(guard, 0.1f);
        EXPECT_STREQ(GuardAnim().CText(), c.walks ? "advance" : "swing1");
        guard->SetTopBehavior(nullptr);
        // Ending the behavior gives up the engagement even when the guard was still walking.
        EXPECT_EQ(fight.mob->engagedCount, 0u);
    }
}

TEST_F(AttackBehaviorTest, ABlockedSwingRecoilsButABlockedSpecialPlaysOn)
{
    // One block for each pass of the loop.
    script.hitResults = {1, 1};
    for (const bool special : {false, true}) {
        SCOPED_TRACE(special);
        state.attackChoiceCount = 0;
        Counter(special ? 0.0f : 100.0f, special ? 100.0f : 0.0f, 0.0f);
        Frame(guard, 0.1f);
        // Taken before the blow lands, to compare with what plays after the block.
        const std::string swing = GuardAnim().CText();
        Land();
        EXPECT_EQ(state.attackChoiceCount, 1);
        EXPECT_EQ(GuardAnim().CText(), special ? swing : std::string("swing_blocked"));
        // Kind of attack makes no difference here: once the blow has landed, the guard may defend
        // again and is no longer committed.
        EXPECT_TRUE(fight.postHitWindow);
        EXPECT_TRUE(fight.canDefend);
        EXPECT_EQ(fight.commitment, 0);
        guard->SetTopBehavior(nullptr);
    }
}

TEST_F(AttackBehaviorTest, ALungeThatOvershootsItsOptimalRangeWarnsOnce)
{
    image.Region(T::kTriggerPos, Everywhere(20.0f));
    // At 100 units a second a frame of 0.1 seconds moves the guard by 10.
    Animation(guard).speed = 100.0f;
    Counter(100.0f, 0.0f, 0.0f);
    // The first frame starts the swing and carries the guard 10 of its 20.
    Frame(guard, 0.1f);
    EXPECT_EQ(log.Count("fix tune data"), 0);
    // Several frames run past the limit, so a warning given per frame would be counted more than
    // once.
    Frame(guard, 0.1f);
    Frame(guard, 0.1f);
    Frame(guard, 0.1f);
    EXPECT_NEAR(guard->Position().x, 20.0f, 1e-3f);
    EXPECT_EQ(log.Count("guard : attack animation moves farther forward than triggerPos.optimalRange; fix tune data"),
              1);
}

// The tired roll depends on the current attack, so it has to come before the release resets the
// index to -1; afterwards an unstoppable would look like no attack at all.
TEST_F(AttackBehaviorTest, TheRunEndsWithTheTiredRollThenReleasesTheTarget)
{
    image.Word(T::kTiredComboCount, 3)
        .Float(T::kTiredAfterComboChance, 20.0f)
        .Float(T::kTiredAfterUnstoppableChance, 40.0f);
    struct Case {
        int32_t index;
        int32_t flavor;
        uint16_t swings;
        int32_t roll; // -1: none taken
        bool tired;
    };
    // An unstoppable rolls against 40 whatever the swing count, so 39 tires and 40 does not. Other
    // attacks roll against 20, and only from 3 swings on: 2 swings take no roll, and 3 swings with
    // a 19 tire the guard. Without a current attack even 9 swings take none.
    const Case cases[] = {
        {-1, AttackChoice::kNone, 9, -1, false},
        {0, AttackChoice::kUnstoppable, 0, 39, true},
        {0, AttackChoice::kUnstoppable, 9, 40, false},
        {1, AttackChoice::kComboLinker, 2, -1, false},
        {1, AttackChoice::kComboLinker, 3, 19, true},
        {0, AttackChoice::kSpecial, 3, 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flavor) + " " + std::to_string(c.swings));
        Chooser();
        fight.attack.index = c.index;
        fight.attack.flavor = c.flavor;
        fight.swingCount = c.swings;
        // These fields are set to what a running attack could leave behind, so the checks below
        // show that the end really resets them.
        fight.mob->SetEngaged(guard);
        fight.canDefend = false;
        fight.commitment = 2;
        script.stops = 0;
        // Where no roll is due, a 99 is queued anyway; finding it still there proves that none was
        // taken.
        GameRand::Script({c.roll >= 0 ? c.roll : 99});
        guard->SetTopBehavior(nullptr);
        EXPECT_EQ(fight.tired, c.tired);
        EXPECT_EQ(GameRand::ScriptLeft(), c.roll >= 0 ? 0 : 1);
        EXPECT_EQ(fight.attack.index, -1);
        EXPECT_TRUE(fight.canDefend);
        EXPECT_EQ(fight.commitment, 0);
        EXPECT_EQ(fight.mob->engagedCount, 0u);
        EXPECT_EQ(script.stops, 1);
    }
}

TEST_F(AttackBehaviorTest, TheHintCreatureSignalsItsScriptOnceAtExactlyTheHintCount)
{
    // The game keeper's record: no levels, no captions, the hint {region, creature, count}, then the names.
    std::vector<uint8_t> keeper(sizeof(GameKeeperTuneRecord));
    const char names[] = "testcrypt\0guard";
    keeper.insert(keeper.end(), names, names + sizeof names);
    // The names follow the fixed record. "testcrypt" and its terminator take 10 bytes, so "guard"
    // begins 10 bytes after the first name.
    const GameKeeperHintRecord hint{int32_t(sizeof(GameKeeperTuneRecord)), int32_t(sizeof(GameKeeperTuneRecord)) + 10, 3};
    std::memcpy(&keeper[offsetof(GameKeeperTuneRecord, blockedAttackHint)], &hint, sizeof hint);
    void* bytes = operator new(keeper.size());
    std::memcpy(bytes, keeper.data(), keeper.size());
    auto* keeperClass = new CreatureFactory(vyk::String::FromText(GameKeeper::kClassName), nullptr, nullptr,
                                            vyk::String::FromText("donothing"), bytes, vyk::String(), vyk::String(),
                                            {}, nullptr, {});
    // The factory was handed the bytes without a length, so the size is set separately.
    keeperClass->SetTuneDataSize(int32_t(keeper.size()));
    auto* hinted = new HintScript;
    guard->AssignScript(hinted);

    // Four blocks against a hint count of 3: one blow more than needed, to show that the signal is
    // not repeated.
    script.hitResults = {1, 1, 1, 1};
    AttackBehavior* attack = Counter(100.0f, 0.0f, 0.0f);
    EXPECT_TRUE(attack->hintCreature);
    Frame(guard, 0.1f);
    std::vector<size_t> signalled;
    for (int32_t blow = 0; blow < 4; ++blow) {
        Land();
        signalled.push_back(hinted->signals.size());
    }
    // The script is signalled by the third blocked blow, not before it and not again on the
    // fourth.
    EXPECT_EQ(signalled, (std::vector<size_t>{0, 0, 1, 1}));
    EXPECT_EQ(hinted->signals, std::vector<int32_t>{0});

    // Against a creature that is not the player there is no hint.
    guard->SetTopBehavior(nullptr);
    // With the cache empty, the target no longer passes for the player.
    tick->PlayerCache().Clear();
    EXPECT_FALSE(Counter(100.0f, 0.0f, 0.0f)->hintCreature);
}

TEST_F(AttackBehaviorTest, TheApproachEndsWhenTheGuardCrossesTheOptimalRangeInsideTheRegion)
{
    image.Float(T::kApproachTime, 5.0f);
    Animation(guard).speed = 100.0f;
    // The record keeps a pointer to this region, so it has to outlive the approaches of the loop.
    const AttackRegion region = Everywhere(40.0f);
    struct Case {
        const char* current;
        bool finishesAtOnce;
    };
    for (const Case c : {Case{"idle", true}, Case{"ready", false}}) {
        SCOPED_TRACE(c.current);
        guard->SetPosition({60.0f, 0.0f, 0.0f});
        MoveToAttackInitData record(&state);
        // Assigning through the base type fills the shared melee part and leaves the approach's
        // own region to be set after it.
        static_cast<MeleeCombatSubInitData&>(record) = Record();
        record.region = &region;
        state.animName = vyk::String::FromText(c.current);
        auto* approach = Start<MoveToAttackBehavior>(guard, &record);
        // Cleared after the start, so a flag found later was set by the frames that follow.
        state.animFlags = 0;
        Frame(guard, 0.1f);
        EXPECT_EQ(approach->IsFinished(), c.finishesAtOnce);
        EXPECT_EQ(state.animFlags & ActorStateData::kAnimEnded, c.finishesAtOnce ? 4u : 0u);
        if (c.finishesAtOnce)
            continue;
        EXPECT_STREQ(GuardAnim().CText(), "advance");
        std::vector<float> distances;
        // The limit of 10 keeps the test from looping forever if the approach does not finish.
        while (!approach->IsFinished() && distances.size() < 10) {
            distances.push_back(guard->Position().x);
            Frame(guard, 0.1f);
        }
        // Walking in 10 a frame from 50, the guard is first too close at 30, and stops there.
        EXPECT_EQ(distances, (std::vector<float>{50.0f, 40.0f, 30.0f}));
        EXPECT_NEAR(guard->Position().x, 30.0f, 1e-3f);
        EXPECT_EQ(state.animFlags & ActorStateData::kAnimEnded, 4u);
        guard->SetTopBehavior(nullptr);
    }
}

} // namespace

} // namespace aitest
