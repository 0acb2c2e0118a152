#pragma once

#include "game/script/Scripting.h"
#include "game/camera/setup/_Scamerasetup.h"

class CameraSetup;

// The engine side of the script class "camerasetup", the script object of one camera setup: its name,
// the setters (cropped as the setup's setters crop) and the getters of the follow camera's parameters.
// Once the setup is gone the natives do nothing and answer "" or 0.
class Scamerasetup : public _Scamerasetup, public Scripting<CameraSetup> {
public:
    explicit Scamerasetup(vyk::ScriptType* type) : _Scamerasetup(type) {}

    vyk::String GetName();
    void SetFocusHeight(float value);
    void SetFocusHeightDelay(float value);
    void SetFocusHeightCatchUpDuration(float value);
    void SetRange(float value);
    void SetPitch(float value);
    void SetTilt(float value);
    void SetRangeAAbsMax(float value);
    void SetPitchAAbsMax(float value);
    void SetTiltAAbsMax(float value);
    void SetFocusHeadingAAbsHint(float value);
    float GetFocusHeight();
    float GetFocusHeightDelay();
    float GetFocusHeightCatchUpDuration();
    float GetRange();
    float GetPitch();
    float GetTilt();
    float GetRangeAAbsMax();
    float GetPitchAAbsMax();
    float GetTiltAAbsMax();
    float GetFocusHeadingAAbsHint();

private:
    void Set(void (CameraSetup::*setter)(float), float value);
    float Get(float CameraSetup::*field) const;
};
