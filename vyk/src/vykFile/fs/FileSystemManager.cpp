#include "vykFile/fs/FileSystemManager.h"

#include "vykFile/fs/DirectoryCache.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykFile/fs/PosixMemoryUnit.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

FileSystemManager* g_manager = nullptr;

} // namespace

FileSystemManager::FileSystemManager() : m_slots(AllocKind::VykFile), m_memoryUnits(AllocKind::VykFile)
{
    for (int32_t i = 0; i < kSlotCount; ++i)
        m_slots.Add(RefCountPtr<FileSystem>());
}

FileSystemManager::~FileSystemManager()
{
    if (g_manager == this)
        g_manager = nullptr;
}

FileSystemManager* FileSystemManager::Instance()
{
    return g_manager;
}

void FileSystemManager::Shutdown()
{
    SetDefaultFileSystem(nullptr);
    m_slots.Clear();
    m_memoryUnits.Clear();
    DirectoryCache::Instance().Clear();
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
    MemoryUnit* unit = new PosixMemoryUnit(directory, name);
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
    g_manager = new (AllocKind::VykFile) FileSystemManager;
    FileSystem* fileSystem = MakeHDFileSystem(volume);
    g_manager->SetDefaultFileSystem(fileSystem);
    g_manager->SetFileSystem(0, fileSystem);
    g_manager->SetFileSystem(1, MakeHDFileSystem(String()));
    return g_manager;
}

void DeleteFileSystemManager()
{
    if (!g_manager)
        return;
    g_manager->Shutdown();
    delete g_manager;
}

} // namespace vyk
