/*
 * Binds the checkpoint type's three getters to script method indices 0, 1 and 2 through a static
 * table.
 */
#include "game/script/natives/RecordTypes.h"

#include "game/script/binding/NativeAdapter.h"

using scriptbind::Native;

bool NTcheckpointid::BindNatives(vyk::ScriptType* type)
{
    static constexpr ClassNative kNatives[] = {
        Native<&RegionName>(0),
        Native<&CheckpointName>(1),
        Native<&Order>(2),
    };
    return BindTypeNatives(type, kNatives);
}
