#pragma once

#include "game/player/classdata/MalrekDefenceTune.h"

#include "vykScene/collision/TargetTest.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// One row of the speed attack's alignment table: the number an AlignMe of the attack's animation names and
// the stance the player takes to the victim for it.
struct MalrekSpeedAlign {
    int32_t number;
    vyk::TargetTestTuneBlock align;
};

// The dark gifts' values in the class data, after the guard's record (little-endian, packed; the names are
// name slots as in MalrekClassRecord): the charm's range (units, measured from where the creature stood)
// and the share of it that is the near band; stealth's turn rate (degrees a second); the rupture's damage,
// screen flash (a colour and four times, seconds) and emitter class; the charge move's three shake values;
// the speed attack's time scales, their change a second, its two sounds and its alignment table; the
// super-jump attack camera's offsets from the victim (units) and pitch (degrees).
struct MalrekDarkGiftTune {
    static constexpr int32_t kSpeedAlignCount = 2;

    float charmRange;
    float charmNearFraction;
    float stealthTurnRate;
    float ruptureDamage;
    float ruptureFlashColour[4];
    float ruptureFlashTimes[4];
    int32_t ruptureEmitterClass; // name slot
    float furyShakeA;
    float furyShakeB;
    float furyShakeC;
    float speedStartScale;
    float speedFreezeScale;
    float speedScaleRate;
    int32_t speedFreezeSound; // name slot
    int32_t speedNormalSound; // name slot
    MalrekSpeedAlign speedAlignTable[kSpeedAlignCount];
    float superJumpCamOffsetX;
    float superJumpCamOffsetZ;
    float superJumpCamPitch;
};
static_assert(sizeof(MalrekDarkGiftTune) == 304);

constexpr int64_t kMalrekDarkGiftTuneOffset = kMalrekDefenceTuneOffset + int64_t(sizeof(MalrekDefenceTune));

// The names the record's slots give; empty for a slot the image does not hold.
struct MalrekDarkGiftNames {
    vyk::String ruptureEmitterClass;
    vyk::String speedFreezeSound;
    vyk::String speedNormalSound;
};

// The record within the class data image: a short image reads zeros for what it lacks, and no names.
MalrekDarkGiftTune ReadMalrekDarkGiftTune(const void* image, int32_t size, MalrekDarkGiftNames* names);
