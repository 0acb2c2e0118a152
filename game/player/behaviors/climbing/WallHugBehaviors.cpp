/*
 * Holds the player against a wall and then steps it away. While hugging, each frame picks an
 * animation from the stick and the last wall probes, animates, probes again from the new position
 * and moves the look point that the camera message hands out. Probe results therefore steer the
 * animation one frame later. The hug's destructor turns the player round and begins the step away;
 * the second behavior turns it toward the stick's side while its own animation plays, then goes to
 * "b_ready".
 */
#include "game/player/behaviors/climbing/WallHugBehaviors.h"

#include "game/messages/ZR2Msg.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/motion/PlayerMotion.h"
#include "game/player/state/MalrekState.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/memory/Allocator.h"

#include <cmath>

namespace malrek {

namespace {

constexpr uint32_t kWallProbeMask = 32;
constexpr uint32_t kWallProbeFlags = vyk::kProbeSolid;

// The unit vector to the player's +y side, in the ground plane.
vyk::Vec3 PlusSide(float heading)
{
    // The forward direction turned a quarter turn counterclockwise: heading 0 gives (0, 1, 0),
    // heading pi/2 gives (-1, 0, 0).
    return {-std::sin(heading), std::cos(heading), 0.0f};
}

} // namespace

WallHugBehavior::~WallHugBehavior()
{
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    PlayerCameraLink::Get()->SelectCameraSetup(m_state->IsInCombatMode() ? "combat" : "normal");
    // The half turn comes before the animation step below, so that step already plays with the
    // player facing away from the wall.
    vyk::Vec3 rotation = player->Rotation();
    rotation.z += vyk::kPi;
    vyk::WrapAnglePi(&rotation.z);
    player->SetRotation(rotation);
    RequestAnimState(kStepAwayAnim);
    vyk::ProcessMsg step(kStepAwayStart, 1.0f);
    AnimateWholeFrame(step);
    m_state->flags &= ~MalrekState::WallHugging;
}

void WallHugBehavior::Init(const void* initData)
{
    // Must match the animation requested below: HandleProcess compares against it and only
    // requests a different one.
    hugAnim = kHugAnim;
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    RequestAnimState(kHugAnim);
    m_state->flags |= MalrekState::WallHugging;
    // Until the first probe the wall is taken to go on to both sides, so an early stick input
    // shuffles instead of leaning past an end that was not found.
    wallOnPlusSide = 1;
    wallOnMinusSide = 1;
    againstWall = 0;
    lookPoint = player->Position();
    peekOffset = 0.0f;
}

vyk::BehaviorCreator WallHugBehavior::Kind()
{
    return &CreateWallHugBehavior;
}

// Stick right goes with the minus side and left with the plus side. For example, right with no
// wall on the minus side gives animation 140 and lean -1; with wall there it gives 138 and no
// lean.
int32_t WallHugBehavior::ChooseAnim(int32_t* leanDirection) const
{
    *leanDirection = 0;
    if (m_state->stickDirection == MalrekState::kStickRight) {
        if (wallOnMinusSide)
            return kShuffleMinusAnim;
        *leanDirection = -1;
        return kLeanMinusAnim;
    }
    if (m_state->stickDirection == MalrekState::kStickLeft) {
        if (wallOnPlusSide)
            return kShufflePlusAnim;
        *leanDirection = 1;
        return kLeanPlusAnim;
    }
    return kHugAnim;
}

void WallHugBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    Creature* player = GetPlayer();
    // Reactions, stick input and probes all wait until the wall is reached; before that the lean
    // direction stays 0.
    if (againstWall && RunReaction(kReaction))
        return;
    int32_t leanDirection = 0;
    if (againstWall) {
        const int32_t wanted = ChooseAnim(&leanDirection);
        // Requested on a change only, so holding the stick does not ask for the same animation
        // again each frame.
        if (wanted != hugAnim) {
            hugAnim = wanted;
            RequestAnimState(wanted);
        }
    }
    // Copied before AnimateWholeFrame is handed the message, because the peek step below needs the
    // full frame time.
    const float dt = msg.dt;
    // A latch: the event may show in a single frame, but againstWall stays set until Init runs
    // again.
    if (AnimateWholeFrame(msg) & kReachedWall)
        againstWall = 1;
    if (againstWall)
        ProbeWall();
    const MalrekTuning& tune = *m_state->Tune();
    peekOffset = StepPeek(peekOffset, leanDirection, tune.wallHugPeekOffset, tune.wallHugPeekRate * dt);
    // Taken after animating, so the look point follows the player's position of this frame.
    lookPoint = player->Position() + PlusSide(player->Rotation().z) * peekOffset;
}

void WallHugBehavior::ProbeWall()
{
    Creature* player = GetPlayer();
    const MalrekTuning& tune = *m_state->Tune();
    const float heading = player->Rotation().z;
    // The probes start at probe height above the player's position and sweep forward, side by
    // side.
    const vyk::Vec3 centre = player->Position() + vyk::Vec3{0.0f, 0.0f, tune.wallHugProbeHeight};
    const vyk::Vec3 reach = HeadingForward(heading) * tune.wallHugProbeReach;
    const vyk::Vec3 side = PlusSide(heading) * tune.wallHugProbeSide;
    // The centre probe only shows where the player stands against the wall.
    const vyk::Vec3 starts[3] = {centre + side, centre - side, centre};
    bool hits[3] = {};
    for (int32_t i = 0; i < 3; ++i) {
        // The sweep gets the end by address, so each probe has its own copy, and what is recorded
        // is the end as the sweep leaves it.
        vyk::Vec3 end = starts[i] + reach;
        vyk::ProbeResult hit;
        hits[i] = vyk::ProbeSweptSphere(starts[i], &end, tune.wallHugProbeRadius, player, &hit, kWallProbeMask,
                                        kWallProbeFlags);
        RecordProbe(starts[i], end, hits[i]);
    }
    wallOnPlusSide = hits[0] ? 1 : 0;
    wallOnMinusSide = hits[1] ? 1 : 0;
}

float WallHugBehavior::StepPeek(float offset, int32_t direction, float limit, float step)
{
    // With limit 30 and step 5, offset 28 leaning plus gives 30, not 33. Without a lean, offset 3
    // goes to 0, not -2. Changing sides does not jump: offset 20 leaning minus goes to 15.
    if (direction > 0)
        return offset + step > limit ? limit : offset + step;
    if (direction < 0)
        return offset - step < -limit ? -limit : offset - step;
    if (offset > 0.0f)
        return offset - step < 0.0f ? 0.0f : offset - step;
    return offset + step > 0.0f ? 0.0f : offset + step;
}

bool WallHugBehavior::HandleGetCameraFocusPosrot(GetCameraFocusPosrotMsg& msg)
{
    Creature* player = GetPlayer();
    // Without a player the message is left unfilled, and false tells the sender so.
    if (!player)
        return false;
    msg.position = lookPoint;
    msg.rotation = player->Rotation();
    return true;
}

void WallHugOutBehavior::Init(const void* initData)
{
    MalrekBehavior::Init(initData);
    Creature* player = GetPlayer();
    if (!m_state || !player)
        return;
    RequestAnimState(kOutAnim);
    const float heading = player->Rotation().z;
    // No side stick means the target is the present heading and the rate 0, so Turn returns at
    // once and only the animation plays.
    targetHeading = heading;
    turnRate = 0.0f;
    if (m_state->stickDirection == MalrekState::kStickRight) {
        // A half turn swaps the player's sides: what was the minus side facing the wall is the
        // plus side facing away, so right now adds to the heading.
        targetHeading = heading + kQuarterTurn;
        turnRate = kTurnRate;
    } else if (m_state->stickDirection == MalrekState::kStickLeft) {
        targetHeading = heading - kQuarterTurn;
        turnRate = -kTurnRate;
    }
    // Turns 6.2831855 * 0.016666668, about 0.105 radians, before the first frame. The whole
    // quarter turn takes 0.25 s.
    Turn(kFirstTurnTime);
}

vyk::BehaviorCreator WallHugOutBehavior::Kind()
{
    return &CreateWallHugOutBehavior;
}

void WallHugOutBehavior::Turn(float dt)
{
    if (turnRate == 0.0f)
        return;
    Creature* player = GetPlayer();
    vyk::Vec3 rotation = player->Rotation();
    rotation.z += turnRate * dt;
    // Compared before wrapping, since the target itself may lie past pi: from heading 3.0 the
    // target is about 4.571, and reaching it stores about -1.712. The zero rate then marks the
    // turn as done.
    const bool passed = turnRate > 0.0f ? rotation.z >= targetHeading : rotation.z <= targetHeading;
    if (passed) {
        rotation.z = targetHeading;
        vyk::WrapAnglePi(&rotation.z);
        turnRate = 0.0f;
    }
    player->SetRotation(rotation);
}

void WallHugOutBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (FrameWithoutPlayer(msg))
        return;
    const float dt = msg.dt;
    // The result is kept so that the turn for the last frame is still made before the change to
    // "b_ready".
    const bool over = (AnimateWholeFrame(msg) & kAnimStateFinished) != 0;
    Turn(dt);
    if (over)
        ChangeBehaviorNow(GetBehaviorCreator("b_ready"), nullptr);
}

vyk::Behavior* CreateWallHugBehavior()
{
    return new (vyk::AllocKind::Behaviors) WallHugBehavior;
}

vyk::Behavior* CreateWallHugOutBehavior()
{
    return new (vyk::AllocKind::Behaviors) WallHugOutBehavior;
}

} // namespace malrek
