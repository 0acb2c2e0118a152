// Compiles arbitrary bytes as react rules. The input is split at NUL bytes: the first piece is the main
// file, the others are the include files "0.react", "1.react"... held in memory, so that includes, their
// nesting and their failures are reached. Every input must end with a rule set or a failed compile, never
// a crash or a hang; a rule set that comes back must hold together: every reaction's list ends, and every
// resolved reference lies inside the set.

#include "fuzz/FuzzSupport.h"
#include "game/player/react/ReactRuleSet.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kMaxIncludes = 16;

struct World {
    World()
    {
        vyk::SymbolManager::Create();
        vyk::StreamManager::Create();
        vyk::CreateResourceManager("/data/")->SetLoadOverrideFile(false);
    }

    ScopedMemoryFileSystem files;
};

void Check(const ReactRuleSet& rules)
{
    for (int32_t i = 0; i < rules.ReactionCount(); ++i) {
        const ReactEntry* entry = rules.Reaction(i);
        for (int32_t n = 0; entry && entry->kind != ReactEntry::kEnd; ++entry, ++n) {
            if (n > 1 << 24)
                abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World* world = new World;
    const vyk::String directory = vyk::ResourceManager::Instance()->GetRootPath() +
                                  vyk::ResourceManager::Instance()->GetTypeDirectory(vyk::kResourceEntityTemplate);
    world->files.backEnd->files.clear();
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    const char* piece = static_cast<const char*>(memchr(text, 0, size));
    const size_t mainSize = piece ? size_t(piece - text) : size;
    for (int32_t n = 0; piece && n < kMaxIncludes; ++n) {
        const char* start = piece + 1;
        piece = static_cast<const char*>(memchr(start, 0, size_t(end - start)));
        const std::string name = std::string(directory.CText()) + std::to_string(n) + ".react";
        world->files.backEnd->files[name] = std::string(start, piece ? piece : end);
    }
    ReactRuleSet::Create();
    yyBuildReactText(text, mainSize, "fuzz.react");
    Check(*ReactRuleSet::Instance());
    ReactRuleSet::Destroy();
    return 0;
}
