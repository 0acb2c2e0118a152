/*
 * Takes the player through a climb as a chain of behaviours. The grab moves it to a mount point
 * and passes the ladder on in a record; the hold then climbs by whole animation cycles, and probes
 * above and below choose the way off. The grab and the hold both end through LeaveLadder in their
 * destructors, so the stage that follows has to set HeightHeld, and the hold the combat
 * suspension, anew. A ladder that is lost on the way leads to b_fall, and the jump swaps the usual
 * launch for a level push.
 */
#include "game/player/behaviors/climbing/LadderBehaviors.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/behaviors/climbing/LedgeBehaviors.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/memory/Allocator.h"

#include <cmath>

namespace malrek {

namespace {

// The climb's probes meet the world's solid geometry, the player's own collideable excluded.
constexpr uint32_t kClimbProbeMask = 32;
constexpr uint32_t kClimbProbeFlags = vyk::kProbeSolid;
// The pivot drawing: marker sizes and the length of the facing line.
constexpr float kPivotMarkerSize = 32.0f;
constexpr float kFacingLineLength = 50.0f;
// The pivot drawing shows the ladder's origin in yellow, the mount point in cyan and the facing
// line in white.
constexpr vyk::Vec4 kLadderOriginColour{1.0f, 1.0f, 0.0f, 1.0f};
constexpr vyk::Vec4 kMountColour{0.0f, 1.0f, 1.0f, 1.0f};
constexpr vyk::Vec4 kFacingColour{1.0f, 1.0f, 1.0f, 1.0f};

// Accepts a null state, so callers need only test the root they get back.
MalrekTopLevelBehavior* RootOf(MalrekState* state)
{
    return state ? state->topLevel : nullptr;
}

vyk::Vec3 TranslationOf(const vyk::Matrix& m)
{
    vyk::Vec3 t;
    m.GetTranslation(&t);
    return t;
}

} // namespace

// At most one of the two holds is filled: terrain is tried first, and finding it clears the
// creature. A collideable that is neither leaves both empty, which reads as no ladder.
void LadderHold::Set(vyk::Collideable* collideable)
{
    m_terrain = vyk::RefCountPtr<vyk::Terrain>(vyk::Terrain::FromCollideable(collideable));
    m_creature.Set(m_terrain ? nullptr : Creature::AsCreature(collideable));
}

bool LadderHold::Held() const
{
    return m_terrain || m_creature.Get();
}

// Compares the owning terrain or creature, not the collideable pointer itself. With nothing held
// the answer is false whatever was hit.
bool LadderHold::Is(const vyk::Collideable* collideable) const
{
    auto* hit = const_cast<vyk::Collideable*>(collideable);
    if (m_terrain)
        return vyk::Terrain::FromCollideable(hit) == m_terrain.Get();
    Creature* creature = m_creature.Get();
    return creature && Creature::AsCreature(hit) == creature;
}

bool LadderHold::GetTransform(vyk::Matrix* out) const
{
    if (m_terrain) {
        *out = m_terrain->GetTransform();
        return true;
    }
    // The weak handle is resolved on each call, so the transform follows a creature that moves,
    // and a deleted one gives false.
    if (Creature* creature = m_creature.Get()) {
        *out = *creature->GetTransform();
        return true;
    }
    return false;
}

vyk::Matrix LadderBaseBehavior::LadderTransform(const vyk::Matrix& source)
{
    vyk::Matrix ladder = source;
    // Only the affine and the full kinds carry a translation; the rows are taken as they stand.
    if (ladder.kind != vyk::Matrix::kAffine && ladder.kind != vyk::Matrix::kFull)
        ladder.SetTranslation({});
    return ladder;
}

vyk::Matrix LadderBaseBehavior::MountPoint(const vyk::Matrix& ladder)
{
    vyk::Matrix mount = LadderTransform(ladder);
    // The offset is applied in the ladder's own axes, before its rotation: a ladder turned a
    // quarter turn about z has its mount point 17 units along world y, not x.
    mount.PreTranslate(kMountOffset, 0.0f, 0.0f);
    return mount;
}

// Rungs lie at odd multiples of half the spacing: 16, 48, 80 and so on. The division picks the
// pair around diff and the last line takes the nearer: 40 gives rung 1, the pair 16 and 48, and so
// 48; 50 gives rung 2, the pair 48 and 80, and again 48.
float LadderBaseBehavior::RungOffset(float diff)
{
    const float half = kRungSpacing / 2.0f;
    int32_t rung = int32_t(std::trunc(diff + half)) / int32_t(kRungSpacing);
    // A diff of 0 would otherwise get the pair -16 and 16; counted as rung 1 it gets 16 and 48,
    // and so 16.
    if (rung == 0)
        rung = 1;
    const float lower = float(2 * rung - 1) * half;
    const float upper = float(2 * rung + 1) * half;
    return std::fabs(diff - lower) < std::fabs(upper - diff) ? lower : upper;
}

bool LadderBaseBehavior::ReadLadderTransform(vyk::Matrix* out) const
{
    vyk::Matrix source;
    if (!ladder.GetTransform(&source))
        return false;
    *out = LadderTransform(source);
    return true;
}

// Also runs when the grab passes on to the hold, not only when the player leaves the ladder. The
// height flag is cleared before the root is looked up, so it is released even without a root.
void LadderBaseBehavior::LeaveLadder()
{
    m_state->flags &= ~MalrekState::HeightHeld;
    MalrekTopLevelBehavior* root = RootOf(m_state);
    if (!root)
        return;
    root->SetCombatTestSuspended(false);
    const float delay = m_state->Tune()->ladderExitDelay;
    root->ladderExitTimer[0] = delay;
    root->ladderExitTimer[1] = delay;
}

bool LadderBaseBehavior::HandleCreatureState(CreatureStateMsg& msg)
{
    if (!m_state)
        return false;
    msg.state = kLadderState;
    msg.param = m_state->GetStealthFactor();
    return true;
}

bool LadderBaseBehavior::HandleDraw(vyk::DrawMsg&)
{
    Creature* player = GetPlayer();
    if (!player || !DebugFlags::IsSet(kDebugGame, GameDebugFlag::ShowLadderPivotPoints))
        return false;
    // The origin is drawn only while the ladder exists, but the mount point is a stored copy and
    // is drawn regardless.
    vyk::Matrix origin;
    if (ReadLadderTransform(&origin))
        vyk::DebugDraw::Marker(TranslationOf(origin), kPivotMarkerSize, kLadderOriginColour, 0.0f, false);
    vyk::DebugDraw::Marker(TranslationOf(mountPoint), kPivotMarkerSize, kMountColour, 0.0f, false);
    const vyk::Vec3 rotation = player->Rotation();
    const float pitch = rotation.y;
    // Yaw is rotation.z and pitch rotation.y, with a positive pitch pointing down: yaw and pitch 0
    // give (1, 0, 0).
    const vyk::Vec3 facing{std::cos(rotation.z) * std::cos(pitch), std::sin(rotation.z) * std::cos(pitch),
                           -std::sin(pitch)};
    vyk::DebugDraw::Line(player->Position(), player->Position() + facing * kFacingLineLength, kFacingColour);
    return false;
}

// Gives the player its collideable back however the grab ends, the fall after a lost ladder
// included.
OntoLadderBehavior::~OntoLadderBehavior()
{
    if (!m_state)
        return;
    LeaveLadder();
    if (Creature* player = GetPlayer())
        vyk::EnableCollideable(player);
}

void OntoLadderBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    RequestAnimState(kGrabAnim);
    m_state->flags |= MalrekState::HeightHeld;
    ladder.Set(static_cast<vyk::Collideable*>(m_state->ladder));
    fromAir = m_state->movementState == MalrekTopLevelBehavior::kInAir ? 1 : 0;
    vyk::DisableCollideable(player);
    // Without a ladder the mount point stays as constructed; the first frame then finds nothing
    // held and changes to the fall.
    vyk::Matrix source;
    if (ladder.GetTransform(&source))
        mountPoint = MountPoint(source);
    if (fromAir) {
        // A player at height 140 over a mount point at 100 has a diff of 40, which moves the mount
        // point up by 48 to 148.
        const float diff = player->Position().z - TranslationOf(mountPoint).z;
        mountPoint.m[3][2] += RungOffset(diff);
    }
    if (MalrekTopLevelBehavior* root = RootOf(m_state))
        root->SetCombatTestSuspended(true);
}

vyk::BehaviorCreator OntoLadderBehavior::Kind()
{
    return &CreateOntoLadderBehavior;
}

void OntoLadderBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    Creature* player = GetPlayer();
    if (!ladder.Held()) {
        ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
        return;
    }
    m_state->flags |= MalrekState::KeepAirborne;
    // Read before the frame is animated, so that the events below are matched with the state that
    // was playing when they arose.
    const int32_t playing = m_state->animState;
    // Copied before AnimateWholeFrame receives the message, so the move uses the frame's time as
    // it came in.
    const float dt = msg.dt;
    const int32_t events = AnimateWholeFrame(msg);

    vyk::Vec3 target = TranslationOf(mountPoint);
    // From the ground the player keeps its height and only closes in sideways; the rung height
    // counts only for a grab from the air.
    if (!fromAir)
        target.z = player->Position().z;
    vyk::Vec3 facing;
    facing.SetEulerFromMatrix(mountPoint);
    // The mount point's x axis points out from the ladder, so half a turn makes the player look
    // back at it: a ladder at yaw 0 gives a facing of pi.
    facing.z += vyk::kPi;
    const bool there = MoveTowardPose(target, facing, dt);

    const bool grabOver = (events & kAnimStateFinished) != 0;
    // Both the pose and the grab animation must be done. If the player arrives first it waits for
    // the grab to finish; if the grab finishes first, the hold animation plays and arrival alone
    // is then enough.
    if (there && (playing != kGrabAnim || grabOver)) {
        // The record carries the mount point with its rung offset, which the hold would not work
        // out by itself.
        ChangeBehaviorNow(GetBehaviorCreator("b_ladder"),
                          NewPlayerRecord<LadderInitData>(m_state, 0, ladder, mountPoint));
        return;
    }
    if (playing == kGrabAnim && grabOver)
        RequestAnimState(kHoldAnim);
}

// Runs on each way out of the hold, so the camera setup and the shared release need no handling at
// the separate exits.
LadderBehavior::~LadderBehavior()
{
    if (!m_state)
        return;
    PlayerCameraLink::Get()->SelectCameraSetup("normal");
    LeaveLadder();
}

void LadderBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    // Only data large enough for the whole record is read as one. The fallback below computes a
    // mount point without a rung offset.
    if (PlayerInitDataSize(initData) >= sizeof(LadderInitData)) {
        const auto* record = static_cast<const LadderInitData*>(initData);
        ladder = record->ladder;
        mountPoint = record->mountPoint;
    } else {
        // Started by the rules alone: the ladder in reach, hung on where getting onto it would have.
        ladder.Set(static_cast<vyk::Collideable*>(m_state->ladder));
        vyk::Matrix source;
        if (ladder.GetTransform(&source))
            mountPoint = MountPoint(source);
    }
    SetClimb(kHolding, kHoldAnim);
    m_state->flags |= MalrekState::HeightHeld;
    if (MalrekTopLevelBehavior* root = RootOf(m_state)) {
        root->LeaveCombat();
        root->SetCombatTestSuspended(true);
    }
}

vyk::BehaviorCreator LadderBehavior::Kind()
{
    return &CreateLadderBehavior;
}

// Keeps the climb state and its animation in step. Calling it with the state already set asks for
// the next cycle of the same climb.
void LadderBehavior::SetClimb(int32_t state, int32_t anim)
{
    climbState = state;
    RequestAnimState(anim);
}

void LadderBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    Creature* player = GetPlayer();
    // A reaction that takes the frame comes before the ladder check and the climb, so neither runs
    // in that frame.
    if (RunReaction(kReaction))
        return;
    // Read anew each frame, so a ladder that moves counts at once. With its foot at 100, a player
    // at 100 still holds on and one at 99 falls.
    vyk::Matrix origin;
    // A ladder gone, or one whose foot is above the player's: the player has nothing to hold.
    if (!ReadLadderTransform(&origin) || TranslationOf(origin).z > player->Position().z) {
        ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
        return;
    }
    m_state->flags |= MalrekState::KeepAirborne;
    StepClimb(msg);
}

// While holding, the stick is read each frame; during a climb it matters only on the frame its
// cycle ends. After an exit the method returns at once, so no ladder animation is requested over
// the new behaviour's.
void LadderBehavior::StepClimb(vyk::ProcessMsg& msg)
{
    const int32_t stick = m_state->stickDirection;
    if (climbState == kHolding) {
        if (stick == MalrekState::kStickForward) {
            const int32_t above = TryTopExit();
            if (above == kOverTheTop)
                return;
            if (above == kLadderAbove)
                SetClimb(kClimbingUp, kClimbUpAnim);
        } else if (stick == MalrekState::kStickBackward) {
            if (TryBottomExit())
                return;
            SetClimb(kClimbingDown, kClimbDownAnim);
        }
        // Reached when still holding, as with a blocked way up, and also on the frame a climb
        // starts, which is animated as well.
        AnimateWholeFrame(msg);
        return;
    }
    if (!(AnimateWholeFrame(msg) & kCycleOver))
        return;
    if (climbState == kClimbingUp && stick == MalrekState::kStickForward) {
        const int32_t above = TryTopExit();
        if (above == kOverTheTop)
            return;
        if (above == kLadderAbove) {
            SetClimb(kClimbingUp, kClimbUpAnim);
            return;
        }
    } else if (climbState == kClimbingDown && stick == MalrekState::kStickBackward) {
        if (TryBottomExit())
            return;
        SetClimb(kClimbingDown, kClimbDownAnim);
        return;
    }
    // Taken when the stick was released or reversed, or the way up is blocked. A reversal
    // therefore passes through the hold, and the other direction starts on a later frame.
    SetClimb(kHolding, kHoldAnim);
    return;
}

// Sweeps a sphere level and forward from above the player's position, by yaw alone. Meeting
// nothing means the top is reached and changes the behaviour at once, so a caller must stop on
// kOverTheTop.
int32_t LadderBehavior::TryTopExit()
{
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::Vec3 start = player->Position() + vyk::Vec3{0.0f, 0.0f, tune.ladderTopProbeHeight};
    vyk::Vec3 end = start + HeadingForward(player->Rotation().z) * tune.ladderTopProbeReach;
    vyk::ProbeResult hit;
    const bool met =
        vyk::ProbeSweptSphere(start, &end, tune.ladderTopProbeRadius, player, &hit, kClimbProbeMask, kClimbProbeFlags);
    RecordProbe(start, end, met);
    if (!met) {
        ChangeBehaviorNow(GetBehaviorCreator("b_offofladder"), nullptr);
        return kOverTheTop;
    }
    // Anything solid other than the held ladder blocks the climb without ending the hold.
    return ladder.Is(hit.collideable) ? kLadderAbove : kBlockedAbove;
}

// Probes straight down between two tuned offsets from the player's position. Unlike the probe
// above, it does not compare the hit with the ladder: any hit ends the climb.
bool LadderBehavior::TryBottomExit()
{
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    const vyk::Vec3 start = player->Position() + vyk::Vec3{0.0f, 0.0f, tune.ladderBottomProbeFrom};
    vyk::Vec3 end = player->Position() + vyk::Vec3{0.0f, 0.0f, tune.ladderBottomProbeTo};
    vyk::ProbeResult hit;
    const bool met = vyk::ProbeLine(start, &end, player, &hit, kClimbProbeMask, kClimbProbeFlags);
    RecordProbe(start, end, met);
    if (met)
        ChangeBehaviorNow(GetBehaviorCreator("b_downoffladder"), nullptr);
    return met;
}

// The push is given here and not where the animation ends, so it also applies when something else
// cuts this behaviour short.
OffOfLadderBehavior::~OffOfLadderBehavior()
{
    MalrekTopLevelBehavior* root = RootOf(m_state);
    Creature* player = GetPlayer();
    if (!root || !player)
        return;
    // Over the top like walking off an edge.
    ReleaseOverTheTop(*m_state, *root, *player, kPushSpeed);
}

void OffOfLadderBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    RequestAnimState(LadderBaseBehavior::kClimbOffAnim);
    // Set again because the end of the hold clears it.
    m_state->flags |= MalrekState::HeightHeld;
}

vyk::BehaviorCreator OffOfLadderBehavior::Kind()
{
    return &CreateOffOfLadderBehavior;
}

void OffOfLadderBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (AnimateWholeFrame(msg) & kAnimStateFinished)
        ChangeBehaviorNow(GetBehaviorCreator("b_fall"), nullptr);
}

// Clears only the height flag: the combat test and the exit timers were already dealt with when
// the hold ended.
DownOffLadderBehavior::~DownOffLadderBehavior()
{
    if (m_state)
        m_state->flags &= ~MalrekState::HeightHeld;
}

void DownOffLadderBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    if (!m_state || !GetPlayer())
        return;
    RequestAnimState(LadderBaseBehavior::kStepOffAnim);
    m_state->flags |= MalrekState::HeightHeld;
}

vyk::BehaviorCreator DownOffLadderBehavior::Kind()
{
    return &CreateDownOffLadderBehavior;
}

void DownOffLadderBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    if (AnimateWholeFrame(msg) & kAnimStateFinished)
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

// Calls BaseAirBehavior's Init directly, passing over JumpBehavior's, and sets up the launch
// itself.
void LadderJumpBehavior::Init(const void* initData)
{
    BaseAirBehavior::Init(initData);
    MalrekTopLevelBehavior* root = RootOf(m_state);
    Creature* player = GetPlayer();
    if (!root || !player)
        return;
    BeginTakeoff(root);
    // Zeroed after BeginTakeoff, so the zeros stand whatever that call sets.
    root->airLimitForward = 0.0f;
    root->airLimitSide = 0.0f;
    root->airLimitBack = 0.0f;
    const int32_t kind = m_state->stickDirection;
    SetJumpKind(kind);

    // A push away from the ladder at the profile's full speed, whatever the stick's deflection; none
    // toward it, and no rise.
    const JumpProfile* profiles = root->activeProfiles;
    // In the player's own frame x is forward and y is left. Forward or a centred stick matches no
    // case and adds no push.
    vyk::Vec3 local;
    if (kind == MalrekState::kStickBackward)
        local.x = -profiles[kJumpBackward].launchSpeed;
    else if (kind == MalrekState::kStickLeft)
        local.y = profiles[kJumpSideways].launchSpeed;
    else if (kind == MalrekState::kStickRight)
        local.y = -profiles[kJumpSideways].launchSpeed;
    // Turned by yaw into world space: a backward push of 300 at a yaw of a quarter turn becomes
    // (0, -300, 0). It then replaces the old velocity and is not added to it.
    local.RotateZ(player->Rotation().z);
    root->motion.velocity = local;
    root->motion.gravity = root->activeJump.gravityUp;
    holdLeft = root->activeJump.holdTime;
}

vyk::BehaviorCreator LadderJumpBehavior::Kind()
{
    return &CreateLadderJumpBehavior;
}

// The address of each creator also serves as its behaviour's Kind, so the two must stay paired.
vyk::Behavior* CreateOntoLadderBehavior()
{
    return new (vyk::AllocKind::Behaviors) OntoLadderBehavior;
}

vyk::Behavior* CreateLadderBehavior()
{
    return new (vyk::AllocKind::Behaviors) LadderBehavior;
}

vyk::Behavior* CreateOffOfLadderBehavior()
{
    return new (vyk::AllocKind::Behaviors) OffOfLadderBehavior;
}

vyk::Behavior* CreateDownOffLadderBehavior()
{
    return new (vyk::AllocKind::Behaviors) DownOffLadderBehavior;
}

vyk::Behavior* CreateLadderJumpBehavior()
{
    return new (vyk::AllocKind::Behaviors) LadderJumpBehavior;
}

} // namespace malrek
