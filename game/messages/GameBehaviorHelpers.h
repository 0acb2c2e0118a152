#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;
class GameSpecificSceneBase;

namespace vyk {
struct CreatureShadowDesc;
}

// What the game's behaviours and its hook share besides the behaviour helpers: attack serial numbers,
// tests of creature-state answers, the creature's game data, its shadow, the restore steps after a saved
// game loads and the callbacks of the game's debug-flag menus.

// The next attack serial number: 0 first, then one more each call.
int32_t NextAttackId();
bool IsCreatureState14Or15(int32_t state);
bool IsCreatureStateIn16To19(int32_t state);

// This game keeps no object of its own per creature.
void* CreateCreatureGameData();
void DeleteCreatureGameData(void* data);

// Gives the creature the shadow its description asks for (a model shadow for kind 3, none otherwise),
// filling the description's computed fields.
void CreateCreatureShadow(Creature* creature, vyk::CreatureShadowDesc& desc);

// The player creature, spared when creatures are reset after a restore.
constexpr const char* kPlayerCreatureName = "malrek";

// Asks the hook to restore the saved game of those regions, with ResetCreaturesExceptMalrek to run at its
// next restore step: the saved-game manager's restore starter.
void RequestRestoreGame(const vyk::Array<vyk::String>& regions, bool all, bool keepHud);
// Resets every creature of the common space's regions except the player.
void ResetCreaturesExceptMalrek(GameSpecificSceneBase* hook, int32_t value);

// Selects the original player model; read when the player creature is set up.
extern bool UseOldMalrek;

// The callbacks of the game's debug-flag menus, called with (on, entry index).
void DebugFlagNoAction(bool on, int32_t entry);
void SetUseOldMalrek(bool on, int32_t entry);
// Mirrors an entry of "ZR2 Most Used Flags" onto its engine or game flag; entries past 9 do nothing.
void MostUsedDebugFlag(bool on, int32_t entry);

// One entry of a debug-flag menu; a null callback makes a plain flag.
struct DebugMenuEntry {
    int32_t index;
    const char* label;
    void (*callback)(bool on, int32_t entry);
};
// The entries of the two menus that the callbacks above serve.
extern const DebugMenuEntry kNewFeatureEnableFlags[2];
extern const DebugMenuEntry kMostUsedFlags[10];
