#pragma once

#include "game/camera/setup/Scamerasetup.h"
#include "game/script/Scripted.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"

// A named set of the follow camera's parameters: where it sits behind the followed creature and how fast
// it may move there when the game switches to this setup. Every parameter starts at 0. The setters crop a
// value outside its range (with a message); the follow camera and the script natives read the fields
// directly. Counted: the game camera owns its setups, the follow camera only points at the one in use.
class CameraSetup : public vyk::TaggedRefCount<vyk::AllocKind::Camera>, public Scripted<Scamerasetup> {
public:
    static constexpr const char* kScriptPath = "native/CameraSetup";

    // Every parameter 0; then the script object is made and started.
    explicit CameraSetup(const vyk::String& setupName);
    // Every parameter of the source under the new name; then the script object is made and started.
    CameraSetup(const vyk::String& setupName, const CameraSetup& source);

    // Any value.
    void SetFocusHeight(float value) { FocusHeight = value; }
    void SetRange(float value) { Range = value; }
    // [0..)
    void SetFocusHeightDelay(float value);
    void SetFocusHeightCatchUpDuration(float value);
    void SetRangeAAbsMax(float value);
    void SetPitchAAbsMax(float value);
    void SetTiltAAbsMax(float value);
    void SetFocusHeadingAAbsHint(float value);
    // [-pi/2..pi/2]
    void SetPitch(float value);
    void SetTilt(float value);

    vyk::String name;
    // World units above the followed creature's origin.
    float FocusHeight = 0.0f;
    // Seconds the focus height stays put after a transition starts (0: it follows at once), and seconds it
    // then takes to catch up.
    float FocusHeightDelay = 0.0f;
    float FocusHeightCatchUpDuration = 0.0f;
    // World units from the focus point to the camera.
    float Range = 0.0f;
    // Radians: the camera's elevation above the focus point (positive: above, looking down), and the
    // further turn of the view about the camera's side axis.
    float Pitch = 0.0f;
    float Tilt = 0.0f;
    // The largest accelerations of range (units/s^2), pitch and tilt (rad/s^2) on the way to this setup.
    float RangeAAbsMax = 0.0f;
    float PitchAAbsMax = 0.0f;
    float TiltAAbsMax = 0.0f;
    // rad/s^2 with which the camera's heading follows the creature's.
    float FocusHeadingAAbsHint = 0.0f;
};
