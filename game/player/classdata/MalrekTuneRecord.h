#pragma once

#include "game/planning/walker/PolywalkerParams.h"
#include "game/player/behaviors/JumpController.h"
#include "game/player/classdata/MalrekClassData.h"

#include <cstddef>
#include <cstdint>

// One dark gift's values: its powerup's class and aura effect (name slots) with the aura's delay, its
// value (the recharge time, seconds, of a regenerating gift; the cost of a point-based one) and the two
// colours a point-based gift shows.
struct MalrekGiftTune {
    int32_t powerupClass;
    int32_t auraEffect;
    float auraDelay;
    float value;
    float colorA[4];
    float colorB[4];
};
static_assert(sizeof(MalrekGiftTune) == 48);

// The player class's tuning values, as they lie in the class's tune image right after MalrekClassRecord
// (little-endian, packed). Angles are in degrees, angular rates in degrees per second.
struct MalrekTuneRecord {
    float movement[4];
    int32_t movementSwitch;
    float limitAngles[2];
    float frontDistances[4];
    int32_t frontRanks[4];
    float sideDistances[4];
    int32_t sideRanks[4];
    float rearDistances[4];
    int32_t rearRanks[4];
    float frontHalfAngle;
    float sideLimit;
    float turnRates[3];
    float stealthKillFacingAngle;
    float stealthKillApproachAngle;
    float stealthKillDistance;
    TargetTestTuneBlock grabTest;
    // The align tests' values, in order: the target's axis (three), maximum distance, horizontal,
    // longitudinal and lateral tolerances, longitudinal and lateral rates, turn rate (degrees per second),
    // longitudinal and lateral offsets; the third test adds the distance rate and the preferred distance.
    float alignTest[12];
    float approachTest[14];
    float lookAtUpdate;
    float lookAtBlend;
    float lookAtLimits[4][3];
    // Probe height, probe length, inset, raise; then the wall and top angles.
    float ledge[4];
    float ledgeWallAngle;
    float ledgeTopAngle;
    float viewMinRange;
    float viewMaxRange;
    float viewYawLimit;
    // The second word is an angle, stored converted.
    int32_t block[8];
    float superJumpSlopeAngle;
    TargetTestTuneBlock interactionTest;
    int32_t interactionTestBone;
    float interactionRange;
    int32_t trailingWord;
    int32_t trailingSwitch;
    JumpTuneBlock normalJump;
    JumpTuneBlock sideVertJump;
    // By JumpDirection, against the normal jump.
    JumpProfileBlock normalProfiles[kJumpDirectionCount];
    // Up, forward, back, side, forward dash, back dash; the profiles of all but the up jump, each against
    // its own jump.
    JumpTuneBlock combatJumps[6];
    JumpProfileBlock combatProfiles[5];
    float lightingScales[2];
    // By gift kind.
    MalrekGiftTune gifts[7];
};
// The player template's header gives these offsets.
static_assert(offsetof(MalrekTuneRecord, grabTest) == 156 && offsetof(MalrekTuneRecord, interactionTest) == 488);
static_assert(offsetof(MalrekTuneRecord, normalJump) == 604 && offsetof(MalrekTuneRecord, gifts) == 1092);
static_assert(sizeof(MalrekTuneRecord) == 1428);

// Where the tuning values begin in the image.
constexpr int64_t kMalrekTuneOffset = sizeof(MalrekClassRecord);

// The tuning values of a class data image, read within the image: a short image gives zeros for the part it
// lacks, said once with the class's name; a jump block it holds only in part is all zeros, no block.
MalrekTuneRecord ReadMalrekTune(const void* image, int32_t size, const char* className);
