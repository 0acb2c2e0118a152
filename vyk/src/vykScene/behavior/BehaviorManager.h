#pragma once

#include "vykScene/message/CreatureMsgs.h"
#include "vykSys/containers/Map.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// The registry of the top-level behaviours that creature classes and scripts name, and of the behaviour
// name of each creature class. Names are kept lower-cased, so lookups ignore case; a name registered
// again keeps its first registration. The game registers its top levels, its creature states and its UI
// components here, so the table is sized for several hundred names.
class BehaviorManager : public Service<BehaviorManager, AllocKind::Behaviors, "BehaviorManager"> {
public:
    static constexpr int32_t kMaxNames = 256;
    static constexpr uint32_t kMaxNameLength = 48;

    // Registers, in the order they were made, the names registered at static initialisation.
    BehaviorManager();

    // True when the name was added.
    bool Register(const char* name, BehaviorCreator creator);
    // The creator registered under the name, null when there is none.
    BehaviorCreator FindName(const char* name) const;
    int32_t Count() const { return m_count; }
    // The registered names, lower-cased, in the order of registration.
    const char* NameAt(int32_t index) const { return m_entries[index].name; }

    // Records the behaviour a creature class uses; the later name wins.
    void RegisterCreature(const String& className, const String& behaviorName);
    // Empty when the class has none.
    String GetCreatureBehaviorName(const String& className) const;

private:
    struct Entry {
        char name[kMaxNameLength + 1] = {};
        BehaviorCreator creator = nullptr;
    };

    // The entry of the lower-cased name, null when there is none.
    const Entry* Find(const char* lowerName) const;

    int32_t m_count = 0;
    Entry m_entries[kMaxNames];
    Map<String, String> m_creatureBehaviors;
};

// A name registered at static initialisation, before the manager exists: a file-scope object that links
// itself into one list, which every manager registers when it is made. The objects live as long as the
// program.
class StaticBehaviorRegistration {
public:
    StaticBehaviorRegistration(const char* name, BehaviorCreator creator);
    StaticBehaviorRegistration(const StaticBehaviorRegistration&) = delete;
    StaticBehaviorRegistration& operator=(const StaticBehaviorRegistration&) = delete;

private:
    friend class BehaviorManager;

    const char* m_name;
    BehaviorCreator m_creator;
    StaticBehaviorRegistration* m_next = nullptr;
};

} // namespace vyk
