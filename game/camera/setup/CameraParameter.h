#pragma once

#include "vykSys/log/DebugLog.h"

// The camera's parameter setters: a value outside its range (a NaN is outside every range) is replaced by
// the cropped value after the setter's message, which takes the value as its one "%f".
inline float CropCameraParameter(float value, bool inRange, float cropped, const char* message)
    __attribute__((format(printf, 4, 0)));
inline float CropCameraParameter(float value, bool inRange, float cropped, const char* message)
{
    if (inRange)
        return value;
    DebugPrint(message, double(value));
    return cropped;
}

// The range [0..): a value below it, or a NaN, becomes 0.
inline float CropNonNegative(float value, const char* message) __attribute__((format(printf, 2, 0)));
inline float CropNonNegative(float value, const char* message)
{
    return CropCameraParameter(value, value >= 0.0f, 0.0f, message);
}
