#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class FileSystem;

// The form of the next host path the hard-disk file system makes. In data-folder mode (the mode at
// start and after every use) a path names a file below the data folder of the installation; in rooted
// mode it names a file below the file system's own root. The saved-game code sets rooted mode right
// before each call on a save folder; the call puts data-folder mode back, so rooted mode holds for
// exactly one call. Main thread only.
constexpr int32_t kHDPathRooted = 1;
constexpr int32_t kHDPathDataFolder = 2;
extern int32_t HDPathMode;

// A file system over a new hard-disk back end for the path; the root of both is the path. The platform's
// hard-disk back end implements it.
FileSystem* MakeHDFileSystem(const String& path);

} // namespace vyk
