/*
 * Takes a creature from being held, through flight, to the ground, as a chain of behaviours in
 * which the next stage runs as the sub-behaviour of the last. A held creature waits for a FallMsg;
 * Release starts a flight along a trajectory or a plain fall, and both start the landing once they
 * reach their end. Finishing travels back up: the landing ends, the flight notices in Landing, and
 * the holder ends after the flight. Health, death kind and walker are shared through the state
 * record, while landing animation and fatal flag are handed on in init records.
 */
#include "game/ai/throw/HeldBehaviors.h"

#include "game/ai/actor/Actor.h"
#include "game/ai/combat/MeleeCombatBase.h"
#include "game/messages/GameDebugFlags.h"
#include "game/messages/Trajectory.h"
#include "game/planning/walker/Polywalker.h"
#include "vykAnim/runtime/AnimInst.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

namespace {

// The state every held, thrown and falling creature answers.
constexpr int32_t kHeldState = 3;
// The bone "FAILED TRAJECTORY" shows at.
constexpr int16_t kFailedLabelBone = 16;
constexpr uint32_t kContactMask = 0xFFFFFFFF;
// A reported contact's sides are neither triangle nor sphere.
constexpr int32_t kReportedSide = vyk::ProbeResult::kNone;
// The reaction index whose drop depends on the decapitation switch.
constexpr int32_t kDecapitationIndex = 8;
constexpr int32_t kReactionCount = 9;

const vyk::Vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const vyk::Vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};

struct GrabReactionRow {
    const char* looping;
    const char* final;
    const char* drop;
    const char* land;
};

// Indexed by the endType of GrabAttackReactMsg, so the order of the rows is part of what the
// sender relies on. Index 4, for example, loops the polearm stab but ends, drops and lands with
// the sword skewer. Rows 5 to 8 have no looping animation and hold an empty string.
constexpr GrabReactionRow kGrabReactions[kReactionCount] = {
    {"grabbed_react_hand_choke", "grabbed_idle", "grabbed_react_release_drop", "grabbed_react_release_land"},
    {"grabbed_react_sword_pummel", "grabbed_react_throw", "grabbed_react_throw_drop", "grabbed_react_throw_land"},
    {"grabbed_react_dagger_belly_stab", "grabbed_react_throw", "grabbed_react_throw_drop", "grabbed_react_throw_land"},
    {"grabbed_react_mace_groin_cleave", "grabbed_react_hand_slap", "grabbed_react_hand_slap_drop",
     "grabbed_react_hand_slap_land"},
    {"grabbed_react_polearm_belly_stab", "grabbed_react_sword_skewer", "grabbed_react_sword_skewer_drop",
     "grabbed_react_sword_skewer_land"},
    {"", "grabbed_react_dagger_heart_stab", "grabbed_react_dagger_heart_stab_drop",
     "grabbed_react_dagger_heart_stab_land"},
    {"", "grabbed_react_mace_head_cleave", "grabbed_react_mace_head_cleave_drop", "grabbed_react_mace_head_cleave_land"},
    {"", "grabbed_react_polearm_head_stab", "grabbed_react_polearm_head_stab_drop",
     "grabbed_react_polearm_head_stab_land"},
    {"", "grabbed_react_huge_decap", "grabbed_react_huge_decap_drop", "grabbed_react_huge_decap_land"},
};
constexpr const char* kNoDecapitationDrop = "grabbed_react_huge_nodecap_drop";

const GrabReactionRow* ReactionRow(int32_t index)
{
    return index >= 0 && index < kReactionCount ? &kGrabReactions[index] : nullptr;
}

vyk::String Text(const char* text)
{
    return vyk::String::FromText(text ? text : "");
}

// The creature's rotation with its roll and pitch taken away.
void Straighten(Creature& creature)
{
    creature.SetRotation({0.0f, 0.0f, creature.Rotation().z});
}

void SendContactDone(Creature* creature, Creature* holder)
{
    if (!creature)
        return;
    ContactDoneMsg done;
    done.holder = holder;
    done.flag = 1;
    creature->HandleMsg(done);
}

} // namespace

bool HeldReactionBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    msg.state = kHeldState;
    return true;
}

// Reports the hit as handled without acting on it, so a stage that does not override this loses no
// health by it. GrabbedBehavior does override it and saves the damage up.
bool HeldReactionBehavior::HandleGetHit(GetHitMsg&)
{
    return true;
}

bool HeldReactionBehavior::HandleMissileImpact(MissileImpactMsg&)
{
    return true;
}

// For stages that are already under way to the ground, a further fall message is swallowed; the
// two holding behaviours override this to start the flight.
bool HeldReactionBehavior::HandleFall(FallMsg&)
{
    return true;
}

// ReactionRefusal returns a print format, not finished text: an override must contain exactly one
// %s, for the creature's name. Null means no refusal, and the message passes on.
bool HeldReactionBehavior::HandleReaction(ReactionMsg& msg)
{
    const char* refusal = ReactionRefusal();
    if (!refusal)
        return false;
    const Creature* creature = GetActorCreature();
    DebugPrint(refusal, creature ? creature->Name().CText() : "");
    msg.accepted = false;
    return true;
}

// The label is left to the innermost stage, since a behaviour with a sub-behaviour prints nothing.
// False lets the draw message go on to others.
bool HeldReactionBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    const Creature* creature = GetActorCreature();
    if (msg.device && creature && !SubBehavior() && DebugFlags::IsSet(kDebugEnemy, EnemyDebugFlag::CombatMessages))
        msg.device->PrintAtWorld(creature->Position(), kWhite, "%s", DebugLabel());
    return false;
}

TuneBlockView HeldReactionBehavior::Reactions() const
{
    return TuneBlockView(ClassTuneImage(GetActorCreature()), state ? state->tuneBlocks[1] : nullptr);
}

// The record is a local that dies on return; LandingBehavior::Init therefore copies what it needs.
// The same holds for the records in Release.
void HeldReactionBehavior::StartLanding(const vyk::String& landAnim, bool fatal)
{
    const LandingInitData record(combatState, landAnim, fatal);
    ChangeSubBehavior(vyk::CreateBehaviorOf<LandingBehavior>, &record);
}

// True as long as a landing is the sub-behaviour, including the tick on which it finishes, so the
// caller skips its own movement and cannot drag the landed creature on.
bool HeldReactionBehavior::Landing()
{
    if (!IsSubBehaviorOfKind(vyk::CreateBehaviorOf<LandingBehavior>))
        return false;
    if (IsSubBehaviorFinished())
        Finish();
    return true;
}

uint32_t HeldReactionBehavior::AdvanceInPlace(float dt)
{
    Creature* creature = GetActorCreature();
    if (!creature)
        return 0;
    // The creature keeps only what the animation itself places (a linked instance's root); its root
    // motion is sampled and dropped.
    vyk::AnimMotion motion;
    const uint32_t flags = uint32_t(creature->AdvanceAnimation(dt, &motion));
    if (state)
        state->animFlags = flags;
    return flags;
}

// Answers just the creature that made the last recorded attack; others get false and the question
// passes on. A creature of type 2 answers 2, any other type 4.
bool HeldReactionBehavior::AnswerAwareness(QueryAwarenessMsg& msg)
{
    if (!combatState || msg.asker != combatState->lastAttack.attacker)
        return false;
    CreatureTypeMsg type;
    if (Creature* creature = GetActorCreature())
        creature->HandleMsg(type);
    msg.awareness = type.type == 2 ? 2 : 4;
    return true;
}

// The throw takes its fatal flag from the message, the drop from the argument, so a caller with a
// flag of its own must copy it into the message before a throw, as GrabbedBehavior::HandleFall
// does. A throw without a trajectory counts as a drop.
void HeldReactionBehavior::Release(FallMsg& msg, bool thrown, const vyk::String& dropAnim,
                                   const vyk::String& landAnim, bool fatal)
{
    if (thrown && msg.trajectory) {
        // The path leaves the message with the record; the thrown behaviour deletes it.
        const ThrownInitData record(combatState, msg.trajectory, msg.fatal, dropAnim, landAnim);
        msg.trajectory = nullptr;
        ChangeSubBehavior(vyk::CreateBehaviorOf<ThrownBehavior>, &record);
        return;
    }
    // A drop, or a throw without a path, falls from where the creature is, with the message's velocity.
    const FallingInitData record(combatState, dropAnim, landAnim, fatal, msg.velocity);
    ChangeSubBehavior(vyk::CreateBehaviorOf<FallingBehavior>, &record);
}

GrabbedBehavior::~GrabbedBehavior()
{
    Creature* creature = GetActorCreature();
    if (creature)
        Straighten(*creature);
    SendContactDone(creature, grabber.Get());
}

vyk::String GrabbedBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void GrabbedBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const GrabbedInitData*>(initData);
    if (!record) {
        Finish();
        return;
    }
    InitCombatActor(*record);
    phase = kReady;
    grabber.Set(record->grabber);
    damage = 0.0f;
    fatal = false;
    dropAnim = vyk::String();
    landAnim = vyk::String();
    SetLookMode(ActorStateData::kLookNone);
    PlayAnimation("grabbed_ready");
    // These masks stay through hold and flight; LandingBehavior::Init puts the standard ones back.
    Actor::SetAlternateCollisionMasks(GetActorCreature());
}

void GrabbedBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    // Once released, the flight moves the creature; this behaviour merely waits for it, and
    // advancing the animation here too would run it twice per tick.
    if (IsSubBehaviorOfKind(vyk::CreateBehaviorOf<FallingBehavior>) ||
        IsSubBehaviorOfKind(vyk::CreateBehaviorOf<ThrownBehavior>)) {
        if (IsSubBehaviorFinished())
            Finish();
        return;
    }
    Creature* creature = GetActorCreature();
    if (phase == kFinalHeld || phase == kReleased || !creature)
        return;
    const uint32_t flags = AdvanceInPlace(msg.dt);
    if (phase == kReady) {
        if (Creature* holder = grabber.Get()) {
            float turn = Actor::WrappedHeadingTo(*creature, holder->Position());
            // The limit holds per call, so a holder far to the side is faced over several ticks.
            // This is done in the ready phase alone.
            vyk::ClampFloat(&turn, -kTurnStep, kTurnStep);
            vyk::Vec3 rotation = creature->Rotation();
            rotation.z += turn;
            creature->SetRotation(rotation);
        }
    }
    if (!(flags & ActorStateData::kAnimEnded))
        return;
    // The hoist and the loop fall back to the idle; the final reaction freezes on its last pose
    // until the creature is released or given another reaction.
    if (phase == kHoisted || phase == kLooping)
        PlayPhase("grabbed_idle", kIdle);
    else if (phase == kFinal)
        phase = kFinalHeld;
}

// The phase moves on only if the animation started, so the phase and what is playing stay in step.
void GrabbedBehavior::PlayPhase(const char* anim, int32_t next)
{
    if (PlayAnimation(anim))
        phase = next;
}

bool GrabbedBehavior::MayBeBeheaded() const
{
    return Reactions().Word(ReactionBlock::kDecapitation) != 0;
}

// Kinds 0 to 2 move the hold along: lift or prepare, loop, finish. Kind 3 just looks up names for
// the sender and changes nothing on this creature. An unknown kind is still reported as handled.
bool GrabbedBehavior::HandleGrabAttackReact(GrabAttackReactMsg& msg)
{
    const int32_t index = msg.endType;
    switch (msg.kind) {
    case 0:
        if (index == 0)
            PlayPhase("grabbed_hoist", kHoisted);
        else if (index == 1)
            PlayPhase("grabbed_react_prepare_for_loop", kIdle);
        break;
    case 1:
        PlayPhase(LoopingReaction(index), kLooping);
        break;
    case 2: {
        PlayPhase(FinalReaction(index), kFinal);
        // Drop and landing are chosen now and kept for HandleFall. For index 8 without beheading,
        // the drop becomes the nodecap one while the landing stays grabbed_react_huge_decap_land.
        const bool beheadable = MayBeBeheaded();
        dropAnim = Text(DropReaction(index, beheadable));
        landAnim = Text(LandReaction(index));
        if (msg.fatalRequest && beheadable) {
            msg.fatalAnswer = 1;
            fatal = true;
        }
        break;
    }
    case 3:
        msg.names[0] = Text(FinalReaction(index));
        msg.names[1] = Text(DropReaction(index, MayBeBeheaded()));
        msg.names[2] = Text(LandReaction(index));
        break;
    default:
        break;
    }
    return true;
}

// The sum is charged in HandleFall, so health does not change during the hold.
bool GrabbedBehavior::HandleGetHit(GetHitMsg& msg)
{
    damage += msg.damage;
    return true;
}

bool GrabbedBehavior::HandleAttackStarting(AttackStartingMsg& msg)
{
    if (msg.attackClass != 3)
        return false;
    msg.active = 0;
    msg.unblocked = 0;
    return true;
}

bool GrabbedBehavior::HandleQueryAwareness(QueryAwarenessMsg& msg)
{
    return AnswerAwareness(msg);
}

bool GrabbedBehavior::HandleLink(LinkMsg& msg)
{
    if (!msg.link)
        return false;
    // The walker is made again by the next walker start, wherever the creature is put down.
    if (state)
        state->walker.reset();
    return true;
}

// Damage from the hold is paid here. With health 20 and damage 35 the result of -15 is put back to
// 0.1 and remembered as fatal, so the creature enters the flight with health above zero. An
// invulnerable creature pays nothing, but is still fatal if it arrived at 0 or less.
bool GrabbedBehavior::HandleFall(FallMsg& msg)
{
    if (combatState) {
        if (combatState->vulnerable) {
            combatState->health -= damage;
            damage = 0.0f;
        }
        if (combatState->health <= 0.0f) {
            combatState->health = 0.1f;
            fatal = true;
        }
    }
    // Both names are replaced if either is empty, so drop and landing come from the same source
    // and match.
    if (dropAnim.IsEmpty() || landAnim.IsEmpty()) {
        dropAnim = msg.dropAnim;
        landAnim = msg.landAnim;
    }
    const bool thrown = msg.fallMode == 1;
    // Release reads the flag of a throw from the message. A flag the sender has already set is
    // kept.
    if (thrown && fatal)
        msg.fatal = true;
    Release(msg, thrown, dropAnim, landAnim, fatal);
    phase = kReleased;
    return true;
}

const char* GrabbedBehavior::ReactionRefusal() const
{
    return "%s : ReactionMsg received in GrabbedBehavior indicates old-style grab attack framework";
}

const char* GrabbedBehavior::LoopingReaction(int32_t index)
{
    const GrabReactionRow* row = ReactionRow(index);
    return row ? row->looping : "";
}

const char* GrabbedBehavior::FinalReaction(int32_t index)
{
    const GrabReactionRow* row = ReactionRow(index);
    return row ? row->final : "";
}

const char* GrabbedBehavior::DropReaction(int32_t index, bool decapitation)
{
    if (index == kDecapitationIndex && !decapitation)
        return kNoDecapitationDrop;
    const GrabReactionRow* row = ReactionRow(index);
    return row ? row->drop : "";
}

const char* GrabbedBehavior::LandReaction(int32_t index)
{
    const GrabReactionRow* row = ReactionRow(index);
    return row ? row->land : "";
}

TKedBehavior::~TKedBehavior()
{
    SendContactDone(GetActorCreature(), vyk::FindPlayerCreature());
}

vyk::String TKedBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void TKedBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const CombatActorInitData*>(initData);
    if (!record) {
        Finish();
        return;
    }
    InitCombatActor(*record);
    SetLookMode(ActorStateData::kLookNone);
}

void TKedBehavior::HandleProcess(vyk::ProcessMsg&)
{
    if (IsFinished())
        return;
    if ((IsSubBehaviorOfKind(vyk::CreateBehaviorOf<ThrownBehavior>) ||
         IsSubBehaviorOfKind(vyk::CreateBehaviorOf<FallingBehavior>)) &&
        IsSubBehaviorFinished())
        Finish();
}

// Asks for a throw without looking at fallMode; Release still makes it a fall if the message has
// no trajectory.
bool TKedBehavior::HandleFall(FallMsg& msg)
{
    Release(msg, true, msg.dropAnim, msg.landAnim, msg.fatal);
    return true;
}

bool TKedBehavior::HandleQueryAwareness(QueryAwarenessMsg& msg)
{
    return AnswerAwareness(msg);
}

// The trajectory is owned here and deleted with the behaviour. The effect is not deleted, only
// told to stop emitting.
ThrownBehavior::~ThrownBehavior()
{
    if (splashEffect && splashEffect->IsPlaying())
        splashEffect->SetEmitting(false);
    delete trajectory;
}

vyk::String ThrownBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void ThrownBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const ThrownInitData*>(initData);
    if (!record) {
        Finish();
        return;
    }
    InitCombatActor(*record);
    landAnim = record->landAnim;
    fatal = record->fatal;
    trajectory = record->trajectory;
    segment = 0;
    elapsed = 0.0f;
    Creature* creature = GetActorCreature();
    lastPos = creature ? creature->Position() : vyk::Vec3();
    timeScale = 1.0f;
    splashed = false;
    splashEffect = nullptr;
    hasThrowAnim = !record->throwAnim.IsEmpty();
    animRate = 0.0f;
    if (hasThrowAnim) {
        PlayAnimation(record->throwAnim.CText());
        // The animation spans the whole flight; a flight of no time lands before it plays.
        const float length = vyk::GetMachineSequenceLength(creature ? creature->GetAnimationInst() : nullptr, 0);
        // An animation of length 1.5 on a flight of 3 gets rate 0.5. The test also keeps a zero
        // duration out of the division; the rate is then 0.
        if (trajectory && trajectory->duration > 0.0f)
            animRate = length / trajectory->duration;
    }
    const vyk::CollideableData* registration = creature ? creature->Registration() : nullptr;
    reportsContacts = registration && (registration->categories & vyk::kCategoryDynamic);
    if (!trajectory)
        Finish();
}

void ThrownBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    if (Landing())
        return;
    Creature* creature = GetActorCreature();
    if (!creature || !trajectory)
        return;
    const float step = timeScale * msg.dt;
    if (hasThrowAnim)
        AdvanceInPlace(step * animRate);
    // The path describes the bone kPathBone, not the creature's origin, so the gap is added back
    // when placing it. With the origin at height 10 and the bone at 50 the offset is -40, and a
    // path point at 80 puts the origin at 40. It is measured after the animation step, which can
    // move the bone.
    const vyk::Vec3 offset = creature->Position() - creature->GetBonePosition(kPathBone, false);
    elapsed += step;
    if (elapsed >= trajectory->duration) {
        // At the end it is the origin, not the bone, that goes to the end point. The last stretch
        // is still probed before landing starts.
        creature->SetPosRot(trajectory->endPoint, creature->Rotation());
        CheckContacts(trajectory->endPoint);
        Straighten(*creature);
        StartLanding(landAnim, fatal);
        return;
    }
    const int32_t count = trajectory->segments.Count();
    // A long tick may pass several segments: with starts 0, 0.4 and 0.9, a jump to 1.0 goes
    // straight to the third.
    while (segment + 1 < count && elapsed >= trajectory->segments[segment + 1].startTime)
        ++segment;
    const TrajectorySegment& current = trajectory->segments[segment];
    vyk::Vec3 point = current.startPos;
    if (current.evaluator)
        current.evaluator->Evaluate(elapsed - current.startTime, point);
    creature->SetPosition(point + offset);
    CheckContacts(point);
    // Stored after the check, so the next probe begins where this one ended and leaves no gap.
    lastPos = point;
}

void ThrownBehavior::CheckContacts(const vyk::Vec3& point)
{
    Creature* creature = GetActorCreature();
    if (!creature)
        return;
    vyk::ProbeResult hit;
    if (reportsContacts) {
        vyk::Vec3 end = point;
        hit.Clear();
        hit.collideable = nullptr;
        if (vyk::ProbeLine(lastPos, &end, nullptr, &hit, kContactMask, vyk::kProbeDetector)) {
            Creature* struck = hit.collideable ? Creature::AsCreature(hit.collideable) : nullptr;
            if (struck) {
                // The contact as the struck creature sees it: this creature is the other party.
                vyk::ContactReport report;
                report.own = hit;
                report.own.normal = -hit.normal;
                report.own.featureKind = kReportedSide;
                report.other.collideable = creature;
                report.other.featureKind = kReportedSide;
                vyk::DetectorResultsMsg results(1, &report);
                struck->HandleMsg(results);
            }
        }
    }
    if (splashed)
        return;
    // A fresh copy, because the probe takes the end by pointer and the splash is placed at what it
    // leaves there.
    vyk::Vec3 end = point;
    hit.Clear();
    hit.collideable = nullptr;
    if (!vyk::ProbeLine(lastPos, &end, nullptr, &hit, kWaterMask, vyk::kProbeSolid))
        return;
    const TuneBlockView reactions = Reactions();
    PlaySoundAtPoint(reactions.Text(ReactionBlock::kSplashSound), end);
    splashEffect = PlayEffectAt(reactions.Text(ReactionBlock::kSplashEffect), end);
    // A slow-down of 0 or less would stop the flight for ever: the speed stays.
    const float slowdown = reactions.Float(ReactionBlock::kSplashSlowdown);
    // A factor of 0.5 makes 2 seconds of remaining path take 4, and slows the animation with it,
    // as both run on the scaled step.
    if (slowdown > 0.0f)
        timeScale = slowdown;
    splashed = true;
}

bool ThrownBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    HeldReactionBehavior::HandleDraw(msg);
    if (!msg.device || !trajectory || !DebugFlags::IsSet(kDebugGame, GameDebugFlag::DebugTrajectories))
        return false;
    vyk::RenderDevice& device = *msg.device;
    const vyk::Vec4 cyan{0.0f, 1.0f, 1.0f, 1.0f};
    const vyk::Vec4 sphere{0.0f, 1.0f, 1.0f, 0.25f};
    for (const TrajectorySegment& path : trajectory->segments) {
        if (path.points.Count() > 1)
            device.DrawLineStrip(path.points.begin(), path.points.Count(), cyan);
        if (trajectory->radius > 0.0f)
            for (const vyk::Vec3& point : path.points)
                device.DrawSphere(point, trajectory->radius, sphere, false);
    }
    constexpr float kMarker = 6.0f;
    const vyk::Vec3& end = trajectory->endPoint;
    device.DrawLine(end - vyk::Vec3{kMarker, 0.0f, 0.0f}, end + vyk::Vec3{kMarker, 0.0f, 0.0f}, kRed);
    device.DrawLine(end - vyk::Vec3{0.0f, kMarker, 0.0f}, end + vyk::Vec3{0.0f, kMarker, 0.0f}, kRed);
    device.DrawLine(end - vyk::Vec3{0.0f, 0.0f, kMarker}, end + vyk::Vec3{0.0f, 0.0f, kMarker}, kRed);
    return false;
}

vyk::String FallingBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void FallingBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const FallingInitData*>(initData);
    if (!record) {
        Finish();
        return;
    }
    InitCombatActor(*record);
    PlayAnimationIfPresent(record->fallAnim.CText());
    velocity = record->velocity;
    landAnim = record->landAnim;
    fatal = record->fatal;
}

// Gravity changes the velocity before the move: at a gravity of 100 and dt 0.1, a creature at rest
// gets -10 and falls 1. The whole move is probed before it is made, so a fast fall does not pass
// through the ground between ticks.
void FallingBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    if (Landing())
        return;
    Creature* creature = GetActorCreature();
    if (!creature)
        return;
    const float dt = msg.dt;
    AdvanceInPlace(dt);
    velocity += vyk::Vec3{0.0f, 0.0f, -TrajectoryGravity()} * dt;
    const vyk::Vec3 delta = velocity * dt;
    vyk::Vec3 end;
    vyk::ProbeResult hit;
    hit.Clear();
    hit.collideable = nullptr;
    if (vyk::ProbeLineDelta(creature->Position(), delta, &end, creature, &hit, kGroundMask, vyk::kProbeSolid)) {
        creature->SetPosition(end);
        Straighten(*creature);
        StartLanding(landAnim, fatal);
        return;
    }
    creature->SetPosition(creature->Position() + delta);
}

bool FallingBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    HeldReactionBehavior::HandleDraw(msg);
    Creature* creature = GetActorCreature();
    if (msg.device && creature && !DebugFlags::IsSet(kDebugGame, GameDebugFlag::DontShowMonsterPrints))
        msg.device->PrintAtWorld(creature->GetBonePosition(kFailedLabelBone, false), kRed, "FAILED TRAJECTORY");
    return false;
}

vyk::String LandingBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void LandingBehavior::Init(const void* initData)
{
    const auto* record = static_cast<const LandingInitData*>(initData);
    if (!record) {
        Finish();
        return;
    }
    InitCombatActor(*record);
    fatal = record->fatal;
    PlayAnimation(record->landAnim.CText());
    phase = kLanding;
    Creature* creature = GetActorCreature();
    // GrabbedBehavior drops the walker when the creature is linked, so a new one is needed on the
    // ground. If that fails, the landing goes on without a walker.
    if (!StartWalker() && state) {
        DebugPrint("LandingBehavior : failed to create polywalker for %s", creature ? creature->Name().CText() : "");
        state->walker.reset();
    }
    Actor::SetStandardCollisionMasks(creature);
}

void LandingBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished())
        return;
    switch (phase) {
    case kLanding: {
        if (!(UpdateAnimation(msg.dt) & ActorStateData::kAnimEnded))
            return;
        const TuneBlockView reactions = Reactions();
        // Tested first, so with this word set the landing ends with its animation even when it is
        // fatal.
        if (reactions.Word(ReactionBlock::kGetUpAtOnce) != 0) {
            Finish();
        } else if (!fatal) {
            phase = kLaying;
            layTimer = reactions.Float(ReactionBlock::kLayTime);
        } else {
            // A fatal landing skips lying and getting up. Health goes to 0 here only if the tune
            // word asks for death on the back; otherwise it is left as it was.
            if (reactions.Word(ReactionBlock::kDiesOnBack) != 0 && combatState) {
                combatState->health = 0.0f;
                combatState->deathKind = vyk::String::FromText("death_writhing_on_back");
            }
            Finish();
        }
        return;
    }
    case kLaying:
        // The pose is held while the creature lies.
        layTimer -= msg.dt;
        // If the animation does not start, the phase stays and it is tried again on the next tick.
        if (layTimer <= 0.0f && PlayAnimation("get_up_off_back"))
            phase = kStanding;
        return;
    case kStanding:
        if (UpdateAnimation(msg.dt) & ActorStateData::kAnimEnded)
            Finish();
        return;
    default:
        return;
    }
}

const char* LandingBehavior::DebugLabel() const
{
    switch (phase) {
    case kLaying:
        return "LANDING(LAYING)";
    case kStanding:
        return "LANDING(STANDING)";
    default:
        return "LANDING(LANDING)";
    }
}

// The creator functions registered here are the same ones that IsSubBehaviorOfKind is given to
// tell the stages apart.
void RegisterHeldBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(GrabbedBehavior::kBehaviorName, vyk::CreateBehaviorOf<GrabbedBehavior>);
    behaviors->Register(TKedBehavior::kBehaviorName, vyk::CreateBehaviorOf<TKedBehavior>);
    behaviors->Register(ThrownBehavior::kBehaviorName, vyk::CreateBehaviorOf<ThrownBehavior>);
    behaviors->Register(FallingBehavior::kBehaviorName, vyk::CreateBehaviorOf<FallingBehavior>);
    behaviors->Register(LandingBehavior::kBehaviorName, vyk::CreateBehaviorOf<LandingBehavior>);
}
