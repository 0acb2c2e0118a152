/*
 * Steps a camera behind a creature and leaves its world placement in transform. Follow, SetSetup
 * and the two cursor calls change what the camera aims for and start a timed ramp through
 * StartTransition, except that a Follow without fromZero cuts to the setup. Update then builds one
 * focus matrix from the eased height and heading, works out pitch, range and look offsets around
 * it, places the camera, and lets Collision shorten the distance. The steps pass results to each
 * other through member fields, so their order matters. Without a creature or a setup Update
 * changes nothing.
 */
#include "game/camera/follow/FollowingCreatureCameraImpl.h"

#include "game/camera/follow/CameraControls.h"
#include "game/camera/setup/CameraParameter.h"
#include "game/camera/setup/CameraSetup.h"
#include "game/camera/view/CamViewCameras.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/CubicHermiteSegment.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

namespace {

using Segment = vyk::CubicHermiteSegment<float>;

// Below this a transition takes no time.
constexpr float kShortestTransition = 1.1920929e-7f;
// The mouse turns the heading this much faster after the creature.
constexpr float kMouseHeadingFactor = 5.0f;
// How far short of a half turn (heading) and a quarter turn (pitch) the mouse's look offsets stop.
constexpr float kMouseLookMargin = 0.1f;
// The debug text's place on the debug text grid, and the focus marker.
constexpr int32_t kSetupTextX = 200;
constexpr int32_t kSetupTextY = 300;
constexpr float kFocusMarkerRadius = 2.0f;

// Eases a value toward its target, at rest there, within the acceleration limit: the segment from the
// value and its velocity is fitted to the limit and read dt later, or at its end when that comes first.
// A fitted duration of 0 means no limit: the value is at the target once any time has passed.
void Ease(float* value, float* velocity, float target, float limit, float dt)
{
    Segment segment(*value, *velocity, target, 0.0f);
    segment.FitDuration(limit);
    const float t = segment.duration > 0.0f && segment.duration < dt ? segment.duration : dt;
    *value = segment.Value(t);
    *velocity = segment.Velocity(t);
}

// A dead zone d: values within it read 0, the rest of the travel is stretched to reach +-1 again.
float ApplyDeadZone(float value, float deadZone)
{
    // With a dead zone of 0.2, an input of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5 and an input of 1
    // still gives 1. The setters keep the zone at 0.5 or less, so the divisor stays well away from
    // 0.
    if (std::fabs(value) <= deadZone)
        return 0.0f;
    return (value - std::copysign(deadZone, value)) / (1.0f - deadZone);
}

float Sign(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

vyk::Vec3 TranslationOf(const vyk::Matrix& m)
{
    vyk::Vec3 t;
    m.GetTranslation(&t);
    return t;
}

Creature* CreatureOf(const vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>>& handle)
{
    // Only creatures' handles are kept.
    return handle ? static_cast<Creature*>(handle->Get()) : nullptr;
}

} // namespace

// m_controls starts at the game's controls and SetControls keeps it from becoming null, so the
// steps use it unchecked.
FollowingCreatureCameraImpl::FollowingCreatureCameraImpl() : m_controls(&CameraControls::Game()) {}

void FollowingCreatureCameraImpl::SetControls(CameraControls* controls)
{
    m_controls = controls ? controls : &CameraControls::Game();
}

Creature* FollowingCreatureCameraImpl::GetCreature() const
{
    return CreatureOf(m_creature);
}

Creature* FollowingCreatureCameraImpl::GetCursorTarget() const
{
    return CreatureOf(m_cursorTarget);
}

// Needs a followed creature: the pointer is not tested here. Update and the other callers check
// for one first, or have just stored it.
const vyk::Matrix& FollowingCreatureCameraImpl::CreatureTransform() const
{
    return *GetCreature()->GetTransform();
}

vyk::Vec3 FollowingCreatureCameraImpl::CreaturePosition() const
{
    return TranslationOf(CreatureTransform());
}

void FollowingCreatureCameraImpl::Follow(Creature* creature, bool fromZero)
{
    // Stored first because CreaturePosition and CreatureTransform below read the creature through
    // this handle. A null creature clears the handle and leaves the rest of the state as it was;
    // Update then returns early.
    m_creature = creature ? creature->GetHandle() : nullptr;
    if (!creature)
        return;
    lookPitch = lookPitchTarget = lookHeading = lookHeadingTarget = 0.0f;
    focusHeight = focusHeightStart = (m_setup ? m_setup->FocusHeight : 0.0f) + CreaturePosition().z;
    focusHeightVelocity = 0.0f;
    vyk::Vec3 angles;
    angles.SetEulerFromMatrix(CreatureTransform());
    heading = angles.z;
    headingVelocity = 0.0f;
    collidedRangeVelocity = 0.0f;
    // Seeds the first probe. ComputeCollidedRange looks no farther than probedRange plus
    // kProbeReach, so a start at 0 would find at most 36 units free, while a start at the setup's
    // range lets it cover the whole way.
    collidedRange = probedRange = m_setup ? m_setup->Range : 0.0f;
    zoomOutTimer = 0.0f;
    // Cleared before the range, pitch and tilt step below, which adds fitPitch to the setup's
    // pitch. The cursor target itself is kept, so FitCursor eases its offset in again from 0.
    fitPitchTarget = fitPitch = fitPitchVelocity = 0.0f;
    if (!fromZero) {
        // Cut to the setup. Range, pitch and tilt go there now rather than at the next step, as the next
        // step would put them: the free range is probed out to the current range, and a camera that had
        // followed nobody yet would otherwise start at the smallest range, in the creature's body, and
        // creep out from there.
        transitionTime = transitionDuration = 0.0f;
        // With both flags off, the next FocusHeightStep puts the focus straight at the setup's
        // height above the creature.
        delayActive = catchUpActive = false;
        delayTime = catchUpTime = 0.0f;
        // A step of 0 against a duration of 0 takes the finished branch, which copies the setup's
        // values. It must come before the probe, whose reach is clamped to range and whose
        // direction depends on pitch.
        if (m_setup)
            RangePitchTiltStep(0.0f);
        collidedRange = probedRange = ComputeCollidedRange(FocusMatrix());
        return;
    }
    // Grow out from the creature along the ramps to the setup.
    range = rangeStart = rangeAccel = 0.0f;
    pitch = pitchStart = pitchAccel = 0.0f;
    tilt = tiltStart = tiltAccel = 0.0f;
    // The probed range then grows by at most kProbeReach a step, so the walls' limit opens up from
    // the creature as well. StartTransition must come after these resets, since it takes its start
    // values from range, pitch and tilt.
    collidedRange = probedRange = 0.0f;
    StartTransition();
}

void FollowingCreatureCameraImpl::SetCursorTarget(Creature* cursor)
{
    m_cursorTarget = cursor ? cursor->GetHandle() : nullptr;
    fitPitchVelocity = 0.0f;
    // A step of no length works out fitPitchTarget for the new cursor. It still runs a collision
    // probe, so probedRange can grow here too. Without a creature or a setup it does nothing and
    // the previous target stays.
    Update(0.0f);
    // The offset jumps but the view does not: StartTransition ramps from the present pitch to the
    // setup's pitch plus the new offset. Were fitPitch set after that call, the ramp would be
    // timed for the old goal.
    fitPitch = fitPitchTarget;
    StartTransition();
}

void FollowingCreatureCameraImpl::ClearCursorTarget()
{
    m_cursorTarget = nullptr;
    fitPitchVelocity = 0.0f;
    // With the handle cleared, this step brings fitPitchTarget to 0, and the ramp below takes the
    // pitch back to the setup's own.
    Update(0.0f);
    fitPitch = fitPitchTarget;
    if (GetCreature())
        StartTransition();
}

// Replacing the setup during a transition starts new ramps from the values reached so far, but
// from rest. With null the duration becomes 0 and Update stops stepping.
void FollowingCreatureCameraImpl::SetSetup(CameraSetup* setup)
{
    m_setup = setup;
    if (GetCreature())
        StartTransition();
}

// Plans ramps that speed up over the first half of the time and slow down over the second. For a
// distance of 100 and a limit of 25, half the way takes sqrt(2 * 50 / 25) = 2 seconds, so T is 4.
// A component with less to do gets a lower acceleration below, so that it also takes T.
void FollowingCreatureCameraImpl::StartTransition()
{
    rangeStart = range;
    pitchStart = pitch;
    tiltStart = tilt;
    transitionTime = 0.0f;
    float duration = 0.0f;
    if (m_setup) {
        const CameraSetup& setup = *m_setup;
        // Each component's time to accelerate over the first half of its way and brake over the second.
        const float tR = 2.0f * vyk::KinematicTime((setup.Range - range) / 2.0f, 0.0f, setup.RangeAAbsMax);
        // The goal includes fitPitch, so the cursor offset has to be settled before this method is
        // called.
        const float tP = 2.0f * vyk::KinematicTime((setup.Pitch + fitPitch - pitch) / 2.0f, 0.0f, setup.PitchAAbsMax);
        const float tT = 2.0f * vyk::KinematicTime((setup.Tilt - tilt) / 2.0f, 0.0f, setup.TiltAAbsMax);
        // The most limiting component decides, so that all three arrive together; the range only when it
        // is strictly the longest.
        if (tR > tP && tR > tT)
            duration = tR;
        else
            duration = tP < tT ? tT : tP;
        if (DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ShowCameraInfo)) {
            // Exact comparison works because duration is a copy of one of the three times. On a
            // tie more than one line is printed.
            if (tR == duration)
                DebugTrace("FollowingCreatureCamera: RangeA is the limiting one\n");
            if (tP == duration)
                DebugTrace("FollowingCreatureCamera: PitchA is the limiting one\n");
            if (tT == duration)
                DebugTrace("FollowingCreatureCamera: TiltA is the limiting one\n");
        }
        // Restarts the wait even if a catch-up was under way. A setup without a delay leaves a
        // running wait or catch-up alone; if neither is running, the focus follows the new height
        // at the next step.
        if (setup.FocusHeightDelay > 0.0f) {
            catchUpDuration = setup.FocusHeightCatchUpDuration;
            delayActive = true;
            delayTime = 0.0f;
            catchUpActive = false;
            catchUpTime = 0.0f;
        }
    }
    transitionDuration = duration;
    // Keeps a zero time out of the accelerations. A nonzero duration can only come from the block
    // above, so m_setup is set inside this branch.
    if (std::fabs(duration) >= kShortestTransition) {
        // 4 (target - current) / T^2: half the way accelerating over half the time.
        rangeAccel = vyk::KinematicAcceleration((m_setup->Range - range) / 2.0f, 0.0f, duration / 2.0f);
        pitchAccel = vyk::KinematicAcceleration((m_setup->Pitch + fitPitch - pitch) / 2.0f, 0.0f, duration / 2.0f);
        tiltAccel = vyk::KinematicAcceleration((m_setup->Tilt - tilt) / 2.0f, 0.0f, duration / 2.0f);
    } else {
        rangeAccel = pitchAccel = tiltAccel = 0.0f;
    }
}

// The height and heading must be stepped before the focus matrix is built from them. FitCursor
// comes before the pitch step, which reads fitPitch, and Look before Placement, which reads the
// look offsets. Collision comes last because it keeps the placed orientation and replaces only the
// position.
void FollowingCreatureCameraImpl::Update(float dt)
{
    if (!GetCreature() || !m_setup)
        return;
    FocusHeightStep(dt);
    HeadingStep(dt);
    const vyk::Matrix focus = FocusMatrix();
    FitCursor(dt, focus);
    RangePitchTiltStep(dt);
    Look(dt);
    transform = Placement(focus, lookHeading, range);
    Collision(dt, focus);
}

// Works in three phases: while the delay runs the focus keeps its world height, even if the
// creature climbs or falls; during the catch-up it blends toward the wanted height; otherwise it
// stays fixed above the creature.
void FollowingCreatureCameraImpl::FocusHeightStep(float dt)
{
    const CameraSetup& setup = *m_setup;
    const float creatureHeight = CreaturePosition().z;
    catchUpTime += dt;
    delayTime += dt;
    if (delayActive && setup.FocusHeightDelay < delayTime) {
        delayActive = false;
        catchUpActive = true;
        // The time past the delay counts toward the catch-up, so the frame length does not shift
        // it. With a delay of 0.5 and a delayTime of 0.52, the curve starts at 0.02.
        catchUpTime = delayTime - setup.FocusHeightDelay;
        focusHeightStart = focusHeight;
    }
    if (catchUpActive) {
        // A duration of 0 would divide by zero; u = 1 ends the catch-up at once instead.
        const float u = catchUpDuration == 0.0f ? 1.0f : catchUpTime / catchUpDuration;
        if (u < 1.0f) {
            // Rebuilt every frame from the rate reached in the last one.
            const Segment curve(1.0f, 0.0f, focusHeightVelocity, 1.0f, 0.0f);
            // s is the share of the way covered. The wanted height is taken afresh each step, so
            // the blend ends at the creature's present height and not at the one it had when the
            // catch-up began.
            const float s = curve.Value(u);
            const float wanted = setup.FocusHeight + creatureHeight;
            focusHeight = wanted * s + (1.0f - s) * focusHeightStart;
            if (focusHeight < creatureHeight)
                focusHeight = creatureHeight;
            focusHeightVelocity = curve.Velocity(u);
        } else {
            catchUpActive = false;
            catchUpTime = 0.0f;
        }
    }
    // Tested separately and not as an else, so that the step that ends a catch-up also sets the
    // final height.
    if (!delayActive && !catchUpActive) {
        focusHeight = focusHeightStart = setup.FocusHeight + creatureHeight;
        focusHeightVelocity = 0.0f;
    }
}

void FollowingCreatureCameraImpl::HeadingStep(float dt)
{
    // The heading is brought to within half a turn of the creature's before easing. With the
    // camera at 3.1 and the creature at -3.1, it would otherwise swing back through 6.2 radians
    // when the short way is about 0.08.
    vyk::Vec3 angles;
    angles.SetEulerFromMatrix(CreatureTransform());
    const float creatureHeading = angles.z;
    // The short way round.
    heading = vyk::AngleNearest(heading, creatureHeading);
    float limit = m_setup->FocusHeadingAAbsHint;
    // A hint of 0 stays 0 after the factor and so still means no limit.
    if (m_controls->UsingMouse())
        limit *= kMouseHeadingFactor;
    Ease(&heading, &headingVelocity, creatureHeading, limit, dt);
}

// Takes only the heading from the turn, so a creature that leans or pitches does not roll the
// view. The position follows the creature directly in x and y; only the height is eased.
vyk::Matrix FollowingCreatureCameraImpl::FocusMatrix() const
{
    vyk::Matrix focus;
    focus.RotateZ(heading);
    const vyk::Vec3 at = CreaturePosition();
    focus.SetTranslation({at.x, at.y, focusHeight});
    return focus;
}

void FollowingCreatureCameraImpl::RangePitchTiltStep(float dt)
{
    const CameraSetup& setup = *m_setup;
    const float elapsed = transitionTime + dt;
    transitionTime = elapsed;
    // Also the idle case: with a duration of 0 each step lands here, which is how later changes of
    // fitPitch reach the pitch.
    if (elapsed >= transitionDuration) {
        // Over (or idle): the values follow the setup and the fit offset directly.
        rangeAccel = pitchAccel = tiltAccel = 0.0f;
        range = rangeStart = setup.Range;
        pitch = pitchStart = setup.Pitch + fitPitch;
        tilt = tiltStart = setup.Tilt;
        transitionDuration = 0.0f;
    } else if (elapsed > transitionDuration / 2.0f) {
        // The second half is measured back from the goal, so the ramp ends exactly on it. Going
        // from 100 to 200 in 4 seconds at 25, the range is 112.5 after 1 second, 150 after 2 and
        // 200 - 12.5 = 187.5 after 3.
        const float left = transitionDuration - elapsed;
        range = setup.Range - vyk::KinematicDistance(0.0f, rangeAccel, left);
        pitch = setup.Pitch + fitPitch - vyk::KinematicDistance(0.0f, pitchAccel, left);
        tilt = setup.Tilt - vyk::KinematicDistance(0.0f, tiltAccel, left);
    } else {
        range = rangeStart + vyk::KinematicDistance(0.0f, rangeAccel, elapsed);
        pitch = pitchStart + vyk::KinematicDistance(0.0f, pitchAccel, elapsed);
        tilt = tiltStart + vyk::KinematicDistance(0.0f, tiltAccel, elapsed);
    }
}

vyk::Matrix FollowingCreatureCameraImpl::Placement(const vyk::Matrix& focus, float headingOffset, float atRange) const
{
    const float p = pitch + lookPitch;
    vyk::Matrix local;
    local.PreRotateZ(headingOffset);
    // A positive pitch lifts the camera over the focus: at range 200 and 30 degrees it sits about
    // 173 back and 100 up. Tilt is left out here and enters only the turn below, so it changes
    // where the camera looks without moving it.
    local.PreTranslate(-atRange * std::cos(p), 0.0f, atRange * std::sin(p));
    local.PreRotateY(p + tilt);
    local *= focus;
    return local;
}

void FollowingCreatureCameraImpl::Look(float dt)
{
    const bool mouse = m_controls->UsingMouse();
    // The offsets then return to 0 by the same rules as any other target. Clearing the previous
    // axes keeps an old reading out of the first average once control comes back.
    if (!m_controls->PlayEnabled() || m_controls->HudHoldsLook()) {
        lookPitchTarget = lookHeadingTarget = 0.0f;
        lookAxisPrev[0] = lookAxisPrev[1] = 0.0f;
    } else {
        const float x = m_controls->LookAxis(2);
        const float y = m_controls->LookAxis(3);
        const bool noDeadZone = mouse || m_controls->LookButtonDown();
        const float headingDeadZone = noDeadZone ? 0.0f : LookHeadingDeadZone;
        const float pitchDeadZone = noDeadZone ? 0.0f : LookPitchDeadZone;
        // Each axis averaged with its value of the last frame.
        const float xs = (x + lookAxisPrev[0]) / 2.0f;
        const float ys = (y + lookAxisPrev[1]) / 2.0f;
        lookAxisPrev[0] = x;
        lookAxisPrev[1] = y;
        const float xd = ApplyDeadZone(xs, headingDeadZone);
        const float yd = ApplyDeadZone(ys, pitchDeadZone);
        // The pitch limits act against their signs: a positive axis gives a negative offset
        // bounded by LookPitchMax, and a negative axis times the negative LookPitchMin gives a
        // positive one. With LookPitchMin at -0.6, an axis of -0.5 gives 0.3.
        lookHeadingTarget = -(xd * LookHeadingAbsMax);
        lookPitchTarget = yd >= 0.0f ? -(yd * LookPitchMax) : yd * LookPitchMin;
    }
    // The zero-length steps of the cursor calls refresh the targets but leave the offsets alone,
    // and the rates below are not divided by 0.
    if (!(dt > 0.0f))
        return;
    const float headingRate = (lookHeadingTarget - lookHeading) / dt;
    const float pitchRate = (lookPitchTarget - lookPitch) / dt;
    // For example, a heading target of 3.5 approached from 3.0 stops at about 3.04.
    if (mouse) {
        // The mouse is not rate-limited, only kept short of turning the view over.
        lookHeading = std::fabs(lookHeadingTarget) < vyk::kPi ? lookHeadingTarget
                                                               : Sign(headingRate) * (vyk::kPi - kMouseLookMargin);
        lookPitch = std::fabs(lookPitchTarget) <= vyk::kHalfPi ? lookPitchTarget
                                                               : Sign(pitchRate) * (vyk::kHalfPi - kMouseLookMargin);
        return;
    }
    // At a limit of 2 and a dt of 0.05 the offset moves by at most 0.1; a remaining 0.06 is within
    // the limit and is taken whole, so it does not overshoot. Unlike the acceleration hints, a
    // limit of 0 here holds the offset still.
    if (std::fabs(headingRate) <= LookHeadingVAbsMax)
        lookHeading = lookHeadingTarget;
    else
        lookHeading += Sign(headingRate) * LookHeadingVAbsMax * dt;
    if (std::fabs(pitchRate) <= LookPitchVAbsMax)
        lookPitch = lookPitchTarget;
    else
        lookPitch += Sign(pitchRate) * LookPitchVAbsMax * dt;
}

void FollowingCreatureCameraImpl::FitCursor(float dt, const vyk::Matrix& focus)
{
    // Starts from 0 each step, so a cursor that is gone or back within the limit lets the pitch
    // ease back to the setup's.
    fitPitchTarget = 0.0f;
    const Creature* cursor = GetCursorTarget();
    const vyk::Camera* lens = CamViewCameras::Single();
    if (cursor && lens) {
        const vyk::Vec3 F = TranslationOf(focus);
        const vyk::Vec3& C = cursor->Position();
        const float dist = (C - F).Length();
        const float dz = C.z - F.z;
        if (dist != 0.0f) {
            // Uses the setup's pitch and not the current one, which already contains fitPitch and
            // would feed the offset back into itself.
            const float R = m_setup->Range;
            const float P = m_setup->Pitch;
            // The horizontal and vertical parts of the direction from the camera to the focus point.
            const float a = R * std::cos(P);
            const float b = -R * std::sin(P);
            const float m = dz / dist;
            float c = (a * dist + b * dz) / (std::sqrt(a * a + b * b) * dist * std::sqrt(m * m + 1.0f));
            // Rounding can carry the cosine slightly past 1, where acos gives no number.
            vyk::ClampFloat(&c, -1.0f, 1.0f);
            // The angle between the view direction and the direction to the cursor, upward positive.
            const float theta = std::acos(c);
            const float side = a * dz - b * dist < 0.0f ? -1.0f : 1.0f;
            // The angle the cursor may stand above the view direction. A field of view of 1.2, an
            // aspect of 1.5 and a ratio of 0.5 give 0.2 radians.
            const float L = lens->GetFieldOfView() / lens->GetAspect() * 0.5f * FitCursorRatioFromFocusMax;
            // Only a cursor too far above the view direction changes the pitch; one below it
            // leaves the target at 0. The result is stored relative to the setup's pitch, because
            // the pitch step adds that back.
            if (side * theta > L) {
                const float K = m * m + 1.0f;
                const float pitchForCursor =
                    std::atan((std::fabs(std::sin(L) * std::cos(L) * K) - m) / ((std::cos(L) - 1.0f) * K + 1.0f));
                // A lens or a setup that gives no angle leaves the pitch alone.
                if (std::isfinite(pitchForCursor - P))
                    fitPitchTarget = pitchForCursor - P;
            }
        }
    }
    Ease(&fitPitch, &fitPitchVelocity, fitPitchTarget, FitCursorPitchAAbsHint, dt);
}

bool FollowingCreatureCameraImpl::ProbeRange(const vyk::Matrix& focus, float headingOffset, float minRange,
                                             float atRange, float* distance)
{
    // Returns before writing distance, so the caller must not use it after a false result. This
    // happens to a side probe when its back-off exceeds the range being tried.
    if (minRange > atRange)
        return false;
    const vyk::Vec3 from = TranslationOf(focus);
    vyk::Vec3 end = TranslationOf(Placement(focus, headingOffset, atRange));
    const Creature* creature = GetCreature();
    if (vyk::ProbeSphere(from, kProbeRadius, creature, kProbeMask)) {
        *distance = 0.0f;
        return true;
    }
    // The sweep moves end to where the sphere stopped, and the distance is measured to that point.
    const bool hit = vyk::ProbeSweptSphere(from, &end, kProbeRadius, creature, nullptr, kProbeMask, vyk::kProbeSolid);
    *distance = (end - from).Length();
    return hit;
}

// Each call moves probedRange on, so an additional call in a frame lets the range open faster.
float FollowingCreatureCameraImpl::ComputeCollidedRange(const vyk::Matrix& focus, bool* collided, bool* emergency)
{
    bool shortened = false;
    // Limits how fast space opens up once a wall is gone: from 100 toward a range of 300,
    // successive probes reach 136, 172 and so on, and arrive at the sixth.
    float r = probedRange + kProbeReach;
    vyk::ClampFloat(&r, -range, range);
    // Straight back, then turned each way and started a sixth of the setup's range closer.
    const float backOff = m_setup ? m_setup->Range * 0.16666667f : 0.0f;
    const struct {
        float turn;
        float backOff;
    } probes[] = {{0.0f, 0.0f}, {-kSideProbeAngle, backOff}, {kSideProbeAngle, backOff}};
    // r shrinks as the loop goes on, so a later probe searches only within what the earlier ones
    // left.
    for (const auto& probe : probes) {
        float distance = 0.0f;
        if (!ProbeRange(focus, lookHeading + probe.turn, 0.0f, r - probe.backOff, &distance))
            continue;
        // Adding the back-off again makes walls at the side count for less than one straight
        // behind. With a setup range of 300 the back-off is 50: a side probe stopped at 180 allows
        // 230.
        const float t = distance + probe.backOff;
        if (t < r) {
            r = t;
            shortened = true;
        }
    }
    // The floor comes after the clamp to range, so it also applies while a transition from 0 has
    // range below it.
    if (r < minCollidedRange)
        r = minCollidedRange;
    probedRange = r;
    if (collided)
        *collided = shortened;
    if (emergency)
        *emergency = shortened;
    return r;
}

void FollowingCreatureCameraImpl::Collision(float dt, const vyk::Matrix& focus)
{
    const vyk::Vec3 F = TranslationOf(focus);
    const vyk::Vec3 C = TranslationOf(transform);
    bool emergency = false;
    const float allowed = ComputeCollidedRange(focus, nullptr, &emergency);
    zoomOutTimer -= dt;
    // The emergency hint matters only while pulling in; both zoom-out branches below replace it.
    float limit = emergency ? CollidedRangeEmergencyAAbsHint : CollidedRangeNormalAAbsHint;
    // Equality counts as pulled in, so a camera resting at the allowed range keeps renewing the
    // delay. The countdown therefore starts when more room first appears.
    if (allowed <= collidedRange) {
        zoomOutTimer = CollisionZoomOutDelay;
        pulledIn = true;
    } else if (zoomOutTimer > 0.0f) {
        // Out again slowly during the delay, from rest after a pull-in.
        limit = CollidedRangeNormalAAbsHint * kZoomOutShare;
        // Done once, on the first step outward. Repeating it each frame would keep the zoom-out
        // from gathering speed.
        if (pulledIn)
            collidedRangeVelocity = 0.0f;
        pulledIn = false;
    } else {
        limit = CollidedRangeNormalAAbsHint;
    }
    Ease(&collidedRange, &collidedRangeVelocity, allowed, limit, dt);
    // Also lifts a camera that starts at 0 after Follow with fromZero. The rate is dropped so that
    // it does not go on pressing inward.
    if (collidedRange < minCollidedRange) {
        collidedRange = minCollidedRange;
        collidedRangeVelocity = 0.0f;
    }
    // Only the distance along the line from the focus to the placed camera changes, so the view
    // direction from Placement stays as it was.
    transform.SetTranslation(F + (C - F).Normalized() * collidedRange);
}

// Draws only with both helper creatures and camera info switched on and camera drawing not
// suppressed. The marker sits at the eased focus height, which makes the delay and catch-up
// visible.
void FollowingCreatureCameraImpl::DrawDebug()
{
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    if (!device || !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DrawHelperCreatures) ||
        !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ShowCameraInfo) ||
        DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DontDrawCameras))
        return;
    if (m_setup)
        device->PrintAtPixel(kSetupTextX, kSetupTextY, "Camera setup '%s'", m_setup->name.CText());
    if (GetCreature()) {
        const vyk::Vec3 at = CreaturePosition();
        device->DrawSphere({at.x, at.y, focusHeight}, kFocusMarkerRadius, {1.0f, 0.0f, 1.0f, 1.0f}, false);
    }
}

void FollowingCreatureCameraImpl::SetLookPitchDeadZone(float value)
{
    // A value of 0.7 is stored as 0.5. The upper bound also protects the division in
    // ApplyDeadZone.
    LookPitchDeadZone = CropCameraParameter(value, value >= 0.0f && value <= 0.5f, value < 0.0f ? 0.0f : 0.5f,
                                            "GameCamera.SetLookPitchDeadZone(%f): must be [0..0.5]; cropping\n");
}

void FollowingCreatureCameraImpl::SetLookPitchMin(float value)
{
    // Must not be positive: Look multiplies it by a negative axis to get an upward offset.
    LookPitchMin = CropCameraParameter(value, value >= -vyk::kHalfPi && value <= 0.0f,
                                       value > 0.0f ? 0.0f : -vyk::kHalfPi,
                                       "GameCamera.SetLookPitchMin(%f): must be [-PI/2..0]; cropping\n");
}

void FollowingCreatureCameraImpl::SetLookPitchMax(float value)
{
    LookPitchMax = CropCameraParameter(value, value >= 0.0f && value <= vyk::kHalfPi,
                                       value < 0.0f ? 0.0f : vyk::kHalfPi,
                                       "GameCamera.SetLookPitchMax(%f): must be [0..PI/2]; cropping\n");
}

void FollowingCreatureCameraImpl::SetLookPitchVAbsMax(float value)
{
    // Radians per second, applied to the stick only; the mouse branch of Look ignores it.
    LookPitchVAbsMax = CropNonNegative(value, "GameCamera.SetLookPitchVAbsMax(%f): must be [0..); cropping\n");
}

void FollowingCreatureCameraImpl::SetLookHeadingDeadZone(float value)
{
    LookHeadingDeadZone = CropCameraParameter(value, value >= 0.0f && value <= 0.5f, value < 0.0f ? 0.0f : 0.5f,
                                              "GameCamera.SetLookHeadingDeadZone(%f): must be [0..0.5]; cropping\n");
}

void FollowingCreatureCameraImpl::SetLookHeadingAbsMax(float value)
{
    // A limit of a half turn or more is cropped to a quarter turn.
    LookHeadingAbsMax = CropCameraParameter(value, std::fabs(value) < vyk::kPi,
                                            value < 0.0f ? -vyk::kHalfPi : vyk::kHalfPi,
                                            "GameCamera.SetLookHeadingAbsMax(%f): must be (-PI..PI); cropping\n");
}

void FollowingCreatureCameraImpl::SetLookHeadingVAbsMax(float value)
{
    LookHeadingVAbsMax = CropNonNegative(value, "GameCamera.SetLookHeadingVAbsMax(%f): must be [0..); cropping\n");
}

void FollowingCreatureCameraImpl::SetCollidedRangeNormalAAbsHint(float value)
{
    CollidedRangeNormalAAbsHint =
        CropNonNegative(value, "GameCamera.SetCollidedRangeNormalAAbsHint(%f): must be [0..); cropping\n");
}

void FollowingCreatureCameraImpl::SetCollidedRangeEmergencyAAbsHint(float value)
{
    CollidedRangeEmergencyAAbsHint =
        CropNonNegative(value, "GameCamera.SetCollidedRangeEmergencyAAbsHint(%f): must be [0..); cropping\n");
}

void FollowingCreatureCameraImpl::SetCollisionZoomOutDelay(float value)
{
    // With 0 the timer has run out by the next step, so zooming out goes straight to the full
    // normal hint.
    CollisionZoomOutDelay =
        CropNonNegative(value, "GameCamera.SetCollisionZoomOutDelay(%f): must be [0..); cropping\n");
}

void FollowingCreatureCameraImpl::SetFitCursorRatioFromFocusMax(float value)
{
    // At 0 a cursor anywhere above the view direction shifts the pitch; at 1 it may first go the
    // full half angle FitCursor derives from the lens.
    FitCursorRatioFromFocusMax =
        CropCameraParameter(value, value >= 0.0f && value <= 1.0f, value < 0.0f ? 0.0f : 1.0f,
                            "GameCamera.SetFitCursorRatioFromFocusMax(%f): must be [0..1]; cropping\n");
}

void FollowingCreatureCameraImpl::SetFitCursorPitchAAbsHint(float value)
{
    FitCursorPitchAAbsHint =
        CropNonNegative(value, "GameCamera.SetFitCursorPitchAAbsHint(%f): must be [0..); cropping\n");
}
