#pragma once

#include "vykFile/fs/MemoryUnit.h"
#include "vykSys/text/String.h"

namespace vyk {

// A memory unit kept as a folder on disk (the save folder); its folders are subfolders, and a folder
// opened as a file system is taken in rooted path mode by the saved-game code. Folder names are single
// names: an empty name, ".", "..", or one with a separator or NUL is refused with a message, so that no
// saved game reaches outside the unit.
class PosixMemoryUnit : public MemoryUnit {
public:
    // The directory is made absolute with '/' separators and one trailing '/', and made (with the
    // folders above it) when missing; a failure shows later, when its folders are used.
    PosixMemoryUnit(const String& directory, const char* name);

    int32_t GetStatus() override { return kReady; }
    WString& GetName(WString& name) override;
    uint32_t GetFreeSpace() override;
    bool ListFolders(Array<WString>& folders) override;
    FileSystem* OpenFolder(const WString& folder) override;
    FileSystem* OpenExistingFolder(const WString& folder) override;
    // Deletes the folder's files whose names do not start with '.', then the folder. Stops with false at
    // the first entry it cannot delete (a subfolder among them), and fails when the folder is not
    // empty afterwards.
    bool DeleteFolder(const WString& folder) override;
    bool WriteNewFolder(const WString& folder, const String& fileName, const void* data, uint32_t size,
                        String* failure) override;
    void RemoveUnfinishedWrites(const String& fileName) override;

    const String& Directory() const { return m_directory; }

    // Free bytes as the unit answers them: all bits set from 4 GB up.
    static uint32_t ClampFreeSpace(uint64_t bytes);

private:
    // The folder's host path; false with a message when the name is refused.
    bool FolderPath(const char* method, const WString& folder, String* path) const;
    // A file system over the folder's host path.
    static FileSystem* FolderFileSystem(const WString& folder, const String& path);

    WString m_name;
    String m_directory;
};

} // namespace vyk
