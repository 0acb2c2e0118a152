#pragma once

#include <cstdint>

namespace vyk {

// A reset of every creature is asked for during a frame and carried out at the start of the next one; the
// creature tick keeps the request, and without it nothing is asked for.

// The change hook of the debug flag "Reset Creatures": switching it on asks for a reset.
void OnResetCreaturesFlagChanged(int32_t value, uint32_t flag);
// When a reset was asked for: empties the game's 2D UI stack, runs the hook's ResetAllCreatures and drops
// the request.
void PerformPendingCreatureReset();

} // namespace vyk
