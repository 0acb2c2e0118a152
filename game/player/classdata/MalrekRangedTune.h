#pragma once

#include "game/player/classdata/MalrekDarkGiftTune.h"

#include <cstdint>

// The ranged fight's values in the class data, after the dark gifts' record (little-endian, packed): the
// crossbow bolt's speed (units a second) and the time the attack timer is set to after each shot (seconds).
struct MalrekRangedTune {
    float boltSpeed;
    float crossbowTime;
};
static_assert(sizeof(MalrekRangedTune) == 8);

constexpr int64_t kMalrekRangedTuneOffset = kMalrekDarkGiftTuneOffset + int64_t(sizeof(MalrekDarkGiftTune));

// The record within the class data image: a short image reads zeros for what it lacks.
MalrekRangedTune ReadMalrekRangedTune(const void* image, int32_t size);
