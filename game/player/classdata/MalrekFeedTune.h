#pragma once

#include "game/player/classdata/MalrekHarmTune.h"

#include "vykScene/collision/TargetTest.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The player's feeding values in the class data, after the harm record (little-endian, packed; names are
// name slots as in MalrekClassRecord): the test a creature victim must pass before the bite, with the
// victim's bone it measures from, the classes of the emitter and the blood stream spawned at the victim,
// the effects at the mouth and of the finish, the chance in percent of the special finish and the style
// number whose values 3 and 4 never play it.
struct MalrekFeedTune {
    vyk::TargetTestTuneBlock feedingTest;
    int32_t feedingTestBone;
    int32_t feedEmitterClass; // name slot
    int32_t feedStreamClass; // name slot
    int32_t feedMouthEffect; // name slot
    int32_t feedFinishEffect; // name slot
    float feedSpecialFinishChance;
    int32_t feedStyle;
};
static_assert(sizeof(MalrekFeedTune) == 128);

constexpr int64_t kMalrekFeedTuneOffset = kMalrekHarmTuneOffset + int64_t(sizeof(MalrekHarmTune));

// The names the record's slots point to; empty for none.
struct MalrekFeedNames {
    vyk::String feedEmitterClass;
    vyk::String feedStreamClass;
    vyk::String feedMouthEffect;
    vyk::String feedFinishEffect;
};

// The record within the class data image: a short image reads zeros for what it lacks, and no names.
MalrekFeedTune ReadMalrekFeedTune(const void* image, int32_t size, MalrekFeedNames* names);
