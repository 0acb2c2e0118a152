#pragma once

// Tests that install a scratch folder as the game's folder, and read its "data" folder through a file
// system manager, put the process back as it was with this.

#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/PosixHDFileSystem.h"

// Takes down the file system manager, when there is one, and returns the install path and the path mode
// to their defaults.
inline void LeaveScratchInstall()
{
    if (vyk::FileSystemManager::Instance())
        vyk::DeleteFileSystemManager();
    vyk::SetInstallPath("");
    vyk::HDPathMode = vyk::kHDPathDataFolder;
}
