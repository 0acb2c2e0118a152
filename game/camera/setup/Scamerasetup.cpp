/*
 * Carries script calls to the camera setup that owns the script object. The setter natives go
 * through Set, which calls the setup's own setter, and the float getters go through Get, which
 * reads the field directly. The owner is looked up anew on each call, so a script object that
 * outlives its setup keeps answering.
 */
#include "game/camera/setup/Scamerasetup.h"

#include "game/camera/setup/CameraSetup.h"

// Takes a member function, not a field, so that a value from a script is cropped and reported like
// one from the engine.
void Scamerasetup::Set(void (CameraSetup::*setter)(float), float value)
{
    if (CameraSetup* setup = GetOwner())
        (setup->*setter)(value);
}

float Scamerasetup::Get(float CameraSetup::*field) const
{
    const CameraSetup* setup = GetOwner();
    return setup ? setup->*field : 0.0f;
}

// Makes its own owner check because Get handles float fields alone.
vyk::String Scamerasetup::GetName()
{
    const CameraSetup* setup = GetOwner();
    return setup ? setup->name : vyk::String();
}

void Scamerasetup::SetFocusHeight(float value) { Set(&CameraSetup::SetFocusHeight, value); }
void Scamerasetup::SetFocusHeightDelay(float value) { Set(&CameraSetup::SetFocusHeightDelay, value); }
void Scamerasetup::SetFocusHeightCatchUpDuration(float value) { Set(&CameraSetup::SetFocusHeightCatchUpDuration, value); }
void Scamerasetup::SetRange(float value) { Set(&CameraSetup::SetRange, value); }
void Scamerasetup::SetPitch(float value) { Set(&CameraSetup::SetPitch, value); }
void Scamerasetup::SetTilt(float value) { Set(&CameraSetup::SetTilt, value); }
void Scamerasetup::SetRangeAAbsMax(float value) { Set(&CameraSetup::SetRangeAAbsMax, value); }
void Scamerasetup::SetPitchAAbsMax(float value) { Set(&CameraSetup::SetPitchAAbsMax, value); }
void Scamerasetup::SetTiltAAbsMax(float value) { Set(&CameraSetup::SetTiltAAbsMax, value); }
void Scamerasetup::SetFocusHeadingAAbsHint(float value) { Set(&CameraSetup::SetFocusHeadingAAbsHint, value); }
// The getters return what was stored, not what was asked for: after SetPitch(2) a script reads
// about 1.571.
float Scamerasetup::GetFocusHeight() { return Get(&CameraSetup::FocusHeight); }
float Scamerasetup::GetFocusHeightDelay() { return Get(&CameraSetup::FocusHeightDelay); }
float Scamerasetup::GetFocusHeightCatchUpDuration() { return Get(&CameraSetup::FocusHeightCatchUpDuration); }
float Scamerasetup::GetRange() { return Get(&CameraSetup::Range); }
float Scamerasetup::GetPitch() { return Get(&CameraSetup::Pitch); }
float Scamerasetup::GetTilt() { return Get(&CameraSetup::Tilt); }
float Scamerasetup::GetRangeAAbsMax() { return Get(&CameraSetup::RangeAAbsMax); }
float Scamerasetup::GetPitchAAbsMax() { return Get(&CameraSetup::PitchAAbsMax); }
float Scamerasetup::GetTiltAAbsMax() { return Get(&CameraSetup::TiltAAbsMax); }
float Scamerasetup::GetFocusHeadingAAbsHint() { return Get(&CameraSetup::FocusHeadingAAbsHint); }
