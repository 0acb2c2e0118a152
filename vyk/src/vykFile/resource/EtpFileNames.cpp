#include "vykFile/resource/EtpFileNames.h"

#include "vykSys/containers/Map.h"
#include "vykSys/memory/Allocator.h"

namespace vyk {

namespace {

using NameMap = Map<String, String>;

NameMap* g_paths = nullptr;

String Key(const String& name)
{
    String key = name;
    key.ToLower();
    return key;
}

} // namespace

void EtpFileNames::Add(const String& name, const String& path)
{
    if (!g_paths)
        g_paths = new (AllocKind::VykFile) NameMap;
    String stored = path;
    stored.ReplaceChar('\\', '/');
    stored.ToLower();
    (*g_paths)[Key(name)] = stored;
}

const String& EtpFileNames::Lookup(const String& name)
{
    static const String kUnknown;
    if (!g_paths)
        return kUnknown;
    NameMap::const_iterator found = static_cast<const NameMap*>(g_paths)->Find(Key(name));
    return found == static_cast<const NameMap*>(g_paths)->end() ? kUnknown : found->second;
}

void EtpFileNames::Clear()
{
    delete g_paths;
    g_paths = nullptr;
}

} // namespace vyk
