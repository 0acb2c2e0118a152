#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

namespace vyk {

// The registry of the top-level behaviours creatures are given by name. A name registered again keeps the
// place of its first registration.
class BehaviorManager {
public:
    static void Register(const char* name);
    static bool IsRegistered(const char* name);
    // Every registered name, in the order of first registration.
    static const Array<String>& Names();
};

} // namespace vyk
