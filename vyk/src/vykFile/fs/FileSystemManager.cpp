/*
 * Keeps the program's default file system, a fixed row of numbered slots and a growing list of
 * memory units, all by counted reference. CreateFileSystemManager builds the instance and fills
 * it, and DeleteFileSystemManager empties it through Shutdown before destroying it. The default is
 * recorded twice, here and in FileSystem itself, and SetDefaultFileSystem is where both are
 * written together.
 */
#include "vykFile/fs/FileSystemManager.h"

#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykFile/fs/MemoryUnit.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

FileSystemManager::FileSystemManager() : m_slots(AllocKind::VykFile), m_memoryUnits(AllocKind::VykFile)
{
    // Null references are added up front because SetFileSystem assigns by index and checks against
    // Count. Once Shutdown has cleared the array, Count is 0 and every slot number is refused.
    for (int32_t i = 0; i < kSlotCount; ++i)
        m_slots.Add(RefCountPtr<FileSystem>());
}

FileSystemManager::~FileSystemManager() = default;

void FileSystemManager::Shutdown()
{
    // Going through the setter also resets the default that FileSystem records for itself.
    SetDefaultFileSystem(nullptr);
    m_slots.Clear();
    m_memoryUnits.Clear();
    m_directories.Clear();
}

void FileSystemManager::SetDefaultFileSystem(FileSystem* fileSystem)
{
    m_default = fileSystem;
    FileSystem::SetDefault(fileSystem);
}

FileSystem* FileSystemManager::GetDefaultFileSystem() const
{
    return m_default.Get();
}

void FileSystemManager::SetFileSystem(int32_t slot, FileSystem* fileSystem)
{
    if (slot < 0 || slot >= m_slots.Count()) {
        DebugPrint("FileSystemManager::SetFileSystem: there is no slot %d\n", slot);
        return;
    }
    m_slots[slot] = fileSystem;
}

FileSystem* FileSystemManager::GetFileSystem(int32_t slot) const
{
    return slot >= 0 && slot < m_slots.Count() ? m_slots[slot].Get() : nullptr;
}

MemoryUnit* FileSystemManager::AddMemoryUnit(const String& directory, const char* name)
{
    return AddMemoryUnit(MakeMemoryUnit(directory, name));
}

MemoryUnit* FileSystemManager::AddMemoryUnit(MemoryUnit* unit)
{
    m_memoryUnits.Add(RefCountPtr<MemoryUnit>(unit));
    return unit;
}

MemoryUnit* FileSystemManager::GetMemoryUnit(int32_t index) const
{
    return index >= 0 && index < m_memoryUnits.Count() ? m_memoryUnits[index].Get() : nullptr;
}

FileSystemManager* CreateFileSystemManager(const String& volume)
{
    DeleteFileSystemManager();
    FileSystemManager* manager = FileSystemManager::Create();
    FileSystem* fileSystem = MakeHDFileSystem(volume);
    manager->SetDefaultFileSystem(fileSystem);
    // The default and slot 0 share one object, each through its own reference.
    manager->SetFileSystem(0, fileSystem);
    manager->SetFileSystem(1, MakeHDFileSystem(String()));
    return manager;
}

void DeleteFileSystemManager()
{
    FileSystemManager* manager = FileSystemManager::Instance();
    if (!manager)
        return;
    manager->Shutdown();
    FileSystemManager::Destroy();
}

} // namespace vyk
