#pragma once

#include "game/player/classdata/MalrekFeedTune.h"

#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The aiming of the charm and telekinesis selections in the class data, after the feed record
// (little-endian, packed; names are name slots as in MalrekClassRecord). Angles are in degrees, rates in
// degrees per second, distances in units, times in seconds. The view gives the range and half-angle within
// which creatures can be selected at all.
struct MalrekSelectTune {
    float selectEyeHeight;
    float selectReach;
    float selectWallMargin;
    float selectConeYaw;
    float selectConePitch;
    float selectYawRate;
    float selectPitchRate;
    float selectYawLimit;
    float selectPitchDownLimit;
    float selectPitchUpLimit;
    float selectBodyTurnRate;
    float reticleStep;
    float firstPickDelayTime;
    float selectFadeInTime;
    float selectFadeOutTime;
    float markPullBack;
    int32_t selectEndSound; // name slot
    float selectViewMinRange;
    float selectViewMaxRange;
    float selectViewYawLimit;
    int32_t charmSelectAura; // name slot
    int32_t charmReticleClass; // name slot
    int32_t charmMarkClass; // name slot
    int32_t charmActionMarkClass; // name slot
    int32_t telekinesisSelectAura; // name slot
    int32_t telekinesisReticleClass; // name slot
    int32_t telekinesisMarkClass; // name slot
};
static_assert(sizeof(MalrekSelectTune) == 108);

constexpr int64_t kMalrekSelectTuneOffset = kMalrekFeedTuneOffset + int64_t(sizeof(MalrekFeedTune));

// The names the record's slots point to; empty for none.
struct MalrekSelectNames {
    vyk::String selectEndSound;
    vyk::String charmSelectAura;
    vyk::String charmReticleClass;
    vyk::String charmMarkClass;
    vyk::String charmActionMarkClass;
    vyk::String telekinesisSelectAura;
    vyk::String telekinesisReticleClass;
    vyk::String telekinesisMarkClass;
};

// The record within the class data image: a short image reads zeros for what it lacks, and no names.
MalrekSelectTune ReadMalrekSelectTune(const void* image, int32_t size, MalrekSelectNames* names);
