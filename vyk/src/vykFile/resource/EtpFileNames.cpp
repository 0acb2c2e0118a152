/*
 * Keeps a process-wide map from lower-cased template names to lower-cased paths, made on first
 * use. A lookup goes through Build, which reads the list, turns each line into a resource name and
 * stores it through Add; a flag set at the end makes later calls return the map at once. The state
 * lives behind one pointer, so Clear drops the map and both flags together.
 */
#include "vykFile/resource/EtpFileNames.h"

#include "vykFile/resource/ResourceManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"

#include <cstdio>

namespace vyk {

namespace {

struct RegistryState {
    EtpFileNames::Registry paths;
    bool built = false;
    bool listRead = false;
};

RegistryState* g_registry = nullptr;

RegistryState& State()
{
    if (!g_registry)
        g_registry = new (AllocKind::VykFile) RegistryState;
    return *g_registry;
}

String Key(const String& name)
{
    String key = name;
    key.ToLower();
    return key;
}

} // namespace

void EtpFileNames::Add(const String& name, const String& path)
{
    String stored = path;
    stored.ReplaceChar('\\', '/');
    stored.ToLower();
    State().paths[Key(name)] = stored;
}

const String& EtpFileNames::Lookup(const String& name)
{
    // Handed out by reference for a miss, so it must outlive the call.
    static const String kUnknown;
    const Registry& paths = Build();
    Registry::const_iterator found = paths.Find(Key(name));
    return found == paths.end() ? kUnknown : found->second;
}

const EtpFileNames::Registry& EtpFileNames::Build()
{
    RegistryState& state = State();
    // Without a resource manager there is no data root to read the list from: nothing is built yet.
    ResourceManager* resources = ResourceManager::Instance();
    if (state.built || !resources)
        return state.paths;

    Array<FileListEntry> entries;
    ReadEtpListFile(entries);
    // The path each key was registered from, for the report of replaced files.
    Map<String, String> sources;
    String report;
    for (const FileListEntry& entry : entries) {
        String path;
        JoinPath(path, entry);
        String key = Key(entry.base);
        Map<String, String>::iterator earlier = sources.Find(key);
        if (earlier != sources.end()) {
            char line[512];
            snprintf(line, sizeof line, "'%s' is replacing '%s'\n", path.CText(), earlier->second.CText());
            report.AppendCText(line);
        }
        // Holds the latest path, so a third file of one name is reported against the second, the
        // one it really replaces.
        sources[key] = path;
        Add(key, resources->PathToResourceName(path));
    }
    if (!report.IsEmpty())
        DebugPrint("DUPLICATE ETP FILES ENCOUNTERED!!!\n%s", report.CText());
    // Set even when the list was missing or empty: it is not tried again until Clear.
    state.built = true;
    return state.paths;
}

void GetETPFileNames(Array<FileListEntry>& entries)
{
    ReadEtpListFile(entries);
    State().listRead = true;
}

bool EtpFileNames::ListRead()
{
    return g_registry && g_registry->listRead;
}

void EtpFileNames::Clear()
{
    delete g_registry;
    g_registry = nullptr;
}

} // namespace vyk
