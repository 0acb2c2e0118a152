#pragma once

#include "game/player/classdata/MalrekHUDTune.h"

#include <cstdint>

// The grab's values in the class data, after the HUD record (little-endian, packed): how long a creature is
// held without input (seconds), the loop attacks without a weapon, how far below the player the ground is
// sought, the turn rate while holding (radians per second), the time before the next grab, and one launch
// {angle in degrees, speed} for each end type (entry 0 for the release and every type above 8).
struct MalrekGrabTune {
    static constexpr int32_t kThrowDirectionCount = 9;

    float grabHoldTime;
    int32_t grabLoopAttacks;
    float grabGroundProbe;
    float grabTurnRate;
    float grabCooldownTime;
    float grabThrowDirections[kThrowDirectionCount][2];
};
static_assert(sizeof(MalrekGrabTune) == 92);

constexpr int64_t kMalrekGrabTuneOffset = kMalrekHUDTuneOffset + int64_t(sizeof(MalrekHUDTune));

// The record within the class data image: a short image reads zeros for what it lacks.
MalrekGrabTune ReadMalrekGrabTune(const void* image, int32_t size);
