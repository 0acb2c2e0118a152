// Feeds arbitrary text as the entity-template list file: the registry is built from it through the
// resource manager under "/data/" and files in memory, a few names are looked up and resolved, and the
// registry is cleared for the next input. Nothing may be read past the text, whatever its lines, paths
// and repeated names.

#include "fuzz/FuzzSupport.h"
#include "vykFile/resource/EtpFileNames.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

namespace EtpListFuzz {

namespace {

const char* const kNames[] = {"guard", "GUARD", "a", "+a", "list"};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    static MemoryFileSystem* files = fuzz::UseMemoryFiles();
    files->files["/data/assets/etypes/list.txt"].assign(reinterpret_cast<const char*>(data), size);
    vyk::EtpFileNames::Build();
    for (const char* name : kNames) {
        vyk::EtpFileNames::Lookup(vyk::String::FromText(name));
        vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceEntityTemplate, vyk::String::FromText(name));
    }
    vyk::EtpFileNames::Clear();
    return 0;
}

} // namespace EtpListFuzz
