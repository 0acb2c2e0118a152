#include "platform/files/HostFiles.h"

#include "vykSys/log/DebugLog.h"
#include "vykSys/text/PathName.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vyk::HostFiles {

namespace {

const char* OrWorkingDirectory(const String& path)
{
    return path.IsEmpty() ? "." : path.CText();
}

int64_t Nanoseconds(const timespec& t)
{
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Opens a file whose open must not wait: a FIFO without a peer would block a plain open. Only a regular
// file is kept, and its reads and writes block again as usual (they never wait long).
int OpenRegularFile(const char* path, int flags)
{
    const int file = open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (file < 0)
        return -1;
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(file);
        return -1;
    }
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    return file;
}

// The directory that holds a path: "." for a bare name, "/" for a name at the root.
String DirectoryOf(const String& path)
{
    const uint32_t slash = path.ReverseFindChar('/', path.Length());
    if (slash == String::kNotFound)
        return String::FromText(".");
    return String::Substring(path, 0, slash == 0 ? 1 : slash);
}

bool WriteAll(int file, const void* data, size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(file, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that makes no progress and names no error would loop for ever.
            if (written == 0)
                errno = EIO;
            return false;
        }
        next += written;
        size -= size_t(written);
    }
    return true;
}

// Flushes a directory's entries, so that a rename in it outlasts a crash. Best effort: the rename has
// been made already, and some file systems cannot flush a directory at all.
void FlushDirectory(const String& directory)
{
    const int file = open(directory.CText(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0)
        return;
    fsync(file);
    close(file);
}

String WriteFailure(const String& path, const char* step, int error)
{
    return String::FromText("cannot write '") + path + "': " + step + ": " + strerror(error);
}

// The six characters the system's temporary names end in, after the name they stand beside.
constexpr size_t kTemporaryTail = 6;

String NameIn(const String& path)
{
    const uint32_t slash = path.ReverseFindChar('/', path.Length());
    return slash == String::kNotFound ? path : String::Substring(path, slash + 1, path.Length() - slash - 1);
}

// Whether the entry is a temporary name made for the name: prefix, the name, '.' and six letters or digits.
bool IsTemporaryOf(const String& entry, const char* prefix, const String& name)
{
    const size_t head = std::strlen(prefix) + name.Length() + 1;
    if (entry.Length() != head + kTemporaryTail || std::strncmp(entry.CText(), prefix, std::strlen(prefix)) != 0 ||
        std::strncmp(entry.CText() + std::strlen(prefix), name.CText(), name.Length()) != 0 || entry[head - 1] != '.')
        return false;
    const char* tail = entry.CText() + head;
    return std::all_of(tail, tail + kTemporaryTail, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

// Removes a directory's files, then the directory; false when something stays.
bool RemoveDirectoryAndFiles(const String& path)
{
    Array<String> names(AllocKind::Misc);
    ListDirectory(path, names);
    for (const String& name : names) {
        if (!RemoveFile(path + "/" + name))
            return false;
    }
    return RemoveDirectory(path);
}

// The name of the temporary directory WriteNewDirectory makes for the directory's name.
constexpr const char* kNewDirectoryPrefix = ".";

// Reads count bytes in pieces, readPiece(done) reading the rest from done on, until all are in or a piece
// reads nothing or fails; an interrupted piece is read again. Answers the bytes read.
template <class ReadPiece>
int32_t ReadInPieces(int32_t count, ReadPiece readPiece)
{
    int32_t done = 0;
    while (done < count) {
        const ssize_t got = readPiece(done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += int32_t(got);
    }
    return done;
}

} // namespace

bool IsDirectory(const String& path)
{
    struct stat info;
    return stat(path.CText(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const String& path)
{
    struct stat info;
    return stat(path.CText(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ListDirectory(const String& directory, Array<String>& names)
{
    DIR* dir = opendir(OrWorkingDirectory(directory));
    if (!dir)
        return false;
    const int32_t first = names.Count();
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.Add(String::FromText(name));
    }
    closedir(dir);
    std::sort(names.begin() + first, names.end());
    return true;
}

void ListSubdirectories(const String& directory, Array<String>& names)
{
    const int32_t first = names.Count();
    if (!ListDirectory(directory, names))
        return;
    int32_t kept = first;
    for (int32_t i = first; i < names.Count(); ++i)
        if (names[i][0] != '.' && IsDirectory(directory + "/" + names[i]))
            names[kept++] = names[i];
    while (names.Count() > kept)
        names.RemoveLast();
}

bool ModificationTime(const String& path, int64_t* nanoseconds)
{
    struct stat info;
    if (stat(OrWorkingDirectory(path), &info) != 0)
        return false;
    *nanoseconds = Nanoseconds(info.st_mtim);
    return true;
}

int64_t WallClockNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

bool FreeSpace(const String& path, uint64_t* bytes)
{
    struct statvfs info;
    if (statvfs(OrWorkingDirectory(path), &info) != 0)
        return false;
    *bytes = uint64_t(info.f_bavail) * info.f_frsize;
    return true;
}

bool IsReadOnlyMedium(const String& path)
{
    struct statvfs info;
    return statvfs(OrWorkingDirectory(path), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

String CurrentDirectory()
{
    String path = PathName::CurrentDirectory().GetFullPath();
    if (path.Length() > 1)
        path.TrimRight("/");
    return path;
}

bool MakeDirectories(const String& path)
{
    if (path.IsEmpty())
        return false;
    // Every prefix that ends before a '/', from the root down, then the whole path.
    for (uint32_t end = 1; end <= path.Length(); ++end) {
        if (end < path.Length() && path[end] != '/')
            continue;
        const String prefix = String::Substring(path, 0, end);
        if (mkdir(prefix.CText(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return IsDirectory(path);
}

bool CanWriteIn(const String& directory)
{
    const String probe = directory + "/dirtest.dat";
    const int file = open(probe.CText(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0)
        return false;
    close(file);
    unlink(probe.CText());
    return true;
}

bool RemoveFile(const String& path)
{
    // ENOTDIR: a name above it is a file, so there can be no file here.
    return unlink(path.CText()) == 0 || errno == ENOENT || errno == ENOTDIR;
}

bool RenameFile(const String& from, const String& to)
{
    return rename(from.CText(), to.CText()) == 0;
}

bool RemoveDirectory(const String& path)
{
    return rmdir(path.CText()) == 0;
}

void RemoveWholeFileTemporaries(const String& path)
{
    const String directory = DirectoryOf(path);
    const String name = NameIn(path);
    Array<String> names(AllocKind::Misc);
    ListDirectory(directory, names);
    for (const String& entry : names) {
        const String entryPath = directory + "/" + entry;
        if (IsTemporaryOf(entry, "", name) && IsRegularFile(entryPath))
            RemoveFile(entryPath);
    }
}

bool WriteWholeFile(const String& path, const void* data, size_t size, String* failure)
{
    RemoveWholeFileTemporaries(path);
    std::string temporary = std::string(path.CText()) + ".XXXXXX";
    const int file = mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0) {
        *failure = WriteFailure(path, "cannot make a temporary file beside it", errno);
        return false;
    }
    const char* step = nullptr;
    if (!WriteAll(file, data, size))
        step = "cannot write the temporary file";
    else if (fsync(file) != 0)
        step = "cannot flush the temporary file to the disk";
    int error = step ? errno : 0;
    if (close(file) != 0 && !step) {
        step = "cannot close the temporary file";
        error = errno;
    }
    if (!step && rename(temporary.c_str(), path.CText()) != 0) {
        step = "cannot rename the temporary file over it";
        error = errno;
    }
    if (step) {
        unlink(temporary.c_str());
        *failure = WriteFailure(path, step, error);
        return false;
    }
    FlushDirectory(DirectoryOf(path));
    return true;
}

bool WriteNewDirectory(const String& path, const String& fileName, const void* data, size_t size, String* failure)
{
    const String directory = DirectoryOf(path);
    const String name = NameIn(path);
    RemoveNewDirectoryTemporaries(directory);
    if (IsDirectory(path)) {
        *failure = WriteFailure(path, "the directory is there already", EEXIST);
        return false;
    }
    std::string temporary = std::string((directory + "/" + kNewDirectoryPrefix + name).CText()) + ".XXXXXX";
    if (!mkdtemp(temporary.data())) {
        *failure = WriteFailure(path, "cannot make a temporary directory beside it", errno);
        return false;
    }
    const String made = String::FromText(temporary.c_str());
    if (!WriteWholeFile(made + "/" + fileName, data, size, failure)) {
        RemoveDirectoryAndFiles(made);
        return false;
    }
    // Over a directory that came meanwhile the rename fails, unless that one is empty.
    if (rename(made.CText(), path.CText()) != 0) {
        const int error = errno;
        RemoveDirectoryAndFiles(made);
        *failure = WriteFailure(path, "cannot rename the temporary directory into place", error);
        return false;
    }
    FlushDirectory(directory);
    return true;
}

void RemoveNewDirectoryTemporaries(const String& directory)
{
    Array<String> names(AllocKind::Misc);
    ListDirectory(directory, names);
    for (const String& entry : names) {
        // ".<name>.XXXXXX": the name is what lies between the first dot and the last.
        const uint32_t dot = entry.ReverseFindChar('.', entry.Length());
        if (entry[0] != '.' || dot == String::kNotFound || dot < 2)
            continue;
        const String name = String::Substring(entry, 1, dot - 1);
        const String entryPath = directory + "/" + entry;
        if (IsTemporaryOf(entry, kNewDirectoryPrefix, name) && IsDirectory(entryPath))
            RemoveDirectoryAndFiles(entryPath);
    }
}

int OpenForReading(const char* path)
{
    return OpenRegularFile(path, O_RDONLY);
}

int OpenForWriting(const char* path, bool append)
{
    return OpenRegularFile(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC));
}

int64_t FileLength(int file)
{
    struct stat info;
    return fstat(file, &info) == 0 ? int64_t(info.st_size) : -1;
}

int32_t ReadAt(int file, void* to, int32_t count, int64_t offset)
{
    char* next = static_cast<char*>(to);
    return ReadInPieces(count, [&](int32_t done) {
        return pread(file, next + done, size_t(count - done), off_t(offset + done));
    });
}

int32_t ReadCachedAt(int file, void* to, int32_t count, int64_t offset)
{
    char* next = static_cast<char*>(to);
    // EAGAIN ends the read: the rest is not in memory; anything else (no such flag on this system, a bad
    // file) is left to the reads that may wait, which report it.
    return ReadInPieces(count, [&](int32_t done) {
        iovec piece{next + done, size_t(count - done)};
        return preadv2(file, &piece, 1, off_t(offset + done), RWF_NOWAIT);
    });
}

void CloseFile(int file)
{
    if (file >= 0)
        close(file);
}

} // namespace vyk::HostFiles
