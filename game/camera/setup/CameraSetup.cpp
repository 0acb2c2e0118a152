/*
 * Builds a camera setup, with zeroed parameters or as a copy of another setup, and crops the
 * values its setters store. The setters here pass their value through one of two croppers and
 * store the result, so the field is written even when the value was out of range. Both
 * constructors end by loading the script object, whose natives come back to these setters.
 */
#include "game/camera/setup/CameraSetup.h"

#include "game/camera/setup/CameraParameter.h"
#include "vykSys/math/MathUtil.h"

namespace {

// [-pi/2..pi/2]: below 0 crops to -pi/2, anything else (a NaN too) to pi/2.
float CropHalfTurn(float value, const char* message) __attribute__((format(printf, 2, 0)));
float CropHalfTurn(float value, const char* message)
{
    // Both bounds are inclusive. -2 fails the range test and is below 0, so about -1.571 is
    // stored; 2 becomes about 1.571.
    return CropCameraParameter(value, value >= -vyk::kHalfPi && value <= vyk::kHalfPi,
                               value < 0.0f ? -vyk::kHalfPi : vyk::kHalfPi, message);
}

} // namespace

CameraSetup::CameraSetup(const vyk::String& setupName) : name(setupName)
{
    Load(kScriptPath, this);
}

// The fields are copied as they stand, without the setters. A parameter added to the class must be
// added to this list too, or it silently starts at 0 in a copy.
CameraSetup::CameraSetup(const vyk::String& setupName, const CameraSetup& source)
    : name(setupName), FocusHeight(source.FocusHeight), FocusHeightDelay(source.FocusHeightDelay),
      FocusHeightCatchUpDuration(source.FocusHeightCatchUpDuration), Range(source.Range), Pitch(source.Pitch),
      Tilt(source.Tilt), RangeAAbsMax(source.RangeAAbsMax), PitchAAbsMax(source.PitchAAbsMax),
      TiltAAbsMax(source.TiltAAbsMax), FocusHeadingAAbsHint(source.FocusHeadingAAbsHint)
{
    Load(kScriptPath, this);
}

void CameraSetup::SetFocusHeightDelay(float value)
{
    // -0.5 is reported and stored as 0, which means no delay.
    FocusHeightDelay = CropNonNegative(value, "CameraSetup.SetFocusHeightDelay(%f): must be [0..); cropping\n");
}

void CameraSetup::SetFocusHeightCatchUpDuration(float value)
{
    FocusHeightCatchUpDuration =
        CropNonNegative(value, "CameraSetup.SetFocusHeightCatchUpDuration(%f): must be [0..); cropping\n");
}

void CameraSetup::SetRangeAAbsMax(float value)
{
    RangeAAbsMax = CropNonNegative(value, "CameraSetup.SetRangeAAbsMax(%f): must be [0..); cropping\n");
}

void CameraSetup::SetPitchAAbsMax(float value)
{
    PitchAAbsMax = CropNonNegative(value, "CameraSetup.SetPitchAAbsMax(%f): must be [0..); cropping\n");
}

void CameraSetup::SetTiltAAbsMax(float value)
{
    TiltAAbsMax = CropNonNegative(value, "CameraSetup.SetTiltAAbsMax(%f): must be [0..); cropping\n");
}

void CameraSetup::SetFocusHeadingAAbsHint(float value)
{
    FocusHeadingAAbsHint =
        CropNonNegative(value, "CameraSetup.SetFocusHeadingAAbsHint(%f): must be [0..); cropping\n");
}

void CameraSetup::SetPitch(float value)
{
    Pitch = CropHalfTurn(value, "CameraSetup.SetPitch(%f): must be [-PI/2..PI/2]; cropping\n");
}

void CameraSetup::SetTilt(float value)
{
    Tilt = CropHalfTurn(value, "CameraSetup.SetTilt(%f): must be [-PI/2..PI/2]; cropping\n");
}
