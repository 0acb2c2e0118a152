#pragma once

#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/level/LevelSettings.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;
class RegionDBase;

namespace vyk {

// A region's level keeper: the top-level behaviour of the region's "levelkeeper" creature, whose init data
// is the region's level settings. Applying them hands the view, fog, colours and shadow and update-rate
// settings to the render device, the cells, the running level's record and the level's global values.
class LevelKeeperBehavior final : public CreatureBehavior {
public:
    ~LevelKeeperBehavior() override;

    // Reports every other level keeper of the same home region, takes the creature's init data as the
    // settings and marks the creature.
    void Init(const void* initData) override;
    // A new record becomes the settings (and the level's settings, when they were the old record).
    bool HandleNewInitData(NewInitDataMsg& msg) override;
    void ApplySettings();

    const LevelSettings* Settings() const { return m_settings; }

private:
    Creature* OwnerCreature() const;
    // The settings, or null with a message when the creature's record is too short to hold them.
    const LevelSettings* CheckedSettings() const;

    const LevelSettings* m_settings = nullptr;
};

Behavior* CreateLevelKeeperBehavior();

// Creatures that stand still, handled by their scripts alone; the lit one switches its creature's own
// lighting on when it starts.
class DoNothingBehavior final : public CreatureBehavior {};
class DoNothingLitBehavior final : public CreatureBehavior {
public:
    void Start(const void* initData, const void* classData) override;
};
Behavior* CreateDoNothingBehavior();
Behavior* CreateDoNothingLitBehavior();

// The level's values, as the last level keeper applied set them. Distances of the shadows in feet.
struct LevelEnvironment {
    static constexpr float kFeet = 12.0f;
    // An offset shorter than this gives the default shadow distance.
    static constexpr float kMinimumLightOffset = 10.0f;
    static constexpr float kDefaultShadowDistance = 960.0f;

    const LevelSettings* currentSettings = nullptr;
    float updateRateDistance = 0.0f;
    float soundRange = 3.4028235e38f;
    float shadowLength = 80.0f;
    Vec3 shadowLightOffset{0.0f, 200.0f, 800.0f};
    float shadowLightOffsetLength = 824.62f;
    float shadowCullDistance = 180.0f;
    float shadowLodDistance = 120.0f;

    // The values at program start.
    static LevelEnvironment& Global();
    void Reset() { *this = LevelEnvironment(); }
};

// Applies the first level keeper whose home region is the region; false when there is none.
bool ApplyRegionLevelKeeper(RegionDBase* region);
const LevelSettings* GetLevelSettings();
// The tune data of the class "levelkeeper", found on first use; null without the class or its tune data.
const LevelKeeperTuneRecord* GetLevelKeeperTuneData();
// Forgets the class found, for a registry that was emptied.
void ForgetLevelKeeperClass();
// The sound range from the class's tune data, when there is one.
void ApplyLevelKeeperTune();
// The current detail level's update-rate block of the level's settings, else the tune's, when present.
const LevelUpdateRateBlock* GetLevelUpdateRateBlock();
float GetUpdateRateDistance();
float GetSoundRange();
float GetShadowVolumeLength();
float GetShadowCullDistance();
float GetShadowLodDistance();
// Writes the offset; its length, or the default shadow distance when the offset is shorter than 10.
float GetShadowLightOffset(Vec3* out);
// The far clip of the current detail level; 0 for null settings.
float GetFarClipForDetailLevel(const LevelSettings* settings);
// A colour component of a record as used: 0 <= c < 256, above 1 taken as c / 255. False when invalid.
bool ConvertLevelColor(const float in[3], Vec4* out);
// Copies the level's values into the running level's record that the creature services read.
void PublishLevelEnvironment();

} // namespace vyk
