#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/Set.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// Finds the file a case-blind name stands for. Data names come from data files and scripts written for
// a file system that ignores case, so each part of a name is matched against the names that exist,
// whatever their case, using listings of the folders that are kept rather than read on every open.
//
// A listing is trusted while its folder's modification time is unchanged. It is read again when a name
// is missing from it and the folder changed since (or changed too shortly before the listing to tell),
// and dropped when the file layer itself removes something below the folder. Main thread only. The
// program's listings belong to the file system manager (FileSystemManager::Directories).
class DirectoryCache {
public:
    // The program's listings, null while there is no file system manager.
    static DirectoryCache* Program();
    // Forget on the program's listings, when there are any.
    static void ForgetInProgram(const String& directory);

    DirectoryCache() = default;
    ~DirectoryCache();
    DirectoryCache(const DirectoryCache&) = delete;
    DirectoryCache& operator=(const DirectoryCache&) = delete;

    // The host path of the parts below root (which is taken as it is), each part matched whatever its
    // case; an exact match wins over others. With missingLastAllowed, a last part that matches nothing
    // keeps the spelling given (a file about to be made). False when a part is missing.
    bool Resolve(const String& root, const Array<String>& parts, bool missingLastAllowed, String* hostPath);

    // The file layer made this name in the folder.
    void NoteAdded(const String& directory, const String& name);
    // Drops the listings of the folder and of everything below it.
    void Forget(const String& directory);
    void Clear();

private:
    struct Listing {
        Set<String> names;
        // Lower-cased name -> the existing name it stands for (the least such name, so that the
        // choice does not depend on the order the system lists them in).
        Map<String, String> folded;
        int64_t modified = 0;
        // Listed so soon after the folder changed that a later change may not move its time.
        bool unsure = false;
    };

    Listing* Find(const String& directory);
    // Reads the folder's names; null when it cannot be read (nothing is kept then).
    Listing* Load(const String& directory);
    // Reads the listing again when its folder may have changed since; true when it did.
    bool Reload(const String& directory, Listing*& listing);
    static void Add(Listing* listing, const String& name);
    static bool Lookup(const Listing* listing, const String& part, String* name);

    Map<String, Listing*> m_listings;
};

} // namespace vyk
