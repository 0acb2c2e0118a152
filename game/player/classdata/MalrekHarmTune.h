#pragma once

#include "game/player/classdata/MalrekAttackTune.h"

#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The player's death, rebirth, drowning and hit-reaction values in the class data, after the attack
// record (little-endian, packed; the sounds and effects name slots as in MalrekClassRecord). Times are in
// seconds from the start of the phase they belong to, speeds in units per second.
struct MalrekHarmTune {
    int32_t deathSound; // name slot
    float deathSoundTime;
    int32_t deathDustEffect; // name slot
    // Seconds after the death animation: the body turns to dust, the model fade ends, the screen cut lasts.
    float deathDustTime;
    float deathFadeEndTime;
    float deathScreenCutTime;
    int32_t rebirthSound; // name slot
    float rebirthSoundTime;
    // The colour the reborn player starts tinted with.
    float rebirthTint[3];
    int32_t rebirthEffect; // name slot
    // How far outside the body the rebirth's particles start, and their speeds inward.
    float rebirthSpread;
    float rebirthSpeedMin;
    float rebirthSpeedMax;
    float rebirthDuration;
    float rebirthTintStart;
    float rebirthScreenFadeTime;
    float drownTime;
    float drownCutTime;
    // A stagger cannot be cut short by the react rules before this time.
    float hitReactHoldOff;
    // Presses of the attack and jump buttons that get a lying player up at once.
    int32_t getUpPresses;
};
static_assert(sizeof(MalrekHarmTune) == 88);

constexpr int64_t kMalrekHarmTuneOffset = kMalrekAttackTuneOffset + int64_t(sizeof(MalrekAttackTune));

// The names the record's slots point to; empty for none.
struct MalrekHarmNames {
    vyk::String deathSound;
    vyk::String deathDustEffect;
    vyk::String rebirthSound;
    vyk::String rebirthEffect;
};

// The record within the class data image: a short image reads zeros for what it lacks, and no names.
MalrekHarmTune ReadMalrekHarmTune(const void* image, int32_t size, MalrekHarmNames* names);
