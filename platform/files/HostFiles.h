#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The host's file system: every call that asks about, reads, makes or removes a file or a directory on
// this machine goes through here. Paths are host paths ('/' separators); where a function says so, an
// empty path means the working directory. The functions that take a String run on the main thread only,
// as vyk::String does; those that take a char path or an open file run on any thread.
namespace vyk::HostFiles {

bool IsDirectory(const String& path);
bool IsRegularFile(const String& path);
// Adds the names in a directory (empty: the working directory), "." and ".." left out, sorted by their
// bytes. False when it cannot be read.
bool ListDirectory(const String& directory, Array<String>& names);
// Adds the subdirectories of a directory whose names do not start with '.', sorted; none when it cannot be
// read.
void ListSubdirectories(const String& directory, Array<String>& names);
// The modification time of a file or directory (empty: the working directory) in nanoseconds since
// 1970; false when it cannot be asked.
bool ModificationTime(const String& path, int64_t* nanoseconds);
// The wall clock in nanoseconds, on the scale of modification times.
int64_t WallClockNanoseconds();
// Bytes free to this user on the file system holding the path (empty: the working directory); false
// when it cannot be asked.
bool FreeSpace(const String& path, uint64_t* bytes);
// Whether the file system holding the path (empty: the working directory) is mounted read-only.
bool IsReadOnlyMedium(const String& path);
// The process's working directory as an absolute path, without a '/' at its end (but "/" itself); empty,
// with a message, when it cannot be read.
String CurrentDirectory();

// Makes the directory and every missing one above it; true when it is a directory afterwards.
bool MakeDirectories(const String& path);
// Whether a file can be made in the directory: creates "dirtest.dat" there and removes it again.
bool CanWriteIn(const String& directory);
// Removes a file (never a directory). True when no file of that name is there afterwards, so a missing
// file answers true; false when it is there and could not be removed, or names a directory. A caller
// that must tell "removed" from "was never there" asks IsRegularFile first.
bool RemoveFile(const String& path);
// Gives the file the new name, replacing a file of that name in one step.
bool RenameFile(const String& from, const String& to);
// Removes an empty directory.
bool RemoveDirectory(const String& path);

// Replaces the whole file by the bytes, so that the file is at every moment either all old or all new,
// even if the program or the machine stops half-way: the bytes go to a new temporary file in the same
// directory, which is flushed to the disk and then renamed over the path, and the directory is flushed
// after it. The directory must exist. The file is then readable and writable by its owner only (a
// replaced file's own permissions are not kept), and a link at the path is replaced, not followed. On any
// failure the file at the path is as it was, the temporary file is removed, and *failure says what went
// wrong as "cannot write '<path>': <reason>"; the caller reports it. The temporaries of earlier writes of
// the path that stopped before their rename are removed first.
bool WriteWholeFile(const String& path, const void* data, size_t size, String* failure);
// Removes the temporary files beside the path that writes of it stopped before their rename left: the
// path's name, '.' and six letters or digits.
void RemoveWholeFileTemporaries(const String& path);
// Makes the directory, which must not be there yet, holding the one file (as WriteWholeFile writes it),
// so that the directory appears whole or not at all: both are made under a temporary name beside it ('.',
// its name, '.' and six letters or digits), and the directory is renamed into place and its parent
// flushed. The temporaries of earlier such writes that stopped half-way are removed first. On failure
// nothing is left and *failure says what went wrong as WriteWholeFile does.
bool WriteNewDirectory(const String& path, const String& fileName, const void* data, size_t size, String* failure);
// Removes the temporary directories, with their files, that WriteNewDirectory calls stopped before their
// rename left in the directory.
void RemoveNewDirectoryTemporaries(const String& directory);

// Opens a regular file for reading; -1 when it is missing, is no regular file, or cannot be opened.
// Never blocks on a FIFO or device.
int OpenForReading(const char* path);
// Opens a regular file for writing, made when missing, and emptied unless the writes append to it; -1
// when it is no regular file or cannot be opened. Never blocks on a FIFO or device.
int OpenForWriting(const char* path, bool append);
// The length in bytes of an open file; -1 when it cannot be asked.
int64_t FileLength(int file);
// Reads up to count bytes at the offset of an open file, going on after interruptions; answers the bytes
// read, fewer than count at the end of the file or on an error.
int32_t ReadAt(int file, void* to, int32_t count, int64_t offset);
// Reads up to count bytes at the offset as ReadAt does, but only what the system holds in memory already:
// it never waits for the disk. Answers the bytes read, from the offset on; 0 when the first of them would
// have to wait, when the system cannot read without waiting, or at the end of the file.
int32_t ReadCachedAt(int file, void* to, int32_t count, int64_t offset);
// Closes an open file; a negative file is no file and is left alone.
void CloseFile(int file);

} // namespace vyk::HostFiles
