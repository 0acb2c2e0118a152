#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/PathName.h"

#include <cstddef>

namespace vyk {

// One line of the entity-template list file, cut into drive, directory, file, base name and extension.
using FileListEntry = PathParts;

// Appends one entry per line of the list text: each '\n' ends a line and text after the last one is not
// used; a '\r' before the '\n' stays in the line. Lines whose file name begins with '+' are left out.
void SplitEtpList(const char* text, size_t length, Array<FileListEntry>& entries);

// Empties the array and fills it from "list.txt" in the entity-template directory below the data root.
// A missing list (or no resource manager or file system) leaves it empty, with a message for the list.
void ReadEtpListFile(Array<FileListEntry>& entries);

// ReadEtpListFile, and records that the list was read; every call reads it again.
void GetETPFileNames(Array<FileListEntry>& entries);

} // namespace vyk
