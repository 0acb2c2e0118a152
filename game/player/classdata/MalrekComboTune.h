#pragma once

#include "game/player/classdata/MalrekGrabTune.h"

#include "vykScene/collision/TargetTest.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The combo's and the free flight's values in the class data, after the grab record (little-endian,
// packed; the effect is a name slot as in MalrekClassRecord): the seconds before another combo may start,
// the TrackCreature effect a landed blow spurts on the creatures it struck, the stance a stealth kill
// aligns the player to, and the free flight's speeds (units a second) and turn rate (degrees a second).
struct MalrekComboTune {
    float attackTimerReset;
    int32_t bloodEffect; // name slot
    vyk::TargetTestTuneBlock stealthKillAlign;
    float flySpeed;
    float flyFastSpeed;
    float flyTurnRate;
};
static_assert(sizeof(MalrekComboTune) == 120);

constexpr int64_t kMalrekComboTuneOffset = kMalrekGrabTuneOffset + int64_t(sizeof(MalrekGrabTune));

// The record within the class data image: a short image reads zeros for what it lacks, and no effect.
MalrekComboTune ReadMalrekComboTune(const void* image, int32_t size, vyk::String* bloodEffect);
