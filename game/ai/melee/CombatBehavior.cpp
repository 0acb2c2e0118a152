/*
 * Runs a creature's fight as a state machine over sub-behaviours, together with two of them: the
 * maneuvering between attacks and the running attack. CombatBehavior starts one sub-behaviour,
 * waits for it to finish and picks the next by its name, while incoming attack and hit messages
 * can replace the running one at once. The parts talk through the shared melee record: attackNow
 * says why a maneuver ended, commitment says what may interrupt the creature, and tired, wasHit
 * and the counters steer the next choice. A fight ends by Finish, and the ended flag tells the
 * loss of the target from other reasons.
 */
#include "game/ai/melee/CombatBehavior.h"

#include "game/ai/melee/AttackBehavior.h"
#include "game/ai/melee/DefendBehavior.h"
#include "game/ai/melee/HitReactionBehaviors.h"
#include "game/ai/melee/MeleeHelpers.h"
#include "game/ai/melee/MoveToAttackBehavior.h"
#include "game/ai/toplevel/TopLevelBaseBehavior.h"
#include "game/ai/weapons/CreatureWeaponSet.h"
#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/GameRand.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/Symbol.h"

#include <cinttypes>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr float kSampleStep = 0.05f;
// Half a sample step, so that a sample lying right at the edge of the window is not dropped
// through rounding.
constexpr float kSampleSlack = 0.025f;
// The target must stay within this of the creature's region.
constexpr float kRegionReach = 10.0f;
// The interesting events of a dying and a dead creature.
constexpr int32_t kDyingEvent = 24;
constexpr int32_t kDeadEvent = 25;
// The value the state message carries before the target answers. It differs from the dying and
// dead events, so a target that gives no answer counts as alive.
constexpr int32_t kAskedState = 27;
constexpr int32_t kFightAwareness = 4;
// The attack classes the ignore rules tell apart.
constexpr int32_t kLightAttack = 3;
constexpr int32_t kHeavyAttack = 5;
constexpr int32_t kFullCommitment = 3;
// Keeping distance from an incoming blow.
constexpr uint32_t kKeepApart = 0x800;
// Contains kKeepApart. Clearing kKeepApart later takes back only 0x800 and leaves the 0x008 bit
// set.
constexpr uint32_t kKeepDistanceBits = 0x808;
constexpr float kKeepDistanceRate = 48.0f;
// An attacker without a weapon strikes between these bones; a weapon between its 2 and 3.
constexpr int32_t kBladeBoneA = 2;
constexpr int32_t kBladeBoneB = 3;
// The creature type of a weapon the maneuver may strike at.
constexpr int32_t kWeaponType = 9;
// Equal to kFullCommitment, so a creature in the middle of a hop disregards attacks and hits of
// every class.
constexpr int32_t kHopCommits = 3;
// The combat-move directions of the player's side steps.
constexpr int32_t kStepRight = 2;
constexpr int32_t kStepLeft = 3;
constexpr float kCirclingCone = 0.3926991f;
constexpr float kTinyStep = 1.0f / 3.4028235e38f;
constexpr float kClosingCos = 0.707f;
constexpr float kStuckShare = 0.1f;
// The running attack ends on this animation flag.
constexpr uint32_t kRunEndFlag = 0x800;


// The animations the maneuver's switching rules tell apart, each name classified once.
enum class MoveKey { kOther, kReady, kHopLeft, kHopRight, kHopBack, kLeft, kRight, kAttack, kGuard, kHitReaction,
                     kSwingBlocked };

bool Is(const char* name, const char* other)
{
    // strcmp needs two valid strings; CanSwitchAnimation turns null names away before it gets
    // here.
    return std::strcmp(name, other) == 0;
}

bool IsAnyOf(const char* name, std::initializer_list<const char*> names)
{
    for (const char* each : names)
        if (Is(name, each))
            return true;
    return false;
}

// Sorted by the first letter, so that a name is compared with a handful of keys at most.
MoveKey KeyOf(const char* name)
{
    // An empty name has the terminator as its first character and falls through to kOther, as
    // "advance" and "retreat" do by their spelling.
    switch (name[0]) {
    case 'r':
        if (Is(name, "ready") || Is(name, "ready_tired"))
            return MoveKey::kReady;
        return Is(name, "right") ? MoveKey::kRight : MoveKey::kOther;
    case 'l':
        return Is(name, "left") ? MoveKey::kLeft : MoveKey::kOther;
    case 'h':
        if (Is(name, "hop_left"))
            return MoveKey::kHopLeft;
        if (Is(name, "hop_right"))
            return MoveKey::kHopRight;
        return Is(name, "hop_back") ? MoveKey::kHopBack : MoveKey::kOther;
    case 's':
        if (Is(name, "swing_blocked"))
            return MoveKey::kSwingBlocked;
        // Attacks are recognised by their full names. A "swing6" or "special_attack_3" would be
        // kOther and follow the general switching rule, so a longer combo or table needs its names
        // added here.
        return IsAnyOf(name, {"swing1", "swing2", "swing3", "swing4", "swing5", "special_attack_1", "special_attack_2"})
                   ? MoveKey::kAttack
                   : MoveKey::kOther;
    case 'u':
        return IsAnyOf(name, {"unstoppable_1", "unstoppable_2"}) ? MoveKey::kAttack : MoveKey::kOther;
    case 'b':
        return IsAnyOf(name, {"block_high_center", "block_high_left", "block_high_right", "block_low_left",
                              "block_low_right"})
                   ? MoveKey::kGuard
                   : MoveKey::kOther;
    case 'd':
        return Is(name, "duck") ? MoveKey::kGuard : MoveKey::kOther;
    case 'g':
        return IsAnyOf(name, {"gethit_small_high_front", "gethit_small_mid_front", "gethit_small_high_back",
                              "gethit_small_mid_back", "gethit_large_high_front", "gethit_large_mid_front",
                              "gethit_large_high_back", "gethit_large_mid_back", "gethit_chained"})
                   ? MoveKey::kHitReaction
                   : MoveKey::kOther;
    case 'k':
        return IsAnyOf(name, {"knockdown_small_front", "knockdown_small_back", "knockdown_large_front",
                              "knockdown_large_back", "knockdown_corkscrew"})
                   ? MoveKey::kHitReaction
                   : MoveKey::kOther;
    default:
        return MoveKey::kOther;
    }
}

// The debug view of the fight: its markers and circles, and "DEFENSE" committed (2 and up), ready to
// defend, or neither.
constexpr vyk::Vec4 kFightColour{0.0f, 1.0f, 1.0f, 1.0f};
constexpr vyk::Vec4 kCommittedColour{1.0f, 0.0f, 0.0f, 1.0f};
constexpr vyk::Vec4 kCanDefendColour{0.0f, 1.0f, 0.0f, 1.0f};
constexpr vyk::Vec4 kCannotDefendColour{1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kFightMarkerSize = 8.0f;
constexpr int32_t kCommittedLevel = 2;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// combat

CombatBehavior::~CombatBehavior()
{
    // The sub-behaviour goes first: it may still reach the shared records this fight owns.
    SetSubBehavior(nullptr, nullptr);
    // Undoes the AddAttacker of StartFight, so that the mob does not keep counting a creature
    // whose fight is gone.
    if (melee && melee->mob)
        melee->mob->RemoveAttacker(GetActorCreature());
}

vyk::String CombatBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

// Answers true only for a fight that ended because its target died or vanished. A null pointer or
// another kind of behaviour fails the cast and gives false, as does a fight broken off because the
// target left the region.
bool CombatBehavior::HasEnded(vyk::Behavior* behavior)
{
    const auto* fight = dynamic_cast<const CombatBehavior*>(behavior);
    return fight && fight->ended;
}

void CombatBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const CombatInitData*>(initData);
    if (!record || !record->state || !record->tune) {
        Finish();
        return;
    }
    InitCombatActor(*record);
    target.Set(record->target);
    tune = record->tune;
    // StartFight uses melee without testing it, so the reset comes first here and in HandleResume.
    ResetCombatState();
    mayRun = record->mayRun;
    StartFight();
}

void CombatBehavior::StartFight()
{
    sampleTimer = 0.0f;
    ignoredAttack = -1;
    ended = false;
    Creature* creature = GetActorCreature();
    if (melee->mob)
        melee->mob->AddAttacker(creature);
    // Running in needs the consent of both the caller and the tune.
    const bool run = mayRun && tune->MayRun();
    const bool canAttack = CanAttackNow(false);
    if (canAttack && run) {
        AttackStateMsg busy;
        if (Creature* fought = Target())
            fought->HandleMsg(busy);
        // CombatBehavior reports its target even between attacks, so this keeps the running attack
        // for a target that names no opponent of its own.
        if (!busy.target) {
            StartSub(vyk::CreateBehaviorOf<RunningAttackBehavior>);
            return;
        }
    }
    const float r = MeleeRoll100();
    if (canAttack && r <= tune->AttackChance())
        StartSub(vyk::CreateBehaviorOf<AttackBehavior>);
    else
        StartSub(vyk::CreateBehaviorOf<ManeuverBehavior>);
}

bool CombatBehavior::SubIs(const char* name)
{
    vyk::Behavior* sub = SubBehavior();
    return sub && sub->Name() == name;
}

void CombatBehavior::SampleTarget(float dt)
{
    melee->clock += dt;
    sampleTimer += dt;
    if (sampleTimer < kSampleStep)
        return;
    // The timer restarts from 0 and drops the remainder: at 0.03 per tick, samples fall 0.06
    // apart. Each sample carries its own time, so uneven spacing does no harm.
    sampleTimer = 0.0f;
    Creature* fought = Target();
    melee->samples.Add(TargetSample{melee->clock, fought ? fought->Position() : vyk::Vec3()});
    const float window = tune->SampleWindow() + kSampleSlack;
    // Samples are added at the end, so the oldest is at index 0 and trimming stops at the first
    // one young enough. With a window of 0.5, samples older than 0.525 go.
    while (melee->samples.Count() > 0 && melee->clock - melee->samples[0].time > window)
        melee->samples.RemoveAt(0);
}

void CombatBehavior::DrawDebugShapes(vyk::RenderDevice& device) const
{
    const Creature* creature = GetActorCreature();
    if (!creature || !melee)
        return;
    vyk::DebugDraw::Marker(creature->Position(), kFightMarkerSize, kFightColour, creature->Rotation().z, false);
    if (const Creature* fought = Target(); fought && tune)
        vyk::DebugDraw::Circle(fought->Position(), tune->CombatRadius(), kFightColour);
    if (!melee->samples.IsEmpty()) {
        vyk::DebugDraw::Marker(melee->samples[0].position, kFightMarkerSize, kFightColour, 0.0f, false);
        vyk::DebugDraw::Marker(PredictedTargetPosition(), kFightMarkerSize, kFightColour, 0.0f, false);
    }
    // Commitment is looked at first, so a committed creature shows as committed even while
    // canDefend is set.
    const vyk::Vec4& colour = melee->commitment >= kCommittedLevel ? kCommittedColour
                              : melee->canDefend                     ? kCanDefendColour
                                                                     : kCannotDefendColour;
    device.PrintAtWorld(creature->Position(), colour, "DEFENSE");
}

// Extends the movement between the two oldest samples up to the present clock, so it lags behind a
// target that has since turned. If the target was at 0 at time 1.00 and at 0.5 at time 1.05, its
// speed is 10, and at 1.50 it is expected at 5. A single sample gives its own position, none the
// origin.
vyk::Vec3 CombatBehavior::PredictedTargetPosition() const
{
    if (!melee || melee->samples.Count() == 0)
        return {};
    const TargetSample& oldest = melee->samples[0];
    if (melee->samples.Count() < 2)
        return oldest.position;
    const TargetSample& next = melee->samples[1];
    const float span = next.time - oldest.time;
    const vyk::Vec3 velocity = span > 0.0f ? (next.position - oldest.position) * (1.0f / span) : vyk::Vec3();
    return oldest.position + velocity * (melee->clock - oldest.time);
}

void CombatBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !melee)
        return;
    // Sampling, head tracking and the post-hit window go on while a sub-behaviour runs; only the
    // choice of the next one waits for it to finish.
    SampleTarget(msg.dt);
    if (melee->headTracker.running)
        melee->headTracker.Update(msg.dt);
    // The window closes on the tick in which the timer reaches 0. After that the outer test skips
    // the countdown until the timer is set again.
    if (melee->postHitTimer > 0.0f) {
        melee->postHitTimer -= msg.dt;
        if (melee->postHitTimer <= 0.0f)
            melee->postHitWindow = false;
    }
    if (!IsSubBehaviorFinished())
        return;
    Creature* fought = Target();
    // A target deleted mid-fight ends the fight as its death does.
    if (!fought)
        ended = true;
    if (ended) {
        Finish();
        return;
    }
    Creature* creature = GetActorCreature();
    const RegionDBase* region = creature ? creature->HomeRegion() : nullptr;
    // A creature without a home region may follow its target anywhere. The target is known to
    // exist here, because a missing one has set ended and returned above.
    if (region && !region->TouchesSphere(fought->Position(), kRegionReach)) {
        Finish();
        return;
    }
    ChooseNextSub();
}

void CombatBehavior::ChooseNextSub()
{
    vyk::Behavior* done = SubBehavior();
    const vyk::String name = done ? done->Name() : vyk::String();
    if (name == ManeuverBehavior::kBehaviorName) {
        const bool attack = melee->attackNow;
        // The flag is used up here. A maneuver that finished without it was stuck or had lost its
        // target, and then the whole fight ends.
        melee->attackNow = false;
        if (!attack) {
            Finish();
            return;
        }
        melee->tired = false;
        // If attacking is not possible at the moment, another maneuver starts, and its Init sets
        // the maneuver timer again.
        if (CanAttackNow(false))
            StartSub(vyk::CreateBehaviorOf<AttackBehavior>);
        else
            StartSub(vyk::CreateBehaviorOf<ManeuverBehavior>);
    } else if (name == AttackBehavior::kBehaviorName || name == RunningAttackBehavior::kBehaviorName) {
        StartSub(vyk::CreateBehaviorOf<ManeuverBehavior>);
    } else if (name == DefendBehavior::kBehaviorName) {
        const bool counter = melee->counterPending && CanAttackNow(false);
        melee->counterPending = false;
        if (counter)
            StartSub(vyk::CreateBehaviorOf<AttackBehavior>);
        else
            StartSub(vyk::CreateBehaviorOf<ManeuverBehavior>);
    } else if (name == CombatGetHitBehavior::kBehaviorName) {
        melee->tired = false;
        melee->swingCount = 0;
        melee->blockCount = 0;
        // HandleAttackStopping clears wasHit during the reaction. If the attacker has broken off
        // by now, the creature goes back to maneuvering instead of raising its defence.
        if (melee->wasHit)
            StartSub(vyk::CreateBehaviorOf<DefendBehavior>);
        else
            StartSub(vyk::CreateBehaviorOf<ManeuverBehavior>);
    } else {
        DebugPrint("%s : no handling of transfer from combat subbehavior %s @ 0x%" PRIxPTR "\n",
                   CreatureNameOf(GetActorCreature()), name.CText(), reinterpret_cast<uintptr_t>(done));
        // No follow-up is known for this name, so the fight is closed rather than left standing on
        // a finished sub-behaviour.
        Finish();
    }
}

bool CombatBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = kFightingState;
    return true;
}

bool CombatBehavior::HandleAttackState(AttackStateMsg& msg)
{
    msg.attacking = 0;
    msg.target = Target();
    msg.weapon = DrawnWeapon();
    msg.blockCount = 0;
    return true;
}

bool CombatBehavior::HandleQueryAwareness(QueryAwarenessMsg& msg)
{
    msg.awareness = kFightAwareness;
    return true;
}

bool CombatBehavior::HandleStealthKillQuery(StealthKillQueryMsg& msg)
{
    msg.allowed = false;
    return true;
}

// Turns down an announced attack. The id is kept so that HandleGetHit can give the blow belonging
// to it a result of 0, and the cleared fields tell whoever reads the message next.
void CombatBehavior::Ignore(AttackStartingMsg& msg)
{
    ignoredAttack = msg.attackId;
    msg.active = 0;
    msg.unblocked = 0;
}

bool CombatBehavior::HandleAttackStarting(AttackStartingMsg& msg)
{
    if (!melee || !steering)
        return true;
    // Only the latest announcement can be ignored; a new one, even an inactive one, forgets the id
    // before it.
    ignoredAttack = -1;
    if (!msg.active) {
        steering->test.flags &= ~kKeepApart;
        return true;
    }
    const int32_t commitment = melee->commitment;
    const int32_t attackClass = msg.attackClass;
    bool defend = false;
    // Full commitment disregards every class, commitment 2 those below heavy, commitment 1 only
    // the light class. At commitment 2 an attack of class 4 is ignored, while one of class 5 goes
    // on to the tests below.
    if (TakesNoDamage(state) || commitment >= kFullCommitment || (commitment == 2 && attackClass < kHeavyAttack) ||
        (commitment == 1 && attackClass == kLightAttack)) {
        Ignore(msg);
    } else if (attackClass == kLightAttack) {
        // A light attack during a hit reaction is answered without remembering its id, so unlike
        // an ignored one it can still land in HandleGetHit. Outside a hit reaction it is defended
        // against even when canDefend is false.
        if (SubIs(CombatGetHitBehavior::kBehaviorName)) {
            msg.active = 0;
            msg.unblocked = 0;
        } else {
            defend = true;
        }
    } else if (melee->canDefend) {
        defend = true;
    } else if (SubIs(CombatGetHitBehavior::kBehaviorName) && attackClass < kHeavyAttack) {
        Ignore(msg);
    }
    // Distance is kept whatever was decided above, but only from the creature's own target and
    // only for a known reach. ManeuverBehavior::Move applies the test through steering->active.
    if (msg.attacker && msg.attacker == Target() && msg.reach > 0.0f) {
        vyk::TargetTest& test = steering->test;
        test.flags |= kKeepDistanceBits;
        test.longitudinalRate = kKeepDistanceRate;
        test.preferredDistance = msg.reach;
        steering->active = &test;
    }
    if (defend)
        StartSub(vyk::CreateBehaviorOf<DefendBehavior>);
    return true;
}

void CombatBehavior::ShowInvulnerableBlock()
{
    const AttackStartingMsg& last = combatState->lastAttack;
    // A negative id means that no attack has been announced, so there is no place to show the
    // block at.
    if (last.attackId < 0)
        return;
    vyk::Vec3 a;
    vyk::Vec3 b;
    if (last.weapon) {
        a = last.weapon->GetBonePosition(int16_t(kBladeBoneA), false);
        b = last.weapon->GetBonePosition(int16_t(kBladeBoneB), false);
    } else if (last.attacker) {
        a = last.attacker->GetBonePosition(int16_t(last.boneA), false);
        b = last.attacker->GetBonePosition(int16_t(last.boneB), false);
    } else {
        return;
    }
    // The effect goes midway between the two striking bones, taken from the weapon if there is one
    // and otherwise from the attacker's own body.
    PlayBlockSoundAndEffect(last.weapon, DrawnWeapon(), (a + b) * 0.5f);
}

bool CombatBehavior::HandleGetHit(GetHitMsg& msg)
{
    // The remembered id holds for one hit only, so it is copied and cleared before any of the
    // returns.
    const int32_t ignored = ignoredAttack;
    ignoredAttack = -1;
    if (!melee || !combatState)
        return true;
    if (TakesNoDamage(state)) {
        ShowInvulnerableBlock();
        msg.result = 0;
        return true;
    }
    const AttackStartingMsg& last = combatState->lastAttack;
    const int32_t commitment = melee->commitment;
    // The class rules of the announcement are applied again with the present commitment, which may
    // have changed since. A hit whose id was ignored, or one too light for the commitment, gets a
    // result of 0, which also ends an AttackBehavior's chain on the other side.
    if (last.attackId != ignored && commitment < kFullCommitment &&
        (commitment != 2 || last.attackClass >= kHeavyAttack) && (commitment != 1 || last.attackClass != kLightAttack)) {
        // The reaction has to be started before the message is passed on, so that SubBehavior is
        // the new reaction, which then handles the blow.
        StartSub(vyk::CreateBehaviorOf<CombatGetHitBehavior>);
        return DispatchMsgToBehaviorChain(SubBehavior(), msg, GetActorCreature());
    }
    msg.result = 0;
    return true;
}

bool CombatBehavior::HandleMissileImpact(MissileImpactMsg& msg)
{
    // A missile has no attack class to compare, so commitments 1 and 2 do not hold it off; only
    // one above 2 does.
    if (!melee || TakesNoDamage(state) || melee->commitment > 2) {
        msg.result = 0;
        return true;
    }
    StartSub(vyk::CreateBehaviorOf<CombatGetHitBehavior>);
    return DispatchMsgToBehaviorChain(SubBehavior(), msg, GetActorCreature());
}

bool CombatBehavior::HandleAttackStopping(AttackStoppingMsg&)
{
    if (steering)
        steering->test.flags &= ~kKeepApart;
    // With the attacker done, the reaction is followed by a maneuver and not by a defence; see
    // ChooseNextSub.
    if (melee && SubIs(CombatGetHitBehavior::kBehaviorName))
        melee->wasHit = false;
    return true;
}

bool CombatBehavior::HandleInterestingEvent(InterestingEventMsg& msg)
{
    // Only the death of this fight's own target matters; events from others and of other kinds
    // leave the fight alone.
    if (!msg.source || msg.source != Target() || (msg.kind != kDyingEvent && msg.kind != kDeadEvent))
        return false;
    if (combatState && combatState->startPhase == 0) {
        for (vyk::Set<WeakCreature>& set : combatState->deadTargets)
            set.Insert(WeakCreature(msg.source));
    }
    // This only marks the fight. HandleProcess finishes it once the running sub-behaviour is done,
    // so a swing under way is played to its end.
    ended = true;
    return true;
}

bool CombatBehavior::HandleSuspend(SuspendMsg&)
{
    // The sub-behaviour's destructor works on melee and its mob, so it goes before the creature is
    // taken off the mob's list.
    SetSubBehavior(nullptr, nullptr);
    if (melee && melee->mob)
        melee->mob->RemoveAttacker(GetActorCreature());
    return false;
}

bool CombatBehavior::HandleResume(ResumeMsg&)
{
    if (!melee)
        return false;
    CreatureStateMsg asked;
    asked.state = kAskedState;
    if (Creature* fought = Target())
        fought->HandleMsg(asked);
    // The target is looked up again after the message, and a missing one is treated like one that
    // is dying or dead.
    if (!Target() || asked.state == kDyingEvent || asked.state == kDeadEvent) {
        ended = true;
    } else {
        ResetCombatState();
        StartFight();
    }
    StartSub(vyk::CreateBehaviorOf<ManeuverBehavior>);
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// maneuver

ManeuverBehavior::~ManeuverBehavior()
{
    // A maneuver can be replaced in the middle of a hop; without this the hop's commitment would
    // stay behind and go on warding off hits.
    if (melee)
        melee->commitment = 0;
}

void ManeuverBehavior::DrawDebugShapes(vyk::RenderDevice&) const
{
    const Creature* fought = Target();
    if (!fought || !tune)
        return;
    const float optimal = tune->Float(MeleeCombatTune::kOptimalRange);
    const float tolerance = tune->Float(MeleeCombatTune::kRangeTolerance);
    for (const float radius : {optimal - tolerance, optimal, optimal + tolerance})
        vyk::DebugDraw::Circle(fought->Position(), radius, kFightColour);
}

vyk::String ManeuverBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void ManeuverBehavior::Init(const void* initData)
{
    if (!InitMeleeSub(*this, initData))
        return;
    // Marks the current animation as over, so that the first HandleProcess may play its own choice
    // whatever CanSwitchAnimation would say.
    state->animFlags = ActorStateData::kAnimEnded;
    maneuverTimer = tune->Float(MeleeCombatTune::kManeuverTime);
    hopCooldown = tune->Float(MeleeCombatTune::kHopCooldown);
    // Below any positive band, so the first tick cannot pass for a crossing in ApproachRoll.
    lastDistance = -1.0f;
    circle = 0;
    circleTimer = 0.0f;
    standing = false;
    // Commitment set by others is kept apart from that of the hops, so that Play can drop the one
    // without losing the other.
    externalCommitment = melee->commitment;
    ownCommitment = 0;
    melee->attackNow = false;
    // A tired creature stands still for its own length of time. Being told by the mob to circle
    // ends that early.
    if (melee->tired) {
        standing = true;
        maneuverTimer = tune->Float(MeleeCombatTune::kTiredManeuverTime);
    }
}

bool ManeuverBehavior::RollHop()
{
    // The cooldown is tested first, so no random number is drawn while it runs.
    return hopCooldown <= 0.0f && MeleeRoll100() < tune->Float(MeleeCombatTune::kHopChance);
}

void ManeuverBehavior::Play(const char* name)
{
    PlayAnimation(name);
    ownCommitment = IsHopAnimation(vyk::String::FromText(name)) ? kHopCommits : 0;
    // The larger of the two counts. With an external commitment of 1, a hop raises it to 3 and the
    // next ordinary animation brings it back to 1.
    melee->commitment = externalCommitment > ownCommitment ? externalCommitment : ownCommitment;
}

bool ManeuverBehavior::MayEndNow() const
{
    // A hop is played out before the maneuver may end; other animations can be left at any moment.
    return (state->animFlags & ActorStateData::kAnimEnded) || !IsHopAnimation(state->animName);
}

// Picks by distance first and by circling second, with some hold so that the creature does not
// waver at the edge of a band. With an optimal range of 100 and a tolerance of 20, it starts to
// advance beyond 120 and goes on down to 100, and starts to retreat below 80 and goes on up to
// 100.
const char* ManeuverBehavior::ChooseAnimation(float distance)
{
    const float optimal = tune->Float(MeleeCombatTune::kOptimalRange);
    const float tolerance = tune->Float(MeleeCombatTune::kRangeTolerance);
    const bool hop = RollHop();
    if (standing)
        return melee->tired ? "ready_tired" : "ready";
    if (distance > optimal + tolerance)
        return "advance";
    const bool neverRetreat = tune->Word(MeleeCombatTune::kNeverRetreat) != 0;
    // A creature that never retreats does not begin to, but the second half still lets a "retreat"
    // already playing go on.
    if ((distance < optimal - tolerance && !neverRetreat) || (state->animName == "retreat" && distance < optimal))
        return hop ? "hop_back" : "retreat";
    if (state->animName == "advance" && distance > optimal)
        return "advance";
    if (circle == 1)
        return hop ? "hop_right" : "right";
    if (circle == 2)
        return hop ? "hop_left" : "left";
    return "ready";
}

bool ManeuverBehavior::CanSwitchAnimation(const vyk::String& current, const vyk::String& wanted)
{
    return CanSwitchAnimation(current.CText(), wanted.CText());
}

// Decides whether an animation may be cut short for another; one that has ended is not asked about
// here. The tests run from special cases to a general rule, so their order matters.
bool ManeuverBehavior::CanSwitchAnimation(const char* current, const char* wanted)
{
    // The same name is refused so that a looping choice, made afresh each tick, does not restart
    // its animation.
    if (!current || !wanted || Is(wanted, current))
        return false;
    const MoveKey now = KeyOf(current);
    const MoveKey want = KeyOf(wanted);
    const bool side = want == MoveKey::kLeft || want == MoveKey::kRight;
    // Side steps wait for the ready animation to end.
    if (side && now == MoveKey::kReady)
        return false;
    const bool hopping = now == MoveKey::kHopLeft || now == MoveKey::kHopRight;
    // Hops do not cut in on anything, so a rolled hop starts only if the current animation has
    // ended in that tick, or by a direct call of Play.
    if (want == MoveKey::kHopLeft || want == MoveKey::kHopRight || want == MoveKey::kHopBack || (side && hopping))
        return false;
    if ((want == MoveKey::kLeft && (now == MoveKey::kRight || now == MoveKey::kHopRight)) ||
        (want == MoveKey::kRight && (now == MoveKey::kLeft || now == MoveKey::kHopLeft)))
        return false;
    if (want == MoveKey::kSwingBlocked)
        return false;
    // An attack may replace anything but the blocked swing, a hit reaction included.
    if (want == MoveKey::kAttack)
        return now != MoveKey::kSwingBlocked;
    // What is left may cut in unless it is a guard or would cut short a hit reaction: "advance"
    // can turn into "retreat" at once.
    return want != MoveKey::kGuard && now != MoveKey::kHitReaction;
}

// The chance of circling direction 2, by the memory of earlier turns. Memory 0 gives 1/2, -1 gives
// 1/4, -2 gives 1/8, and on the other side 1 gives 3/4 and 2 gives 7/8.
float ManeuverBehavior::CircleTwoChance(int32_t memory)
{
    if (memory <= 0)
        return 1.0f / std::ldexp(1.0f, -memory + 1);
    return 1.0f - 1.0f / std::ldexp(1.0f, memory + 1);
}

// Negative values count turns in a row in direction 2, positive ones in direction 1, and a change
// of direction goes back to 0. Two turns in direction 2 lead from 0 to -2, which leaves a third a
// chance of only 1/8.
int32_t ManeuverBehavior::NextCircleMemory(int32_t memory, int32_t direction)
{
    if (direction == 2)
        return memory < 0 ? memory - 1 : (memory == 0 ? -1 : 0);
    return memory > 0 ? memory + 1 : (memory == 0 ? 1 : 0);
}

void ManeuverBehavior::UpdateCircling(float dt)
{
    const int32_t before = circle;
    const int32_t told = melee->mob ? melee->mob->GetCircleDirection(GetActorCreature()) : 0;
    const float minTime = tune->Float(MeleeCombatTune::kMinCircleTime);
    const float maxTime = tune->Float(MeleeCombatTune::kMaxCircleTime);
    if (told == 1 || told == 2) {
        // The mob's answer is swapped: 1 makes the creature circle in direction 2, which is
        // "left", and 2 in direction 1, which is "right". Such an order also wakes a tired
        // creature.
        circle = told == 1 ? 2 : 1;
        if (melee->tired) {
            melee->tired = false;
            standing = false;
        }
        if (circleTimer < minTime)
            circleTimer = minTime;
    } else {
        circleTimer -= dt;
        if (circleTimer < 0.0f && !melee->tired) {
            if (circle != 0) {
                circle = 0;
                // Between two spells of circling comes a pause of 0.25 to 2.23.
                circleTimer = float(GameRand::Next() % 100) * 0.02f + 0.25f;
            } else {
                standing = false;
                // When this roll fails, the timer stays below 0 and the roll is repeated on the
                // next tick, so the chance applies per tick.
                if (MeleeRoll100() < tune->Float(MeleeCombatTune::kCircleChance)) {
                    const float p = CircleTwoChance(melee->circleMemory);
                    circle = MeleeRoll100() < p * 100.0f ? 2 : 1;
                    circleTimer = minTime + float(GameRand::Next()) / float(GameRand::kMax) * (maxTime - minTime);
                }
            }
        }
    }
    // Counted once per change of direction, not per tick, and for turns ordered by the mob as
    // well.
    if (circle != before && circle != 0)
        melee->circleMemory = int8_t(NextCircleMemory(melee->circleMemory, circle));
}

vyk::Vec3 ManeuverBehavior::CirclingStep(const vyk::Vec3& step, const vyk::Vec3& toTarget)
{
    const float flat = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y);
    // At the target's own spot there is no direction to pull in, and dividing by flat would fail.
    if (!(flat > 0.0f))
        return step;
    // Stepping across the line to the target pushes the creature out to sqrt(F^2 + D^2); pulling it in by
    // the difference keeps its distance while it circles.
    const float length = step.Length();
    // At a distance of 12, a sideways step of 5 would end at sqrt(144 + 25) = 13, so the step is
    // drawn in by 1.
    const float pull = std::sqrt(flat * flat + length * length) - flat;
    return step + vyk::Vec3{toTarget.x / flat, toTarget.y / flat, 0.0f} * pull;
}

void ManeuverBehavior::ApproachRoll(float distance)
{
    const float band = tune->Float(MeleeCombatTune::kOptimalRange) - tune->Float(MeleeCombatTune::kRangeTolerance);
    // Rolls only on the tick in which the creature crosses the inner edge of the band. With the
    // edge at 80, going from 85 to 78 rolls and going on from 78 to 70 does not.
    if (lastDistance >= band && band > distance && !standing) {
        const float r = MeleeRoll100();
        const float stand = tune->Float(MeleeCombatTune::kStandGroundChance);
        const char* choice = "maneuver";
        // One roll is shared out in turn: with 30 for standing and 50 for attacking, 10 stands its
        // ground, 60 attacks and 85 goes on maneuvering.
        if (r < stand) {
            circle = 0;
            standing = true;
            const float minTime = tune->Float(MeleeCombatTune::kMinCircleTime);
            const float maxTime = tune->Float(MeleeCombatTune::kMaxCircleTime);
            circleTimer = minTime + float(GameRand::Next()) / float(GameRand::kMax) * (maxTime - minTime);
            choice = "stand ground";
        } else if (r - stand < tune->Float(MeleeCombatTune::kApproachAttackChance)) {
            melee->attackNow = true;
            choice = "attack";
        }
        MeleeCombatMessage("%s : chose to %s on approach", CreatureNameOf(GetActorCreature()), choice);
    }
    lastDistance = distance;
}

// Applies one tick of the animation's movement. The target must exist; HandleProcess has tested
// for it.
void ManeuverBehavior::Move(float dt)
{
    Creature* creature = GetActorCreature();
    Creature* fought = Target();
    float step = dt;
    vyk::AnimMotion motion;
    // These flags are read on the next tick, when HandleProcess asks whether the animation has
    // ended.
    state->animFlags = uint32_t(creature->AdvanceAnimation(step, &motion));
    const vyk::Vec3 to = fought->Position() - creature->Position();
    const float flat = std::sqrt(to.x * to.x + to.y * to.y);
    const float toHeading = std::atan2(to.y, to.x);
    const float heading = creature->Rotation().z;
    const bool circling = state->animName == "left" || state->animName == "right";
    const bool aligned = circling && std::fabs(WrappedAngle(toHeading - heading)) < kCirclingCone;
    vyk::Matrix turn;
    // While circling and nearly facing the target, the step is turned by the exact bearing instead
    // of the heading, so that sideways means square to the line between the two.
    turn.SetEuler(vyk::Vec3{0.0f, 0.0f, aligned ? toHeading : heading});
    vyk::Vec3 translation;
    turn.RotateVector(motion.translation, &translation);
    if (aligned)
        translation = CirclingStep(translation, to);
    vyk::Vec3 rotation = creature->Rotation();
    rotation.z += motion.rotation.z;
    if (steering && steering->active) {
        const vyk::Vec3 proposed = creature->Position() + translation;
        vyk::Vec3 corrected = proposed;
        vyk::Vec3 angles = rotation;
        steering->active->AlignToEntity(&corrected, &angles, fought->GetAnimationInst(), dt);
        // Only the corrected position is used. The steering works on a copy of the angles, so what
        // it does to them is dropped.
        translation += corrected - proposed;
    }
    creature->SetRotation(rotation);
    if (!state->walker) {
        creature->SetPosition(creature->Position() + translation);
        return;
    }
    const vyk::Vec3 before = creature->Position();
    MoveBy(translation);
    const float length = translation.Length();
    if (length <= kTinyStep || flat <= 0.0f)
        return;
    const float flatStep = std::sqrt(translation.x * translation.x + translation.y * translation.y);
    const float closing =
        flatStep > 0.0f ? (translation.x * to.x + translation.y * to.y) / (flatStep * flat) : 0.0f;
    // Stuck means heading within about 45 degrees of the target while covering less than a tenth
    // of the step: 0.3 of an intended 5 is too little. Unless attackNow is set, CombatBehavior
    // then ends the fight. The walker can stop a step, so this is tested only with one.
    if (closing > kClosingCos && (creature->Position() - before).Length() < kStuckShare * length)
        Finish();
}

void ManeuverBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !melee || !state)
        return;
    Creature* creature = GetActorCreature();
    if (!creature || !Target()) {
        Finish();
        return;
    }
    const float dt = msg.dt;
    const PolarTriple polar = PolarToTarget();
    if (hopCooldown > 0.0f)
        hopCooldown -= dt;
    ApproachRoll(polar.distance);
    UpdateCircling(dt);

    maneuverTimer -= dt;
    if (maneuverTimer <= 0.0f) {
        // Time is up. The flag stays set over the following ticks, so a hop can finish before the
        // maneuver ends in an attack.
        melee->attackNow = true;
    } else {
        AttackStateMsg armed;
        Target()->HandleMsg(armed);
        if (armed.weapon) {
            CreatureTypeMsg type;
            armed.weapon->HandleMsg(type);
            if (type.type == kWeaponType && CanAttackNow(false))
                melee->attackNow = true;
        }
    }
    if (melee->attackNow) {
        if (MayEndNow()) {
            Finish();
            return;
        }
    } else {
        const vyk::String wanted = vyk::String::FromText(ChooseAnimation(polar.distance));
        if ((state->animFlags & ActorStateData::kAnimEnded) || CanSwitchAnimation(state->animName, wanted))
            Play(wanted.CText());
    }

    float turn = polar.angle;
    // A turn towards the target is spread over ticks: with a step of 0.1, an angle of 0.5 takes
    // five.
    vyk::ClampFloatAbs(&turn, tune->TurnStep());
    vyk::Vec3 rotation = creature->Rotation();
    rotation.z = WrappedAngle(rotation.z + turn);
    creature->SetRotation(rotation);

    Move(dt);
    // Move may have finished the maneuver because the creature was stuck.
    if (IsFinished())
        return;
    auto* top = dynamic_cast<TopLevelBaseBehavior*>(creature->TopBehavior());
    if (top && top->IsTargetLost(Target()) && MayEndNow())
        Finish();
}

bool ManeuverBehavior::HandleAttackStarting(AttackStartingMsg& msg)
{
    if (!melee || !melee->tired || !standing || msg.attackClass != kLightAttack || !msg.active)
        return false;
    // A light attack on a tired creature that stands still starts its rest over. In other cases
    // the answer is false and nothing changes.
    maneuverTimer = tune->Float(MeleeCombatTune::kTiredManeuverTime);
    return true;
}

bool ManeuverBehavior::HandleCombatMove(CombatMoveMsg& msg)
{
    if (!melee || !state)
        return true;
    // The player's side step ends the circling, even when no answering step follows.
    if (circle != 0)
        circle = 0;
    if (melee->tired || !IsReadyAnimation(state->animName))
        return true;
    const bool hop = RollHop();
    // A tune that does not let the creature circle leaves it only hops as an answer.
    const bool sideways = tune->Float(MeleeCombatTune::kCircleChance) > 0.0f;
    const char* move = nullptr;
    if (msg.direction == kStepRight)
        move = hop ? "hop_right" : (sideways ? "right" : nullptr);
    else if (msg.direction == kStepLeft)
        move = hop ? "hop_left" : (sideways ? "left" : nullptr);
    if (move)
        Play(move);
    return true;
}

bool ManeuverBehavior::HandleSetHitLevel(SetHitLevelMsg& msg)
{
    if (!melee)
        return true;
    // Only the outside part is replaced, so a level of 1 arriving during a hop leaves the
    // commitment at 3 until the hop is over.
    externalCommitment = msg.hitLevel;
    melee->commitment = externalCommitment > ownCommitment ? externalCommitment : ownCommitment;
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// running attack

RunningAttackBehavior::~RunningAttackBehavior()
{
    // Does nothing if the run has already stopped its overlay or did not get as far as starting
    // one.
    StopOverlay();
    if (melee && melee->mob)
        melee->mob->ClearEngaged(GetActorCreature());
}

vyk::String RunningAttackBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void RunningAttackBehavior::StopOverlay()
{
    if (!m_started)
        return;
    // Cleared first, which lets both HandleProcess and the destructor call this while the request
    // goes out once.
    m_started = false;
    Creature* creature = GetActorCreature();
    if (vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr)
        animation->RequestState(-1, static_cast<vyk::AnimOwner*>(creature), kOverlayMachine);
}

void RunningAttackBehavior::Init(const void* initData)
{
    if (!InitMeleeSub(*this, initData))
        return;
    Creature* creature = GetActorCreature();
    if (melee->mob)
        melee->mob->SetEngaged(creature);
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    const int32_t overlay = animation ? animation->FindState(vyk::Symbol::FromText("runningattack")) : -1;
    // Without an animation instance or the overlay state there is no running attack; it finishes
    // before any animation is played, and the destructor releases the engagement.
    if (overlay < 0) {
        Finish();
        return;
    }
    PlayAnimation("run");
    animation->RequestState(overlay, static_cast<vyk::AnimOwner*>(creature), kOverlayMachine);
    m_started = true;
}

void RunningAttackBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !state)
        return;
    Creature* creature = GetActorCreature();
    Creature* fought = Target();
    if (!creature || !fought) {
        Finish();
        return;
    }
    float step = msg.dt;
    vyk::AnimMotion motion;
    state->animFlags = uint32_t(creature->AdvanceAnimation(step, &motion));
    const vyk::Vec3 to = fought->Position() - creature->Position();
    const float distance = to.Length();
    float length = motion.translation.Length();
    // The animation gives only the length of the step; the direction is straight at the target.
    // The step is cut so that the creature halts at kClosest: if that were 30, a step of 5 from a
    // distance of 32 would become 2.
    if (distance <= kClosest)
        length = 0.0f;
    else if (length > distance - kClosest)
        length = distance - kClosest;
    if (length > 0.0f) {
        // Over the walker when there is one; without, straight, as the actor layer's animation step moves.
        const vyk::Vec3 step = to * (length / distance);
        if (state->walker)
            MoveBy(step);
        else
            creature->SetPosition(creature->Position() + step);
    }
    float turn = HeadingTo(fought->Position());
    // The turn is limited by time here, so its speed does not depend on the tick length.
    vyk::ClampFloatAbs(&turn, msg.dt * kTurnRate);
    vyk::Vec3 rotation = creature->Rotation();
    rotation.z = WrappedAngle(rotation.z + turn);
    creature->SetRotation(rotation);
    // The run lasts until its animation raises this flag, even if the creature has already reached
    // the target.
    if (state->animFlags & kRunEndFlag) {
        StopOverlay();
        Finish();
    }
}

bool RunningAttackBehavior::HandleNotifyEnemyOfAttack(NotifyEnemyOfAttackMsg& msg)
{
    // Each announcement gets a new id, unlike the swings of a combo, which share one.
    AnnounceAttack(*this, msg.attack, NextAttackId());
    return true;
}

bool RunningAttackBehavior::HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg)
{
    if (!melee)
        return true;
    GetHitMsg& hit = msg.hit;
    FillHitWeapon(hit);
    Creature* fought = Target();
    // A tune without per-swing hit regions gives the run nothing to land with: the blow misses.
    AttackRegion reach{};
    // The blow borrows the hit region of the first combo swing.
    if (fought && tune->ComboHitPos(0, reach) && IsInRegion(PolarToTarget(), reach)) {
        fought->HandleMsg(hit);
        ShowEnemyHit(fought, "RUNNING");
    }
    // Done for a hit and a miss alike. The result of the blow is not looked at, since a running
    // attack has no follow-up.
    melee->canDefend = true;
    melee->commitment = 0;
    return true;
}
