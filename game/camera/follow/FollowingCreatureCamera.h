#pragma once

#include "vykSys/math/Matrix.h"

class CameraSetup;
class Creature;

// The third-person camera that trails a creature: it sits the current setup's range behind a focus point
// above the creature, pitched and tilted as the setup says, turns with the creature, lets the player look
// around, keeps a targeting cursor in view and pulls in where walls come between it and the creature. Its
// owner (the game camera) steps it every frame and copies its transform; it moves no entity itself.
class FollowingCreatureCamera {
public:
    // Attaches the camera to the creature: cut to the setup, or grown out from the creature when fromZero.
    // A setup must be set before. Null detaches nothing and does nothing else.
    virtual void Follow(Creature* creature, bool fromZero) = 0;
    // Null when none is followed, or once the followed creature is gone.
    virtual Creature* GetCreature() const = 0;
    // The targeting cursor to keep in view; the pitch offset for it jumps to its new value.
    virtual void SetCursorTarget(Creature* cursor) = 0;
    virtual void ClearCursorTarget() = 0;
    virtual Creature* GetCursorTarget() const = 0;
    // Not owned; a new setup starts the transition to it.
    virtual void SetSetup(CameraSetup* setup) = 0;
    virtual CameraSetup* GetSetup() const = 0;

    // The look, collision and fit parameters; the setters crop values outside their ranges.
    virtual void SetLookPitchDeadZone(float value) = 0;
    virtual void SetLookPitchMin(float value) = 0;
    virtual void SetLookPitchMax(float value) = 0;
    virtual void SetLookPitchVAbsMax(float value) = 0;
    virtual void SetLookHeadingDeadZone(float value) = 0;
    virtual void SetLookHeadingAbsMax(float value) = 0;
    virtual void SetLookHeadingVAbsMax(float value) = 0;
    virtual void SetCollidedRangeNormalAAbsHint(float value) = 0;
    virtual void SetCollidedRangeEmergencyAAbsHint(float value) = 0;
    virtual void SetCollisionZoomOutDelay(float value) = 0;
    virtual void SetFitCursorRatioFromFocusMax(float value) = 0;
    virtual void SetFitCursorPitchAAbsHint(float value) = 0;
    virtual float GetLookPitchDeadZone() const = 0;
    virtual float GetLookPitchMin() const = 0;
    virtual float GetLookPitchMax() const = 0;
    virtual float GetLookPitchVAbsMax() const = 0;
    virtual float GetLookHeadingDeadZone() const = 0;
    virtual float GetLookHeadingAbsMax() const = 0;
    virtual float GetLookHeadingVAbsMax() const = 0;
    virtual float GetCollidedRangeNormalAAbsHint() const = 0;
    virtual float GetCollidedRangeEmergencyAAbsHint() const = 0;
    virtual float GetCollisionZoomOutDelay() const = 0;
    virtual float GetFitCursorRatioFromFocusMax() const = 0;
    virtual float GetFitCursorPitchAAbsHint() const = 0;

    // The camera in world space; it looks along its +x axis.
    virtual vyk::Matrix* GetTransform() = 0;
    // The frame's step; nothing without a creature or a setup.
    virtual void Update(float dt) = 0;
    // Called from the game camera's draw handler.
    virtual void DrawDebug() = 0;

    virtual ~FollowingCreatureCamera() = default;
};
