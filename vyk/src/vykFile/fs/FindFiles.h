#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/PathName.h"

namespace vyk {

// Appends to files every entry of the pattern's folder whose name matches the pattern's file part ('*'
// any run of characters, '?' any one, letters whatever their case), as the folder followed by the name;
// then does the same in every subfolder whose name does not start with '.'. For example
// "resources/levels/*.chn". Names come in byte order, each folder's own before those of its subfolders.
void FindFiles(Array<PathName>& files, const PathName& pattern);

// Whether the name matches the wildcard pattern, letters compared whatever their case.
bool MatchesWildcard(const char* name, const char* pattern);

} // namespace vyk
