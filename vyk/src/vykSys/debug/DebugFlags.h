#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {
class ConsoleUIActionItem;
class ConsoleUIMenu;
template <typename T>
class ConsoleUIEditItem;
} // namespace vyk

// Named on/off switches that development features test, in groups of flags that a subsystem registers
// under a fixed group number. Code tests a flag by (group number, flag number). A flag's start value is
// the integer option named "<group name>\<flag name>", and every change is written back to it, so that
// a flag can be preset like any other option.

// Called after a flag changed, with its new value (0 or 1) and its number within its group.
using DebugFlagChanged = void (*)(int32_t value, uint32_t flag);

struct DebugFlag {
    int32_t value;            // non-zero means on
    const char* name;         // shown in the console and part of the option name
    DebugFlagChanged changed; // null when nothing needs to know
};

// A group as its subsystem registers it and as the registry keeps it. The flags are not owned.
struct DebugFlagGroup {
    // A group named name over a table of count flags.
    static DebugFlagGroup Make(const char* name, DebugFlag* flags, uint32_t count);

    vyk::String name;
    uint32_t count = 0;
    DebugFlag* flags = nullptr;
};

// The group numbers of the core's groups. Other subsystems own 4 (sound), 5 "Debug Common", 6
// "Planner Flags" and 7 to 12 (the game).
enum DebugFlagGroupNumber : uint32_t {
    kDebugEngine = 0,
    kDebugEngineLighting = 1,
    kDebugEffects = 2,
    kDebugTiming = 3,
};

namespace DebugEngineFlag {
enum : uint32_t {
    DrawCollisionGeometry, UseOldCellRenderParams, MuteSounds, ShowSymbolStats, ShowTerrainRenderingStats,
    ShowCellCrossings, PrintTextureStatsAtStartup, PrintTileWarningsAtStartup, RenderTerrainWithoutTextures,
    ShowAnimAligns, ShowSkeletons, DrawTerrainWireframes, RenderInTronMode, DebugAnimStreams, DrawCells,
    DrawTraversedPortals, DoNotCullAgainstViewVolume, ShowRenderTotals, ShowBoundingVolumes,
    DebugRenderingSystem, PrintAnimEventWarnings, DrawAllCells, ShowSoundStreamUsage, ShowSoundChannelUsage,
    ShowMemoryUsage, ShowBoneIds, DisableSoftwareVmos, ShowFps, ShowXboxPushbufferStats,
    ShowXboxCompressionStats, ShowMusicVars0, ShowMusicVars1, EnableModelLods, ShowFreeSram,
    ShowSoundGroupVolume,
    Count
};
}

namespace DebugEngineLightingFlag {
enum : uint32_t {
    DrawLights, EnableMultitexturingForLightmaps, WriteLightmapsToTargaFiles, DontBuildLightingAtLoadTime,
    DontUseAngleOfIncidenceDecay,
    Count
};
}

namespace DebugEffectsFlag {
enum : uint32_t {
    DisableEffects, DisableEffectDrawing, ShowEffectBoundingVolumes, EffectStatistics, ListSimulatedEffects,
    Count
};
}

namespace DebugTimingFlag {
enum : uint32_t {
    SubsystemTimes, CollisionTimes, CreatureTimes, CreatureEndOfTickTimes, OnlyCreatureTimesAbove10Microsec,
    Count
};
}

// Set by the cell manager while it exists: makes it apply changed terrain and lighting render flags.
extern void (*RenderFlagsChangedHook)();
// Whether animated model instances choose a level of detail; follows the flag "Enable Model LODs".
extern uint8_t LodEnabled;

// The registry of the 20 groups. Main thread only. Each registered group appears in the console's
// "Debug" menu as an entry that opens a list of check items, one per flag.
class DebugFlags {
public:
    static constexpr uint32_t kGroupCount = 20;
    // Console ids: the "Debug" menu, its group entries (plus the group number), the flag lists, and the
    // check items (group number times kItemIdsPerGroup plus the flag number).
    static constexpr int32_t kDebugMenuId = 200;
    static constexpr int32_t kGroupEntryId = 200;
    static constexpr int32_t kFlagListId = 1000;
    static constexpr int32_t kItemIdsPerGroup = 1000;

    // Copies the descriptor into the group's slot, adds the group's entry to the "Debug" menu when
    // there is one, and reads every flag's start value from its option (default 0). Group numbers of 20
    // or more, and descriptors without flags to match their count, are ignored.
    static void Register(uint32_t group, const DebugFlagGroup* descriptor);

    // False for a group or flag number out of range, so callers need not check.
    static bool IsSet(uint32_t group, uint32_t flag)
    {
        if (group >= kGroupCount)
            return false;
        const DebugFlagGroup& slot = s_groups[group];
        return flag < slot.count && slot.flags[flag].value != 0;
    }
    static bool IsTimingSet(uint32_t flag) { return IsSet(kDebugTiming, flag); }

    // Store 1 or 0, then call the flag's change function (so that it already sees the new state), then
    // write the option with the value the flag holds after it. Nothing happens for a group or flag number out of range.
    static void Set(uint32_t group, uint32_t flag);
    static void Clear(uint32_t group, uint32_t flag);

    // The registered group in a slot (empty name, no flags while unregistered); null out of range.
    static const DebugFlagGroup* Group(uint32_t group);
    // "<group name>\<flag name>"; empty for a group or flag number out of range.
    static vyk::String OptionName(uint32_t group, uint32_t flag);

    // The descriptors of the core's groups 0 to 3 (null for any other number), for their subsystems to
    // register.
    static const DebugFlagGroup* CoreGroup(uint32_t group);

    // The console's "Debug" menu, or null while there is none (see CreateDebugMenu).
    static vyk::ConsoleUIMenu* DebugMenu();
    // The action of a group's entry: opens a list of the group's flags, built from their current
    // values and destroyed when it closes.
    static void OpenGroupMenu(vyk::ConsoleUIActionItem* item);
    // Called by a check item after it was switched: when its id names a registered flag, stores the
    // item's value in the flag and its option (without calling the change function again).
    static void OnItemChanged(vyk::ConsoleUIEditItem<bool>* item);

    // Change functions of the core's flags.
    static void NotifyRender(int32_t value, uint32_t flag);
    static void SetLodEnabled(int32_t value, uint32_t flag);

private:
    static void Store(uint32_t group, uint32_t flag, int32_t value);

    static DebugFlagGroup s_groups[kGroupCount];
};

// Adds the "Debug" menu to the console's menu bar (id 1) when there is a console. Groups registered
// before it have no console entry. The menu goes away with the console.
void CreateDebugMenu();
