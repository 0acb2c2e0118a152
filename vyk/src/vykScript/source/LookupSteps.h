#pragma once

#include "vykScript/core/ScriptManager.h"

#include <cstdint>

namespace vyk {

// The work the script reader, writer and compiler do to look names and records up: every record a
// search passes over and every index entry it reads or makes counts one step. The steps grow with the
// input when every lookup is as cheap as it should be, and with its square when a lookup walks what it
// has seen before; tests compare them between inputs of two sizes. The count is the script manager's;
// without a manager nothing is counted.
struct LookupSteps {
    static void Add(uint64_t steps = 1)
    {
        if (ScriptManager* manager = ScriptManager::Instance())
            manager->LookupStepCount() += steps;
    }
};

} // namespace vyk
