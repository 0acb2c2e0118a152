/*
 * Turns a pair of names into a place along a level. The two fixed end names are answered at once,
 * and other names are searched for in the level's checkpoint list. A pair that finds no match
 * keeps the unknown order and percent from the member defaults.
 */
#include "game/save/CheckpointID.h"

#include "game/keeper/GameKeeper.h"
#include "vykSys/log/DebugLog.h"

#include <cfloat>
#include <optional>

CheckpointID::CheckpointID(const vyk::String& region, const vyk::String& checkpoint)
    : region(region), checkpoint(checkpoint)
{
    // The level's two ends are known whatever region names them.
    if (checkpoint == kAutoStart) {
        order = 0.0f;
        percent = 0;
        return;
    }
    if (checkpoint == kAutoEnd) {
        order = FLT_MAX;
        percent = 100;
        return;
    }
    const std::optional<GameKeeperLevel> level = GameKeeper::FindLevelTune(region);
    if (!level || level->CheckpointCount() <= 0)
        return;
    const int32_t count = level->CheckpointCount();
    for (int32_t i = 0; i < count; ++i) {
        const GameKeeperCheckpoint entry = level->Checkpoint(i);
        if (entry.region == region && entry.checkpoint == checkpoint) {
            order = entry.order;
            // The range test comes before the narrowing to a byte: a percent of 300 cast directly
            // would become 44 and pass for a real value.
            percent = entry.percent >= 0 && entry.percent <= 100 ? uint8_t(entry.percent) : 255;
            return;
        }
    }
    DebugPrint("DO NOT IGNORE THE FOLLOWING WARNING\n");
    DebugPrint("CheckpointID '%s:%s' not found in level checkpoint list.\n", region.CText(), checkpoint.CText());
    DebugPrint("TELL A PROGRAMMER RIGHT NOW\n");
    DebugPrint("I MEAN IT\n");
}
