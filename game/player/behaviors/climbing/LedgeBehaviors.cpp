/*
 * Runs a ledge hang and the pull-up that can follow it. The grab's Init stops horizontal motion
 * and starts the hang timer. HandleProcess then steers the player each frame through Approach
 * until position and heading both fit, and from then on Hang reads the stick. The ways out are a
 * reaction, Drop into "b_fall", or "b_edgegrabpullup", whose finished animation also leads to
 * "b_fall". Both behaviors set HeightHeld and switch the shadow off in Init, and their destructors
 * undo this, so the cleanup does not depend on which exit was taken.
 */
#include "game/player/behaviors/climbing/LedgeBehaviors.h"

#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/memory/Allocator.h"

#include <cmath>

namespace malrek {

void SetHangingShadow(MalrekState* state, Creature* player, bool on)
{
    // Does nothing for other shadow kinds. The cast below checks the actual shadow object as well,
    // since the tuning only says which kind is configured.
    if (!state || !player || state->environment.Tune().shadowKind != vyk::CreatureShadow::ModelShadow)
        return;
    auto* shadow = dynamic_cast<vyk::CreatureModelShadow*>(player->Shadow());
    if (!shadow)
        return;
    // Only the Enabled bit changes, so repeated calls with the same value are harmless; Drop and
    // the destructor both switch the shadow on.
    const uint32_t flags = shadow->Flags();
    shadow->SetFlags(on ? flags | vyk::CreatureModelShadow::Enabled : flags & ~vyk::CreatureModelShadow::Enabled);
}

void ReleaseOverTheTop(MalrekState& state, MalrekTopLevelBehavior& root, const Creature& player, float speed)
{
    state.flags &= ~MalrekState::HeightHeld;
    state.movementState = MalrekTopLevelBehavior::kInAir;
    state.flags |= MalrekState::KeepAirborne;
    const vyk::Vec3 push = HeadingForward(player.Rotation().z) * speed;
    root.motion.velocity.x = push.x;
    root.motion.velocity.y = push.y;
}

EdgeGrabBehavior::~EdgeGrabBehavior()
{
    if (!m_state)
        return;
    // HeightHeld has to go here, or the next behavior would start with the height still held.
    m_state->flags &= ~MalrekState::HeightHeld;
    SetHangingShadow(m_state, GetPlayer(), true);
    if (MalrekTopLevelBehavior* root = m_state->topLevel)
        root->SetCombatTestSuspended(false);
}

void EdgeGrabBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    MalrekTopLevelBehavior* root = m_state ? m_state->topLevel : nullptr;
    if (!root || !GetPlayer())
        return;
    RequestAnimState(kHangAnim);
    hangTimer = m_state->Tune()->edgeHangTime;
    phase = kApproaching;
    m_state->flags |= MalrekState::HeightHeld;
    // Only the horizontal speed stops here; Approach zeroes the vertical speed once it has found
    // the ledge.
    root->motion.velocity.x = 0.0f;
    root->motion.velocity.y = 0.0f;
    SetHangingShadow(m_state, GetPlayer(), false);
    root->SetCombatTestSuspended(true);
}

vyk::BehaviorCreator EdgeGrabBehavior::Kind()
{
    return &CreateEdgeGrabBehavior;
}

void EdgeGrabBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (!m_state || !m_state->topLevel || !GetPlayer()) {
        msg.dt = 0.0f;
        return;
    }
    m_state->flags |= MalrekState::KeepAirborne;
    // A reaction that takes over ends the frame before any animation, timer or ledge work.
    if (RunReaction(kReaction))
        return;
    const float dt = msg.dt;
    AnimateWholeFrame(msg);
    // The timer runs during the approach too: with a hang time of 0.5 s and an approach of 0.2 s,
    // the pull-up opens 0.3 s after hanging begins.
    hangTimer -= dt;
    if (phase == kApproaching) {
        Approach(dt);
        // Still approaching, or Drop was called and left the phase alone. Returning keeps Hang
        // from requesting a second behavior change in that frame. An approach that has just
        // finished falls through and reads the stick at once.
        if (phase == kApproaching)
            return;
    }
    Hang();
}

void EdgeGrabBehavior::Approach(float dt)
{
    MalrekLedge ledge;
    if (!FindLedge(&ledge)) {
        Drop();
        return;
    }
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    // The height snaps to the ledge in one frame, while distance and heading are closed at limited
    // rates.
    vyk::Vec3 position = player->Position();
    position.z = ledge.top.z - tune.edgeHangDrop;
    player->SetPosition(position);
    m_state->flags |= MalrekState::HeightHeld;
    m_state->topLevel->motion.velocity.z = 0.0f;
    // Both results are stored before they are tested; calling the two inside one condition would
    // skip the turn while the player is still moving.
    const bool moving = MoveToHangDistance(ledge.wallPoint, tune.edgeApproachSpeed * dt);
    const bool turning = FaceWall(ledge.wallNormal, tune.edgeTurnRate * dt);
    if (!moving && !turning)
        phase = kHanging;
}

bool EdgeGrabBehavior::MoveToHangDistance(const vyk::Vec3& wallPoint, float maxStep)
{
    Creature* player = GetPlayer();
    vyk::Vec3 toWall = wallPoint - player->Position();
    toWall.z = 0.0f;
    const float distance = toWall.Length();
    // Standing exactly on the wall point gives no direction to move in, and the division below
    // would be by zero.
    if (distance == 0.0f)
        return false;
    // Positive means too far away, negative too close. At distance 50 with a hang distance of 30
    // and maxStep 5, wanted is 20, so the player moves 5 closer and the result is true. At
    // distance 27, wanted is -3: it backs off 3 and the result is false.
    const float wanted = distance - m_state->Tune()->edgeHangDistance;
    const bool cut = std::fabs(wanted) > maxStep;
    const float step = cut ? (wanted > 0.0f ? maxStep : -maxStep) : wanted;
    player->SetPosition(player->Position() + toWall * (step / distance));
    return cut;
}

bool EdgeGrabBehavior::FaceWall(const vyk::Vec3& wallNormal, float maxTurn)
{
    Creature* player = GetPlayer();
    // Facing the wall means looking against its normal: a normal of (1, 0) gives atan2 0, so the
    // target heading is pi.
    float target = std::atan2(wallNormal.y, wallNormal.x) + vyk::kPi;
    vyk::WrapAnglePi(&target);
    vyk::Vec3 rotation = player->Rotation();
    float difference = target - rotation.z;
    // Wrapping the difference picks the short way round: from heading 3.0 to target -3.0 the raw
    // -6.0 becomes about 0.28, a small positive turn.
    vyk::WrapAnglePi(&difference);
    const bool differs = std::fabs(difference) > maxTurn;
    rotation.z = differs ? rotation.z + (difference > 0.0f ? maxTurn : -maxTurn) : target;
    player->SetRotation(rotation);
    return differs;
}

void EdgeGrabBehavior::Hang()
{
    // Letting go works at any time while hanging; only the pull-up waits for the timer.
    if (m_state->stickDirection == MalrekState::kStickBackward)
        Drop();
    else if (m_state->stickDirection == MalrekState::kStickForward && hangTimer <= 0.0f)
        ChangeBehaviorNow(GetBehaviorCreator("b_edgegrabpullup"), nullptr);
}

void EdgeGrabBehavior::Drop()
{
    m_state->ledgeLockout = m_state->Tune()->edgeRegrabDelay;
    SetHangingShadow(m_state, GetPlayer(), true);
    ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
}

EdgeGrabPullupBehavior::~EdgeGrabPullupBehavior()
{
    MalrekTopLevelBehavior* root = m_state ? m_state->topLevel : nullptr;
    Creature* player = GetPlayer();
    if (!root || !player)
        return;
    // Undoes the "pull_up" camera chosen in Init. The push over the top is made here rather than
    // in HandleProcess, so it also happens when something other than the finished animation ends
    // the pull-up.
    PlayerCameraLink::Get()->SelectCameraSetup("normal");
    // Onto the ledge: the fall that follows lands on its top.
    ReleaseOverTheTop(*m_state, *root, *player, kPushSpeed);
    SetHangingShadow(m_state, player, true);
}

void EdgeGrabPullupBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    MalrekTopLevelBehavior* root = m_state ? m_state->topLevel : nullptr;
    if (!root || !GetPlayer())
        return;
    RequestAnimState(kPullUpAnim);
    m_state->flags |= MalrekState::HeightHeld;
    root->motion.velocity.x = 0.0f;
    root->motion.velocity.y = 0.0f;
    SetHangingShadow(m_state, GetPlayer(), false);
    PlayerCameraLink::Get()->SelectCameraSetup("pull_up");
}

vyk::BehaviorCreator EdgeGrabPullupBehavior::Kind()
{
    return &CreateEdgeGrabPullupBehavior;
}

void EdgeGrabPullupBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    // Set again on each frame of the pull-up, as the grab does while hanging.
    m_state->flags |= MalrekState::KeepAirborne;
    if (AnimateWholeFrame(msg) & kAnimStateFinished)
        ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
}

vyk::Behavior* CreateEdgeGrabBehavior()
{
    return new (vyk::AllocKind::Behaviors) EdgeGrabBehavior;
}

vyk::Behavior* CreateEdgeGrabPullupBehavior()
{
    return new (vyk::AllocKind::Behaviors) EdgeGrabPullupBehavior;
}

} // namespace malrek
