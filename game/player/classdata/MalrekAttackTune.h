#pragma once

#include "game/player/classdata/MalrekMoveTune.h"

#include <cstdint>

// The player's melee-attack values in the class data, after the locomotion record (little-endian, packed):
// the horizontal reach and height difference within which a creature is touched, the cosine off the
// facing it must lie within, and the three values of the camera shake a heavy blow gives.
struct MalrekAttackTune {
    float attackReach;
    float attackHeightReach;
    float attackConeCos;
    float attackShakeA;
    float attackShakeB;
    float attackShakeC;
};
static_assert(sizeof(MalrekAttackTune) == 24);

constexpr int64_t kMalrekAttackTuneOffset = kMalrekMoveTuneOffset + int64_t(sizeof(MalrekMoveTune));

// The record within the class data image; a short image reads zeros for what it lacks.
MalrekAttackTune ReadMalrekAttackTune(const void* image, int32_t size);
