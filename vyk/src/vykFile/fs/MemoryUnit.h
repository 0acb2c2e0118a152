#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"
#include "vykSys/text/WString.h"

#include <cstdint>

namespace vyk {

class FileSystem;

// A save-storage unit as the saved-game code sees it: a named unit with a status, free space, and
// folders (one per saved game) that can be listed, opened as a file system and deleted.
class MemoryUnit : public TaggedRefCount<AllocKind::VykFile> {
public:
    enum Status { kAbsent = 0, kNotFormatted = 1, kReady = 2 };

    virtual int32_t GetStatus() = 0;
    // Copies the unit's name into name and answers it.
    virtual WString& GetName(WString& name) = 0;
    // Bytes free; all bits set when 4 GB or more are free, 0 when it cannot be told.
    virtual uint32_t GetFreeSpace() = 0;
    // Appends the folder names; true even when the unit holds none.
    virtual bool ListFolders(Array<WString>& folders) = 0;
    // A new file system for the folder, made when missing; null when it cannot be made or the name is
    // refused. The caller holds it by a counted reference.
    virtual FileSystem* OpenFolder(const WString& folder) = 0;
    // As OpenFolder, but only for a folder that exists: null, without a word, for a missing one. Code
    // that only looks at saves uses it, so that looking never leaves an empty folder behind.
    virtual FileSystem* OpenExistingFolder(const WString& folder) = 0;
    virtual bool DeleteFolder(const WString& folder) = 0;
    // Makes a folder the unit does not hold yet with the one file in it, so that the folder never shows
    // without the whole file, even when the program stops half-way. False, with *failure, when it cannot
    // (a folder of the name is there already, or the name is refused): then no folder is made.
    virtual bool WriteNewFolder(const WString& folder, const String& fileName, const void* data, uint32_t size,
                                String* failure) = 0;
    // Removes what writes that stopped half-way left on the unit: new folders that never came into place,
    // and the temporaries beside the named file in each folder.
    virtual void RemoveUnfinishedWrites(const String& fileName) = 0;
    // Units that can be formatted say so here; the base cannot.
    virtual bool Format() { return false; }
};

// A unit over the host folder of that path, under the name; the platform's unit implements it.
MemoryUnit* MakeMemoryUnit(const String& directory, const char* name);

} // namespace vyk
