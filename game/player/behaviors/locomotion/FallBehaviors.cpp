/*
 * Runs the player's falls, glides and slides and picks the behaviour that follows. FallBehavior
 * sets gravity, animation and camera on entry, then each frame looks for ground, a slope, a ledge
 * or a reaction before it animates, steers and updates the glide; its destructor resets the shared
 * root and camera settings. The Gliding flag links the parts: UpdateGlide sets and clears it,
 * StepAirControl steers by it, and it chooses the landing kind. SlideBehavior animates without
 * steering.
 */
#include "game/player/behaviors/locomotion/FallBehaviors.h"

#include "game/messages/ZR2Msg.h"
#include "game/player/behaviors/locomotion/LandBehavior.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/memory/Allocator.h"

namespace malrek {

namespace {

void SelectCamera(const char* setup)
{
    PlayerCameraLink::Get()->SelectCameraSetup(setup);
}

// The time a frame's movement used; all of it when the animation used none, so that the fall always
// moves on.
float SpentTime(vyk::ProcessMsg& msg, float consumed)
{
    // With dt 0.03 and 0.01 consumed, 0.02 stays in the message; with nothing consumed it drops to
    // 0.
    const float spent = consumed > 0.0f ? consumed : msg.dt;
    msg.dt -= spent;
    return spent;
}

} // namespace

void BaseFallBehavior::LandAs(int32_t landingKind)
{
    ChangeBehaviorNow(GetBehaviorCreator("b_land"), NewPlayerRecord<LandingRecord>(m_state, 0, landingKind, uint8_t{1}));
}

// True means the behaviour change has already been requested, so the caller must leave its frame
// at once.
bool BaseFallBehavior::GrabLedge()
{
    MalrekLedge ledge;
    if (m_state->ledgeLockout > 0.0f || !FindLedge(&ledge))
        return false;
    ChangeBehaviorNow(GetBehaviorCreator("b_edgegrab"), nullptr);
    return true;
}

FallBehavior::~FallBehavior()
{
    MalrekTopLevelBehavior* root = m_state ? m_state->topLevel : nullptr;
    if (!root)
        return;
    SelectCamera(m_state->IsInCombatMode() ? "combat" : "normal");
    root->motion.gravity = m_state->Tune()->normalJump.gravityDown;
    root->SetCombatTestSuspended(false);
    root->noAirControl = 0;
    root->landLying = 0;
}

void FallBehavior::Init(const void* initData)
{
    BaseAirBehavior::Init(initData);
    MalrekTopLevelBehavior* root = m_state ? m_state->topLevel : nullptr;
    if (!root || !GetPlayer())
        return;
    const JumpController& jump = m_state->Tune()->normalJump;
    vyk::Vec3& velocity = root->motion.velocity;
    // A vertical speed of exactly 0 counts as rising. The choice is made before a walk-off
    // replaces the speed below; HandleProcess swaps the animation if the sign no longer agrees.
    const bool rising = velocity.z >= 0.0f;
    if (root->landLying)
        fallAnim = (m_state->flags & MalrekState::FaceDown) ? kLyingFaceDownAnim : kLyingAnim;
    else
        fallAnim = rising ? kRisingAnim : kFallingAnim;
    root->motion.gravity = rising ? jump.gravityUp : jump.gravityDown;
    RequestAnimState(fallAnim);
    m_state->flags &= ~MalrekState::Gliding;
    // Used up here, so that a later fall without a new jump is treated as a walk-off.
    if (m_state->flags & MalrekState::JumpStarted) {
        m_state->flags &= ~MalrekState::JumpStarted;
    } else {
        // Walked off an edge: the fall starts from the walk-off values, not from the ground's speed.
        const MalrekTuning& tune = *m_state->Tune();
        m_state->walkOff[0] = tune.walkOffValue;
        m_state->walkOff[1] = tune.walkOffValue;
        root->motion.gravity = tune.walkOffGravity;
        velocity.z = tune.walkOffSpeed;
    }
    if (!m_state->IsInCombatMode())
        SelectCamera("fall");
    m_state->connectedPlatform.Set(nullptr);
    root->SetCombatTestSuspended(true);
}

vyk::BehaviorCreator FallBehavior::Kind()
{
    return CreateFallBehavior;
}

void FallBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    MalrekTopLevelBehavior* root = m_state ? m_state->topLevel : nullptr;
    if (!root || !GetPlayer()) {
        msg.dt = 0.0f;
        return;
    }
    m_state->flags &= ~MalrekState::WallAhead;
    if (m_state->movementState == MalrekTopLevelBehavior::kOnGround) {
        if (root->landLying)
            ChangeBehaviorNow(GetBehaviorCreator("b_onground"), nullptr);
        else
            LandAs((m_state->flags & MalrekState::Gliding) ? 1 : 0);
        return;
    }
    if (m_state->movementState == MalrekTopLevelBehavior::kSliding) {
        ChangeBehaviorNow(GetBehaviorCreator("b_slide"), nullptr);
        return;
    }
    // The ledge comes first: once it is grabbed the reaction is not run, and the animation and
    // steering below are skipped.
    if (GrabLedge() || RunReaction(kFallingReaction))
        return;
    const JumpController& jump = m_state->Tune()->normalJump;
    if (!(m_state->flags & MalrekState::Gliding)) {
        const int32_t wanted = root->motion.velocity.z >= 0.0f ? kRisingAnim : kFallingAnim;
        // Requested only on a change, not anew every frame; a lying fall keeps the animation Init
        // chose.
        if (wanted != fallAnim && !root->landLying) {
            fallAnim = wanted;
            RequestAnimState(wanted);
        }
    } else {
        // Set here as well because UpdateGlide is skipped while the player is not moving down.
        root->motion.gravity = jump.gravityGlide;
    }
    float consumed = 0.0f;
    AnimateWithContacts(msg, &consumed, nullptr);
    const float dt = SpentTime(msg, consumed);
    glideCooldown -= dt;
    StepAirControl(dt);
    const bool held = JumpButtonHeld();
    // Runs after StepAirControl, which rewrites the velocity; in the other order new steering
    // could undo the distance limit in UpdateGlide.
    if (root->motion.velocity.z < 0.0f && !root->landLying)
        UpdateGlide(held);
    // A glide needs the button let go once after the jump and held again.
    if (!held)
        m_state->flags |= MalrekState::JumpReleased;
}

void FallBehavior::UpdateGlide(bool held)
{
    MalrekTopLevelBehavior* root = m_state->topLevel;
    Creature* player = GetPlayer();
    const bool gliding = (m_state->flags & MalrekState::Gliding) != 0;
    // The cooldown starts at 0, so the first glide waits only for the button; after a glide it is
    // 1 second, or 50 frames of 0.02 s.
    if (held && !gliding && (m_state->flags & MalrekState::JumpReleased) && glideCooldown <= 0.0f) {
        RequestAnimState(kGlideAnim);
        SelectCamera("glide");
        AnnounceEvent(kGlideEvent);
        m_state->flags |= MalrekState::Gliding;
        glideStart = player->Position();
    } else if (!held && gliding) {
        RequestAnimState(kFallingAnim);
        SelectCamera("normal");
        m_state->flags &= ~MalrekState::Gliding;
        glideCooldown = kGlideCooldown;
    }
    const JumpController& jump = m_state->Tune()->normalJump;
    const bool glidingNow = (m_state->flags & MalrekState::Gliding) != 0;
    // Chosen from the flag as it stands after the change above, so a glide that starts or ends now
    // gets its gravity in the same frame.
    root->motion.gravity = glidingNow ? jump.gravityGlide : jump.gravityDown;
    if (!glidingNow)
        return;
    // Only ground distance counts: from (0, 0, 50) to (30, 40, 10) it is 50. Past the limit the
    // glide goes on but sinks straight down, its horizontal speed zeroed again each frame.
    vyk::Vec3 drift = player->Position() - glideStart;
    drift.z = 0.0f;
    if (drift.Length() > m_state->Tune()->maxGlideDistance) {
        root->motion.velocity.x = 0.0f;
        root->motion.velocity.y = 0.0f;
    }
}

bool FallBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    if (!m_state || !(m_state->flags & MalrekState::Gliding))
        return false;
    msg.state = kGlidingState;
    msg.param = m_state->GetStealthFactor();
    return true;
}

void SlideBehavior::Init(const void* initData)
{
    BaseAirBehavior::Init(initData);
    if (m_state && GetPlayer())
        RequestAnimState(kSlideAnim);
}

void SlideBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    // Here a reaction outranks a ledge, the reverse of a fall.
    if (RunReaction(kSlidingReaction) || GrabLedge())
        return;
    float consumed = 0.0f;
    Animate(msg, &consumed, true);
    SpentTime(msg, consumed);
    // Tested after the animation, unlike in a fall; while the player still slides neither branch
    // applies. Landing kind 2 tells a slide's landing from a fall's, which passes 0 or 1.
    if (m_state->movementState == MalrekTopLevelBehavior::kOnGround)
        LandAs(2);
    else if (m_state->movementState == MalrekTopLevelBehavior::kInAir)
        ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
}

vyk::Behavior* CreateFallBehavior()
{
    return new (vyk::AllocKind::Behaviors) FallBehavior;
}

vyk::Behavior* CreateSlideBehavior()
{
    return new (vyk::AllocKind::Behaviors) SlideBehavior;
}

} // namespace malrek
