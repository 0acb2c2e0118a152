#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class Creature;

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

// What the creature services read of the running level: its live creatures and its settings. The scene
// implements it and installs it while a level runs; while none is installed there is no level, so there
// are no creatures to serve.
class CreatureLevel {
public:
    static CreatureLevel* Instance();
    // Not owned; null uninstalls.
    static void SetInstance(CreatureLevel* level);

    // Every live creature in creation order.
    virtual const Array<Creature*>& LiveCreatureList() const = 0;
    // The scheduler settings block for the detail level, or null.
    virtual const SimLodSettings* GetSimLodSettings() const = 0;
    // The level keeper's tune, or null without a level keeper.
    virtual const LevelKeeperTune* GetLevelKeeperTune() const = 0;
    // 0 or less: unlimited.
    virtual float GetSimulationDistance() const = 0;

    // The level's shadow settings, in world units (the settings are in feet: times 12).
    virtual float GetShadowVolumeLength() const = 0;
    virtual float GetShadowVolumeDistance() const = 0;
    virtual float GetShadowLodDistance() const = 0;
    // Writes the offset from a creature to its default shadow light and answers its length (960 when the
    // level's setting is below 10).
    virtual float GetShadowLightOffset(Vec3* offset) const = 0;

protected:
    ~CreatureLevel() = default;
};

} // namespace vyk
