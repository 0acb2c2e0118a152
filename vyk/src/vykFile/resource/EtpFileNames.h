#pragma once

#include "vykSys/text/String.h"

namespace vyk {

// Where each entity-template file lives: its path below the entity-template directory, by template
// name, as the list file read at start-up gives it. Names are matched whatever their case. Main thread
// only.
class EtpFileNames {
public:
    // Stores the path ('/' separators, lower-cased) of the template; a later path replaces an earlier one.
    static void Add(const String& name, const String& path);
    // The stored path, or an empty text when the name is unknown.
    static const String& Lookup(const String& name);
    static void Clear();
};

} // namespace vyk
