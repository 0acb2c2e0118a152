/*
 * Puts EvadeBehavior through its guard by writing an incoming attack into the player's shared
 * state, starting the behavior and then sending it hits, attack announcements or frames. The guard
 * takes its pose and first mode from that state as it begins, so the attack has to be announced
 * before the guard is started. Results are read from the guard's own fields, the poses and
 * sequences requested, the captured log and the pending behavior. Table-driven cases take the
 * guard off the player at the end of each pass, because ending it also undoes state that the next
 * pass checks.
 */
#include "game/player/behaviors/combat/EvadeBehavior.h"

#include "game/player/tests/behaviors/ActionFixture.h"
#include "tests/support/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using malrek::EvadeBehavior;
using malrek::MalrekState;
using vyk::Vec3;

class EvadeBehaviorTest : public ActionFixture {
protected:
    // A creature announcing a blow at the location from the point, the player facing +x.
    Creature* Announce(const Vec3& from, int32_t location, int32_t attackClass = 1, int32_t impact = 1)
    {
        Creature* made = nullptr;
        FoeAt(from, &made);
        state->incomingAttack.attacker = made;
        // The location travels in the message's general param field; tests that change the blow
        // later write this field directly.
        state->incomingAttack.param = location;
        state->incomingAttack.attackClass = attackClass;
        state->incomingAttack.impact = impact;
        return made;
    }
    EvadeBehavior* Guard(bool automatic)
    {
        // The state's switch is inverted: 0 leaves assisted blocking on, so an automatic guard
        // stores 0 and reports easyDefend as 1.
        state->assistedBlockingOff = automatic ? 0 : 1;
        // Poses requested by an earlier guard are forgotten here, so LastPose can only report one
        // this guard asked for.
        animation->byName.clear();
        return Begin<EvadeBehavior>();
    }
    // Returns the answer the guard writes into the message: 1 for a blocked blow, 0 for one
    // absorbed by a held guard. Tests set readyTimer first, since a guard that is not ready does
    // not block.
    int32_t Hit(EvadeBehavior* evade, Creature* from)
    {
        GetHitMsg hit;
        hit.attacker = from;
        hit.damage = 1.0f;
        hit.source = 4;
        evade->HandleGetHit(hit);
        return hit.result;
    }
    // Gives an empty string when no pose was requested by name, as happens when the weapon shows
    // the pose through its own sequence.
    std::string LastPose() const { return animation->byName.empty() ? "" : animation->byName.back().first; }
};

// With the player facing +x, positive angles lie to the left and give negative sides, negative
// angles give positive ones. The front is 0 and the back is 3.
TEST_F(EvadeBehaviorTest, TheAttackerSideSplitsTheCircleAtTheFrontAndBackCosines)
{
    struct Case {
        float angle;
        int32_t side;
    };
    // The angle is derived from the cosine 0.707, about 0.7855 radians, and not from a quarter of
    // pi. Each boundary is probed 0.01 radians to either side, so rounding cannot decide a case:
    // 0.7755 is still the front and 0.7955 is already side -1.
    const float front = std::acos(0.707f);
    const std::vector<Case> cases = {
        {0.0f, 0},           {front - 0.01f, 0},           {-(front - 0.01f), 0},
        {front + 0.01f, -1}, {-(front + 0.01f), 1},        {vyk::kPi - front - 0.01f, -2},
        {-(vyk::kPi - front - 0.01f), 2}, {vyk::kPi - front + 0.01f, 3}, {vyk::kPi, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Creature* attacker = nullptr;
        FoeAt({100.0f * std::cos(c.angle), 100.0f * std::sin(c.angle), 0.0f}, &attacker);
        EXPECT_EQ(EvadeBehavior::AttackerSide(player, attacker), c.side);
    }
    // Without an attacker the answer is the same as for the front.
    EXPECT_EQ(EvadeBehavior::AttackerSide(player, nullptr), 0);
}

TEST_F(EvadeBehaviorTest, TheGuardTakesThePoseOfTheAnnouncedLocationFromTheFront)
{
    struct Case {
        int32_t location;
        Vec3 from;
        const char* pose;
        float side;
        int32_t mode;
    };
    // The last row separates pose from mode: a blow at location 2 from behind still gives
    // block_right with side 0.5, but the mode is 1 as for the idle guard, not 3. Location 4 shares
    // the pose of location 1.
    const std::vector<Case> cases = {
        {1, {50, 0, 0}, "block_center", 1.0f, 3},    {2, {50, 0, 0}, "block_right", 0.5f, 3},
        {3, {50, 0, 0}, "block_left", -0.5f, 3},     {4, {50, 0, 0}, "block_center", 1.0f, 3},
        {5, {50, 0, 0}, "block_right_low", 0.5f, 3}, {6, {50, 0, 0}, "block_left_low", -0.5f, 3},
        {7, {50, 0, 0}, "block_idle", 0.0f, 1},      {2, {-50, 0, 0}, "block_right", 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        Announce(c.from, c.location);
        EvadeBehavior* evade = Guard(false);
        EXPECT_EQ(LastPose(), c.pose);
        EXPECT_EQ(evade->blockSide, c.side);
        EXPECT_EQ(evade->mode, c.mode);
        player->SetTopBehavior(nullptr);
    }
}

// The weapon is asked for the pose name with "::malrek" appended. If it has that sequence, nothing
// is played by name; if not, the guard logs the lack and falls back to the named pose.
TEST_F(EvadeBehaviorTest, AWeaponInHandShowsItsPoseSequenceOrSaysItLacksIt)
{
    Announce({50, 0, 0}, 2);
    Foe* weapon = HoldWeapon({"block_right::malrek"});
    Guard(false);
    EXPECT_EQ(weapon->asked.back(), "block_right::malrek");
    EXPECT_EQ(animation->Played(0), 1);
    EXPECT_TRUE(animation->byName.empty());
    player->SetTopBehavior(nullptr);

    weapon->sequences.clear();
    // Only the location changes; the attacker and class of the first announcement stay in the
    // state for the second guard.
    state->incomingAttack.param = 3;
    LogCapture log;
    EvadeBehavior* evade = Guard(false);
    EXPECT_EQ(log.Count("Malrek's Current weapon doesn't have block animation block_left::malrek"), 1);
    EXPECT_EQ(LastPose(), "block_left");
    EXPECT_EQ(evade->blockSide, -0.5f);
}

// The drawn weapon follows a blow the guard can meet: not one without tracking, not one at the location no
// block covers, and not without a weapon in hand; the guard's end stops it.
TEST_F(EvadeBehaviorTest, TheDrawnWeaponFollowsABlockableBlowUntilTheGuardEnds)
{
    struct Case {
        const char* name;
        int32_t location;
        float blockTrack;
        bool weapon;
        bool tracks;
    };
    // A blockTrack of 0 still asks for tracking, while -1 turns it off, so zero must not be read
    // as "none".
    const Case cases[] = {
        {"a blockable blow", 2, 0.0f, true, true},
        {"no tracking asked", 2, -1.0f, true, false},
        {"nowhere blockable", EvadeBehavior::kNoBlockLocation, 0.0f, true, false},
        {"bare-handed", 2, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        Announce({50, 0, 0}, c.location);
        state->incomingAttack.blockTrack = c.blockTrack;
        if (c.weapon)
            HoldWeapon({"block_right::malrek"});
        Guard(false);
        EXPECT_EQ(state->trackingAttacker, c.tracks) << c.name;
        player->SetTopBehavior(nullptr);
        EXPECT_FALSE(state->trackingAttacker) << c.name << ": the guard's end stops the tracker";
        // HoldWeapon leaves its weapon in the state after the guard is gone. Without this the
        // bare-handed row would run with the weapon of the row before it.
        state->flags &= ~uint32_t(MalrekState::WeaponHeld);
        state->weapon.Set(nullptr);
    }
}

TEST_F(EvadeBehaviorTest, OnlyAReadyGuardBlocksAFrontHitThatIsNotOfTheUnblockableClass)
{
    struct Case {
        const char* name;
        Vec3 from;
        float ready;
        int32_t attackClass;
        bool blocked;
    };
    // The side row stands at exactly 90 degrees, where the cosine is 0, and still counts as the
    // front half. Blocking therefore covers a wider arc than side 0 of AttackerSide, which ends
    // near 45 degrees.
    const std::vector<Case> cases = {
        {"from the front", {50, 0, 0}, 0.0f, 1, true},
        {"from the side, still the front half", {0, -50, 0}, 0.0f, 1, true},
        {"from behind", {-50, 0, 0}, 0.0f, 1, false},
        {"too early", {50, 0, 0}, 0.1f, 1, false},
        {"unblockable", {50, 0, 0}, 0.0f, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* attacker = Announce(c.from, 2, c.attackClass);
        EvadeBehavior* evade = Guard(false);
        // The mode is forced so that only direction, timer and class decide the result; left
        // alone, a blow from behind would start the guard in another mode.
        evade->mode = EvadeBehavior::kBlocking;
        evade->readyTimer = c.ready;
        const float charge = state->GetChargePoints();
        const int32_t result = Hit(evade, attacker);
        EXPECT_EQ(result == 1, c.blocked);
        // A hit that gets through queues a change of behavior, a blocked one queues none. Either
        // way the announced attack is used up.
        EXPECT_EQ(Pending().empty(), c.blocked);
        EXPECT_EQ(state->GetChargePoints() > charge, c.blocked);
        EXPECT_EQ(evade->attackIncoming, 0);
        player->SetTopBehavior(nullptr);
    }
}

TEST_F(EvadeBehaviorTest, ABlockedBlowRecoilsChargesAndSparksByItsImpactAndClass)
{
    struct Case {
        int32_t attackClass;
        int32_t impact;
        float charge;
        bool knockedBack;
    };
    // Expected charges are read from the live tuning, so changing the tuned values does not break
    // the cases.
    MalrekTuning& tune = *state->Tune();
    const std::vector<Case> cases = {
        {1, 1, tune.blockChargePoints, false},
        {4, 1, tune.blockChargePointsClass4, false},
        {1, 3, tune.blockChargePoints, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackClass * 10 + c.impact);
        Creature* attacker = Announce({50, 0, 0}, 2, c.attackClass, c.impact);
        EvadeBehavior* evade = Guard(false);
        evade->readyTimer = 0.0f;
        animation->requests.clear();
        // Charge carries over from one case to the next, so the gain is compared and not the
        // total.
        const float charge = state->GetChargePoints();
        EXPECT_EQ(Hit(evade, attacker), 1);
        EXPECT_FLOAT_EQ(state->GetChargePoints() - charge, c.charge);
        EXPECT_EQ(evade->mode, EvadeBehavior::kRecoiling);
        EXPECT_EQ(state->attackCounter, 1);
        EXPECT_EQ(evade->sparkPending, 1);
        EXPECT_EQ(evade->sparkSource, 4);
        EXPECT_EQ(evade->recoiling, c.knockedBack);
        if (c.knockedBack)
            EXPECT_EQ(state->animState, EvadeBehavior::kKnockBackState);
        else
            EXPECT_EQ(LastPose(), "block_right_recoil");
        // The spark is only marked as pending by the hit and is dealt with at the end of the tick.
        vyk::EndOfTickProcessMsg tick(kFrame, 1.0f);
        evade->HandleEndOfTickProcess(tick);
        EXPECT_EQ(evade->sparkPending, 0);
        player->SetTopBehavior(nullptr);
        // The counter raised by the block is given back when the guard ends; otherwise the next
        // case would find 2 instead of 1.
        EXPECT_EQ(state->attackCounter, 0);
        EXPECT_TRUE(state->flags & MalrekState::BlockTurn);
    }
}

// An absorbed hit differs from one that gets through: the result is not 1 in either case, but here
// no reaction is queued.
TEST_F(EvadeBehaviorTest, AnUnannouncedHitOnAHeldGuardIsAbsorbed)
{
    Creature* attacker = Announce({50, 0, 0}, 7);
    EvadeBehavior* evade = Guard(false);
    ASSERT_EQ(evade->mode, EvadeBehavior::kHolding);
    evade->readyTimer = 0.0f;
    EXPECT_EQ(Hit(evade, attacker), 0);
    EXPECT_EQ(Pending(), "");
    EXPECT_EQ(state->attackCounter, 0);
}

TEST_F(EvadeBehaviorTest, AnnouncementsMoveTheModesAndAFumbleDropsTheGuard)
{
    struct Case {
        int32_t mode;
        int32_t presses;
        int32_t after;
    };
    // A recoiling guard returns to blocking only with a press queued; used-up and fumbled guards
    // keep their mode whatever is announced.
    const std::vector<Case> cases = {
        {EvadeBehavior::kHolding, 0, EvadeBehavior::kBlocking},
        {EvadeBehavior::kUsedUp, 0, EvadeBehavior::kUsedUp},
        {EvadeBehavior::kRecoiling, 0, EvadeBehavior::kRecoiling},
        {EvadeBehavior::kRecoiling, 1, EvadeBehavior::kBlocking},
        {EvadeBehavior::kFumbled, 0, EvadeBehavior::kFumbled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.presses);
        Announce({50, 0, 0}, 7);
        EvadeBehavior* evade = Guard(false);
        evade->mode = c.mode;
        evade->pressesQueued = c.presses;
        evade->holdTimer = 0.1f;
        state->incomingAttack.param = 2;
        AttackStartingMsg start;
        // Copies just the shared message fields out of the state; the rest of the message keeps
        // what its constructor gave it.
        static_cast<GameMsgFields<8>&>(start) = state->incomingAttack;
        evade->HandleAttackStarting(start);
        EXPECT_EQ(evade->mode, c.after);
        EXPECT_EQ(evade->attackIncoming, 1);
        // A fumbled guard keeps its mode but goes to the ready animation. The other modes get
        // their hold time restored, even those that do not change.
        if (c.mode == EvadeBehavior::kFumbled) {
            EXPECT_EQ(evade->blockAnim, "ready");
            EXPECT_EQ(state->animState, 0);
        } else {
            EXPECT_EQ(evade->holdTimer, evade->holdTimerReset);
        }
        player->SetTopBehavior(nullptr);
    }
}

TEST_F(EvadeBehaviorTest, APressInsideTheIntervalFumblesAndTheGuardEndsWhenItsTimeRunsOut)
{
    // Combat mode is set before the guard starts, since a change during it would end the guard and
    // hide the effect of the timer.
    state->SetCombatMode(true);
    Announce({50, 0, 0}, 7);
    EvadeBehavior* evade = Guard(false);
    evade->pressesQueued = 1;
    Frame();
    EXPECT_EQ(evade->mode, EvadeBehavior::kFumbled);

    evade->holdTimer = 0.0f;
    Frame();
    EXPECT_EQ(Pending(), "b_ready");
}

TEST_F(EvadeBehaviorTest, AChangeOfTheCombatModeEndsTheGuard)
{
    Announce({50, 0, 0}, 7);
    EvadeBehavior* evade = Guard(true);
    EXPECT_EQ(evade->easyDefend, 1);
    state->SetCombatMode(true);
    Frame();
    EXPECT_EQ(Pending(), "b_ready");
}

TEST_F(EvadeBehaviorTest, ADeletedAttackerIsNoAttackerAndItsBlowSparksAtNothing)
{
    Creature* attacker = Announce({50, 0, 0}, 2);
    EvadeBehavior* evade = Guard(false);
    evade->readyTimer = 0.0f;
    EXPECT_EQ(Hit(evade, attacker), 1);
    // Proves the guard really held the attacker, without which the null check after the deletion
    // would show nothing.
    ASSERT_EQ(evade->attacker.Get(), attacker);
    // Clears the state's own reference, leaving the guard's handle as the one that has to notice
    // the deletion.
    state->incomingAttack.attacker = nullptr;
    tick->ScheduleCreatureForDeletion(attacker);
    tick->DeleteScheduledCreatures();
    EXPECT_EQ(evade->attacker.Get(), nullptr);
    vyk::EndOfTickProcessMsg endOfTick(kFrame, 1.0f);
    // The spark from the earlier block is still pending and has to be settled with its attacker
    // gone.
    evade->HandleEndOfTickProcess(endOfTick);
    EXPECT_EQ(evade->sparkPending, 0);
    EXPECT_EQ(evade->UpdateBlockPose(true), true);
}

} // namespace
