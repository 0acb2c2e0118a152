#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

// The few calls of the host's file system that the file layer needs, kept in one place. Paths are host
// paths ('/' separators). Main thread only: they use vyk::String.
namespace vyk::HostFiles {

// The names in a directory, "." and ".." left out, sorted by their bytes. False when it cannot be read.
bool ListDirectory(const String& directory, Array<String>& names);
// The subdirectories of a directory whose names do not start with '.', sorted; none when it cannot be read.
void ListSubdirectories(const String& directory, Array<String>& names);
bool IsDirectory(const String& path);
bool IsRegularFile(const String& path);
// The directory's modification time in nanoseconds; false when it cannot be read.
bool ModificationTime(const String& path, int64_t* nanoseconds);
// The wall clock in nanoseconds, on the scale of modification times.
int64_t WallClockNanoseconds();

// Makes one directory; true when it exists afterwards.
bool MakeDirectory(const String& path);
bool RemoveFile(const String& path);
// Gives the file the new name, replacing a file of that name in one step.
bool RenameFile(const String& from, const String& to);
bool RemoveDirectory(const String& path);

// Bytes free to this user on the file system holding the path; false when it cannot be asked.
bool FreeSpace(const String& path, uint64_t* bytes);
// Whether the file system holding the path is mounted read-only (an empty path asks about the
// working directory).
bool IsReadOnlyMedium(const String& path);

// Opens a regular file for reading; -1 when it is missing, is no regular file, or cannot be opened.
// Never blocks on a FIFO or device.
int OpenForReading(const char* path);

} // namespace vyk::HostFiles
