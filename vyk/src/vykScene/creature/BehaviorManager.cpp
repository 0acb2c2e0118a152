/*
 * Holds the behaviour names in one function-local array, made on first use whatever the order of
 * static initialisation. Register scans it before adding, so a name is stored once.
 */
#include "vykScene/creature/BehaviorManager.h"

namespace vyk {

namespace {

Array<String>& Registry()
{
    static Array<String> names(AllocKind::Behaviors);
    return names;
}

} // namespace

void BehaviorManager::Register(const char* name)
{
    if (!IsRegistered(name))
        Registry().Add(String::FromText(name));
}

bool BehaviorManager::IsRegistered(const char* name)
{
    for (const String& registered : Registry()) {
        if (registered == name)
            return true;
    }
    return false;
}

const Array<String>& BehaviorManager::Names()
{
    return Registry();
}

} // namespace vyk
