#pragma once

#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"

#include <cstring>

namespace vyktest {

// The table registered under the name with the running debug manager, or null when none is (or no
// manager runs).
inline vyk::Debug::Table* FindDebugTable(const char* name)
{
    vyk::DebugManager* manager = vyk::DebugManager::Instance();
    if (!manager)
        return nullptr;
    for (int32_t slot = 0; slot < manager->TableSlots(); ++slot) {
        vyk::Debug::Table* table = manager->TableAt(slot);
        if (table && std::strcmp(table->Name(), name) == 0)
            return table;
    }
    return nullptr;
}

} // namespace vyktest
