#pragma once

#include "game/player/classdata/MalrekSuperJumpTune.h"

#include <cstdint>

// The ranged fight's values in the class data, after the super jump's record (little-endian, packed): the
// crossbow bolt's speed (units a second) and the time the attack timer is set to after each shot (seconds).
struct MalrekRangedTune {
    float boltSpeed;
    float crossbowTime;
};
static_assert(sizeof(MalrekRangedTune) == 8);

constexpr int64_t kMalrekRangedTuneOffset = kMalrekSuperJumpTuneOffset + int64_t(sizeof(MalrekSuperJumpTune));

// The record within the class data image: a short image reads zeros for what it lacks.
MalrekRangedTune ReadMalrekRangedTune(const void* image, int32_t size);
