#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

struct CreatureRenderState;

// The update-rate scheduler's settings for the game's detail level: mode 1 is sized mode, anything else
// default mode.
struct SimLodSettings {
    int32_t mode = 0;
    float nearScale = 0.0f;
    float farScale = 0.0f;
};

// The level keeper's tune words the scheduler reads.
struct LevelKeeperTune {
    float minNearDistance = 0.0f; // default mode's smallest near distance
    float updateRateHz = 0.0f;    // the reduced update rate
};

// What the creature services read of the running level. The scene fills it from the level's settings and
// its live creatures, keeps it current while the level runs and registers it with the update-rate
// scheduler (CreatureSimLod::SetLevel); while none is registered there is no level, so there are no
// creatures to serve.
struct CreatureLevel {
    // The render records of every live creature, in creation order; the creatures own them.
    Array<CreatureRenderState*> liveCreatures{AllocKind::Creature};
    // The scheduler settings block for the detail level, when the level has one.
    bool hasSimLodSettings = false;
    SimLodSettings simLodSettings;
    // The level keeper's tune, when there is a level keeper.
    bool hasLevelKeeperTune = false;
    LevelKeeperTune levelKeeperTune;
    // 0 or less: unlimited.
    float simulationDistance = 0.0f;

    // The level's shadow settings, in world units (the settings are in feet: times 12).
    float shadowVolumeLength = 0.0f;
    float shadowVolumeDistance = 0.0f;
    float shadowLodDistance = 0.0f;
    // The offset from a creature to its default shadow light, and the length the shadow volume takes for
    // it (960 when the level's setting is below 10).
    Vec3 shadowLightOffset;
    float shadowLightDistance = 0.0f;
};

} // namespace vyk
