/*
 * Runs the player's grab of one creature from the seize to its release, throw or final attack, and
 * a missed grab besides. Init takes the creature over from the state's engage target and asks it
 * whether the grab takes; HandleProcess then moves grabState on as animations finish, the hold
 * runs out or the player acts. EndGrab picks the closing animation and builds the flight in
 * advance, while the creature is let go later, when a throw message reaches HandleThrowEnemy. The
 * linked flag records whether the creature rides on the player, and decides what an early end
 * still has to undo.
 */
#include "game/player/behaviors/grab/GrabBehavior.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/Trajectory.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykAnim/runtime/AnimInst.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Vec4.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace malrek {
namespace {

// Radians in one degree: the tuned throw angles and the throw message's pitch are given in
// degrees.
constexpr float kDegrees = 0.017453292f;
constexpr vyk::Vec4 kGrabReachColour{0.0f, 1.0f, 0.0f, 1.0f};

// With "debug Malrek's grab attacks": the grab test's reach as a sector of its cone at its eye height
// before the player.
void DrawGrabReach(const MalrekState* state, const Creature* player)
{
    if (!state || !player || !state->Tune() || !DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::DebugMalreksGrabAttacks))
        return;
    const vyk::TargetTest& reach = state->Tune()->targetTests[0];
    // The tune holds the cosine of the half angle, so 0.5 draws 60 degrees to either side. The
    // clamp keeps acos within its domain, outside of which it gives no number.
    const float halfAngle = std::acos(std::clamp(reach.viewerConeMinCos, -1.0f, 1.0f));
    vyk::DebugDraw::Cone(player->Position() + vyk::Vec3{0.0f, 0.0f, reach.eyeHeight}, player->Rotation().z,
                         reach.maxDistance, halfAngle, kGrabReachColour);
}
// These keys are looked up among the carried weapon's sequences, and the one for an ending also
// names the pose that its throw is built from.
constexpr const char* kIdleKey = "GRAB_LOOP_IDLE::MALREK";
constexpr const char* kLoopAttackKey = "GRAB_LOOP_ATTACK::MALREK";
constexpr const char* kFinalLoopAttackKey = "GRAB_FINAL_LOOP_ATTACK::MALREK";
constexpr const char* kReleaseKey = "GRAB_RELEASE::MALREK";
constexpr const char* kThrowKey = "GRAB_THROW::MALREK";
constexpr const char* kAttackKey = "GRAB_ATTACK::MALREK";
constexpr const char* kReleaseDrop = "grabbed_react_release_drop";
constexpr const char* kReleaseLand = "grabbed_react_release_land";
// Marks an ending without an animation state of its own: PlayEnd can then play it only as a
// weapon's sequence.
constexpr int32_t kNoState = -1;

// Shared by all grabs, not kept per instance; BuildThrow reads its poses through it.
GrabBehavior::PoseSource s_poseSource = ReadThrowPose;

void SetMusicRegister(int32_t index)
{
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        sounds->SetMusicRegister(index, 1);
}

// The key and state of an end type's animation.
void EndAnimation(int32_t endType, const char** key, int32_t* state)
{
    switch (endType) {
    case 0:
        *key = kReleaseKey;
        *state = GrabBehavior::kReleaseState;
        return;
    case 1:
    case 2:
        *key = kThrowKey;
        *state = GrabBehavior::kThrowState;
        return;
    case 3:
        *key = "";
        *state = GrabBehavior::kEndAttackState;
        return;
    default:
        *key = kAttackKey;
        *state = kNoState;
        return;
    }
}

} // namespace

// Returns the source in use before, so that a caller can put it back afterwards; null selects
// ReadThrowPose again.
GrabBehavior::PoseSource GrabBehavior::SetPoseSource(PoseSource source)
{
    const PoseSource previous = s_poseSource;
    s_poseSource = source ? source : ReadThrowPose;
    return previous;
}

GrabBehavior::~GrabBehavior()
{
    if (m_state) {
        if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
            root->SetCombatTestSuspended(false);
        m_state->flags &= ~uint32_t(MalrekState::ActionLock);
        m_state->SetMobEnabled(1);
    }
    // The player's own creature hears the throw: while this grab is still its sub-behaviour the message
    // reaches the grab itself, which lets the held creature drop.
    if (linked)
        if (Creature* player = GetPlayer()) {
            ThrowEnemyMsg release;
            release.dropAnim = vyk::String::FromText(kReleaseDrop);
            release.landAnim = vyk::String::FromText(kReleaseLand);
            player->HandleMsg(release);
        }
    if (Creature* held = Target()) {
        AttackStoppingMsg stopping;
        held->HandleMsg(stopping);
    }
    if (Creature* carried = weapon.Get()) {
        GetWeaponStateMsg query;
        carried->HandleMsg(query);
        // The weapon is told to change only when it reports another state, so one already in state
        // 1 gets no message.
        if (query.state != 1) {
            WeaponStateMsg change;
            change.state = 1;
            carried->HandleMsg(change);
        }
    }
    // The cooldown starts when the behaviour goes away, whichever way the grab ended, a miss
    // included.
    if (m_state)
        m_state->timers[MalrekState::kReGrabTimer] = tune.grabCooldownTime;
    // Frees a flight that no fall took over. It comes last because the throw message above may
    // still hand the flight to the creature, and ReleaseHeld then clears the pointer.
    delete trajectory;
}

vyk::BehaviorCreator GrabBehavior::Kind()
{
    return &CreateGrabBehavior;
}

vyk::BehaviorCreator GrabBehavior::ClassKind()
{
    return &CreateGrabBehavior;
}

void GrabBehavior::Init(const void* initData)
{
    BaseAttackBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    tune = ReadMalrekGrabTune(m_state->ClassData().Image(), int32_t(m_state->ClassData().View().Size()));
    // The engage target is used up here: the behaviour keeps its own reference and clears the
    // state's, so a later grab does not find this creature there.
    Creature* held = m_state->engageTarget.Get();
    m_state->engageTarget.Set(nullptr);
    target.Set(held);
    if (!held)
        DebugPrint("Corvane says that the Grab behavior should always have a lock on target creature\n%s",
                   "but that is currently not the case - pwarde\n");
    const uint32_t inHand = MalrekState::WeaponCarried | MalrekState::WeaponHeld;
    // Both flags must be set: a weapon that is carried but not held counts as none, and the grab
    // uses the player's own states.
    weapon.Set((m_state->flags & inHand) == inHand ? m_state->weapon.Get() : nullptr);

    bool holds = false;
    if (held) {
        BroadcastAttackEvent(kTargetedAttackEvent, held);
        AttackStartingMsg attack;
        attack.active = 1;
        attack.attackClass = 3;
        attack.param = 1;
        attack.impact = 1;
        attack.strength = 1;
        FillAnnouncement(attack);
        attack.weapon = weapon.Get();
        attack.blockTrack = 0.0f;
        attack.hasTransform = 0;
        attack.reach = 0.0f;
        attack.boneA = 2;
        attack.boneB = 3;
        attack.param4 = 1;
        attack.answer = -1.0f;
        attack.unblocked = 1;
        // The grab takes only if the creature handles the attack and leaves it active; a creature
        // that clears the flag makes this a miss.
        if (held->HandleMsg(attack) && attack.active) {
            GrabStartingMsg starting;
            starting.grabber = player;
            // The creature's present position is the default; its handler may put another in the
            // message, and whatever stands there afterwards goes to the flight builders.
            starting.returnPos = held->Position();
            held->HandleMsg(starting);
            returnPos = starting.returnPos;
            holds = true;
        }
    }

    loopAttacksAllowed = tune.grabLoopAttacks;
    if (Creature* carried = weapon.Get()) {
        // A weapon that answers replaces the tuned number of loop attacks with its own.
        WeaponInfoMsg info;
        if (carried->HandleMsg(info))
            loopAttacksAllowed = info.grabAttacks;
    }
    loopAttacks = loopAttacksAllowed;
    holdTime = holdTimeReset = tune.grabHoldTime;
    // Gives KeepOnGround a place to return to even if its first probe finds no ground.
    lastGoodPos = player->Position();
    linked = 0;
    trajectory = nullptr;
    fatal = false;

    if (!holds) {
        // A miss skips the mob, action lock and music changes below; only the miss animation is
        // left to play.
        grabState = kMissed;
        RequestAnimState(kMissState);
        return;
    }
    grabState = kSeizing;
    RequestAnimState(kSeizeState);
    // Taken afresh for each seize, since HandleProcess shortens its preferred distance as the
    // player moves in.
    grabAlign = m_state->Tune()->targetTests[0];
    BroadcastAttackEvent(kGrabEvent, held);
    m_state->SetMobEnabled(0);
    m_state->flags |= MalrekState::ActionLock;
    SetMusicRegister(kGrabMusicRegister);
}

void GrabBehavior::KeepOnGround()
{
    Creature* player = GetPlayer();
    const vyk::Vec3 at = player->Position();
    vyk::Vec3 below{at.x, at.y, at.z - tune.grabGroundProbe};
    // Ground within the probe's length makes this position the new good one. Without it the player
    // goes back to the last good one, so the animation's motion cannot carry him over an edge.
    if (vyk::ProbeLine(at, &below, player, nullptr, kGroundProbeMask, vyk::kProbeSolid))
        lastGoodPos = at;
    else
        player->SetPosition(lastGoodPos);
}

void GrabBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    Creature* player = GetPlayer();
    const float dt = msg.dt;
    float consumed = 0.0f;
    int32_t result = 0;
    // A miss has no creature to follow: it plays out, stays on the ground and returns to combat
    // movement.
    if (grabState == kMissed) {
        result = Animate(msg, &consumed, false);
        msg.dt -= consumed;
        KeepOnGround();
        if (result & kAnimStateFinished)
            ChangeBehavior(GetBehaviorCreator("b_combatmove"));
        return;
    }
    if (grabState == kSeizing && !linked) {
        // Until the creature rides on the player, the root motion moves the player directly, and the align
        // keeps only the distance to the creature that the motion has not covered yet.
        vyk::AnimMotion motion;
        result = Animate(msg, &consumed, false, nullptr, nullptr, nullptr, &motion);
        vyk::Vec3 position = player->Position();
        vyk::Vec3 rotation = player->Rotation();
        motion.Apply(&rotation, &position, nullptr);
        // With 60 units preferred and 5 covered by the motion in this frame, 55 are left for the
        // align; without the subtraction it would work against the animation's own step.
        grabAlign.preferredDistance -= motion.translation.x;
        if (Creature* held = Target()) {
            const float facing = held->Rotation().z;
            grabAlign.Align(&position, &rotation, held->Position(), {std::cos(facing), std::sin(facing), 0.0f},
                            consumed);
        }
        player->SetPosRot(position, rotation);
        KeepOnGround();
    } else {
        // Once linked, the walker started in HandleAniEventWhatToLink takes part in the player's
        // motion, in place of the align and the ground probe.
        result = Animate(msg, &consumed, false, nullptr, nullptr, &m_state->walkers[0]);
    }
    msg.dt -= consumed;
    // Runs down by the animation time used, or by the frame's time when none was. It also runs
    // during the seize and the loop attacks, but it is tested only while holding, so a running
    // attack is not cut off.
    holdTime -= consumed > 0.0f ? consumed : dt;

    if (grabState == kHolding) {
        // Checked before the actions: in the frame the hold runs out the creature is released,
        // even if throw or attack is held. After that the throw goes before the attack.
        if (holdTime <= 0.0f) {
            EndGrab(0);
            return;
        }
        TurnWithStick(tune.grabTurnRate, dt, false);
        MalrekTopLevelBehavior* root = m_state->TopLevelBehavior();
        if (root && root->ActionHoldsNow(kThrowAction)) {
            EndGrab(1);
            return;
        }
        if (root && root->ActionHoldsNow(kAttackAction)) {
            // Attack with the stick forward ends the grab with a final attack, 3 without a weapon
            // or the weapon's own number. A weapon's 0 is reported and goes on as a plain release.
            if (m_state->stickDirection == MalrekState::kStickForward) {
                int32_t finalAttack = 3;
                if (Creature* carried = weapon.Get()) {
                    WeaponInfoMsg info;
                    carried->HandleMsg(info);
                    finalAttack = info.finalAttack;
                    if (finalAttack == 0)
                        DebugPrint("Weapon '%s' needs to have its final grab attack tuned.",
                                   carried->Name().CText());
                }
                EndGrab(finalAttack);
                return;
            }
            // With two loop attacks allowed, the first leaves 1 and plays the ordinary loop, the
            // second leaves 0 and plays the final one, after which the creature is released.
            --loopAttacks;
            ++loopAttacksMade;
            if (loopAttacks <= 0)
                PlayKeyOrState(kFinalLoopAttackKey, kFinalLoopAttackState);
            else
                PlayKeyOrState(kLoopAttackKey, kLoopAttackState);
            grabState = kLoopAttack;
            // Each loop attack starts the hold time anew, so the creature is not let go right
            // after it.
            holdTime = holdTimeReset = tune.grabHoldTime;
            return;
        }
    }
    // The steps below follow the end of an animation; the hold itself ends only by time or by an
    // action above.
    if (!(result & kAnimStateFinished))
        return;
    switch (grabState) {
    case kSeizing:
        RequestAnimState(kHoldState);
        grabState = kHolding;
        break;
    case kLoopAttack:
        if (loopAttacks > 0) {
            PlayKeyOrState(kIdleKey, kHoldIdleState);
            grabState = kHolding;
        } else {
            // No loop attacks are left, so the grab ends as a release instead of returning to the
            // hold.
            EndGrab(0);
        }
        break;
    case kReleasing:
    case kThrowing:
    case kFinalAttack:
        ChangeBehavior(GetBehaviorCreator("b_combatmove"));
        break;
    default:
        break;
    }
}

vyk::Vec3 GrabBehavior::ThrowDirection(int32_t endType) const
{
    // End types outside the throw table use entry 0, the release's direction, so an attack number
    // from a weapon cannot read past the table.
    const int32_t entry = endType >= 1 && endType < MalrekGrabTune::kThrowDirectionCount ? endType : 0;
    const float angle = tune.grabThrowDirections[entry][0] * kDegrees;
    const float speed = tune.grabThrowDirections[entry][1];
    // In the player's own frame, x forward and z up; BuildThrow turns it to the world. An angle of
    // 30 degrees at speed 200 gives about 173.2 forward and 100 up.
    return {speed * std::cos(angle), 0.0f, speed * std::sin(angle)};
}

vyk::Matrix GrabBehavior::PlayerTransform() const
{
    Creature* player = GetPlayer();
    vyk::Matrix transform;
    // The heading alone is used, so the pose and the throw stay upright whatever else the player's
    // rotation holds.
    transform.RotateZ(player->Rotation().z);
    transform.SetTranslation(player->Position());
    return transform;
}

bool GrabBehavior::BuildThrow(int32_t endType, const char* key, const vyk::Vec3& direction, bool fallback)
{
    Creature* held = Target();
    Creature* player = GetPlayer();
    ThrowPose pose;
    const ThrowPose::Status status = s_poseSource(player, key, &pose);
    // A pose that is missing or malformed leaves the flight as it was, and answers false even when
    // the fallback is asked for.
    if (status != ThrowPose::kFound) {
        DebugPrint(status == ThrowPose::kMissing ? "%s : needs pose data added to st_%s"
                                                 : "%s : check arguments to st_%s user data",
                   player->Name().CText(), key);
        return false;
    }
    const vyk::Matrix placement = PlayerTransform();
    // The bone transforms apply first, then the player's placement.
    throwTo.Multiply(placement, pose.to);
    throwFrom.Multiply(placement, pose.from);
    poseRead = 1;
    vyk::Vec3 velocity = direction;
    placement.RotateVectorInPlace(&velocity);
    // The creature's origin when its root, `from` away from it, is at the start.
    vyk::Matrix unhung;
    pose.from.Inverted(&unhung);
    // Undoes the root's offset. If `from` were a plain lift of 40 and the root had to start at
    // height 100, the creature's origin would be placed at 60.
    throwStart.Multiply(throwTo, unhung);
    const TrajectoryResult built = BuildTrajectory(held, throwTo, pose.from, velocity, returnPos);
    // An earlier try's flight is freed before the new one is stored: this behaviour owns it until
    // ReleaseHeld hands it over.
    delete trajectory;
    trajectory = built.trajectory;
    fatal = built.fatal;
    // A release, or a call that asks for the fallback, takes a straight path when no thrown one is
    // found; that path is never fatal. Other end types report failure, so that EndGrab can try
    // something else.
    if (!trajectory && (endType == 0 || fallback)) {
        const TrajectoryResult straight = BuildLinearTrajectory(held, throwTo, pose.from, returnPos);
        trajectory = straight.trajectory;
        fatal = false;
    }
    return trajectory != nullptr;
}

void GrabBehavior::EndGrab(int32_t endType)
{
    Creature* held = Target();
    GrabAttackReactMsg react;
    react.kind = 3;
    react.endType = endType;
    // Without a creature, or when it does not handle the message, no flight is built, but the
    // ending's animation still plays.
    const bool handled = held && held->HandleMsg(react);
    const char* key = nullptr;
    int32_t state = kNoState;
    EndAnimation(endType, &key, &state);
    // A throw that finds no flight steps down: 1 becomes 2 and 2 becomes 0, each time asking the
    // creature again with the new end type. An attack keeps its animation and tries once more with
    // the release's direction and the straight fallback.
    if (handled && !BuildThrow(endType, key, ThrowDirection(endType), false)) {
        if (endType == 1) {
            EndGrab(2);
            return;
        }
        if (endType == 2) {
            EndGrab(0);
            return;
        }
        if (endType != 0)
            BuildThrow(endType, key, ThrowDirection(0), true);
    }
    PlayEnd(key, state);
    // Set after the animation is requested; HandleProcess waits in any of these states for its end
    // and then returns to combat movement.
    grabState = endType == 0 ? kReleasing : endType <= 2 ? kThrowing : kFinalAttack;
}

void GrabBehavior::PlayEnd(const char* key, int32_t state)
{
    const bool attack = state == kNoState;
    // A release or throw uses the weapon's sequence only after at least one loop attack was made
    // with it; before that the player's own state is played.
    if (attack || (weapon.Get() && loopAttacksMade > 0)) {
        if (const auto sequence = WeaponSequence(weapon.Get(), key)) {
            if (auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(GetPlayer()->GetAnimationInst()))
                machines->PlayMachineSequence(0, sequence->sequence, nullptr,
                                              static_cast<vyk::AnimOwner*>(GetPlayer()));
            return;
        }
        DebugPrint("Malrek's current weapon doesn't have grab animation '%s'", key);
    }
    if (state != kNoState)
        RequestAnimState(state);
}

void GrabBehavior::PlayKeyOrState(const char* key, int32_t state)
{
    // Unlike PlayEnd, this tries the weapon's sequence whenever there is a weapon, and there is
    // always a state to fall back to.
    if (Creature* carried = weapon.Get()) {
        if (const auto sequence = WeaponSequence(carried, key)) {
            if (auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(GetPlayer()->GetAnimationInst()))
                machines->PlayMachineSequence(0, sequence->sequence, nullptr,
                                              static_cast<vyk::AnimOwner*>(GetPlayer()));
            return;
        }
        DebugPrint("Malrek's current weapon doesn't have grab animation '%s'", key);
    }
    RequestAnimState(state);
}

bool GrabBehavior::HandleDraw(vyk::DrawMsg& msg)
{
    // Drawn only until the hold begins, while the reach still matters; the base's drawing follows
    // in any state.
    if (grabState == kSeizing || grabState == kMissed)
        DrawGrabReach(GetState(), GetPlayer());
    return BaseAttackBehavior::HandleDraw(msg);
}

bool GrabBehavior::HandleAniEventWhatToLink(vyk::AniEventWhatToLinkMsg& msg)
{
    Creature* held = Target();
    Creature* player = GetPlayer();
    // Answered even when it is null, so that the sender learns there is nothing to link.
    msg.linkTarget = held;
    if (!held || !player)
        return true;
    LinkMsg link;
    link.link = 1;
    link.holder = player;
    held->HandleMsg(link);
    // From here on HandleProcess stops aligning the player to the creature, and an early end has
    // to let it go.
    linked = 1;
    if (m_state)
        m_state->walkers[0].StartWithFlags(player, player->Position(), kWalkerMask, kWalkerMask);
    return true;
}

bool GrabBehavior::HandleNotifyEnemyThatAttackHit(NotifyEnemyThatAttackHitMsg& msg)
{
    // Only reported: the hit is still passed on, because the target stays known after the creature
    // is let go.
    if (!linked)
        DebugPrint("GrabBehavior: sending GetHitMsg after enemy is Thrown... check timelabels");
    if (Creature* held = Target())
        held->HandleMsg(msg.hit);
    ReportHitToMusic(msg.hit);
    return true;
}

bool GrabBehavior::HandleNotifyEnemyOfGrabAttack(NotifyEnemyOfGrabAttackMsg& msg)
{
    // Passes the reaction inside the message on to the held creature; without one the message
    // still counts as handled.
    if (Creature* held = Target())
        held->HandleMsg(msg.react);
    return true;
}

// Ends the holding on both sides, the creature's and this behaviour's, but keeps the target, which
// ReleaseHeld and late hits still need.
void GrabBehavior::Unlink()
{
    if (Creature* held = Target()) {
        LinkMsg link;
        link.link = 0;
        link.holder = GetPlayer();
        held->HandleMsg(link);
        // Its animation stops following the player's bones, which the seize linked it to.
        if (vyk::AnimationInst* animation = held->GetAnimationInst())
            animation->Unlink();
    }
    linked = 0;
}

void GrabBehavior::ReleaseHeld(const char* dropAnim, const char* landAnim, const vyk::Vec3& velocity)
{
    Creature* held = Target();
    if (!held)
        return;
    FallMsg fall;
    fall.dropAnim = vyk::String::FromText(dropAnim);
    fall.landAnim = vyk::String::FromText(landAnim);
    // A built flight starts from the transform BuildThrow worked out, so the creature is put there
    // first. Without one it falls with the given velocity instead.
    if (trajectory) {
        held->SetTransform(throwStart);
        fall.fallMode = 1;
        fall.trajectory = trajectory;
        fall.fatal = fatal;
        // The flight now goes with the message; keeping the pointer would make the destructor
        // delete it as well.
        trajectory = nullptr;
    } else {
        fall.fallMode = 0;
        fall.velocity = velocity;
    }
    held->HandleMsg(fall);
}

bool GrabBehavior::HandleThrowEnemy(ThrowEnemyMsg& msg)
{
    SetMusicRegister(kThrowMusicRegister);
    // Done before the release, so that the creature no longer follows the player's bones when its
    // transform is set.
    Unlink();
    const float pitch = msg.throwPitch * kDegrees;
    vyk::Vec3 velocity{msg.throwSpeed * std::cos(pitch), 0.0f, msg.throwSpeed * std::sin(pitch)};
    if (Creature* player = GetPlayer()) {
        const float heading = player->Rotation().z;
        // Turns the forward part to the player's heading and leaves the climb alone: 173.2 forward
        // and 100 up become about (0, 173.2, 100) at a heading of 90 degrees. It is used only when
        // no flight was built.
        velocity = {velocity.x * std::cos(heading), velocity.x * std::sin(heading), velocity.z};
    }
    ReleaseHeld(msg.dropAnim.CText(), msg.landAnim.CText(), velocity);
    return true;
}

bool GrabBehavior::HandleCinematicStarting(CinematicStartingMsg& msg)
{
    // The order matters: unlinking keeps the destructor from sending a second throw, and EndGrab
    // builds the flight that ReleaseHeld then hands over at once instead of waiting for the
    // animation's throw event. If none was built the creature drops with no velocity of its own.
    if (linked) {
        Unlink();
        EndGrab(0);
        ReleaseHeld(kReleaseDrop, kReleaseLand, vyk::Vec3());
    }
    return MalrekBehavior::HandleCinematicStarting(msg);
}

// Lifts the suspension that Init put on the combat test, so the player can fight again however the
// miss ended.
GrabMissBehavior::~GrabMissBehavior()
{
    if (m_state)
        if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
            root->SetCombatTestSuspended(false);
}

// Plays the same miss state as a grab that did not take, but as a behaviour of its own, with no
// target, weapon or cooldown.
void GrabMissBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    RequestAnimState(GrabBehavior::kMissState);
    if (m_state)
        if (MalrekTopLevelBehavior* root = m_state->TopLevelBehavior())
            root->SetCombatTestSuspended(true);
}

vyk::BehaviorCreator GrabMissBehavior::Kind()
{
    return &CreateGrabMissBehavior;
}

void GrabMissBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    float consumed = 0.0f;
    const int32_t result = Animate(msg, &consumed, false);
    // Takes the time the animation used off the message, leaving the rest of the frame to whatever
    // handles it next.
    msg.dt -= consumed;
    if (result & kAnimStateFinished)
        ChangeBehavior(GetBehaviorCreator("b_combatmove"));
}

bool GrabMissBehavior::HandleDraw(vyk::DrawMsg&)
{
    DrawGrabReach(GetState(), GetPlayer());
    // Leaves the message unhandled, since the drawing only adds to what others show.
    return false;
}

vyk::Behavior* CreateGrabBehavior()
{
    return new (vyk::AllocKind::Behaviors) GrabBehavior;
}

vyk::Behavior* CreateGrabMissBehavior()
{
    return new (vyk::AllocKind::Behaviors) GrabMissBehavior;
}

} // namespace malrek
