#pragma once

#include "vykSys/debug/DebugFlags.h"

#include <cstdint>

// The debug-flag group "Debug Common", number kDebugCommon: switches of the common keys, the main
// layer, the debug messages and the subsystems that have no group of their own (creatures, cameras, the
// UI), which is why every layer may read it. Read with DebugFlags::IsSet (kDebugCommon, flag).
constexpr uint32_t kDebugCommon = 5;

namespace CommonDebugFlag {
enum : uint32_t {
    FileoutCreatureList, Unnamed, SlowMotion, DisplayAnimInfo, DisplayBoneOrients, ShowAdditionalWarnings,
    ForceKeyboardControls, GlobalRegionEditMode, EnableCreatureLighting, DrawUi, FlythruCameraNotCulling,
    CharactersAreDeaf, CharactersAreBlind, DrawLinesOfSight, DisableSimulationCull, SplineDraw,
    DontDrawCameras, DebugConversationStuff, ResetCreatures, DisableTerrainMarks, DisableCreatureShadows,
    DebugCreatureShadows, DrawHelperCreatures, DisplayCurrentRegions, DisplayRegionsLoaded,
    DisableScriptDebugPrint, ShowUiDebugInfo, EnableDebugMenus, DisplayEType, ShowMemTotals, ExitGame,
    ShowCameraInfo, SoundIgnoresWalls, DisableScriptedRegionLoading,
    Count
};
}

// Registers the group "Debug Timing" (kDebugTiming) and then "Debug Common" with the debug flags; each
// flag starts from its option. The main layer's start calls it, handing over the change functions of
// "Exit game", which ends the program, and of "Reset Creatures", which asks for a creature reset; both
// belong to layers above this one. With null a flag changes nothing.
void RegisterCommonDebugFlags(DebugFlagChanged onExitGame, DebugFlagChanged onResetCreatures = nullptr);

// Sets the change function of one flag of "Debug Common" (null: none), for the subsystems above this
// layer that follow a flag: the camera views follow "Flythru Camera is not the culling camera" and "Don't
// draw cameras". A flag outside the group changes nothing.
void SetCommonDebugFlagChanged(uint32_t flag, DebugFlagChanged changed);
