#pragma once

#include "vykRender/fx/CreatureLevel.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

// The records of a level keeper, as they lie in its init data and its class's tune data (little-endian).

// Distance fog: on, its four parameters (mode, start, end, density) and its colour.
struct LevelFogBlock {
    int32_t fogEnable;
    float params[4];
    float color[3];
};
static_assert(sizeof(LevelFogBlock) == 32);

// Fog of the sky: on, a mode, two angles in degrees, a value and its colour.
struct LevelSkyFogBlock {
    int32_t skyFogEnable;
    int32_t mode;
    float lowerAngle;
    float upperAngle;
    float value;
    float color[3];
};
static_assert(sizeof(LevelSkyFogBlock) == 32);

// The update-rate scheduler's three words; a first word of 0 means the block is absent.
using LevelUpdateRateBlock = SimLodSettings;
static_assert(sizeof(LevelUpdateRateBlock) == 12);

// What detail levels 2 to 4 have of their own.
struct LevelDetailGroup {
    int32_t farClip;
    LevelFogBlock fog;
    LevelSkyFogBlock skyFog;
    LevelUpdateRateBlock updateRate;
};
static_assert(sizeof(LevelDetailGroup) == 80);

// A region's level settings. Distances of the shadows are in feet (world units / 12). A value of 0 keeps
// the one in force.
struct LevelSettings {
    static constexpr int32_t kDetailGroups = 3;

    int32_t farClip;
    float fieldOfView; // degrees
    float updateRateDistance;
    float soundRange;
    float shadowLength;
    float shadowLightOffset[3];
    float shadowCullDistance;
    float shadowLodDistance;
    float unused40;
    LevelFogBlock fog;
    LevelSkyFogBlock skyFog;
    float backgroundColor[3];
    float wireframeColor[3];
    uint32_t unused132[2];
    LevelUpdateRateBlock updateRate;
    LevelDetailGroup detailGroups[kDetailGroups]; // detail levels 2, 3 and 4
    float blendRates[4];
};
static_assert(sizeof(LevelSettings) == 408);
static_assert(offsetof(LevelSettings, fog) == 44 && offsetof(LevelSettings, skyFog) == 76);
static_assert(offsetof(LevelSettings, backgroundColor) == 108 && offsetof(LevelSettings, wireframeColor) == 120);
static_assert(offsetof(LevelSettings, updateRate) == 140 && offsetof(LevelSettings, detailGroups) == 152);
static_assert(offsetof(LevelSettings, blendRates) == 392);

// The defaults of the class "levelkeeper".
struct LevelKeeperTuneRecord {
    int32_t farClip;
    float fieldOfView;
    float updateRateDistance;
    float soundRange;
    // The scheduler's own words: default mode's smallest near distance and the reduced update rate.
    float minNearDistance;
    float updateRateHz;
    float shadowLength;
    float shadowLightOffset[3];
    float shadowCullDistance;
    float shadowLodDistance;
    float unused48;
    LevelUpdateRateBlock updateRate;
};
static_assert(sizeof(LevelKeeperTuneRecord) == 64);
static_assert(offsetof(LevelKeeperTuneRecord, shadowLength) == 24);
static_assert(offsetof(LevelKeeperTuneRecord, updateRate) == 52);

} // namespace vyk
