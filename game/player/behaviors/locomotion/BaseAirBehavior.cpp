/*
 * Steers the player in the air by pulling the root's motion velocity toward speeds asked for with
 * the stick. StepAirControl drives the frame: it turns the heading, takes the velocity into the
 * heading's frame, gets targets from GetInAirVel, hands both to Accelerate, caps the fall speed
 * and writes the velocity back. SetJumpKind stores on the root the limits that scale those targets
 * outside a glide. WallAhead weakens the stick only if set before StepAirControl runs.
 */
#include "game/player/behaviors/locomotion/BaseAirBehavior.h"

#include "game/player/motion/PlayerMotion.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>

namespace malrek {

namespace {

// Against a wall the stick steers at this part of its deflection.
constexpr float kWallStickScale = 0.25f;

// The value moved toward the target by step without passing it.
float StepToward(float value, float target, float step)
{
    if (value > target)
        return value - step < target ? target : value - step;
    return value + step > target ? target : value + step;
}

} // namespace

// Stick forward is negative y and stick left negative x, while the targets count forward and left
// as positive, hence the flipped signs. The deflection past the dead zone is stretched over the
// whole range, so speed starts from 0 at its edge: x = -0.6 with dead zone 0.2 and side limit 10
// gives 0.4 * 10 / 0.8 = 5 to the left.
void MalrekBehavior::GetInAirVel(float x, float y, float deadZone, float forwardLimit, float backwardLimit,
                                 float sideLimit, float* forwardTarget, float* sideTarget)
{
    if (x < -1.0f || x > 1.0f)
        DebugPrint("MalrekBehavior::GetInAirVel: analogX value of %f is out of range\n", double(x));
    if (y < -1.0f || y > 1.0f)
        DebugPrint("MalrekBehavior::GetInAirVel: analogY value of %f is out of range\n", double(y));
    const float live = 1.0f - deadZone;
    *sideTarget = 0.0f;
    *forwardTarget = 0.0f;
    // A dead zone that takes the whole stick leaves nothing to steer with.
    if (!(live > 0.0f))
        return;
    if (std::fabs(x) > deadZone)
        *sideTarget = x < 0.0f ? (-x - deadZone) * sideLimit / live : -((x - deadZone) / live * sideLimit);
    if (std::fabs(y) > deadZone)
        *forwardTarget = y < 0.0f ? (-y - deadZone) * forwardLimit / live : -((y - deadZone) / live * backwardLimit);
}

void BaseAirBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    appliedJumpKind = 0;
}

void BaseAirBehavior::SetJumpKind(int32_t kind)
{
    MalrekTopLevelBehavior* root = m_state ? m_state->TopLevelBehavior() : nullptr;
    if (!root)
        return;
    appliedJumpKind = kind;
    // Only forward and backward jumps set this flag again, so after a sideways or undirected jump
    // StepAirControl leaves the heading alone unless the player glides.
    m_state->flags &= ~MalrekState::DirectedJump;
    const JumpProfile* profiles = root->activeProfiles;
    switch (kind) {
    case MalrekState::kStickNone:
        root->airLimitForward = 0.0f;
        root->airLimitSide = 0.0f;
        root->airLimitBack = 0.0f;
        break;
    case MalrekState::kStickForward:
        m_state->flags |= MalrekState::DirectedJump;
        root->airLimitForward = profiles[kJumpForward].topSpeed;
        root->airLimitSide = profiles[kJumpForward].airSpeed;
        root->airLimitBack = profiles[kJumpForward].airSpeed;
        break;
    case MalrekState::kStickBackward:
        m_state->flags |= MalrekState::DirectedJump;
        root->airLimitForward = profiles[kJumpBackward].airSpeed;
        root->airLimitSide = profiles[kJumpBackward].airSpeed;
        root->airLimitBack = profiles[kJumpBackward].topSpeed;
        break;
    case MalrekState::kStickLeft:
    case MalrekState::kStickRight:
        root->airLimitForward = profiles[kJumpSideways].airSpeed;
        root->airLimitSide = profiles[kJumpSideways].topSpeed;
        root->airLimitBack = profiles[kJumpSideways].airSpeed;
        break;
    // An unlisted kind keeps the limits already on the root, though it has been recorded and has
    // cleared DirectedJump above.
    default:
        break;
    }
}

void BaseAirBehavior::Accelerate(vyk::Vec3* velocity, float dt, float forwardAccel, float backwardDecel,
                                 float sideAccel, float forwardDrag, float backwardDrag, float sideDrag,
                                 float forwardTarget, float sideTarget)
{
    // A target of exactly 0 means no input on that axis, so the speed fades by a drag factor.
    // Otherwise it steps toward the target: 6 toward 4 at a deceleration of 10 over 0.1 s gives 5.
    if (forwardTarget == 0.0f)
        velocity->x *= velocity->x >= 0.0f ? forwardDrag : backwardDrag;
    else if (velocity->x > forwardTarget)
        velocity->x = StepToward(velocity->x, forwardTarget, backwardDecel * dt);
    else
        velocity->x = StepToward(velocity->x, forwardTarget, forwardAccel * dt);
    if (sideTarget == 0.0f)
        velocity->y *= sideDrag;
    else
        velocity->y = StepToward(velocity->y, sideTarget, sideAccel * dt);
}

void BaseAirBehavior::ProbeWallAhead()
{
    if (!m_state || !m_state->Tune() || !GetPlayer())
        return;
    vyk::Vec3 start;
    vyk::Vec3 end;
    vyk::Vec3 vector;
    vyk::ProbeResult result;
    ForwardProbe(&start, &end, &vector, &result);
}

void BaseAirBehavior::StepAirControl(float dt)
{
    MalrekTopLevelBehavior* root = m_state ? m_state->TopLevelBehavior() : nullptr;
    Creature* player = GetPlayer();
    const MalrekTuning* tune = m_state ? m_state->Tune() : nullptr;
    // With air control off nothing below runs, so the fall-speed cap and the stop against
    // creatures do not apply either.
    if (!root || !player || !tune || root->noAirControl)
        return;
    // The first direction applied fixes the limits; later stick changes leave them alone, as
    // appliedJumpKind is then no longer 0.
    if (appliedJumpKind == 0 && m_state->stickDirection != MalrekState::kStickNone)
        SetJumpKind(m_state->stickDirection);

    float x = 0.0f;
    float y = 0.0f;
    ReadLeftStick(&x, &y);
    // Scaled before the dead-zone tests, so a deflection of 0.8 counts as 0.2 and is ignored under
    // a dead zone of 0.3.
    if (m_state->flags & MalrekState::WallAhead) {
        x *= kWallStickScale;
        y *= kWallStickScale;
    }

    const bool gliding = (m_state->flags & MalrekState::Gliding) != 0;
    const bool steers = gliding || (m_state->flags & MalrekState::DirectedJump);
    float turn = 0.0f;
    if (steers && std::fabs(x) > tune->stickDeadZone) {
        const float rate = gliding ? tune->glideTurnRate : tune->airTurnRate;
        // Stick right turns by a negative angle. The rate is in degrees per second: 90 at half
        // deflection over 0.02 s turns 0.9 degrees, just under the one degree from which the
        // acceleration below is skipped.
        turn = -(MalrekTopLevelBehavior::kDegreesToRadians * rate * x * dt);
    }
    vyk::Vec3 rotation = player->Rotation();
    // The velocity in the heading's frame: x forward, y to the left.
    vyk::Vec3 local = root->motion.velocity;
    // Taken out with the old heading and put back at the end with the new one, so the velocity
    // swings round with the player: 5 forward before the turn is still 5 forward after it.
    local.RotateZ(-rotation.z);
    rotation.z += turn;
    player->SetRotation(rotation);

    // A sharp turn while steering spends the frame on the turn alone.
    if (!(steers && std::fabs(turn) >= MalrekTopLevelBehavior::kDegreesToRadians)) {
        const JumpProfile* profiles = root->activeProfiles;
        float forwardTarget = 0.0f;
        float sideTarget = 0.0f;
        if (gliding)
            GetInAirVel(x, y, tune->stickDeadZone, profiles[kJumpForward].glideSpeed,
                        profiles[kJumpBackward].glideSpeed, profiles[kJumpSideways].glideSpeed, &forwardTarget,
                        &sideTarget);
        else
            GetInAirVel(x, y, tune->stickDeadZone, root->airLimitForward, root->airLimitBack, root->airLimitSide,
                        &forwardTarget, &sideTarget);
        Accelerate(&local, dt, profiles[kJumpForward].accel, profiles[kJumpBackward].accel,
                   profiles[kJumpSideways].accel, profiles[kJumpForward].drag, profiles[kJumpBackward].drag,
                   profiles[kJumpSideways].drag, forwardTarget, sideTarget);
    }

    // The limits are positive speeds and cap only the way down; a rise is untouched.
    const float fallLimit = gliding ? root->activeJump.maxGlideFallSpeed : root->activeJump.maxFallSpeed;
    if (local.z < -fallLimit)
        local.z = -fallLimit;
    // Tested in the heading's frame, where the sign of x tells front from back; sideways motion
    // remains.
    if ((local.x > 0.0f && m_state->contacts[MalrekState::kContactFront].creature.Get()) ||
        (local.x < 0.0f && m_state->contacts[MalrekState::kContactBack].creature.Get()))
        local.x = 0.0f;
    local.RotateZ(rotation.z);
    root->motion.velocity = local;
}

} // namespace malrek
