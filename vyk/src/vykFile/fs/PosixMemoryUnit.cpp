/*
 * Maps a memory unit onto a directory and its folders onto the direct subfolders. The public
 * methods that take a folder name first turn it into a host path through FolderPath, which accepts
 * one plain name only, and then leave the disk work to HostFiles. After a change, DirectoryCache
 * is told to forget the directory whose entries changed, so that later lookups do not work from an
 * old listing. An opened folder is handed out as a FileSystem over its own PosixHDFileSystem.
 */
#include "vykFile/fs/PosixMemoryUnit.h"

#include "platform/files/HostFiles.h"
#include "vykFile/fs/DirectoryCache.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/PathName.h"

#include <cstring>

namespace vyk {

namespace {

String AbsoluteFolder(const String& directory)
{
    PathName path;
    path.Parse(directory);
    path.MakeAbsolute();
    String folder = path.GetFullPath();
    // Folder names are appended to this path without a separator, so it has to end in '/'. The
    // test for empty comes first because it guards the index of the last character.
    if (folder.IsEmpty() || folder[folder.Length() - 1] != '/')
        folder.AppendCText("/");
    return folder;
}

} // namespace

PosixMemoryUnit::PosixMemoryUnit(const String& directory, const char* name)
    : m_directory(AbsoluteFolder(directory))
{
    m_name.FromNarrow(name, int32_t(strlen(name)));
    HostFiles::MakeDirectories(String::Substring(m_directory, 0, m_directory.Length() - 1));
}

WString& PosixMemoryUnit::GetName(WString& name)
{
    name = m_name;
    return name;
}

// A plain cast would keep only the low 32 bits: 5368709120 free bytes (5 GB) would be answered as
// 1073741824 instead of 0xFFFFFFFF.
uint32_t PosixMemoryUnit::ClampFreeSpace(uint64_t bytes)
{
    return bytes >= 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
}

uint32_t PosixMemoryUnit::GetFreeSpace()
{
    uint64_t bytes = 0;
    // A failed query is answered as 0, just like a full disk.
    return HostFiles::FreeSpace(m_directory, &bytes) ? ClampFreeSpace(bytes) : 0;
}

// Adds to what the array already holds, and answers true even when no subfolder was found.
bool PosixMemoryUnit::ListFolders(Array<WString>& folders)
{
    Array<String> names(AllocKind::VykFile);
    HostFiles::ListSubdirectories(m_directory, names);
    for (const String& name : names) {
        WString folder;
        folder.FromNarrow(name.CText(), int32_t(name.Length()));
        folders.Add(folder);
    }
    return true;
}

bool PosixMemoryUnit::FolderPath(const char* method, const WString& folder, String* path) const
{
    const String name = folder.ToNarrow();
    // The narrow form is tested because the path is built from it. The last test finds an embedded
    // NUL: "a", NUL, "b" has length 3, but a C string call would see only "a".
    const bool refused = name.IsEmpty() || name == "." || name == ".." || name.FindFirstOfCText("/\\", 0) != String::kNotFound ||
                         strlen(name.CText()) != name.Length();
    if (refused) {
        DebugPrint("PosixMemoryUnit::%s: refused the folder name '%s': it must be one plain name\n", method, name.CText());
        return false;
    }
    *path = m_directory + name;
    return true;
}

FileSystem* PosixMemoryUnit::OpenFolder(const WString& folder)
{
    String path;
    if (!FolderPath("OpenFolder", folder, &path))
        return nullptr;
    if (!HostFiles::IsDirectory(path)) {
        if (!HostFiles::MakeDirectories(path)) {
            DebugPrint("PosixMemoryUnit::OpenFolder: could not make the folder '%s'\n", path.CText());
            return nullptr;
        }
        // The unit's directory gained an entry, so its listing is the one to forget, named without
        // the trailing '/'.
        DirectoryCache::ForgetInProgram(String::Substring(m_directory, 0, m_directory.Length() - 1));
    }
    return FolderFileSystem(folder, path);
}

FileSystem* PosixMemoryUnit::OpenExistingFolder(const WString& folder)
{
    String path;
    // The order matters: path is set only when FolderPath accepts the name.
    if (!FolderPath("OpenExistingFolder", folder, &path) || !HostFiles::IsDirectory(path))
        return nullptr;
    return FolderFileSystem(folder, path);
}

FileSystem* PosixMemoryUnit::FolderFileSystem(const WString& folder, const String& path)
{
    // The back end works out the drive class from the medium holding the folder, and the file
    // system is given the same class.
    PosixHDFileSystem* backEnd = new (AllocKind::VykFile) PosixHDFileSystem(path);
    return new FileSystem(backEnd, folder.ToNarrow(), backEnd->DriveClass());
}

bool PosixMemoryUnit::DeleteFolder(const WString& folder)
{
    String path;
    if (!FolderPath("DeleteFolder", folder, &path))
        return false;
    Array<String> names(AllocKind::VykFile);
    HostFiles::ListDirectory(path, names);
    bool deleted = true;
    for (const String& name : names) {
        // Entries skipped here stay on disk, so a folder holding a file such as ".hidden" loses
        // its other files and then fails at RemoveDirectory.
        if (name[0] == '.')
            continue;
        if (!HostFiles::RemoveFile(path + "/" + name)) {
            deleted = false;
            break;
        }
    }
    // Done after a failure too, since some of the files may already be gone by then.
    DirectoryCache::ForgetInProgram(path);
    return deleted && HostFiles::RemoveDirectory(path);
}

bool PosixMemoryUnit::WriteNewFolder(const WString& folder, const String& fileName, const void* data, uint32_t size,
                                     String* failure)
{
    String path;
    if (!FolderPath("WriteNewFolder", folder, &path)) {
        *failure = String::FromText("the folder name '") + folder.ToNarrow() + "' is refused";
        return false;
    }
    const bool written = HostFiles::WriteNewDirectory(path, fileName, data, size, failure);
    // Forgotten whatever the outcome, so that the next lookup sees what is really on disk.
    DirectoryCache::ForgetInProgram(String::Substring(m_directory, 0, m_directory.Length() - 1));
    return written;
}

void PosixMemoryUnit::RemoveUnfinishedWrites(const String& fileName)
{
    const String unit = String::Substring(m_directory, 0, m_directory.Length() - 1);
    // Leftovers of new folders lie in the unit itself and go first, so that the listing below does
    // not include those removed. Leftovers of whole-file writes are then looked for in each
    // remaining subfolder, for the one file name given.
    HostFiles::RemoveNewDirectoryTemporaries(unit);
    Array<String> names(AllocKind::VykFile);
    HostFiles::ListSubdirectories(unit, names);
    for (const String& name : names) {
        HostFiles::RemoveWholeFileTemporaries(m_directory + name + "/" + fileName);
        DirectoryCache::ForgetInProgram(m_directory + name);
    }
    DirectoryCache::ForgetInProgram(unit);
}

MemoryUnit* MakeMemoryUnit(const String& directory, const char* name)
{
    return new PosixMemoryUnit(directory, name);
}

} // namespace vyk
