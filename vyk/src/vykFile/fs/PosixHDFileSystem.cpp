/*
 * Implements the hard-disk back end over stdio streams and host paths. A name is split into parts
 * by SplitName, matched to real folder entries by Resolve through a DirectoryCache, and the
 * resulting host path is then opened, deleted, renamed or written. Operations that change files
 * also update or drop the cached listings of the folders involved. HDPathMode is shared global
 * state: most operations copy it and put data-folder mode back before they do anything that can
 * fail, so a failed call uses up rooted mode as well.
 */
#include "vykFile/fs/PosixHDFileSystem.h"

#include "platform/files/HostFiles.h"
#include "vykFile/fs/DirectoryCache.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/PosixHDAudioFile.h"
#include "vykFile/fs/PosixHDStreamIn.h"
#include "vykSys/chars/CharClass.h"
#include "vykSys/log/DebugLog.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vyk {

int32_t HDPathMode = kHDPathDataFolder;

namespace {

// The parent folder and the last name of a host path.
void SplitHostPath(const String& hostPath, String* directory, String* name)
{
    // "/saves/a.dat" splits into "/saves" and "a.dat". For "/a.dat" the slash is at 0, and one
    // character is kept so that the folder is "/" rather than empty.
    uint32_t slash = hostPath.ReverseFindChar('/', hostPath.Length());
    if (slash == String::kNotFound) {
        *directory = String();
        *name = hostPath;
        return;
    }
    *directory = String::Substring(hostPath, 0, slash == 0 ? 1 : slash);
    *name = String::Substring(hostPath, slash + 1, hostPath.Length());
}

// The '/' right after the folder is required, so "data2/x" does not count as below "data". The
// folder's own path without anything after it does not count either.
bool StartsWithFolder(const String& path, const String& folder)
{
    return !folder.IsEmpty() && path.Length() > folder.Length() && path[folder.Length()] == '/' &&
           path.CompareAt(0, folder.Length(), folder.CText()) == 0;
}

} // namespace

PosixHDFile::~PosixHDFile()
{
    // The object owns the stream it was given; closing it also flushes buffered writes.
    fclose(m_file);
}

int32_t PosixHDFile::Tell()
{
    long position = ftell(m_file);
    // A position that does not fit the 32-bit result is reported as -1, like a failed ftell.
    return position >= 0 && position <= INT32_MAX ? int32_t(position) : -1;
}

// Measures by seeking to the end and back, so the caller's position is the same afterwards. It
// uses the off_t calls, so the size is not held to the 32-bit limit that Tell has.
int64_t PosixHDFile::Size()
{
    const off_t position = ftello(m_file);
    if (position < 0 || fseeko(m_file, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ftello(m_file);
    fseeko(m_file, position, SEEK_SET);
    return size >= 0 ? int64_t(size) : -1;
}

int32_t PosixHDFile::Read(int32_t count, void* destination)
{
    // A negative count would turn into a huge size_t, so it is answered with 0 before the cast.
    return count > 0 ? int32_t(fread(destination, 1, size_t(count), m_file)) : 0;
}

int32_t PosixHDFile::Write(int32_t count, const void* source)
{
    return count > 0 ? int32_t(fwrite(source, 1, size_t(count), m_file)) : 0;
}

int32_t PosixHDFile::Seek(int32_t origin, int32_t offset)
{
    // Indexed by origin, so the range check must come before the lookup, and the entries must keep
    // the order start, current, end.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < kFromStart || origin > kFromEnd)
        return -1;
    return fseek(m_file, offset, kWhence[origin]) == 0 ? 0 : -1;
}

// The delegated constructor cleans up m_root first, so the medium is asked about with the final
// path. A read-only medium then makes the operations that write refuse.
PosixHDFileSystem::PosixHDFileSystem(const String& root)
    : PosixHDFileSystem(root, kFixedDisk)
{
    if (HostFiles::IsReadOnlyMedium(m_root))
        m_driveClass = kReadOnlyDisk;
}

PosixHDFileSystem::PosixHDFileSystem(const String& root, int32_t driveClass)
    : m_root(root), m_driveClass(driveClass)
{
    m_root.ReplaceChar('\\', '/');
    // A trailing '/' is dropped because parts are joined below the root later; a root of just "/"
    // is kept.
    if (m_root.Length() > 1 && m_root[m_root.Length() - 1] == '/')
        m_root.Resize(m_root.Length() - 1, '\0');
}

int PosixHDFileSystem::MediumKind()
{
    // Whatever is not kFixedDisk counts as removable, a disk found to be read-only included.
    return m_driveClass == kFixedDisk ? kMediumFixed : kMediumRemovable;
}

// Turns a name into a base folder and the parts below it. In data-folder mode "D:\levels\a.chn"
// gives the data folder as base and the parts "levels" and "a.chn"; in rooted mode the base is
// m_root.
bool PosixHDFileSystem::SplitName(const String& path, int32_t pathMode, String* base, Array<String>& parts) const
{
    String name = path;
    name.ReplaceChar('\\', '/');
    // A drive letter means nothing here: names are always taken below a folder.
    const char first = name.IsEmpty() ? '\0' : name[0];
    if (name.Length() >= 2 && name[1] == ':' && IsAsciiLetter(first))
        name = String::Substring(name, 2, name.Length());
    if (pathMode == kHDPathRooted) {
        *base = m_root;
    } else {
        *base = DataFolder();
        // A name that already includes the data folder is cut back to the rest, so the folder is
        // not applied twice: with "/game/data" as base, "/game/data/levels/a.chn" becomes
        // "levels/a.chn".
        if (StartsWithFolder(name, *base))
            name = String::Substring(name, base->Length() + 1, name.Length());
    }
    uint32_t start = 0;
    while (start < name.Length()) {
        uint32_t end = name.FindFirstOfCText("/", start);
        if (end == String::kNotFound)
            end = name.Length();
        String part = String::Substring(name, start, end - start);
        start = end + 1;
        // Doubled slashes and "." add nothing, so "a//./b" gives the same two parts as "a/b".
        if (part.IsEmpty() || part == ".")
            continue;
        if (part == "..") {
            DebugPrint("PosixHDFileSystem: refused '%s': names may not climb out of their folder\n", path.CText());
            return false;
        }
        parts.Add(part);
    }
    // A name without a single part, such as "" or "/", would mean the base folder itself and is
    // refused.
    return !parts.IsEmpty();
}

bool PosixHDFileSystem::Resolve(const String& path, int32_t pathMode, bool forWriting, String* hostPath) const
{
    String base;
    Array<String> parts(AllocKind::VykFile);
    if (!SplitName(path, pathMode, &base, parts))
        return false;
    if (DirectoryCache* listings = DirectoryCache::Program())
        return listings->Resolve(base, parts, forWriting, hostPath);
    // Without the program's listings, the folders are read for this name alone.
    DirectoryCache listings;
    return listings.Resolve(base, parts, forWriting, hostPath);
}

bool PosixHDFileSystem::SystemPath(const String& path, bool forWriting, String* hostPath)
{
    // The mode is copied and reset before resolving, so it applies to this call whatever the
    // outcome.
    const int32_t pathMode = HDPathMode;
    HDPathMode = kHDPathDataFolder;
    return Resolve(path, pathMode, forWriting, hostPath);
}

File* PosixHDFileSystem::OpenHost(const String& hostPath, int32_t mode) const
{
    const int file = mode == File::kRead ? HostFiles::OpenForReading(hostPath.CText())
                                         : HostFiles::OpenForWriting(hostPath.CText(), mode == File::kAppend);
    if (file < 0)
        return nullptr;
    FILE* stream = fdopen(file, mode == File::kRead ? "rb" : mode == File::kWrite ? "wb" : "ab");
    // Only a successful fdopen hands the descriptor over to the stream; on failure it must be
    // closed here or it leaks.
    if (!stream) {
        HostFiles::CloseFile(file);
        return nullptr;
    }
    // Makes an appending file report position 0 at first; writes in append mode still go to the
    // end.
    if (mode == File::kAppend)
        fseek(stream, 0, SEEK_SET);
    return new (AllocKind::VykFile) PosixHDFile(stream);
}

File* PosixHDFileSystem::Open(const String& path, int32_t mode)
{
    const int32_t pathMode = HDPathMode;
    HDPathMode = kHDPathDataFolder;
    // The range test relies on kRead being the lowest mode and kAppend the highest. Modes that
    // write are refused unless the disk is a fixed one.
    if (mode < File::kRead || mode > File::kAppend || (mode != File::kRead && m_driveClass != kFixedDisk))
        return nullptr;
    const bool forWriting = mode != File::kRead;
    String hostPath;
    if (!Resolve(path, pathMode, forWriting, &hostPath))
        return nullptr;
    File* file = OpenHost(hostPath, mode);
    // Split before the retry, since a second Resolve may replace hostPath and the folder to forget
    // is the one just tried.
    String directory, name;
    SplitHostPath(hostPath, &directory, &name);
    if (!file && !forWriting) {
        // The listing named a file that has gone since: read the folder again and try once more.
        DirectoryCache::ForgetInProgram(directory);
        // The saved pathMode is passed because HDPathMode is already back to the data folder;
        // reading the global here would look for a rooted name in the wrong place.
        if (Resolve(path, pathMode, false, &hostPath))
            file = OpenHost(hostPath, mode);
    }
    DirectoryCache* listings = DirectoryCache::Program();
    // Opening for writing may have created the file, so its name is noted in the program's
    // listing. Reading creates nothing.
    if (file && forWriting && listings)
        listings->NoteAdded(directory, name);
    return file;
}

bool PosixHDFileSystem::Delete(const String& path)
{
    const int32_t pathMode = HDPathMode;
    HDPathMode = kHDPathDataFolder;
    String hostPath;
    // The order matters: Resolve fills hostPath before IsRegularFile looks at it. A folder is
    // refused.
    if (m_driveClass != kFixedDisk || !Resolve(path, pathMode, false, &hostPath) || !HostFiles::IsRegularFile(hostPath))
        return false;
    const bool deleted = HostFiles::RemoveFile(hostPath);
    String directory, name;
    SplitHostPath(hostPath, &directory, &name);
    // The listing is dropped even when the removal failed, as it may no longer match the disk.
    DirectoryCache::ForgetInProgram(directory);
    return deleted;
}

bool PosixHDFileSystem::Rename(const String& from, const String& to)
{
    const int32_t pathMode = HDPathMode;
    HDPathMode = kHDPathDataFolder;
    String hostFrom, hostTo;
    // Both names use the same saved mode. The source must be an existing regular file, while the
    // target is resolved for writing because it need not exist yet.
    if (m_driveClass != kFixedDisk || !Resolve(from, pathMode, false, &hostFrom) ||
        !HostFiles::IsRegularFile(hostFrom) || !Resolve(to, pathMode, true, &hostTo))
        return false;
    const bool renamed = HostFiles::RenameFile(hostFrom, hostTo);
    // Source and target may lie in different folders, so both listings are dropped.
    String directory, name;
    SplitHostPath(hostFrom, &directory, &name);
    DirectoryCache::ForgetInProgram(directory);
    SplitHostPath(hostTo, &directory, &name);
    DirectoryCache::ForgetInProgram(directory);
    return renamed;
}

bool PosixHDFileSystem::WriteWholeFile(const String& path, const void* data, uint32_t size, String* failure)
{
    const int32_t pathMode = HDPathMode;
    HDPathMode = kHDPathDataFolder;
    // Each way of failing leaves its reason in failure, so callers must pass a valid pointer.
    if (m_driveClass != kFixedDisk) {
        failure->Format(8192, "cannot write '%s': the medium is read-only", path.CText());
        return false;
    }
    String hostPath;
    if (!Resolve(path, pathMode, true, &hostPath)) {
        failure->Format(8192, "cannot write '%s': the name cannot be placed in its folder", path.CText());
        return false;
    }
    if (!HostFiles::WriteWholeFile(hostPath, data, size, failure))
        return false;
    String directory, name;
    SplitHostPath(hostPath, &directory, &name);
    // Reached only after a successful write, so a failed one adds no name to the listing.
    if (DirectoryCache* listings = DirectoryCache::Program())
        listings->NoteAdded(directory, name);
    return true;
}

bool PosixHDFileSystem::HostPath(const String& path, String* hostPath)
{
    // Reads HDPathMode without resetting it, so the mode still holds for the call that follows.
    return Resolve(path, HDPathMode, false, hostPath) && HostFiles::IsRegularFile(*hostPath);
}

// Takes the modification time and breaks it down in local time. The seconds are rounded towards
// the past: -1500000000 ns divides to -1 with a negative remainder, which gives -2.
bool PosixHDFileSystem::GetFileTime(const String& path, FileTime* time)
{
    String hostPath;
    int64_t nanoseconds = 0;
    if (!SystemPath(path, false, &hostPath) || !HostFiles::ModificationTime(hostPath, &nanoseconds))
        return false;
    // Whole seconds, rounded down also before 1970.
    const time_t seconds = time_t(nanoseconds / 1000000000 - (nanoseconds % 1000000000 < 0 ? 1 : 0));
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return false;
    time->year = uint16_t(local.tm_year + 1900);
    // tm_mon counts from 0, so January is stored as 0, while the day counts from 1.
    time->month = uint8_t(local.tm_mon);
    time->day = uint8_t(local.tm_mday);
    // Seconds since local midnight: 01:02:03 gives 3723.
    time->seconds = uint32_t(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
    return true;
}

StreamIn* PosixHDFileSystem::OpenStream(const String& path)
{
    String hostPath;
    // Going through SystemPath uses up rooted mode here as well.
    if (!SystemPath(path, false, &hostPath))
        return nullptr;
    return PosixHDStreamIn::Open(hostPath);
}

AudioFile* PosixHDFileSystem::OpenAudioFile(const String& path)
{
    return PosixHDAudioFile::Open(path, *this);
}

FileSystem* MakeHDFileSystem(const String& path)
{
    // The back end is made first because its constructor finds out the drive class that the
    // FileSystem is given.
    PosixHDFileSystem* backEnd = new (AllocKind::VykFile) PosixHDFileSystem(path);
    return new FileSystem(backEnd, path, backEnd->DriveClass());
}

} // namespace vyk
