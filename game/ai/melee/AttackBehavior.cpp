/*
 * Chooses, starts and lands the blows of one attack run. A pick is first written to choice and
 * becomes the current attack in melee->attack only once the running animation has ended, so a hit
 * can roll its follow-up while the present swing still plays. HandleProcess drives the approach,
 * the start of a pending pick and the forward movement; the notify handlers announce a blow and
 * deliver its hit as messages arrive. The melee record is shared with the rest of the fight, so
 * the destructor puts its attack index, canDefend and commitment back.
 */
#include "game/ai/melee/AttackBehavior.h"

#include "game/ai/melee/MeleeHelpers.h"
#include "game/ai/melee/MoveToAttackBehavior.h"
#include "game/ai/melee/UnstoppableBehavior.h"
#include "game/keeper/GameKeeper.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/GameRand.h"
#include "game/script/classes/Sbasescript.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Vec4.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// Half the cone in front of the target inside which a grab may be made.
constexpr float kFrontCone = 0.7853982f;
// The commitment of an attack of no known flavour.
constexpr int32_t kOtherCommitment = 3;
// The blocked result of a hit, and the script event the blocked-attack hint raises.
constexpr int32_t kBlocked = 1;
constexpr int32_t kHitReaction = 2;
constexpr int32_t kHintEvent = 0;
// The buffers the animation names are formatted in.
constexpr int32_t kNameLength = 16;
constexpr int32_t kEntryNameLength = 24;

// An animation name with its number, cut to the length of the buffer the tables' names are made in.
vyk::String NumberedName(const char* format, int32_t number, int32_t length)
{
    char name[kEntryNameLength];
    // The min keeps a caller's length from passing the end of the buffer, and snprintf cuts a
    // longer name. It returns the uncut length, so only a negative value counts as failure.
    // "special_attack_1" takes 17 characters with its terminator: it fits the 24 of an entry name
    // but would lose its digit in the 16 of a swing name.
    if (std::snprintf(name, size_t(std::min(length, kEntryNameLength)), format, number) < 0)
        return vyk::String();
    return vyk::String::FromText(name);
}

bool IsFlavor(const AttackChoice& attack, int32_t flavor)
{
    return attack.flavor == flavor;
}

// The debug view's state words by the current attack's flavour (none for an unstoppable one), and its
// colour for the hit region.
const char* const kFlavorLabels[] = {"COMBO ATTACK - START", "COMBO ATTACK - LINKER", "COMBO ATTACK - END",
                                     "SPECIAL ATTACK", nullptr};
// DebugLabel indexes the table by flavour, so a new flavour before kNone needs a label here as
// well.
static_assert(std::size(kFlavorLabels) == AttackChoice::kNone);
constexpr vyk::Vec4 kHitRegionColour{1.0f, 0.0f, 0.0f, 1.0f};

} // namespace

AttackBehavior::~AttackBehavior()
{
    // melee is still null when the behaviour goes without a successful Init. RollTired has to come
    // before the index is set to -1, because it answers false for an index below 0 and the
    // creature would then not tire.
    if (melee) {
        melee->tired = RollTired();
        melee->attack.index = -1;
        melee->canDefend = true;
        melee->commitment = 0;
        if (melee->mob)
            melee->mob->ClearEngaged(GetActorCreature());
    }
    TrailOff();
    if (Creature* fought = Target()) {
        AttackStoppingMsg stopping;
        fought->HandleMsg(stopping);
    }
}

vyk::String AttackBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void AttackBehavior::Init(const void* initData)
{
    // The pointers used below are set up by InitMeleeSub; when it refuses, nothing of them may be
    // touched, which is also why HandleProcess tests them again.
    if (!InitMeleeSub(*this, initData))
        return;
    // With no current attack, ContinueCombo computes -1 + 1 = 0 and opens with "swing1".
    melee->attack.index = -1;
    choicePending = false;
    lungeWarned = false;
    hintCreature = false;
    attackId = -1;
    lunge = 0.0f;

    Creature* creature = GetActorCreature();
    Creature* fought = Target();
    // Blocked swings count for the hint only against the player, and only for the one creature and
    // home region named in the tune data. A count of 0 switches the hint off.
    if (fought && fought == vyk::FindPlayerCreature()) {
        const GameKeeperHint hint = GameKeeper::GetTuneData().BlockedAttackHint();
        const RegionDBase* region = creature->HomeRegion();
        hintCreature = hint.count > 0 && hint.creature == creature->Name() && region && hint.region == region->Name();
    }
    // Taken back by ClearEngaged in the destructor, which also covers a run that ends below
    // without an attack.
    if (melee->mob)
        melee->mob->SetEngaged(creature);

    if (!ChooseAttack(choice)) {
        Finish();
        return;
    }
    choicePending = true;
    // A counter-attack already in reach skips the walk. Setting kAnimEnded makes the next
    // HandleProcess start the pending attack at once instead of waiting for the animation still
    // playing. The swing is counted here because the count after the approach is not reached on
    // this path.
    if (melee->counterPending && fought && DistanceXYTo(fought->Position()) <= choice.triggerPos.maxRange) {
        state->animFlags |= ActorStateData::kAnimEnded;
        ++melee->swingCount;
        return;
    }
    MoveToAttackInitData approach(combatState);
    approach.target = fought;
    approach.tune = tune;
    approach.steering = steering;
    approach.melee = melee;
    // The region is handed over by address, so it points into the member choice, which outlives
    // this call, and not at a local.
    approach.region = &choice.triggerPos;
    ChangeSubBehavior(vyk::CreateBehaviorOf<MoveToAttackBehavior>, &approach);
}

void AttackBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !melee || !tune || !state)
        return;
    const float dt = msg.dt;
    if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<MoveToAttackBehavior>)) {
        if (!IsSubBehaviorFinished())
            return;
        // The target may have come closer during the walk, so the lower limit is dropped: a region
        // from 20 to 60 becomes one from 0 to 60, and a target now at 10 is still attacked. One
        // that has slipped out of the far end or the angle ends the run.
        AttackRegion reach = choice.triggerPos;
        reach.minRange = 0.0f;
        if (!IsInRegion(PolarToTarget(), reach)) {
            Finish();
            return;
        }
        // The finished approach is removed so that this branch is not taken again on the next
        // tick. Control falls through, and the pending attack starts in this same tick if the
        // animation has already ended.
        SetSubBehavior(nullptr, nullptr);
        ++melee->swingCount;
    }
    // While a grab runs, none of the animation, turning or lunge steps below are done here; the
    // run ends with the grab.
    if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<UnstoppableBehavior>)) {
        if (IsSubBehaviorFinished())
            Finish();
        return;
    }
    if (state->animFlags & ActorStateData::kAnimEnded) {
        // No follow-up was rolled, so the run is over. Defence and commitment are given back now,
        // without waiting for the destructor to do the same.
        if (!choicePending) {
            Finish();
            melee->canDefend = true;
            melee->commitment = 0;
            TrailOff();
            return;
        }
        StartPendingAttack();
        // A sub-behaviour exists at this point only if the attack just started is a grab, which
        // then does its own moving.
        if (SubBehavior())
            return;
    }

    Creature* creature = GetActorCreature();
    // Position and heading are taken before the animation step, because that step changes them and
    // StepLunge measures the movement along the heading the step began with.
    const vyk::Vec3 before = creature->Position();
    const float heading = creature->Rotation().z;
    const vyk::Vec3 forward{std::cos(heading), std::sin(heading), 0.0f};
    const AttackChoice& current = melee->attack;
    // The blocked swing is tested first, so it goes on facing the target even while the post-hit
    // window is open or the attack is a special.
    if (state->animName == "swing_blocked")
        AdvanceFacingTarget(dt, false);
    else if (melee->postHitWindow || IsFlavor(current, AttackChoice::kSpecial) ||
             IsFlavor(current, AttackChoice::kUnstoppable))
        AdvanceSteered(dt);
    else
        AdvanceFacingTarget(dt, false);
    if (!melee->postHitWindow)
        StepLunge(before, forward);
}

const char* AttackBehavior::DebugLabel() const
{
    // Without a melee record the flavour is taken as kNone, which the range test keeps out of the
    // table. An unstoppable attack passes the test and yields a null pointer, so a caller has to
    // allow for null.
    const int32_t flavor = melee ? melee->attack.flavor : AttackChoice::kNone;
    if (flavor < 0 || flavor >= AttackChoice::kNone)
        return "ATTACK - IDLE";
    return kFlavorLabels[flavor];
}

void AttackBehavior::DrawDebugShapes(vyk::RenderDevice&) const
{
    const Creature* creature = GetActorCreature();
    if (creature && melee && melee->attack.flavor != AttackChoice::kNone)
        DrawAttackRegion(*creature, melee->attack.hitPos, kHitRegionColour);
}

void AttackBehavior::StartPendingAttack()
{
    // From here on melee->attack describes the blow being played, and choice is free to take the
    // follow-up that its hit may roll.
    melee->attack = choice;
    choicePending = false;
    const int32_t flavor = choice.flavor;
    // The commitment decides which incoming attacks CombatBehavior disregards: at 3 it disregards
    // them all, at 2 those below the heavy class, at 1 the light class.
    switch (flavor) {
    case AttackChoice::kComboStart:
    case AttackChoice::kComboLinker:
    case AttackChoice::kComboEnd:
        melee->commitment = tune->Word(MeleeCombatTune::kComboCommitment);
        break;
    case AttackChoice::kSpecial:
        melee->commitment = tune->Word(MeleeCombatTune::kSpecialCommitment);
        break;
    case AttackChoice::kUnstoppable:
        melee->commitment = tune->Word(MeleeCombatTune::kUnstoppableCommitment);
        break;
    default:
        melee->commitment = kOtherCommitment;
        break;
    }
    // The swings after a combo's first belong to its attack and its lunge.
    if (flavor != AttackChoice::kComboLinker && flavor != AttackChoice::kComboEnd) {
        // The trigger region's optimal range becomes the distance the swings may carry the
        // creature forward. A combo that starts over after its end swing does so as a linker, so
        // it too keeps the old id and whatever is left of the lunge.
        attackId = NextAttackId();
        lunge = choice.triggerPos.optimalRange;
    }
    // A grab plays no animation or sound from here; both are left to the sub-behaviour.
    if (flavor == AttackChoice::kUnstoppable && choice.grab) {
        StartSub(vyk::CreateBehaviorOf<UnstoppableBehavior>);
        return;
    }
    PlayAnimation(choice.animName.CText());
    if (flavor == AttackChoice::kComboEnd)
        PlayCreatureSound(vyk::String::FromText(CreatureSound::kComboEnd), false);
    else if (flavor == AttackChoice::kSpecial)
        PlayCreatureSound(vyk::String::FromText(CreatureSound::kSpecialAttack), true);
    else if (flavor == AttackChoice::kUnstoppable)
        PlayCreatureSound(vyk::String::FromText(CreatureSound::kUnstoppable), true);
}

// Takes the forward part of this tick's movement off the lunge and holds the creature back from
// running into the target. It has to be called after the animation step, with the position and
// heading from before it.
void AttackBehavior::StepLunge(const vyk::Vec3& before, const vyk::Vec3& forward)
{
    Creature* creature = GetActorCreature();
    const vyk::Vec3 moved = creature->Position() - before;
    // The dot product counts only movement along the old heading: 5 units forward turn a lunge of
    // 60 into 55, a sidestep changes nothing, and a step back adds to it.
    lunge -= moved.x * forward.x + moved.y * forward.y;
    if (lunge > 0.0f) {
        Creature* fought = Target();
        // Without a target the distance equals the lunge, so no correction is made. With a lunge
        // of 40 left and the target 30 away, the creature is moved back by 10. That move is not
        // charged to the lunge, since the next tick takes its starting position afresh.
        const float distance = fought ? DistanceXYTo(fought->Position()) : lunge;
        // The swing is to end at the target, not inside it.
        if (distance < lunge)
            MoveBy(forward * -(lunge - distance));
        return;
    }
    // The flag is cleared only in Init, so the message appears at most once in a run, however long
    // the lunge stays used up.
    if (!lungeWarned) {
        DebugPrint("%s : attack animation moves farther forward than triggerPos.optimalRange; fix tune data\n",
                   CreatureNameOf(creature));
        lungeWarned = true;
    }
}

bool AttackBehavior::RollTired() const
{
    // A run that ended before its first blow does not tire the creature.
    if (!melee || !tune || melee->attack.index < 0)
        return false;
    if (melee->attack.flavor == AttackChoice::kUnstoppable)
        return MeleeRoll100() < tune->Float(MeleeCombatTune::kTiredAfterUnstoppableChance);
    // This class raises swingCount once per run, after the approach or for a counter in reach, not
    // for each chained swing. It lives in the melee record, and CombatBehavior zeroes it after a
    // hit reaction. Special attacks go through this test too.
    if (melee->swingCount < tune->Word(MeleeCombatTune::kTiredComboCount))
        return false;
    return MeleeRoll100() < tune->Float(MeleeCombatTune::kTiredAfterComboChance);
}

bool AttackBehavior::HandleAttackState(AttackStateMsg& msg)
{
    // Another creature choosing its first attack reads this: if the target is attacking somebody
    // else, ChooseAttack rolls on the attacking branch.
    msg.attacking = 1;
    msg.target = Target();
    msg.weapon = DrawnWeapon();
    msg.blockCount = 0;
    return true;
}

bool AttackBehavior::HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg)
{
    // The id lets the defender match the later hit to this announcement; CombatBehavior remembers
    // the id of an attack it has decided to ignore.
    AnnounceAttack(*this, msg.attack, attackId);
    return true;
}

bool AttackBehavior::HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg)
{
    if (!melee)
        return true;
    GetHitMsg& hit = msg.hit;
    FillHitWeapon(hit);
    // A result of 0 stands for a blow that missed or had no effect, and it ends the chain in
    // ChooseFollowUp.
    int32_t result = 0;
    Creature* fought = Target();
    const AttackChoice& current = melee->attack;
    if (fought && current.index >= 0 && IsInRegion(PolarToTarget(), current.hitPos)) {
        // The target fills in the result while it handles the message, so it can be read back
        // straight after.
        fought->HandleMsg(hit);
        result = hit.result;
        ShowEnemyHit(fought, "NORMAL");
        if (result == kBlocked) {
            // The count is tested for equality, so with a hint count of 3 the third block raises
            // the event and the fourth does not raise it again. Specials and unstoppable attacks
            // keep their own animation when blocked.
            ++combatState->attackChoiceCount;
            if (!IsFlavor(current, AttackChoice::kSpecial) && !IsFlavor(current, AttackChoice::kUnstoppable))
                PlayAnimation("swing_blocked");
            if (hintCreature && combatState->attackChoiceCount == GameKeeper::GetTuneData().BlockedAttackHint().count)
                if (auto* script = dynamic_cast<Sbasescript*>(GetActorCreature()->Script()))
                    script->PushSignal(kHintEvent);
        }
    }
    OpenPostHitWindow();
    // The follow-up is only recorded here and starts when the present animation ends. If there is
    // none, the creature may defend itself for the rest of the swing.
    if (CanAttackNow(true) && ChooseFollowUp(choice, result)) {
        choicePending = true;
    } else {
        melee->canDefend = true;
        melee->commitment = 0;
    }
    return true;
}

bool AttackBehavior::IsInFrontOfTarget() const
{
    const Creature* creature = GetActorCreature();
    const Creature* fought = Target();
    if (!creature || !fought)
        return false;
    const vyk::Vec3 away = creature->Position() - fought->Position();
    // The bearing from target to creature, less the target's heading, can fall outside half a turn
    // and must be wrapped before the comparison. A bearing of -3.0 and a heading of 3.0 give -6.0,
    // which wraps to about 0.28 and lies inside the cone.
    float angle = std::atan2(away.y, away.x) - fought->Rotation().z;
    vyk::WrapAnglePi(&angle);
    return std::fabs(angle) <= kFrontCone;
}

bool AttackBehavior::RollBranch(const ChanceTriple& triple, AttackChoice& out)
{
    const char* name = CreatureNameOf(GetActorCreature());
    // With chances {50, 30, 20}, a roll of 65 fails the first test, becomes 15 and picks the
    // special attack. A branch whose own pick fails does not pass the roll on to the next one, and
    // a triple that sums to less than 100 leaves some rolls without an attack.
    float r = MeleeRoll100();
    if (r < triple.chances[0])
        return ContinueCombo(out);
    r -= triple.chances[0];
    if (r < triple.chances[1]) {
        const bool chosen = ChooseSpecial(out);
        if (!chosen)
            DebugPrint("%s : branched to special attack, but no special attack is available\n", name);
        return chosen;
    }
    r -= triple.chances[1];
    if (r < triple.chances[2]) {
        Creature* fought = Target();
        // Only the player, and only from the front, can be given an attack that may be a grab. In
        // other cases a non-grab is sought, and if there is none, the combo stands in for it only
        // while no blow has been struck in this run.
        if (fought && fought == vyk::FindPlayerCreature() && IsInFrontOfTarget()) {
            const bool chosen = ChooseUnstoppable(out);
            if (!chosen)
                DebugPrint("%s : branched to unstoppable attack, but no unstoppable attack is available\n", name);
            return chosen;
        }
        if (ChooseNonGrabUnstoppable(out))
            return true;
        return melee->attack.index == -1 && ContinueCombo(out);
    }
    out.index = -1;
    return false;
}

bool AttackBehavior::ContinueCombo(AttackChoice& out)
{
    const char* name = CreatureNameOf(GetActorCreature());
    bool restart = false;
    int32_t current = melee->attack.index;
    if (current >= 0) {
        const int32_t flavor = melee->attack.flavor;
        if (flavor == AttackChoice::kComboEnd) {
            restart = true;
            // Starting over from index 0 with restart set gives "swing1" again, but not as a combo
            // start, so StartPendingAttack keeps the id.
            current = -1;
        } else if (flavor != AttackChoice::kComboStart && flavor != AttackChoice::kComboLinker) {
            // The index of a special or unstoppable attack counts in that attack's own table, so
            // adding 1 to it would not give the next swing.
            DebugPrint("%s : attempting to continue combo from invalid combo swing state\n", name);
            out.index = -1;
            return false;
        }
    }
    const int32_t index = current + 1;
    out.index = index;
    // Indices count from 0 and animation names from 1: index 2 plays "swing3".
    out.animName = NumberedName("swing%d", index + 1, kNameLength);
    out.triggerPos = tune->TriggerPos();
    if (!tune->ComboHitPos(index, out.hitPos)) {
        DebugPrint("%s : no hit position specified for combo swing #%d\n", name, index + 1);
        out.hitPos = out.triggerPos;
    }
    // In a combo of length 3, index 0 is the start, index 1 a linker and index 2 the end.
    if (index == 0 && !restart)
        out.flavor = AttackChoice::kComboStart;
    else
        out.flavor = index == tune->ComboLength() - 1 ? AttackChoice::kComboEnd : AttackChoice::kComboLinker;
    out.grab = false;
    return true;
}

bool AttackBehavior::ChooseSpecial(AttackChoice& out)
{
    float r = MeleeRoll100();
    SpecialAttackEntry entry{};
    // The loop runs until the table has no entry i. With chances 40 and 60, a roll of 70 becomes
    // 30 after the first entry and picks the second, "special_attack_2".
    for (int32_t i = 0; tune->Special(i, entry); ++i) {
        if (r < entry.chance) {
            out.index = i;
            out.animName = NumberedName("special_attack_%d", i + 1, kEntryNameLength);
            out.triggerPos = entry.triggerPos;
            out.hitPos = entry.hitPos;
            out.flavor = AttackChoice::kSpecial;
            out.grab = false;
            return true;
        }
        r -= entry.chance;
    }
    // Reached when the roll lies beyond the sum of the chances, as 95 does for a sum of 90, and
    // also when the table is empty.
    DebugPrint("%s : sum of special attack chances sum to less than 100%%\n", CreatureNameOf(GetActorCreature()));
    out.index = -1;
    return false;
}

namespace {

void TakeUnstoppable(AttackChoice& out, int32_t i, const UnstoppableAttackEntry& entry, bool grab)
{
    // The index is the position in the whole table, grabs included, so that the animation number
    // matches the entry even when the caller skipped some.
    out.index = i;
    out.animName = NumberedName("unstoppable_%d", i + 1, kEntryNameLength);
    out.triggerPos = entry.triggerPos;
    out.hitPos = entry.hitPos;
    out.flavor = AttackChoice::kUnstoppable;
    out.grab = grab;
}

} // namespace

bool AttackBehavior::ChooseUnstoppable(AttackChoice& out)
{
    float r = MeleeRoll100();
    UnstoppableAttackEntry entry{};
    for (int32_t i = 0; tune->Unstoppable(i, entry); ++i) {
        if (r < entry.chance) {
            TakeUnstoppable(out, i, entry, entry.grab != 0);
            return true;
        }
        r -= entry.chance;
    }
    DebugPrint("%s : sum of unstoppable attack chances sum to less than 100%%\n",
               CreatureNameOf(GetActorCreature()));
    out.index = -1;
    return false;
}

bool AttackBehavior::ChooseNonGrabUnstoppable(AttackChoice& out)
{
    float sum = 0.0f;
    UnstoppableAttackEntry entry{};
    for (int32_t i = 0; tune->Unstoppable(i, entry); ++i)
        if (entry.grab == 0)
            sum += entry.chance;
    // The roll is taken modulo the sum of the non-grab chances, cut to a whole number; a total of
    // 0 must not reach the modulo. For a grab of 30 and others of 50 and 20, the total is 70, and
    // a roll of 55 passes the 50, becomes 5 and picks the last entry.
    const int32_t total = int32_t(sum);
    if (total >= 1) {
        float r = float(GameRand::Next() % total);
        for (int32_t i = 0; tune->Unstoppable(i, entry); ++i) {
            if (entry.grab != 0)
                continue;
            if (r < entry.chance) {
                TakeUnstoppable(out, i, entry, false);
                return true;
            }
            r -= entry.chance;
        }
    }
    out.index = -1;
    return false;
}

bool AttackBehavior::ChooseAttack(AttackChoice& out)
{
    const char* name = CreatureNameOf(GetActorCreature());
    if (melee->counterPending) {
        const DefenceChoice& defended = melee->defence;
        int32_t table = -1;
        if (defended.type == DefenceChoice::kBlock)
            table = MeleeCombatTune::kCounterAfterBlock;
        else if (defended.type == DefenceChoice::kDuck)
            table = MeleeCombatTune::kCounterAfterDuck;
        else if (defended.type == DefenceChoice::kDodge)
            table = MeleeCombatTune::kCounterAfterDodge;
        // Set beforehand because RollBranch is not called when the defence has no counter table.
        out.index = -1;
        const bool chosen = table >= 0 && RollBranch(tune->Triple(table), out);
        MeleeCombatMessage(chosen ? "%s : counterattack after defending attack %d"
                                  : "%s : no counterattack after defending attack %d",
                           name, defended.attackId);
        return chosen;
    }
    Creature* fought = Target();
    AttackStateMsg busy;
    if (fought)
        fought->HandleMsg(busy);
    // A target busy attacking someone else gets its own branch, ahead of the test for frequent
    // blocking. Without a target the messages keep their defaults.
    if (busy.attacking && busy.target && busy.target != GetActorCreature())
        return RollBranch(tune->Triple(MeleeCombatTune::kAttackingBranch), out);
    AttackStateMsg blocks;
    if (fought)
        fought->HandleMsg(blocks);
    if (blocks.blockCount >= tune->Word(MeleeCombatTune::kBlockyThreshold)) {
        const bool chosen = RollBranch(tune->Triple(MeleeCombatTune::kBlockyBranch), out);
        if (!chosen)
            DebugPrint("%s : blocky attack branch chances sum to less than 100%%\n", name);
        return chosen;
    }
    const bool chosen = RollBranch(tune->Triple(MeleeCombatTune::kInitialBranch), out);
    if (!chosen)
        DebugPrint("%s : initial attack branch chances sum to less than 100%%\n", name);
    return chosen;
}

bool AttackBehavior::ChooseFollowUp(AttackChoice& out, int32_t result)
{
    const char* name = CreatureNameOf(GetActorCreature());
    const int32_t flavor = melee->attack.flavor;
    if (result == kBlocked) {
        // Indexed by flavour, so the order has to stay start, linker, end, special. An unstoppable
        // attack lies past the end and is reported instead.
        static constexpr int32_t kAfterBlock[] = {
            MeleeCombatTune::kAfterBlockStartBranch, MeleeCombatTune::kAfterBlockLinkerBranch,
            MeleeCombatTune::kAfterBlockEndBranch, MeleeCombatTune::kAfterBlockSpecialBranch};
        if (flavor >= 0 && flavor < int32_t(std::size(kAfterBlock))) {
            RollBranch(tune->Triple(kAfterBlock[flavor]), out);
        } else {
            DebugPrint("%s : got unexpected current attack flavor after block\n", name);
            out.index = -1;
        }
    } else if (result == kHitReaction) {
        if (flavor == AttackChoice::kComboStart)
            RollBranch(tune->Triple(MeleeCombatTune::kAfterHitStartBranch), out);
        else if (flavor == AttackChoice::kComboLinker)
            RollBranch(tune->Triple(MeleeCombatTune::kAfterHitLinkerBranch), out);
        else {
            // After a hit reaction only a combo start or linker goes on. A combo end or a special
            // closes the chain silently; other flavours are reported first.
            if (flavor > AttackChoice::kSpecial || flavor < 0)
                DebugPrint("%s : got unexpected current attack flavor after hit\n", name);
            out.index = -1;
        }
    } else if (result == 0 || result == 3 || result == 4) {
        out.index = -1;
    }
    return out.index >= 0;
}
