#include "vykScene/behavior/BehaviorManager.h"

#include "vykSys/log/DebugLog.h"

#include <cctype>
#include <cstring>

namespace vyk {

namespace {

// Copies the name lower-cased into a slot of the registry's width. False, with the registry's message,
// for a name too long for the slot: its length is checked before anything is copied.
bool LowerCasedName(const char* name, char (&lower)[BehaviorManager::kMaxNameLength + 1])
{
    const size_t length = strlen(name);
    if (length > BehaviorManager::kMaxNameLength) {
        DebugPrint("Behavior \"%s\" has a name which is too long\n", name);
        return false;
    }
    for (size_t i = 0; i <= length; ++i)
        lower[i] = char(tolower(static_cast<unsigned char>(name[i])));
    return true;
}

// The static registrations in the order they were made: constant-initialised, so that the first one made
// finds an empty list whatever the order of the files' initialisation.
constinit StaticBehaviorRegistration* g_firstStatic = nullptr;
constinit StaticBehaviorRegistration** g_staticTail = &g_firstStatic;

} // namespace

StaticBehaviorRegistration::StaticBehaviorRegistration(const char* name, BehaviorCreator creator)
    : m_name(name), m_creator(creator)
{
    *g_staticTail = this;
    g_staticTail = &m_next;
}

BehaviorManager::BehaviorManager()
{
    for (const StaticBehaviorRegistration* entry = g_firstStatic; entry; entry = entry->m_next)
        Register(entry->m_name, entry->m_creator);
}

bool BehaviorManager::Register(const char* name, BehaviorCreator creator)
{
    char lower[kMaxNameLength + 1];
    if (!LowerCasedName(name, lower))
        return false;
    if (Find(lower))
        return false;
    if (m_count == kMaxNames) {
        DebugPrint("Too many behaviors registered with the behavior manager\n");
        return false;
    }
    Entry& entry = m_entries[m_count++];
    memcpy(entry.name, lower, sizeof(lower));
    entry.creator = creator;
    return true;
}

BehaviorCreator BehaviorManager::FindName(const char* name) const
{
    char lower[kMaxNameLength + 1];
    if (!LowerCasedName(name, lower))
        return nullptr;
    const Entry* entry = Find(lower);
    return entry ? entry->creator : nullptr;
}

const BehaviorManager::Entry* BehaviorManager::Find(const char* lowerName) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (strcmp(m_entries[i].name, lowerName) == 0)
            return &m_entries[i];
    }
    return nullptr;
}

void BehaviorManager::RegisterCreature(const String& className, const String& behaviorName)
{
    auto found = m_creatureBehaviors.Find(className);
    if (found == m_creatureBehaviors.end()) {
        m_creatureBehaviors.Insert(className, behaviorName);
        return;
    }
    const String& old = found->second;
    if (!old.IsEmpty() && !(old == behaviorName)) {
        DebugPrint("%s creature was registered twice, first with a behavior name of %s and later with a behavior "
                   "name of %s\n",
                   className.CText(), old.CText(), behaviorName.CText());
    }
    found->second = behaviorName;
}

String BehaviorManager::GetCreatureBehaviorName(const String& className) const
{
    return m_creatureBehaviors.FindValue(className);
}

} // namespace vyk
