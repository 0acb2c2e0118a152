#pragma once

#include "game/player/classdata/MalrekComboTune.h"

#include <cstdint>
#include <optional>

// The guard's, the combat stance's and the side jump's values in the class data, after the combo record
// (little-endian, packed): the guard's rise, hold and press interval, how long a blocked blow marks the
// top level as recoiling (seconds), the dark-gift charge of a blocked blow and of a blocked blow of class
// 4; the ranges of the facing stance and of the creature told about a move (units); the side jump's near
// and far distances (units) with their root-motion scales; the speed (up positive) and gravity of a side
// jump that leaves the ground.
struct MalrekDefenceTune {
    float blockReadyTime;
    float blockHoldTime;
    float blockPressInterval;
    float blockRecoilTime;
    float blockChargePoints;
    float blockChargePointsClass4;
    float facingRange;
    float nudgeRange;
    float sideJumpNear;
    float sideJumpFar;
    float sideJumpScaleNear;
    float sideJumpScaleFar;
    float fallSpeed;
    float fallGravity;
};
static_assert(sizeof(MalrekDefenceTune) == 56);

constexpr int64_t kMalrekDefenceTuneOffset = kMalrekComboTuneOffset + int64_t(sizeof(MalrekComboTune));

// The record within the class data image; none when the image ends before its end, so that class data
// written before the record keeps the player's defaults.
std::optional<MalrekDefenceTune> ReadMalrekDefenceTune(const void* image, int32_t size);
