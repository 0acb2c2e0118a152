/*
 * Looks the switch up again on each call, caching nothing here.
 */
#include "game/player/behaviors/PlayerSwitches.h"

#include "vykSys/debug/Options.h"

bool OldMalrekSwitch()
{
    return Args::HasSwitch(vyk::String::FromText("-oldmalrek"));
}
