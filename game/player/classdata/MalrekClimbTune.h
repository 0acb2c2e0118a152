#pragma once

#include "game/player/classdata/MalrekSelectTune.h"

#include <cstdint>

// The player's ladder, ledge and wall-hug values in the class data, after the selection record (little-endian,
// packed). Heights are above the player's feet, distances in units, times in seconds, speeds in units per
// second and the turn rate in degrees per second.
struct MalrekClimbTune {
    // The way up a ladder is free while a sphere of the radius, swept from the height to the reach ahead,
    // meets nothing; ground below is met by a line between the two heights.
    float ladderTopProbeHeight;
    float ladderTopProbeReach;
    float ladderTopProbeRadius;
    float ladderBottomProbeFrom;
    float ladderBottomProbeTo;
    // A ladder just left cannot be grabbed again within this time.
    float ladderExitDelay;
    // Hanging from a ledge: the time before a pull-up, the time after letting go before another ledge is
    // caught, the horizontal distance kept from the wall, the speed and turn rate that bring the player
    // there, and how far below the ledge's top the feet hang.
    float edgeHangTime;
    float edgeRegrabDelay;
    float edgeHangDistance;
    float edgeApproachSpeed;
    float edgeTurnRate;
    float edgeHangDrop;
    // Against a wall: the three probes' sphere radius, their height, their length along the heading and
    // how far to either side the two outer ones start; the sideways look's reach and rate.
    float wallHugProbeRadius;
    float wallHugProbeHeight;
    float wallHugProbeReach;
    float wallHugProbeSide;
    float wallHugPeekOffset;
    float wallHugPeekRate;
};
static_assert(sizeof(MalrekClimbTune) == 72);

constexpr int64_t kMalrekClimbTuneOffset = kMalrekSelectTuneOffset + int64_t(sizeof(MalrekSelectTune));

// The record within the class data image; a short image reads zeros for what it lacks.
MalrekClimbTune ReadMalrekClimbTune(const void* image, int32_t size);
