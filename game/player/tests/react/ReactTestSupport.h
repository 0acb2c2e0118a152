#pragma once

#include "game/player/react/ReactTables.h"
#include "tests/support/EngineScope.h"
#include "tests/support/ScratchFolder.h"
#include "vykFile/tests/MemoryFiles.h"
#include "tests/support/TestText.h"

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>

// The creator the b_ table gives the name; null for a name it lacks.
inline vyk::BehaviorCreator BehaviorCreatorNamed(const char* name)
{
    for (int32_t i = 0; ReactTables::BehaviorName(i); ++i) {
        if (strcmp(ReactTables::BehaviorName(i), name) == 0)
            return ReactTables::BehaviorCreator(i);
    }
    return nullptr;
}

// The b_ name of the creator; empty for null.
inline std::string BehaviorNameOf(vyk::BehaviorCreator creator)
{
    for (int32_t i = 0; creator && ReactTables::BehaviorName(i); ++i) {
        if (ReactTables::BehaviorCreator(i) == creator)
            return ReactTables::BehaviorName(i);
    }
    return "";
}

// The resource manager and the react rule set over memory files that hold the shipped react rules of the
// data folder, where the resource manager, rooted in memory, looks for them.
class ShippedReactRules {
public:
    static constexpr const char* kRoot = "c:/game/data/";

    explicit ShippedReactRules(const std::string& dataFolder)
    {
        for (const char* file : {"assets/etypes/malrek/malrek.react", "assets/etypes/malrek_tests.react"})
            files.backEnd->files[std::string(kRoot) + file] = ScratchFolder::Read(dataFolder + "/" + file);
        EngineSettings settings;
        settings.dataPath = kRoot;
        settings.loadOverrideFile = false;
        engine.emplace(std::initializer_list<EngineService>{EngineService::Resources, EngineService::ReactRules},
                       settings);
    }

    static std::string MainFile() { return Cat(kRoot, "assets/etypes/malrek/malrek.react"); }

    ScopedMemoryFileSystem files;
    std::optional<EngineScope> engine;
};
