#pragma once

#include "game/camera/follow/FollowingCreatureCamera.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

class CameraControls;

namespace vyk {
class PhysAnimEntity;
}

// The follow camera. Each Update runs, in order: the focus height, the heading, the focus matrix Mf (the
// heading's turn at the focus point), the cursor fit, the range, pitch and tilt, the look, the placement
// of the camera at the range behind Mf, and the collision pull-in. A setup change moves range, pitch and
// tilt along synchronised acceleration-limited ramps that arrive together; the heading, the fit offset and
// the collided range ease toward their targets as Hermite segments within their acceleration limits, a
// limit of 0 meaning none. The creature and the cursor are held through their weak handles: a creature
// that goes is no longer followed.
class FollowingCreatureCameraImpl : public FollowingCreatureCamera {
public:
    // Collision: the probe sphere's radius and mask, how far beyond the last probed range a frame's probe
    // reaches, the side probes' turn, and the share of the normal hint with which the camera zooms out
    // during the zoom-out delay.
    static constexpr float kProbeRadius = 10.0f;
    static constexpr uint32_t kProbeMask = 0x100000;
    static constexpr float kProbeReach = 36.0f;
    static constexpr float kSideProbeAngle = 15.0f * 0.017453292f;
    static constexpr float kZoomOutShare = 0.33333334f;

    FollowingCreatureCameraImpl();

    void Follow(Creature* creature, bool fromZero) override;
    Creature* GetCreature() const override;
    void SetCursorTarget(Creature* cursor) override;
    void ClearCursorTarget() override;
    Creature* GetCursorTarget() const override;
    void SetSetup(CameraSetup* setup) override;
    CameraSetup* GetSetup() const override { return m_setup; }

    void SetLookPitchDeadZone(float value) override;
    void SetLookPitchMin(float value) override;
    void SetLookPitchMax(float value) override;
    void SetLookPitchVAbsMax(float value) override;
    void SetLookHeadingDeadZone(float value) override;
    void SetLookHeadingAbsMax(float value) override;
    void SetLookHeadingVAbsMax(float value) override;
    void SetCollidedRangeNormalAAbsHint(float value) override;
    void SetCollidedRangeEmergencyAAbsHint(float value) override;
    void SetCollisionZoomOutDelay(float value) override;
    void SetFitCursorRatioFromFocusMax(float value) override;
    void SetFitCursorPitchAAbsHint(float value) override;
    float GetLookPitchDeadZone() const override { return LookPitchDeadZone; }
    float GetLookPitchMin() const override { return LookPitchMin; }
    float GetLookPitchMax() const override { return LookPitchMax; }
    float GetLookPitchVAbsMax() const override { return LookPitchVAbsMax; }
    float GetLookHeadingDeadZone() const override { return LookHeadingDeadZone; }
    float GetLookHeadingAbsMax() const override { return LookHeadingAbsMax; }
    float GetLookHeadingVAbsMax() const override { return LookHeadingVAbsMax; }
    float GetCollidedRangeNormalAAbsHint() const override { return CollidedRangeNormalAAbsHint; }
    float GetCollidedRangeEmergencyAAbsHint() const override { return CollidedRangeEmergencyAAbsHint; }
    float GetCollisionZoomOutDelay() const override { return CollisionZoomOutDelay; }
    float GetFitCursorRatioFromFocusMax() const override { return FitCursorRatioFromFocusMax; }
    float GetFitCursorPitchAAbsHint() const override { return FitCursorPitchAAbsHint; }

    vyk::Matrix* GetTransform() override { return &transform; }
    void Update(float dt) override;
    void DrawDebug() override;

    // The controls the look and the heading read; the game's unless given others (not owned).
    void SetControls(CameraControls* controls);

    // The steps of Update that react to the world and the player, with the frame's focus matrix.
    void Look(float dt);
    void FitCursor(float dt, const vyk::Matrix& focus);
    void Collision(float dt, const vyk::Matrix& focus);
    // The range the walls leave free around the heading: the probed range, grown by at most kProbeReach
    // since the last probe and never below minCollidedRange. collided and emergency tell whether a probe
    // shortened it (the two always agree). It becomes probedRange.
    float ComputeCollidedRange(const vyk::Matrix& focus, bool* collided = nullptr, bool* emergency = nullptr);

    // The camera transform in world space.
    vyk::Matrix transform;
    // The current range, pitch and tilt, their values when the transition started and their accelerations.
    float range = 0.0f;
    float rangeStart = 0.0f;
    float rangeAccel = 0.0f;
    float pitch = 0.0f;
    float pitchStart = 0.0f;
    float pitchAccel = 0.0f;
    float tilt = 0.0f;
    float tiltStart = 0.0f;
    float tiltAccel = 0.0f;
    // Seconds since the transition started, and its duration T (0: the values follow the setup).
    float transitionTime = 0.0f;
    float transitionDuration = 0.0f;
    // The raw look axes of the previous frame, horizontal and vertical.
    float lookAxisPrev[2] = {};
    // The look offsets wanted and current, radians; with their limits.
    float lookPitchTarget = 0.0f;
    float lookPitch = 0.0f;
    float LookPitchVAbsMax = 0.0f;
    float LookPitchDeadZone = 0.0f;
    float LookPitchMin = 0.0f;
    float LookPitchMax = 0.0f;
    float lookHeadingTarget = 0.0f;
    float lookHeading = 0.0f;
    float LookHeadingVAbsMax = 0.0f;
    float LookHeadingDeadZone = 0.0f;
    float LookHeadingAbsMax = 0.0f;
    // The camera's base heading and its rate.
    float heading = 0.0f;
    float headingVelocity = 0.0f;
    // The focus point's world height, its value when a catch-up started, and the catch-up curve's rate.
    float focusHeight = 0.0f;
    float focusHeightStart = 0.0f;
    float focusHeightVelocity = 0.0f;
    // The setup's catch-up duration when the transition started.
    float catchUpDuration = 0.0f;
    bool delayActive = false;
    float delayTime = 0.0f;
    bool catchUpActive = false;
    float catchUpTime = 0.0f;
    // The smoothed range the walls allow and its rate.
    float collidedRange = 0.0f;
    float collidedRangeVelocity = 0.0f;
    float CollidedRangeNormalAAbsHint = 0.0f;
    float CollidedRangeEmergencyAAbsHint = 0.0f;
    float CollisionZoomOutDelay = 0.0f;
    // Seconds left of the zoom-out delay.
    float zoomOutTimer = 0.0f;
    // The range the last collision probe found.
    float probedRange = 0.0f;
    float minCollidedRange = 10.0f;
    // Set while the collision pulls the camera in.
    bool pulledIn = false;
    float FitCursorRatioFromFocusMax = 0.0f;
    float FitCursorPitchAAbsHint = 0.0f;
    // The pitch offset that keeps the cursor in view: wanted, current and its rate.
    float fitPitchTarget = 0.0f;
    float fitPitch = 0.0f;
    float fitPitchVelocity = 0.0f;

private:
    void StartTransition();
    void FocusHeightStep(float dt);
    void HeadingStep(float dt);
    void RangePitchTiltStep(float dt);
    // The focus matrix of the present heading and focus height at the creature.
    vyk::Matrix FocusMatrix() const;
    // The placement at the range behind the focus, turned by the heading offset.
    vyk::Matrix Placement(const vyk::Matrix& focus, float headingOffset, float atRange) const;
    // Probes from the focus point toward the camera placed at the range; the distance the sphere got.
    bool ProbeRange(const vyk::Matrix& focus, float headingOffset, float minRange, float atRange, float* distance);
    // The world transform of the followed creature, and of the cursor.
    const vyk::Matrix& CreatureTransform() const;
    vyk::Vec3 CreaturePosition() const;

    vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> m_creature;
    CameraSetup* m_setup = nullptr;
    vyk::RefCountPtr<vyk::Handle<vyk::PhysAnimEntity>> m_cursorTarget;
    CameraControls* m_controls;
};
