/*
 * Moves the player for the behaviours: animation motion, contact with other creatures, turning by
 * stick or toward a target, and the search for a ledge to grab. Animate advances the animation and
 * either applies its motion or hands it back, so that AnimateWithContacts can correct the position
 * against touched creatures before applying it. The turn methods share the animation state that
 * RequestAnimState records. The ledge search is a chain of line probes in which each relies on the
 * points found by those before it.
 */
#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "game/planning/walker/Polywalker.h"
#include "game/player/behaviors/PlayerBehavior.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/react/ReactTest.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/collision/CollisionAttr.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

namespace malrek {

namespace {

// The probes of the motion operations: against the world, the player's own collideable excluded.
constexpr uint32_t kMotionProbeMask = 32;
constexpr uint32_t kMotionProbeFlags = 2;
// A creature the player starts touching may notice it.
constexpr int32_t kTouchedEvent = 5;
// Creature movement states: sliding down a slope.
constexpr int32_t kSliding = 1;
// The tuning's ledge values.
enum LedgeTune : int32_t {
    // Height of the forward probe above the player's position.
    kLedgeHeight = 0,
    // Reach of the forward probe.
    kLedgeLength = 1,
    // How far beyond the wall hit, along the player's heading, the top is looked for.
    kLedgeInset = 2,
    // How far above the forward probe the space has to be free, and the height from which the top
    // is probed downward.
    kLedgeRaise = 3,
    kLedgeWallCosine = 4,
    kLedgeTopCosine = 5,
};
// A surface whose attribute holds this keyword cannot be grabbed.
constexpr const char* kUngrabbableKeyword = "Ungrabbable";

// Probe segments as the debug lines show them: up to the hit in red, whole in green when nothing was hit.
constexpr vyk::Vec4 kProbeHitColour{1.0f, 0.0f, 0.0f, 1.0f};
constexpr vyk::Vec4 kProbeMissColour{0.0f, 1.0f, 0.0f, 1.0f};

// A probe of the motion operations from start to end, end moved to the hit; the segment is recorded.
bool MotionProbe(Creature* player, const vyk::Vec3& start, vyk::Vec3* end, vyk::ProbeResult* result)
{
    const bool hit = vyk::ProbeLine(start, end, player, result, kMotionProbeMask, kMotionProbeFlags);
    MalrekBehavior::RecordProbe(start, *end, hit);
    return hit;
}

bool Grabbable(const vyk::ProbeResult& hit)
{
    return !vyk::CollisionAttr::TestKeyword(hit.primAttribute, vyk::Symbol::FromText(kUngrabbableKeyword));
}

} // namespace

void MalrekBehavior::RecordProbeSegment(const vyk::Vec3& start, const vyk::Vec3& end, const vyk::Vec4& colour)
{
    // Leaving here keeps probes from filling the debug line list while their display is off.
    if (!DebugFlags::IsSet(kDebugPlayer, PlayerDebugFlag::DisplayLadderAndEdgeGrabProbes))
        return;
    if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
        device->DebugLines().Add({colour, start, colour, end});
}

void MalrekBehavior::RecordProbe(const vyk::Vec3& start, const vyk::Vec3& end, bool hit)
{
    RecordProbeSegment(start, end, hit ? kProbeHitColour : kProbeMissColour);
}

void MalrekBehavior::RequestAnimState(int32_t state)
{
    // Recorded even when there is no animation instance, because the turn code decides by this
    // value and not by the instance.
    m_state->animState = state;
    if (vyk::AnimationInst* animation = GetPlayer()->GetAnimationInst())
        animation->RequestState(state, nullptr, 0);
}

int32_t MalrekBehavior::Animate(const vyk::ProcessMsg& msg, float* consumed, bool blockLateral,
                                const vyk::Vec3* translationScale, const vyk::Vec3* rotationScale,
                                Polywalker* walker, vyk::AnimMotion* motionOut)
{
    Creature* player = GetPlayer();
    float step = msg.dt;
    vyk::AnimMotion motion;
    // The call leaves in step the time it did not use, so the difference is what was consumed:
    // 0.033 with 0.013 left over gives 0.020.
    const int32_t result = player->AdvanceAnimation(step, &motion);
    *consumed = msg.dt - step;

    if (blockLateral) {
        // The motion is still in the player's own axes, where positive x is forward, so the sign
        // tells which contact stands in the way. After the rotation below it would no longer do
        // so.
        if ((motion.translation.x > 0.0f && m_state->contacts[MalrekState::kContactFront].active) ||
            (motion.translation.x < 0.0f && m_state->contacts[MalrekState::kContactBack].active))
            motion.translation.x = 0.0f;
    }
    if (translationScale) {
        motion.translation.x *= translationScale->x;
        motion.translation.y *= translationScale->y;
        motion.translation.z *= translationScale->z;
    }
    if (rotationScale) {
        motion.rotation.x *= rotationScale->x;
        motion.rotation.y *= rotationScale->y;
        motion.rotation.z *= rotationScale->z;
    }
    // A caller that passes motionOut gets the blocked and scaled motion, still in the player's
    // axes, and must move the player itself.
    if (motionOut) {
        *motionOut = motion;
    } else {
        vyk::Matrix turn;
        // The translation is turned by the rotation from before this step; the animation's own
        // turn is added only at the end.
        turn.SetEuler(player->Rotation());
        vyk::Vec3 translation;
        turn.RotateVector(motion.translation, &translation);
        if (m_state->movementState == kSliding)
            translation = ApplySlideRule(translation, m_state->slideNormal);
        vyk::Vec3 position = player->Position();
        if (walker && walker->IsWalking()) {
            // The walker carries the foot over the ground's faces: the translation's length along its way.
            position = walker->Walk(translation, translation.Length());
        } else {
            position += translation;
        }
        player->SetPosition(position);
        player->SetRotation(player->Rotation() + motion.rotation);
    }
    // Tests the pose as it is now: already moved in the branch above, but still the old one when
    // the motion was handed back.
    m_alignTargetValid = UpdateAlignTarget(*consumed);
    return result;
}

int32_t MalrekBehavior::AnimateWholeFrame(vyk::ProcessMsg& msg)
{
    float consumed = 0.0f;
    const int32_t events = Animate(msg, &consumed, true);
    // The whole frame counts as used, whatever the animation consumed, so that no later step run
    // on this message advances time again.
    msg.dt = 0.0f;
    return events;
}

void MalrekBehavior::ComputeMove(const vyk::AnimMotion& motion, vyk::Vec3* position, vyk::Vec3* rotation,
                                 float scaleX, float scaleY, float scaleZ) const
{
    Creature* player = GetPlayer();
    // The scales act along the player's own axes and so come before the rotation. Nothing is
    // applied to the player; only the two outputs are written.
    const vyk::Vec3 scaled{motion.translation.x * scaleX, motion.translation.y * scaleY,
                           motion.translation.z * scaleZ};
    vyk::Matrix turn;
    turn.SetEuler(player->Rotation());
    vyk::Vec3 translation;
    turn.RotateVector(scaled, &translation);
    if (m_state->movementState == kSliding)
        translation = ApplySlideRule(translation, m_state->slideNormal);
    *position = player->Position() + translation;
    *rotation = player->Rotation() + motion.rotation;
}

int32_t MalrekBehavior::AnimateWithContacts(const vyk::ProcessMsg& msg, float* consumed,
                                            const vyk::Vec3* translationScale)
{
    vyk::AnimMotion motion;
    // Lateral blocking is off because the contact steps below correct the position instead of
    // cancelling the forward motion.
    const int32_t result = Animate(msg, consumed, false, translationScale, nullptr, nullptr, &motion);
    vyk::Vec3 position;
    vyk::Vec3 rotation;
    ComputeMove(motion, &position, &rotation, 1.0f, 1.0f, 1.0f);
    const float minDistance = m_state->Tune()->constant20;
    // The back contact works on the position the front one has already corrected, so the order can
    // change the result.
    ContactStep(MalrekState::kContactFront, minDistance, *consumed, &position);
    ContactStep(MalrekState::kContactBack, minDistance, *consumed, &position);
    Creature* player = GetPlayer();
    // The contacts may have pushed the position against the slide rule that ComputeMove applied,
    // so the rule is run again on the whole displacement.
    if (m_state->movementState == kSliding)
        position = player->Position() + ApplySlideRule(position - player->Position(), m_state->slideNormal);
    player->SetPosition(position);
    player->SetRotation(rotation);
    return result;
}

void MalrekBehavior::ContactStep(int32_t slot, float minDistance, float consumed, vyk::Vec3* newPosition)
{
    MalrekState::Contact& contact = m_state->contacts[slot];
    Creature* touching = contact.creature.Get();
    // Clearing the active mark makes the next creature in this slot a new contact, with its own
    // touch event and no velocity from an old position.
    if (!touching) {
        contact.active = false;
        return;
    }
    Creature* player = GetPlayer();
    vyk::Vec3 velocity;
    // Velocity needs a position from an earlier step, so the first step of a contact derives none.
    // That step is also the only one that may send the touch event, which keeps a lasting contact
    // from sending it every frame.
    if (contact.active) {
        velocity = ContactVelocity(touching->Position(), contact.lastPosition, consumed);
    } else if (m_state->stealthState != 1) {
        InterestingEventMsg event;
        event.source = player;
        event.kind = kTouchedEvent;
        event.loudness = m_state->GetStealthFactor();
        touching->HandleMsg(event);
    }
    *newPosition = ContactAdjust(player->Position(), *newPosition, touching->Position(), velocity, minDistance);
    contact.active = true;
    // Stored after the velocity was taken from the old value; the next step measures from here.
    contact.lastPosition = touching->Position();
}

bool MalrekBehavior::UpdateAlignTarget(float /*consumed*/)
{
    if (!m_alignTest || !m_alignTarget)
        return false;
    Creature* player = GetPlayer();
    return m_alignTest->Test(player->Position(), player->Rotation(), *m_alignTarget->GetTransform(), player,
                             m_alignTarget);
}

bool MalrekBehavior::JumpButtonHeld() const
{
    return m_state && m_state->input && (m_state->input->Digital(kJumpButton) & vyk::DigitalDown) != 0;
}

void MalrekBehavior::ReadLeftStick(float* x, float* y) const
{
    *x = 0.0f;
    *y = 0.0f;
    if (m_state && m_state->input) {
        *x = ReadStickAxis(*m_state->input, 0);
        *y = ReadStickAxis(*m_state->input, 1);
    }
}

void MalrekBehavior::TurnWithStick(float rate, float dt, bool digital)
{
    if (!m_state->input)
        return;
    const float x = ReadStickAxis(*m_state->input, 0);
    const float deadZone = m_state->Tune()->stickDeadZone;
    Creature* player = GetPlayer();
    // Only the heading, z, changes; the other two angles are written back as read.
    vyk::Vec3 rotation = player->Rotation();
    rotation.z += StickTurnDelta(x, deadZone, rate, dt, digital);
    player->SetRotation(rotation);
}

void MalrekBehavior::TurnTowardTarget(float rateScale, float keepDistance, float* heading, vyk::Vec3* position,
                                      bool turnAnimation)
{
    Creature* player = GetPlayer();
    *position = player->Position();
    *heading = player->Rotation().z;
    Creature* target = m_state->engageTarget.Get();
    // The outputs already hold the present pose, so a caller can apply them unchanged after this
    // return.
    if ((m_state->flags & MalrekState::WeaponTwoHanded) || !target)
        return;
    vyk::Vec3 point = target->Position();
    // Only x and y come from the bone. The height stays that of the target's position, and the
    // distance below is measured to this mixed point.
    if (m_state->engageTargetBone > 0) {
        if (vyk::AnimationInst* animation = target->GetAnimationInst()) {
            vyk::Matrix bone;
            animation->GetBoneMatrix(vyk::MakeBoneKey(uint32_t(m_state->engageTargetBone), 0), &bone);
            vyk::Vec3 at;
            bone.GetTranslation(&at);
            point.x = at.x;
            point.y = at.y;
        }
    }
    float delta = std::atan2(point.y - player->Position().y, point.x - player->Position().x) - *heading;
    // Makes the turn take the short way round: from heading 3.0 to a target at -3.0 the difference
    // is -6.0, which wraps to about 0.28.
    vyk::WrapAnglePi(&delta);
    // The flags are cleared before the rate is chosen, so a player within 0.01 radians of the
    // target drops to the ordinary rate in this same call.
    if (std::fabs(delta) < 0.01f)
        m_state->flags &= ~(MalrekState::CombatTurn | MalrekState::BlockTurn);
    const float* rates = m_state->Tune()->turnRates;
    const float rate = (m_state->flags & MalrekState::CombatTurn)  ? rates[1]
                       : (m_state->flags & MalrekState::BlockTurn) ? rates[2]
                                                                         : rates[0];
    // The limit holds for one call, as no frame time enters here. With a limit of 0.1, a
    // difference of 0.5 turns the heading by 0.1.
    const float maxTurn = rateScale * rate;
    // From 45 degrees on, a permitted turn animation does the turning and the heading output stays
    // as it was. A difference of 1.0 radian is animated, one of 0.5 is turned directly.
    const bool animated = turnAnimation && std::fabs(delta) >= vyk::kPi / 4.0f;
    if (!animated) {
        if (delta > maxTurn)
            delta = maxTurn;
        else if (delta < -maxTurn)
            delta = -maxTurn;
        // A direct turn takes over from a turn animation that is still running, so that one is
        // ended first.
        if (IsTurnState(m_state->animState))
            RequestAnimState(kTurnEnd);
        *heading += delta;
    } else {
        TurnInPlace(false, delta);
    }
    if (keepDistance >= 0.0f) {
        vyk::Vec3 toPlayer = player->Position() - point;
        // Places the player on the line from the target at the wanted distance: 3 and 4 away on x
        // and y is a length of 5, so a distance of 10 gives 6 and 8. At length 0 there is no
        // direction and the position stays.
        const float length = toPlayer.Length();
        if (length > 0.0f)
            *position = point + toPlayer * (keepDistance / length);
    }
}

void MalrekBehavior::FaceLockTarget(float rateScale, float keepDistance)
{
    Creature* player = GetPlayer();
    float heading = 0.0f;
    vyk::Vec3 position;
    TurnTowardTarget(rateScale, keepDistance, &heading, &position, false);
    vyk::Vec3 rotation = player->Rotation();
    rotation.z = heading;
    // A negative distance means turning only; the position is not written at all.
    if (keepDistance < 0.0f) {
        player->SetRotation(rotation);
        return;
    }
    // Keeping the distance also scales the height difference to the target, so the player's own
    // height is put back.
    position.z = player->Position().z;
    player->SetPosRot(position, rotation);
}

void MalrekBehavior::TurnInPlace(bool snap, float angle)
{
    if (snap) {
        if (IsTurnState(m_state->animState))
            RequestAnimState(kTurnEnd);
        Creature* player = GetPlayer();
        vyk::Vec3 rotation = player->Rotation();
        rotation.z += angle;
        player->SetRotation(rotation);
        return;
    }
    const int32_t state = TurnInPlaceState(angle, m_state->animState);
    // A state of 0 asks for no change and leaves the current animation running.
    if (state != 0)
        RequestAnimState(state);
}

bool MalrekBehavior::ForwardProbe(vyk::Vec3* start, vyk::Vec3* end, vyk::Vec3* vector, vyk::ProbeResult* result)
{
    Creature* player = GetPlayer();
    const float* ledge = m_state->Tune()->ledge;
    *start = player->Position() + vyk::Vec3{0.0f, 0.0f, ledge[kLedgeHeight]};
    *vector = HeadingForward(player->Rotation().z) * ledge[kLedgeLength];
    *end = *start + *vector;
    // The probe moves end to the hit, while start and vector keep their full values; FindLedge
    // needs both to build the raised probe.
    const bool hit = MotionProbe(player, *start, end, result);
    if (hit)
        m_state->flags |= MalrekState::WallAhead;
    else
        m_state->flags &= ~MalrekState::WallAhead;
    return hit;
}

bool MalrekBehavior::FindLedge(MalrekLedge* ledge)
{
    // This return comes before the forward probe, so during the lockout the WallAhead flag keeps
    // its last value.
    if (m_state->ledgeLockout > 0.0f)
        return false;
    Creature* player = GetPlayer();
    const float* tune = m_state->Tune()->ledge;
    const vyk::Vec3 forward = HeadingForward(player->Rotation().z);

    vyk::Vec3 start;
    vyk::Vec3 wall;
    vyk::Vec3 vector;
    vyk::ProbeResult wallHit;
    if (!ForwardProbe(&start, &wall, &vector, &wallHit) || !Grabbable(wallHit))
        return false;
    const float wallDot = wallHit.normal.Dot(forward);
    // The wall's normal points back at the player, so facing it squarely gives -1. With a cosine
    // of 0.8, a dot of -0.9 passes and one of -0.5 is too oblique.
    if (!(wallDot < -tune[kLedgeWallCosine]))
        return false;

    const vyk::Vec3 raise{0.0f, 0.0f, tune[kLedgeRaise]};
    vyk::Vec3 end = start + vector + raise;
    // The same reach, raised, has to be free; a hit means that the wall goes on above the height
    // that can be grabbed.
    if (MotionProbe(player, start + raise, &end, nullptr))
        return false;

    const vyk::Vec3 over = wall + forward * tune[kLedgeInset] + raise;
    vyk::Vec3 top = wall + forward * tune[kLedgeInset];
    vyk::ProbeResult topHit;
    // Probes down from the raised point just behind the wall face. The hit moves top onto the
    // surface, which must be grabbable and level enough: a flat floor has a normal z of 1.
    if (!MotionProbe(player, over, &top, &topHit) || !Grabbable(topHit) ||
        !(topHit.normal.z > tune[kLedgeTopCosine]))
        return false;

    // At the player's x and y there must be free space from the ledge's height down through the
    // hang clearance, or the player could not hang there.
    const vyk::Vec3 below{player->Position().x, player->Position().y, top.z};
    end = below - vyk::Vec3{0.0f, 0.0f, m_state->ledgeHangClearance};
    if (MotionProbe(player, below, &end, nullptr))
        return false;

    // The space from the found top back up to the raised point must be free too. The end is set
    // anew because each probe overwrites it with its hit.
    end = over;
    if (MotionProbe(player, top, &end, nullptr))
        return false;

    // A null ledge turns the call into a plain test. The result is filled only after every probe
    // has passed, so a failed search leaves it untouched.
    if (ledge) {
        ledge->wallPoint = wall;
        ledge->wallNormal = wallHit.normal;
        ledge->wallDot = wallDot;
        ledge->top = top;
        ledge->topNormal = topHit.normal;
    }
    return true;
}

bool MalrekBehavior::MoveTowardPose(const vyk::Vec3& position, const vyk::Vec3& rotation, float step)
{
    Creature* player = GetPlayer();
    vyk::Vec3 at = player->Position();
    vyk::Vec3 angles = player->Rotation();
    // The step works on copies, which are written back whether or not the pose was reached, so
    // repeated calls carry on from there.
    const bool reached = StepTowardPose(&at, &angles, position, rotation, step);
    player->SetPosition(at);
    player->SetRotation(angles);
    return reached;
}

bool MalrekBehavior::LookupAttackDamage(const char* weapon, const char* attack, float* damage) const
{
    const MalrekAttackDamage* found =
        FindAttackDamage(m_state->weaponDamages, m_state->weaponDamageCount, weapon, attack);
    // On failure the damage is left as the caller set it. Null names are printed as empty text,
    // since null is no valid argument for %s.
    if (!found) {
        DebugPrint("LookupAttackDamage couldn't find weapon %s and attack %s\n", weapon ? weapon : "",
                   attack ? attack : "");
        return false;
    }
    *damage = found->damage;
    // The factor applies to the caller's copy and not to the table: 20 with a factor of 1.5 gives
    // 30 on each lookup.
    if (m_state->flags & MalrekState::WeaponEmpowered)
        *damage *= m_state->weaponDamageFactor;
    return true;
}

} // namespace malrek
