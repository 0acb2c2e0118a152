#pragma once

#include "vykFile/resource/EtpFileList.h"
#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

namespace vyk {

// Where each entity-template file lives: its path below the entity-template directory, by template
// name, as the list file ("list.txt" in that directory) gives it. The list is read on the first lookup.
// Names are matched whatever their case. Main thread only.
class EtpFileNames {
public:
    using Registry = Map<String, String>;

    // Stores the path ('/' separators, lower-cased) of the template; a later path replaces an earlier one.
    static void Add(const String& name, const String& path);
    // The stored path, or an empty text when the name is unknown. Builds the registry first.
    static const String& Lookup(const String& name);
    // Reads the list file once and registers every template it names, keyed by its lower-cased base
    // name; a later line replaces an earlier one of the same name, and all replacements are reported in
    // one message. Later calls return the registry unchanged.
    static const Registry& Build();
    // Forgets every name, and that the registry was built.
    static void Clear();
    // Whether the list file was read through GetETPFileNames.
    static bool ListRead();

private:
    friend void GetETPFileNames(Array<FileListEntry>& entries);
};

} // namespace vyk
