#pragma once

#include "vykFile/fs/DirectoryCache.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class FileSystem;
class MemoryUnit;

// Owns the program's file systems, save-storage units and the listings of host folders. The default file system is the one the
// engine uses when it names none (FileSystem::Default); three numbered slots hold others. One
// instance, made early at start-up by CreateFileSystemManager and deleted late at shutdown.
class FileSystemManager : public Service<FileSystemManager, AllocKind::VykFile, "FileSystemManager"> {
public:
    static constexpr int32_t kSlotCount = 3;
    using NotifyCallback = void (*)(int32_t);

    FileSystemManager();
    virtual ~FileSystemManager();
    FileSystemManager(const FileSystemManager&) = delete;
    FileSystemManager& operator=(const FileSystemManager&) = delete;

    // Called every frame by the front end; storage that cannot come and go has nothing to report: 0.
    virtual int32_t Poll() { return 0; }
    // Storage notifications; the hard disk and its save folder never send any.
    virtual void SetNotifyCallback(NotifyCallback) {}
    virtual void SetSecondNotifyCallback(NotifyCallback) {}
    // Releases the default file system, every slot and every memory unit.
    virtual void Shutdown();

    void SetDefaultFileSystem(FileSystem* fileSystem);
    FileSystem* GetDefaultFileSystem() const;
    // slot 0, 1 or 2; others are refused with a message.
    void SetFileSystem(int32_t slot, FileSystem* fileSystem);
    int32_t GetFileSystemCount() const { return m_slots.Count(); }
    // Null for an empty slot or an index out of range.
    FileSystem* GetFileSystem(int32_t slot) const;

    // Adds a unit kept in the directory (made when missing) under the name.
    MemoryUnit* AddMemoryUnit(const String& directory, const char* name);
    // Adds a unit made elsewhere (a unit of another kind); the manager holds a reference to it.
    MemoryUnit* AddMemoryUnit(MemoryUnit* unit);
    int32_t GetMemoryUnitCount() const { return m_memoryUnits.Count(); }
    // Null for an index out of range.
    MemoryUnit* GetMemoryUnit(int32_t index) const;

    // The listings the hard-disk file systems resolve case-blind names with.
    DirectoryCache& Directories() { return m_directories; }

private:
    DirectoryCache m_directories;
    RefCountPtr<FileSystem> m_default;
    Array<RefCountPtr<FileSystem>> m_slots;
    Array<RefCountPtr<MemoryUnit>> m_memoryUnits;
};

// Makes the program's manager: the default file system is a hard-disk one made for the volume, also in
// slot 0, and slot 1 holds one made for the empty path. Replaces (and deletes) a manager made before.
FileSystemManager* CreateFileSystemManager(const String& volume);
// Shuts the manager down and deletes it.
void DeleteFileSystemManager();

} // namespace vyk
