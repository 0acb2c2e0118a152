#pragma once

#include "game/player/classdata/MalrekClimbTune.h"

#include <cstdint>

// The HUD's values in the class data, after the climb record (little-endian, packed): the awareness glow
// is empty with the nearest aware creature at the far distance and fullest at the near one.
struct MalrekHUDTune {
    float glowFarDistance;
    float glowNearDistance;
};
static_assert(sizeof(MalrekHUDTune) == 8);

constexpr int64_t kMalrekHUDTuneOffset = kMalrekClimbTuneOffset + int64_t(sizeof(MalrekClimbTune));

// The record within the class data image: a short image reads zeros for what it lacks.
MalrekHUDTune ReadMalrekHUDTune(const void* image, int32_t size);
