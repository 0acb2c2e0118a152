/*
 * Carries the player from take-off through the rise. Init clears the last jump's flags and
 * velocity, builds a horizontal speed from the stick in the player's own frame, adds the active
 * jump's launch speed, turns it to the heading and adds the platform's velocity. Each frame then
 * animates, runs the hold and boost timers, applies air control and checks the button, before
 * deciding whether the fall follows. The timers, the JumpReleased flag and the root's activeJump
 * tie these steps together, so their order matters.
 */
#include "game/player/behaviors/locomotion/JumpBehavior.h"

#include "game/messages/ZR2Msg.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/memory/Allocator.h"

#include <algorithm>
#include <cmath>

namespace malrek {

JumpBehavior::JumpBehavior()
    : landCreator(GetBehaviorCreator("b_land")), fallCreator(GetBehaviorCreator("b_fall"))
{
}

vyk::BehaviorCreator JumpBehavior::Kind()
{
    return &CreateJumpBehavior;
}

void JumpBehavior::Init(const void* initData)
{
    BaseAirBehavior::Init(initData);
    MalrekTopLevelBehavior* root = m_state ? m_state->TopLevelBehavior() : nullptr;
    Creature* player = GetPlayer();
    if (!root || !player)
        return;
    BeginTakeoff(root);

    float x = 0.0f;
    float y = 0.0f;
    ReadLeftStick(&x, &y);
    const vyk::Vec3 platformVelocity = TakePlatformVelocity();
    PlayerCameraLink::Get()->SelectCameraSetup("jump");
    vyk::Vec3 local = TakeoffVelocity(x, y);

    // Read after TakeoffVelocity, which may have swapped activeJump for the sideways one; hold,
    // launch speed and gravity must come from the same jump.
    const JumpController& jump = root->activeJump;
    holdLeft = jump.holdTime;
    // A jump tuned without a hold may boost from the start.
    if (holdLeft <= 0.0f)
        boostLeft = jump.maxTime - jump.holdTime;
    local.z = jump.launchSpeed;
    root->motion.gravity = jump.gravityUp;
    m_state->flags |= MalrekState::JumpStarted;

    local.RotateZ(player->Rotation().z);
    // The platform's velocity is taken as a world velocity, so it is added after the turn to the
    // heading.
    root->motion.velocity = local + platformVelocity;
    m_state->flags |= MalrekState::KeepAirborne;
    m_state->movementState = MalrekTopLevelBehavior::kInAir;
}

void JumpBehavior::BeginTakeoff(MalrekTopLevelBehavior* root)
{
    RequestAnimState(takeoffAnim);
    m_state->flags &= ~(MalrekState::Gliding | MalrekState::JumpReleased | MalrekState::WallAhead);
    boostLeft = 0.0f;
    takingOff = 1;
    leadIn = kLeadIn;
    // Has to come before TakeoffVelocity, or it would undo the sideways jump chosen there.
    root->RestoreJumps();
    root->motion.velocity = {};
}

vyk::Vec3 JumpBehavior::TakePlatformVelocity()
{
    vyk::Vec3 velocity;
    Creature* platform = m_state->connectedPlatform.Get();
    if (platform) {
        Creature* player = GetPlayer();
        vyk::Vec3 position = player->Position();
        vyk::Vec3 rotation = player->Rotation();
        GetPlatformMotionMsg msg;
        msg.riderPosition = &position;
        msg.riderRotation = &rotation;
        if (platform->HandleMsg(msg))
            velocity = msg.velocity;
    }
    // Let go whether or not the platform answered, but not before it was asked.
    m_state->connectedPlatform.Set(nullptr);
    return velocity;
}

vyk::Vec3 JumpBehavior::TakeoffVelocity(float x, float y)
{
    const JumpProfile* profiles = m_state->TopLevelBehavior()->activeProfiles;
    const int32_t kind = m_state->stickDirection;
    vyk::Vec3 local;
    if (kind == MalrekState::kStickForward || (m_state->flags & MalrekState::Running)) {
        // A running jump goes forward whichever way the stick leans, as far as its larger axis says.
        const float s = (m_state->flags & MalrekState::Running) ? std::max(std::fabs(x), std::fabs(y)) : std::fabs(y);
        // With x 0.9 and y 0.2, a running jump gets 0.9 of the forward launch speed, one without
        // the Running flag 0.2.
        local.x = s * profiles[kJumpForward].launchSpeed;
        SetJumpKind(MalrekState::kStickForward);
    } else if (kind == MalrekState::kStickBackward) {
        local.x = -std::fabs(y) * profiles[kJumpBackward].launchSpeed;
        SetJumpKind(MalrekState::kStickBackward);
    } else if (kind == MalrekState::kStickLeft || kind == MalrekState::kStickRight) {
        const float side = std::fabs(x) * profiles[kJumpSideways].launchSpeed;
        local.y = kind == MalrekState::kStickLeft ? side : -side;
        if (const MalrekTuning* tune = m_state->Tune())
            m_state->TopLevelBehavior()->activeJump = tune->sideVertJump;
        SetJumpKind(kind);
    }
    // Any other stick direction without Running adds no horizontal speed and does not set the jump
    // kind.
    return local;
}

void JumpBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    MalrekTopLevelBehavior* root = m_state ? m_state->TopLevelBehavior() : nullptr;
    if (!root || !GetPlayer()) {
        msg.dt = 0.0f;
        return;
    }
    m_state->flags |= MalrekState::KeepAirborne;
    if (m_state->movementState != MalrekTopLevelBehavior::kInAir && leadIn <= 0.0f) {
        // The landing reads the values it lacks as its own defaults.
        ChangeBehaviorNow(landCreator, nullptr);
        return;
    }
    // The jump is the physics' frame: the whole of it is spent here, so the drag acts once a frame.
    const float dt = msg.dt;
    float consumed = 0.0f;
    if (AnimateWithContacts(msg, &consumed, nullptr) & kAnimStateFinished)
        takingOff = 0;
    msg.dt = 0.0f;
    ProbeWallAhead();

    if (leadIn > 0.0f)
        leadIn -= dt;
    if (leadIn <= 0.0f && !takingOff)
        RequestAnimState(riseAnim);
    // Runs before the button check below, so a release seen this frame still lets this frame's
    // boost act and cuts it from the next one.
    HoldAndBoost(dt);
    StepAirControl(dt);

    if (!JumpButtonHeld()) {
        // HoldAndBoost starts no boost while this flag is set, so a release during the hold
        // forfeits it.
        m_state->flags |= MalrekState::JumpReleased;
        boostLeft = 0.0f;
    }
    // With the timers spent, the rise still lasts until the take-off animation has finished,
    // unless the upward speed runs out first.
    if (root->motion.velocity.z <= 0.0f || (holdLeft <= 0.0f && boostLeft <= 0.0f && !takingOff))
        ChangeBehaviorNow(fallCreator, nullptr);
}

void JumpBehavior::HoldAndBoost(float dt)
{
    MalrekTopLevelBehavior* root = m_state->TopLevelBehavior();
    const JumpController& jump = root->activeJump;
    const bool released = (m_state->flags & MalrekState::JumpReleased) != 0;
    float held = 0.0f;
    if (holdLeft > 0.0f) {
        // A frame that spans the end of the hold is split: with dt 0.05 and holdLeft 0.02, 0.02
        // goes to the hold and at most 0.03 to the boost, which then adds 0.6 of boostAccel.
        held = std::min(dt, holdLeft);
        holdLeft -= held;
        if (holdLeft <= 0.0f && !released)
            boostLeft = jump.maxTime - jump.holdTime;
    }
    if (boostLeft <= 0.0f)
        return;
    const float boosted = std::min(dt - held, boostLeft);
    boostLeft -= boosted;
    // The slice integrates the acceleration over the whole frame: the boost's part of it is scaled.
    if (!released && dt > 0.0f)
        root->motion.acceleration.z += boosted / dt * jump.boostAccel;
}

vyk::Behavior* CreateJumpBehavior()
{
    return new (vyk::AllocKind::Behaviors) JumpBehavior;
}

} // namespace malrek
