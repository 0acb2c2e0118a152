/*
 * Turns a region's level settings into the state the rest of the engine reads. A level keeper
 * takes its creature's init data as the settings; applying them layers the class's tune data and
 * then the level's nonzero values into one global environment, and sends fog, colours and clip
 * distance to the render device or the cells. The result is then copied into the running level's
 * record and the live creatures are scheduled again. The getters read the same global environment,
 * so they answer for the last keeper applied. The global holds only a pointer to the settings, so
 * the keeper redirects or clears it when its record changes or goes away.
 */
#include "vykScene/level/LevelKeeper.h"

#include "vykApp/frame/GameSpecificBase.h"
#include "vykRender/device/FogSettings.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/EnvironmentBlend.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>

namespace vyk {

namespace {

constexpr float kLevelDegreesToRadians = 0.017453292f;
// 1 / 255, so a component of 255 becomes 1.
constexpr float kColorScale = 0.003921569f;
// The creature flags a level keeper sets on its creature.
constexpr uint32_t kLevelKeeperCreatureFlags = 0x4 | 0x8;
// Debug flag group 0, bit 1: the level's view and environment go to the device rather than the cells.
constexpr uint32_t kDebugEngineGroup = 0;
constexpr uint32_t kUseOldCellRenderParams = 1;

// The second variable records that the lookup was made, so a class that was not found is
// remembered too and not searched for on each call.
CreatureFactory* s_levelKeeperClass = nullptr;
bool s_levelKeeperClassLooked = false;

// Without a game hook the level is 1, which selects the settings' base blocks rather than a detail
// group.
int32_t DetailLevel()
{
    const GameSpecificBase* hook = GameSpecificBase::Instance();
    return hook ? hook->DetailLevel() : 1;
}

// The group of detail levels 2 to 4: level 1 or below has none; every level above 3 takes level 4's.
const LevelDetailGroup* DetailGroup(const LevelSettings& settings, int32_t level)
{
    if (level <= 1)
        return nullptr;
    // Keeps the index inside the three groups: level 2 gives index 0, level 3 index 1, and level 4
    // or 7 index 2.
    if (level >= 4)
        return &settings.detailGroups[2];
    return &settings.detailGroups[level - 2];
}

bool UseOldCellRenderParams()
{
    return DebugFlags::IsSet(kDebugEngineGroup, kUseOldCellRenderParams);
}

float OffsetLength(const Vec3& offset)
{
    return offset.Length();
}

// Visits every registered cell; without a cell manager nothing is visited, so callers need no test
// of their own.
template <typename Visit>
void ForEachCell(Visit visit)
{
    CellManager* cells = CellManager::Instance();
    if (!cells)
        return;
    for (auto& entry : cells->GetCellRegistry())
        visit(*entry.second);
}

// A fog mode stored as a float; a value no mode has (not a whole number in range) is the unknown mode -1,
// which draws no fog.
int32_t FogModeOf(float stored)
{
    // The range test is negated so that NaN fails it as well, and it comes before the cast so that
    // only small whole numbers are converted. 2.0 gives 2, while 1.5 and 3.0 give -1.
    if (!(stored >= -1.0f && stored <= 2.0f) || stored != std::floor(stored))
        return -1;
    return int32_t(stored);
}

// Because 0 means "not set", a level cannot use its record to force a value to 0; it can only
// leave the earlier one standing.
void ReplaceWhenSet(float* value, float level)
{
    if (level != 0.0f)
        *value = level;
}

} // namespace

// The one environment of the program, built with the struct's default values on the first call and
// shared by the keepers and all getters below.
LevelEnvironment& LevelEnvironment::Global()
{
    static LevelEnvironment environment;
    return environment;
}

// Each component is judged by itself: (1, 128, 0) becomes (1, 0.502, 0), since exactly 1 already
// counts as full. Alpha is set to 1. The output is written only after all three components pass,
// so a failed call leaves it untouched.
bool ConvertLevelColor(const float in[3], Vec4* out)
{
    float converted[3];
    for (int32_t i = 0; i < 3; ++i) {
        const float c = in[i];
        // Written as a negated range so that NaN is refused along with negative values and 256 or
        // more.
        if (!(c >= 0.0f && c < 256.0f))
            return false;
        converted[i] = c > 1.0f ? c * kColorScale : c;
    }
    *out = {converted[0], converted[1], converted[2], 1.0f};
    return true;
}

float GetFarClipForDetailLevel(const LevelSettings* settings)
{
    if (!settings)
        return 0.0f;
    const LevelDetailGroup* group = DetailGroup(*settings, DetailLevel());
    return float(group ? group->farClip : settings->farClip);
}

// The class is looked up once, but its tune data and size are read on every call. Tune data
// shorter than the record counts as none, so callers may read every field of a non-null result.
const LevelKeeperTuneRecord* GetLevelKeeperTuneData()
{
    if (!s_levelKeeperClassLooked) {
        s_levelKeeperClassLooked = true;
        s_levelKeeperClass = FindCreatureFactory(String::FromText("levelkeeper"));
    }
    if (!s_levelKeeperClass || s_levelKeeperClass->TuneDataSize() < int32_t(sizeof(LevelKeeperTuneRecord)))
        return nullptr;
    return static_cast<const LevelKeeperTuneRecord*>(s_levelKeeperClass->GetTuneData());
}

// Both variables are reset together: clearing the pointer alone would leave the lookup marked as
// done, and the tune data would stay null from then on.
void ForgetLevelKeeperClass()
{
    s_levelKeeperClass = nullptr;
    s_levelKeeperClassLooked = false;
}

void ApplyLevelKeeperTune()
{
    if (const LevelKeeperTuneRecord* tune = GetLevelKeeperTuneData())
        LevelEnvironment::Global().soundRange = tune->soundRange;
}

const LevelUpdateRateBlock* GetLevelUpdateRateBlock()
{
    if (const LevelSettings* settings = LevelEnvironment::Global().currentSettings) {
        const LevelDetailGroup* group = DetailGroup(*settings, DetailLevel());
        const LevelUpdateRateBlock* block = group ? &group->updateRate : &settings->updateRate;
        // A detail group whose block has mode 0 falls through to the class's tune data, not to the
        // settings' base block. At detail level 3, for example, the order is
        // detailGroups[1].updateRate, then the tune's block, then null.
        if (block->mode != 0)
            return block;
    }
    const LevelKeeperTuneRecord* tune = GetLevelKeeperTuneData();
    return tune && tune->updateRate.mode != 0 ? &tune->updateRate : nullptr;
}

const LevelSettings* GetLevelSettings()
{
    return LevelEnvironment::Global().currentSettings;
}

float GetUpdateRateDistance()
{
    return LevelEnvironment::Global().updateRateDistance;
}

float GetSoundRange()
{
    return LevelEnvironment::Global().soundRange;
}

// The environment keeps feet and callers get world units: the default length of 80 becomes 960.
float GetShadowVolumeLength()
{
    return LevelEnvironment::Global().shadowLength * LevelEnvironment::kFeet;
}

float GetShadowCullDistance()
{
    return LevelEnvironment::Global().shadowCullDistance * LevelEnvironment::kFeet;
}

float GetShadowLodDistance()
{
    return LevelEnvironment::Global().shadowLodDistance * LevelEnvironment::kFeet;
}

// The offset is written as it stands even when it is too short; only the returned distance falls
// back, to 960. The default offset (0, 200, 800) returns 824.62. Neither result is scaled by
// kFeet, unlike the other shadow getters.
float GetShadowLightOffset(Vec3* out)
{
    const LevelEnvironment& environment = LevelEnvironment::Global();
    *out = environment.shadowLightOffset;
    return environment.shadowLightOffsetLength < LevelEnvironment::kMinimumLightOffset
               ? LevelEnvironment::kDefaultShadowDistance
               : environment.shadowLightOffsetLength;
}

// Copies values rather than pointers, so a later change to the environment reaches the creature
// services only through another call. Without a creature tick there is no record to fill and
// nothing happens.
void PublishLevelEnvironment()
{
    CreatureTick* tick = CreatureTick::Instance();
    if (!tick)
        return;
    CreatureLevel& level = tick->Level();
    const LevelUpdateRateBlock* block = GetLevelUpdateRateBlock();
    // The flag tells readers whether the block is real, since an absent one is replaced by a
    // default record.
    level.hasSimLodSettings = block != nullptr;
    level.simLodSettings = block ? *block : SimLodSettings();
    const LevelKeeperTuneRecord* tune = GetLevelKeeperTuneData();
    level.hasLevelKeeperTune = tune != nullptr;
    level.levelKeeperTune =
        tune ? LevelKeeperTune{tune->minNearDistance, tune->updateRateHz} : LevelKeeperTune();
    level.simulationDistance = GetUpdateRateDistance();
    level.shadowVolumeLength = GetShadowVolumeLength();
    level.shadowVolumeDistance = GetShadowCullDistance();
    level.shadowLodDistance = GetShadowLodDistance();
    level.shadowLightDistance = GetShadowLightOffset(&level.shadowLightOffset);
}

// Besides creating the behaviour, this function is handed to the creature queries as the key by
// which level keepers are picked out.
Behavior* CreateLevelKeeperBehavior()
{
    return new (AllocKind::Behaviors) LevelKeeperBehavior;
}

Behavior* CreateDoNothingBehavior()
{
    return new (AllocKind::Behaviors) DoNothingBehavior;
}

Behavior* CreateDoNothingLitBehavior()
{
    return new (AllocKind::Behaviors) DoNothingLitBehavior;
}

void DoNothingLitBehavior::Start(const void*, const void*)
{
    if (BehaviorHost* host = GetCreature())
        static_cast<Creature*>(host)->EnableLighting(true);
}

// Clears the global settings pointer if it refers to this keeper's record, so that
// GetLevelSettings does not return a record that went with the creature. Another keeper's settings
// are left in place, as are the values already copied into the environment.
LevelKeeperBehavior::~LevelKeeperBehavior()
{
    LevelEnvironment& environment = LevelEnvironment::Global();
    Creature* creature = OwnerCreature();
    if (creature && environment.currentSettings == creature->GetInitData())
        environment.currentSettings = nullptr;
    // The record the keeper took may be gone from the creature already.
    if (m_settings && environment.currentSettings == m_settings)
        environment.currentSettings = nullptr;
}

Creature* LevelKeeperBehavior::OwnerCreature() const
{
    return static_cast<Creature*>(GetCreature());
}

// Only takes the record; nothing reaches the environment, device or cells until ApplySettings
// runs. Extra keepers are reported but not removed, and keepers of other regions are no conflict.
void LevelKeeperBehavior::Init(const void*)
{
    Creature* creature = OwnerCreature();
    if (!creature)
        return;
    if (CreatureTick* tick = CreatureTick::Instance()) {
        CreatureListOut keepers;
        FilterOfBehaviorType(&keepers, creature, CreateLevelKeeperBehavior, tick->LiveCreatures().Entries());
        for (Creature* other : keepers) {
            if (other->HomeRegion() == creature->HomeRegion())
                DebugPrint("There is more than one level keeper in this region and there should only be one.\n%s",
                           "Please delete extra level keepers.\n");
        }
    }
    m_settings = static_cast<const LevelSettings*>(creature->GetInitData());
    creature->SetFlags(kLevelKeeperCreatureFlags);
}

// Only the pointers move to the new record. Values already handed to the environment, the device
// and the cells stay as they are until ApplySettings runs again.
bool LevelKeeperBehavior::HandleNewInitData(NewInitDataMsg& msg)
{
    if (msg.hasInitData) {
        LevelEnvironment& environment = LevelEnvironment::Global();
        const auto* fresh = static_cast<const LevelSettings*>(msg.initData);
        // The old record is freed with the creature's change of init data.
        if (m_settings && environment.currentSettings == m_settings)
            environment.currentSettings = fresh;
        m_settings = fresh;
    }
    return true;
}

// The size is asked of the creature while the pointer is the one kept here, so m_settings has to
// follow each change of init data. The record must have at least 408 bytes before any field is
// read.
const LevelSettings* LevelKeeperBehavior::CheckedSettings() const
{
    Creature* creature = OwnerCreature();
    if (!m_settings || !creature)
        return nullptr;
    if (creature->InitDataSize() < int32_t(sizeof(LevelSettings))) {
        DebugPrint("levelKeeper: creature '%s' has level settings of %d bytes, fewer than %d\n",
                   creature->Name().CText(), creature->InitDataSize(), int32_t(sizeof(LevelSettings)));
        return nullptr;
    }
    return m_settings;
}

// The order of the steps matters: class defaults are written first so that the level's nonzero
// values can override them, and publishing comes last so that it copies the finished result. An
// invalid colour skips only its own step, and the others still run.
void LevelKeeperBehavior::ApplySettings()
{
    const LevelSettings* settings = CheckedSettings();
    if (!settings)
        return;
    Creature* creature = OwnerCreature();
    LevelEnvironment& environment = LevelEnvironment::Global();
    RenderDevice* device = RenderDevice::Instance();
    // Read once, so that every step of this call sends its values to the same place, device or
    // cells.
    const bool oldParams = UseOldCellRenderParams();
    const int32_t detail = DetailLevel();
    const LevelDetailGroup* group = DetailGroup(*settings, detail);

    // 1. These settings are the level's.
    environment.currentSettings = settings;

    // 2. The class's defaults.
    CreatureFactory* creatureClass = creature->GetClass();
    const void* tuneData = creatureClass ? creatureClass->GetTuneData() : nullptr;
    if (tuneData && creatureClass->TuneDataSize() < int32_t(sizeof(LevelKeeperTuneRecord))) {
        DebugPrint("levelKeeper: creature '%s' has tune data of %d bytes, fewer than %d\n", creature->Name().CText(),
                   creatureClass->TuneDataSize(), int32_t(sizeof(LevelKeeperTuneRecord)));
        tuneData = nullptr;
    }
    // These assignments are unconditional, so a 0 in the tune data does replace the value in
    // force. Without usable tune data, the values left by the keeper applied before remain as the
    // base for step 3.
    if (const auto* tune = static_cast<const LevelKeeperTuneRecord*>(tuneData)) {
        // The views' far distance and field of view belong to the camera views, which take them when
        // they apply a region; the cells take the far clip here.
        if (!oldParams) {
            ForEachCell([&](Cell& cell) {
                // A cell with its own clipping enabled keeps its distance.
                if (!cell.GetClipEnable())
                    cell.SetClipFar(float(tune->farClip));
            });
        }
        environment.updateRateDistance = tune->updateRateDistance;
        environment.shadowLength = tune->shadowLength;
        environment.shadowLightOffset = {tune->shadowLightOffset[0], tune->shadowLightOffset[1],
                                         tune->shadowLightOffset[2]};
        environment.shadowCullDistance = tune->shadowCullDistance;
        environment.shadowLodDistance = tune->shadowLodDistance;
        environment.shadowLightOffsetLength = OffsetLength(environment.shadowLightOffset);
        environment.soundRange = tune->soundRange;
    }

    // 3. The level's own values; 0 keeps the one in force.
    ReplaceWhenSet(&environment.updateRateDistance, settings->updateRateDistance);
    ReplaceWhenSet(&environment.soundRange, settings->soundRange);
    ReplaceWhenSet(&environment.shadowLength, settings->shadowLength);
    ReplaceWhenSet(&environment.shadowLightOffset.x, settings->shadowLightOffset[0]);
    ReplaceWhenSet(&environment.shadowLightOffset.y, settings->shadowLightOffset[1]);
    ReplaceWhenSet(&environment.shadowLightOffset.z, settings->shadowLightOffset[2]);
    ReplaceWhenSet(&environment.shadowCullDistance, settings->shadowCullDistance);
    ReplaceWhenSet(&environment.shadowLodDistance, settings->shadowLodDistance);
    // The offset is merged by component, so its length must be taken again: defaults (0, 200, 800)
    // with a level offset of (100, 0, 0) give (100, 200, 800), whose length is about 830.7.
    environment.shadowLightOffsetLength = OffsetLength(environment.shadowLightOffset);

    // 4. Fog.
    const LevelFogBlock& fogBlock = group ? group->fog : settings->fog;
    Vec4 color;
    // An invalid colour drops the whole fog block, so mode, distances and density also stay as
    // they were.
    if (ConvertLevelColor(fogBlock.color, &color)) {
        FogSettings fog;
        fog.enabled = fogBlock.fogEnable != 0;
        fog.mode = FogModeOf(fogBlock.params[0]);
        fog.start = fogBlock.params[1];
        fog.end = fogBlock.params[2];
        fog.density = fogBlock.params[3];
        fog.color = color;
        if (oldParams) {
            if (device)
                device->SetFog(fog);
        } else {
            ForEachCell([&](Cell& cell) {
                if (!cell.HasFog())
                    cell.SetFogRecord(fog);
            });
        }
    } else {
        DebugPrint("levelKeeper: fog color RGB (%.2f,%.2f,%.2f) out of range", fogBlock.color[0], fogBlock.color[1],
                   fogBlock.color[2]);
    }

    // 5. Sky fog: only detail level 4 has its own beyond level 1; the others above 1 take level 4's too.
    const LevelSkyFogBlock& sky = group ? group->skyFog : settings->skyFog;
    if (ConvertLevelColor(sky.color, &color)) {
        // The device takes the sines of the angles, not degrees: 30 becomes about 0.5.
        const float s1 = std::sin(sky.lowerAngle * kLevelDegreesToRadians);
        const float s2 = std::sin(sky.upperAngle * kLevelDegreesToRadians);
        const bool enable = sky.skyFogEnable != 0;
        if (device) {
            bool currentEnable = false;
            int32_t currentMode = 0;
            float lower = 0.0f;
            float upper = 0.0f;
            float value = 0.0f;
            Vec4 currentColor;
            device->GetSkyFog(&currentEnable, &currentMode, &lower, &upper, &value, &currentColor);
            // The device is set only when something differs. Alpha needs no comparison here
            // because ConvertLevelColor gives 1 each time.
            const bool same = currentEnable == enable && currentMode == sky.mode && lower == s1 && upper == s2 &&
                              value == sky.value && currentColor.x == color.x && currentColor.y == color.y &&
                              currentColor.z == color.z;
            if (!same) {
                if (enable)
                    DebugPrint("levelKeeper: skyFogEnable is being ignored!");
                device->SetSkyFog(enable, sky.mode, s1, s2, sky.value, color);
            }
        }
    } else {
        DebugPrint("levelKeeper: Skyfog color RGB out of range");
    }

    // 6. Background.
    if (ConvertLevelColor(settings->backgroundColor, &color)) {
        if (oldParams) {
            if (device)
                device->SetBackgroundColor({color.x, color.y, color.z});
        } else {
            ForEachCell([&](Cell& cell) {
                if (!cell.GetBackgroundEnable())
                    cell.SetBackgroundColor(color);
            });
        }
    } else {
        DebugPrint("levelKeeper: background color RGB (%.2f,%.2f,%.2f) out of range", settings->backgroundColor[0],
                   settings->backgroundColor[1], settings->backgroundColor[2]);
    }

    // 7. Wireframe.
    if (ConvertLevelColor(settings->wireframeColor, &color)) {
        if (device)
            device->SetWireframeColor(color);
    } else {
        DebugPrint("levelKeeper: wireframe color RGB (%.2f,%.2f,%.2f) out of range", settings->wireframeColor[0],
                   settings->wireframeColor[1], settings->wireframeColor[2]);
    }

    // 8. Blend rates.
    if (EnvironmentBlend* blend = EnvironmentBlend::Instance())
        blend->SetRates(settings->blendRates);

    // 9. The creature services read the new values, and every creature is scheduled afresh.
    PublishLevelEnvironment();
    CreatureSimLod* simLod = CreatureSimLod::Instance();
    CreatureTick* tick = CreatureTick::Instance();
    // InitCreature has to follow the publishing above, so that each live creature is set up from
    // the new level record and not from the previous one.
    if (simLod && tick) {
        tick->LiveCreatures().ForEach(
            [&](Creature* live) { simLod->InitCreature(live->RenderState(), 1.0f); });
    }
}

// True means that a keeper was found, not that its settings took effect: ApplySettings returns
// early when the record is absent or too short.
bool ApplyRegionLevelKeeper(RegionDBase* region)
{
    Creature* keeper = FindRegionCreatureWithTopBehavior(CreateLevelKeeperBehavior, region);
    if (!keeper)
        return false;
    // The cast relies on the query having matched the top behaviour, the same one fetched here,
    // against the level keeper's type.
    static_cast<LevelKeeperBehavior*>(keeper->TopBehavior())->ApplySettings();
    return true;
}

} // namespace vyk
