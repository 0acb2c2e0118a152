/*
 * Wraps the POSIX calls for listing, testing, changing and opening host files, turning their
 * results into bools, an int64_t time or a descriptor. The functions keep no state between calls.
 * ListSubdirectories builds on ListDirectory and IsDirectory, and both time functions share one
 * conversion so that their results can be compared.
 */
#include "vykFile/fs/HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vyk::HostFiles {

namespace {

int64_t Nanoseconds(const timespec& t)
{
    // Widened before multiplying, so the product is computed in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void SortNames(Array<String>& names)
{
    std::sort(names.begin(), names.end());
}

} // namespace

bool ListDirectory(const String& directory, Array<String>& names)
{
    DIR* dir = opendir(directory.IsEmpty() ? "." : directory.CText());
    if (!dir)
        return false;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // Drops exactly "." and ".."; other names with a leading dot, such as ".cache", stay in.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        names.Add(String::FromText(name));
    }
    closedir(dir);
    // readdir promises no order, hence the sort. It covers the whole array, including names the
    // caller had in it before.
    SortNames(names);
    return true;
}

void ListSubdirectories(const String& directory, Array<String>& names)
{
    Array<String> all(AllocKind::VykFile);
    if (!ListDirectory(directory, all))
        return;
    // The list is already sorted, so the names are added in order without a second sort.
    for (const String& name : all)
        if (name[0] != '.' && IsDirectory(directory + "/" + name))
            names.Add(name);
}

bool IsDirectory(const String& path)
{
    struct stat info;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(path.CText(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const String& path)
{
    struct stat info;
    return stat(path.CText(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ModificationTime(const String& path, int64_t* nanoseconds)
{
    struct stat info;
    if (stat(path.IsEmpty() ? "." : path.CText(), &info) != 0)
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

bool MakeDirectory(const String& path)
{
    // EEXIST is also what mkdir gives when a plain file has the name, so only an existing
    // directory is taken as success.
    return mkdir(path.CText(), 0777) == 0 || (errno == EEXIST && IsDirectory(path));
}

bool RemoveFile(const String& path)
{
    return unlink(path.CText()) == 0;
}

bool RenameFile(const String& from, const String& to)
{
    return rename(from.CText(), to.CText()) == 0;
}

bool RemoveDirectory(const String& path)
{
    return rmdir(path.CText()) == 0;
}

bool FreeSpace(const String& path, uint64_t* bytes)
{
    // f_bavail counts blocks of f_frsize bytes that unprivileged users may take: 1000 blocks of
    // 4096 give 4096000 bytes.
    struct statvfs info;
    if (statvfs(path.IsEmpty() ? "." : path.CText(), &info) != 0)
        return false;
    *bytes = uint64_t(info.f_bavail) * info.f_frsize;
    return true;
}

bool IsReadOnlyMedium(const String& path)
{
    struct statvfs info;
    // When the query fails the answer is false, the same as for a writable medium.
    return statvfs(path.IsEmpty() ? "." : path.CText(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

int OpenForReading(const char* path)
{
    // Non-blocking, so that a FIFO without a writer does not hang the open; cleared again for a regular
    // file, whose reads never block anyway.
    int file = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return -1;
    struct stat info;
    // Asking the descriptor rather than the path makes the check apply to the very file that was
    // opened.
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(file);
        return -1;
    }
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    return file;
}

} // namespace vyk::HostFiles
