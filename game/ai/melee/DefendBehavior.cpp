/*
 * Answers an announced melee blow with a block, a duck, a hop or nothing, by percentage rolls
 * against tuned chances. The choice is kept in the shared melee record's defence, where an
 * attackId of -1 means no defence; the hit handler, the attack-stopping handler and the debug view
 * all read it back. A blow normally arrives as an announcement, then perhaps a hit, then a stop,
 * which marks the behaviour as ending so that the process step can finish it. A blocked hit only
 * sets a flag, and the spark is made in the end-of-tick step once the blocking hand's bones are
 * known.
 */
#include "game/ai/melee/DefendBehavior.h"

#include "game/ai/combat/CombatGeometry.h"
#include "game/ai/melee/MeleeHelpers.h"
#include "game/ai/melee/MoveToAttackBehavior.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Vec4.h"

#include <cmath>
#include <iterator>

namespace {

// The kinds of announced attack the choice treats apart: a light blow (a held creature cannot block it)
// and a heavy one.
constexpr int32_t kLightClass = 3;
constexpr int32_t kHeavyClass = 5;
// The offsets of the two {duck, dodge} chances against a light blow.
constexpr int32_t kLightDuck = MeleeCombatTune::kLightAttackDefence;
// Tune offsets count bytes, so the dodge chance is the float directly after the duck chance.
constexpr int32_t kLightDodge = MeleeCombatTune::kLightAttackDefence + 4;
// A block chance above this blocks however many blocks were made.
constexpr float kAlwaysBlock = 99.5f;
// A blow of the player's combo, which wears the attacker's weapon when blocked, and the word of the combat
// tune block that holds the wear.
constexpr int32_t kComboSource = -3;
constexpr int32_t kDefenceTuneBlock = 2;
// The tune block is read as an array of 32-bit words, so byte offset 304 becomes index 76.
constexpr int32_t kWeaponDamageWord = 304 / 4;
// Blocked blows of this strength and up are counted.
constexpr int32_t kKnockdownStrength = 3;
constexpr int32_t kHopCommitment = 3;
// The steering test's keep-distance bit, which a hop gives up.
constexpr uint32_t kKeepDistance = 0x800;
// The interesting event of a blocked blow.
constexpr int32_t kBlockEvent = 21;
constexpr float kBlockLoudness = 0.5f;
// A weapon's bones its blow runs between, and the hand bones below which a creature blocks with its
// drawn weapon.
constexpr int32_t kWeaponBoneA = 2;
constexpr int32_t kWeaponBoneB = 3;
constexpr int32_t kWeaponHandLimit = 5;

// The block animation by where the blow lands, 1 to 6.
constexpr const char* kBlockByLocation[] = {"block_high_center", "block_high_right", "block_high_left",
                                            "block_high_center", "block_low_right",  "block_low_left"};
// The order must match the three dodge branch chances, because ChooseDodge uses one index for
// both.
constexpr const char* kHops[] = {"hop_back", "hop_right", "hop_left"};
// The debug view's line of a block: this far in front of the creature, this high.
constexpr float kBlockLineAhead = 12.0f;
constexpr float kBlockLineHeight = 84.0f;
constexpr vyk::Vec4 kBlockLineColour{1.0f, 0.0f, 0.0f, 1.0f};

void StopTracking(MeleeCombatState& melee)
{
    if (melee.headTracker.running)
        melee.headTracker.Stop();
}

} // namespace

// Gives back what this behaviour holds in the shared melee record: the commitment a hop raised,
// the head tracker and the canDefend flag that Init cleared. The counterPending flag and
// blockCount are left alone, so they outlast the defence. The melee pointer is tested because Init
// can return early.
DefendBehavior::~DefendBehavior()
{
    if (melee) {
        melee->commitment = 0;
        StopTracking(*melee);
        melee->canDefend = true;
    }
    TrailOff();
}

vyk::String DefendBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

// Starts with no defence chosen and no counter pending, and holds canDefend false for the life of
// the behaviour unless a taunt sets it again. If the shared setup fails, nothing below it runs,
// which is why the handlers test their pointers before use.
void DefendBehavior::Init(const void* initData)
{
    if (!InitMeleeSub(*this, initData))
        return;
    timer = tune->Float(MeleeCombatTune::kDefendTime);
    attackerWeapon.Set(nullptr);
    ending = false;
    blockedThisTick = false;
    haveHandInfo = false;
    weaponDamage = 0;
    melee->defence.attackId = -1;
    melee->counterPending = false;
    melee->canDefend = false;
}

// Turns the blow's location into a block animation. Locations count from 1, so 5 reads index 4,
// "block_low_right"; 0 or 7 is out of range, clears the choice and returns false.
bool DefendBehavior::GetBlockDefense(const AttackStartingMsg& msg)
{
    DefenceChoice& defence = melee->defence;
    if (msg.param < 1 || msg.param > int32_t(std::size(kBlockByLocation))) {
        DebugPrint("%s : unexpected attack location in GetBlockDefense()\n", CreatureNameOf(GetActorCreature()));
        defence.attackId = -1;
        return false;
    }
    defence.attackId = msg.attackId;
    defence.animName = vyk::String::FromText(kBlockByLocation[msg.param - 1]);
    defence.type = DefenceChoice::kBlock;
    return true;
}

// Walks the three hop chances, taking each from the roll until the remainder falls inside one.
// With chances 40, 30 and 30, a roll of 65 misses the first, leaves 25 and picks "hop_right". The
// chances should sum to 100: a roll beyond a smaller sum ends in the debug message and no defence.
bool DefendBehavior::ChooseDodge(const AttackStartingMsg& msg)
{
    DefenceChoice& defence = melee->defence;
    const ChanceTriple branch = tune->Triple(MeleeCombatTune::kDodgeBranch);
    float r = MeleeRoll100();
    for (int32_t i = 0; i < 3; ++i) {
        if (r < branch.chances[i]) {
            defence.attackId = msg.attackId;
            defence.animName = vyk::String::FromText(kHops[i]);
            defence.type = DefenceChoice::kDodge;
            return true;
        }
        r -= branch.chances[i];
    }
    DebugPrint("%s : dodge branch chances do not sum to 100%%\n", CreatureNameOf(GetActorCreature()));
    defence.attackId = -1;
    return false;
}

namespace {

void Duck(DefenceChoice& defence, const AttackStartingMsg& msg)
{
    defence.attackId = msg.attackId;
    defence.animName = vyk::String::FromText("duck");
    defence.type = DefenceChoice::kDuck;
}

} // namespace

// Splits one roll between block, duck and dodge, in that order; what is left over means no
// defence. With chances 50, 20 and 20, a roll of 65 leaves 15 and ducks, 80 leaves 30 and dodges,
// and 95 leaves 45 and does nothing.
bool DefendBehavior::RollDefence(const ChanceTriple& triple, const AttackStartingMsg& msg)
{
    DefenceChoice& defence = melee->defence;
    float r = MeleeRoll100();
    if (r < triple.chances[0]) {
        // Once blockCount reaches the tuned maximum, a roll that lands on block gives no defence
        // at all; it does not fall through to duck or dodge. A block chance above 99.5 skips this
        // limit.
        if (triple.chances[0] > kAlwaysBlock || melee->blockCount < tune->Word(MeleeCombatTune::kMaxBlocks))
            return GetBlockDefense(msg);
        defence.attackId = -1;
        return false;
    }
    r -= triple.chances[0];
    if (r < triple.chances[1]) {
        Duck(defence, msg);
        return true;
    }
    if (r - triple.chances[1] < triple.chances[2])
        return ChooseDodge(msg);
    defence.attackId = -1;
    return false;
}

// Decides whether and how to defend, returning true when a defence stands. An inactive
// announcement returns before the stored choice is touched, whereas a tired creature has its
// choice cleared.
bool DefendBehavior::ChooseDefence(AttackStartingMsg& msg)
{
    if (!msg.active)
        return false;
    DefenceChoice& defence = melee->defence;
    if (melee->tired) {
        defence.attackId = -1;
        return false;
    }
    // Light blows have only a duck and a dodge chance, tried on one roll, and never reach the
    // block tables below.
    if (msg.attackClass == kLightClass) {
        const float duck = tune->Float(kLightDuck);
        const float r = MeleeRoll100();
        bool chosen = false;
        if (r < duck) {
            Duck(defence, msg);
            chosen = true;
        } else if (r - duck < tune->Float(kLightDodge)) {
            chosen = ChooseDodge(msg);
        } else {
            defence.attackId = -1;
        }
        // The later receivers of the same announcement see the blow already evaded.
        if (chosen) {
            msg.active = 0;
            msg.unblocked = 0;
        }
        return chosen;
    }
    // A creature seen from straight behind the attacker defends only while getting up.
    Creature* creature = GetActorCreature();
    if (Creature* fought = Target()) {
        const vyk::Vec3 away = creature->Position() - fought->Position();
        float angle = std::atan2(away.y, away.x) - fought->Rotation().z;
        vyk::WrapAnglePi(&angle);
        if (angle >= vyk::kPi && !(state->animName == "get_up_off_front") && !(state->animName == "get_up_off_back")) {
            defence.attackId = -1;
            return false;
        }
    }
    // True when the creature's current hit reaction comes from this same attack, so the
    // announcement repeats a blow that has already landed.
    const int32_t hitting = combatState->hitReactSound.attackId;
    const bool beingHit = hitting >= 0 && hitting == msg.attackId;
    if (msg.attackClass == kHeavyClass) {
        if (beingHit)
            return defence.attackId >= 0;
        return RollDefence(tune->Triple(MeleeCombatTune::kHeavyAttackDefence), msg);
    }
    if (beingHit)
        return RollDefence(tune->Triple(MeleeCombatTune::kRepeatDefence), msg);
    // The same attack announced again after a defence was chosen: the kind of that defence picks
    // the next chances. The table is indexed by the type's numeric value, so its order must follow
    // the block, duck and dodge constants.
    if (defence.attackId >= 0 && defence.attackId == msg.attackId) {
        static constexpr int32_t kAfter[] = {MeleeCombatTune::kAfterBlockDefence, MeleeCombatTune::kAfterDuckDefence,
                                             MeleeCombatTune::kAfterDodgeDefence};
        if (defence.type < 0 || defence.type >= int32_t(std::size(kAfter))) {
            defence.attackId = -1;
            return false;
        }
        return RollDefence(tune->Triple(kAfter[defence.type]), msg);
    }
    return RollDefence(tune->Triple(melee->postHitWindow ? MeleeCombatTune::kPostHitDefence
                                                         : MeleeCombatTune::kDefaultDefence),
                       msg);
}

// Chooses and plays the defence. The timer restarts and the attacker's weapon and bones are stored
// even when no defence is chosen; BlockContactPoint reads them later to place the spark.
bool DefendBehavior::HandleAttackStarting(AttackStartingMsg& msg)
{
    if (!melee || !tune)
        return true;
    // The previous blow's trail and head tracking end before the new choice, since the tracker is
    // started again only for a block.
    TrailOff();
    StopTracking(*melee);
    if (ChooseDefence(msg)) {
        const DefenceChoice& defence = melee->defence;
        msg.unblocked = 0;
        PlayAnimation(defence.animName.CText());
        if (defence.type == DefenceChoice::kDodge) {
            // The raised commitment lasts until the hop's animation ends in HandleProcess, or
            // until the behaviour is destroyed.
            melee->commitment = kHopCommitment;
            if (steering)
                steering->test.flags &= ~kKeepDistance;
        } else if (defence.type == DefenceChoice::kBlock && DrawnWeapon() && (msg.weapon || msg.hasTransform)) {
            // Tracking starts only when the creature blocks with a drawn weapon and the
            // announcement carries a weapon or a transform to follow.
            melee->headTracker.Start(msg, msg.boneA, msg.boneB, -1);
            melee->headTracker.release = true;
        }
    }
    timer = tune->Float(MeleeCombatTune::kDefendTime);
    attackerWeapon.Set(msg.weapon);
    boneA = msg.boneA;
    boneB = msg.boneB;
    attacker.Set(msg.attacker);
    return true;
}

// Settles a landing hit by the defence already chosen. With none it returns false and leaves the
// message alone; a duck sets the result to 0, a block sets it to 1, and a dodge returns true
// without changing the result.
bool DefendBehavior::HandleGetHit(GetHitMsg& msg)
{
    if (!melee || melee->defence.attackId < 0)
        return false;
    const DefenceChoice& defence = melee->defence;
    const char* name = CreatureNameOf(GetActorCreature());
    if (defence.type == DefenceChoice::kDodge)
        return true;
    if (defence.type == DefenceChoice::kDuck) {
        msg.result = 0;
        MeleeCombatMessage("%s : ---------- attack #%d dodged ----------", name, defence.attackId);
        return true;
    }
    msg.result = 1;
    MeleeCombatMessage("%s : ---------- attack #%d blocked ---------", name, defence.attackId);
    const auto* words = static_cast<const int32_t*>(state->tuneBlocks[kDefenceTuneBlock]);
    // Only a blow from the player's combo wears the weapon. Any other source, or an absent tune
    // block, stores 0, which also replaces the wear of an earlier block.
    weaponDamage = msg.source == kComboSource && words ? words[kWeaponDamageWord] : 0;
    // The spark waits for the end of the tick, because the hand information it needs comes in a
    // separate message that may not have arrived yet.
    blockedThisTick = true;
    m_reportedNoHandInfo = false;
    StopTracking(*melee);
    // Each block animation has a matching recoil, so "block_low_left" becomes
    // "block_low_left_recoil".
    vyk::String recoil = defence.animName;
    recoil.AppendCText("_recoil");
    PlayAnimation(recoil.CText());

    Creature* creature = GetActorCreature();
    InterestingEventMsg event;
    event.source = creature;
    event.reserved = state->creatureType;
    event.kind = kBlockEvent;
    event.loudness = kBlockLoudness;
    event.other = Target();
    vyk::BroadcastMsgToCreatures(event, creature);
    return true;
}

bool DefendBehavior::HandleAttackStopping(AttackStoppingMsg&)
{
    if (!melee || !tune)
        return true;
    const AttackStartingMsg& last = combatState->lastAttack;
    const int32_t hitting = combatState->hitReactSound.attackId;
    // A counter becomes pending only when the attack that stopped is the one defended against and
    // the creature is not reacting to a hit from it.
    if (last.attackId >= 0 && last.attackId == melee->defence.attackId && (hitting < 0 || hitting != last.attackId)) {
        melee->counterPending = true;
        if (last.strength >= kKnockdownStrength && melee->defence.type == DefenceChoice::kBlock) {
            // This count is what RollDefence compares with the maximum, so blocked blows weaker
            // than strength 3 never use up the allowance.
            ++melee->blockCount;
            // A taunt takes the place of the counter: it withdraws the pending flag, allows
            // defending again and restarts the timer so the animation has a full period to play.
            if (MeleeRoll100() < tune->Float(MeleeCombatTune::kLaughChance)) {
                PlayAnimation("combat_laugh");
                melee->canDefend = true;
                melee->counterPending = false;
                timer = tune->Float(MeleeCombatTune::kDefendTime);
            }
        }
    }
    // Set whether or not the attack was defended against; HandleProcess does the finishing.
    ending = true;
    return true;
}

void DefendBehavior::DrawDebugShapes(vyk::RenderDevice&) const
{
    const Creature* creature = GetActorCreature();
    if (!creature || !melee || !combatState)
        return;
    // The line is drawn only while the last announced attack is the one the creature chose to
    // block.
    const int32_t blocked = combatState->lastAttack.attackId;
    if (blocked < 0 || blocked != melee->defence.attackId || melee->defence.type != DefenceChoice::kBlock)
        return;
    const float heading = creature->Rotation().z;
    const vyk::Vec3 foot = creature->Position() + vyk::Vec3{std::cos(heading), std::sin(heading), 0.0f} * kBlockLineAhead;
    vyk::DebugDraw::Line(foot, foot + vyk::Vec3{0.0f, 0.0f, kBlockLineHeight}, kBlockLineColour, true);
}

bool DefendBehavior::HandleHandToHandInfo(HandToHandInfoMsg& msg)
{
    handA = msg.first;
    handB = msg.second;
    haveHandInfo = true;
    return true;
}

// Counts down the timer, which is a fallback for an attack whose stop never arrives, then finishes
// an ending defence or returns to "ready", and otherwise keeps the creature turning to its target.
void DefendBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !melee || !tune || !state)
        return;
    timer -= msg.dt;
    if (timer < 0.0f) {
        DebugPrint("%s : unexpected defend timeout (%.1f sec)\n", CreatureNameOf(GetActorCreature()),
                   double(tune->Float(MeleeCombatTune::kDefendTime)));
        Finish();
        return;
    }
    const bool ended = (state->animFlags & ActorStateData::kAnimEnded) != 0;
    // A block or duck stance ends with the attack; a hop or the taunt plays out.
    if (ending && (ended || !(IsHopAnimation(state->animName) || state->animName == "combat_laugh"))) {
        Finish();
        return;
    }
    // A finished duck is held, so the creature stays down until the attack stops. Any other
    // finished animation, such as a hop or a recoil, drops the commitment and goes back to
    // "ready".
    if (ended && !(state->animName == "duck")) {
        melee->commitment = 0;
        StopTracking(*melee);
        PlayAnimation("ready");
        TrailOff();
    }
    AdvanceFacingTarget(msg.dt, false);
}

void DefendBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg&)
{
    if (!blockedThisTick)
        return;
    if (!haveHandInfo) {
        // The flag stays set: hand information arriving later still makes the spark.
        if (!m_reportedNoHandInfo)
            DebugPrint("Enemy didn't have HandToHandMsg before block\n");
        m_reportedNoHandInfo = true;
        return;
    }
    MakeBlockSpark();
    blockedThisTick = false;
}

// Finds where the two weapons or limbs meet, as the closest point between two bone segments. Each
// side uses its weapon's bones 2 and 3 if it strikes or blocks with one, otherwise the body's own
// bones. With a weapon drawn, a handA of 4 selects the weapon, while 5 keeps the creature's own
// bones.
vyk::Vec3 DefendBehavior::BlockContactPoint()
{
    Creature* drawn = DrawnWeapon();
    Creature* blocking = GetActorCreature();
    int32_t blockA = handA;
    int32_t blockB = handB;
    if (drawn && handA < kWeaponHandLimit) {
        blocking = drawn;
        blockA = kWeaponBoneA;
        blockB = kWeaponBoneB;
    }
    Creature* weapon = attackerWeapon.Get();
    Creature* striking = weapon ? weapon : attacker.Get();
    const int32_t strikeA = weapon ? kWeaponBoneA : boneA;
    const int32_t strikeB = weapon ? kWeaponBoneB : boneB;
    return ClosestPointBetweenSegments(blocking, blockA, blockB, striking, strikeA, strikeB);
}

// The stored wear goes to the attacker's weapon, and the blocker's drawn weapon is passed 0.
void DefendBehavior::MakeBlockSpark()
{
    DamageWeapons(attackerWeapon.Get(), weaponDamage, DrawnWeapon(), 0, BlockContactPoint());
}
