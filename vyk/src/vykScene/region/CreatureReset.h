#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/containers/Set.h"
#include "vykSys/text/String.h"

#include <cstdint>

class RegionDBase;

namespace vyk {

// For each region, the names of the creatures a reset deals with.
using RegionNameMap = Map<RegionDBase*, Set<String>>;

// Puts every creature of the level's loaded regions back as its region made it, without loading the
// regions again: the creatures are told a reset comes, those named in demolishNames (under their current
// region) are demolished, the camera views reset, changed scripts compiled again, the actors named in
// recreateNames created and activated again, and the creatures told the reset is over. A creature whose
// name is in neither map, or that has no current region, is left alone. Looking a region up in
// demolishNames adds an empty set for it.
void ResetAllCreatures(const RegionNameMap& recreateNames, RegionNameMap& demolishNames);

// The reset as the debug flag "Reset Creatures" and the game hook ask for it. A reset asked for with the
// flag runs at the start of the next simulation frame, once however often the flag was set; the creature
// tick keeps the request meanwhile.
class ResetCreatures {
public:
    // A reset of every creature of the common space's regions, none spared.
    static void Run();
    // For every registered region of the common space: the names of all its actors; and the same names
    // with its visitors' names. Callers remove the names of the creatures they want to keep.
    static RegionNameMap ActorNames();
    static RegionNameMap ActorAndCreatureNames();
    // The flag's change function: switching it on asks for a reset; switching it off does nothing.
    static void OnDebugFlag(int32_t value, uint32_t flag);
    // Called once per simulation frame by the main layer: when a reset was asked for, empties the game's
    // 2D UI stack and runs the game hook's creature reset.
    static void Poll();
};

} // namespace vyk
