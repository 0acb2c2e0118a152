#pragma once

#include "vykSys/text/String.h"

// The folders a user's files go to, as the desktop's base-directory conventions name them, and the few
// folder operations the program needs on them. Paths use '/' and never end with one (but "/" itself).
namespace vyk::UserFolders {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty when neither is set.
String ConfigHome();
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when neither is set.
String DataHome();
// $TMPDIR when it is an absolute path, else "/tmp".
String TempFolder();
// $XDG_RUNTIME_DIR when it is an absolute path, else empty.
String RuntimeFolder();

// Makes the folder and every missing one above it; true when it is a folder afterwards.
bool MakeFolders(const String& path);
// Whether a file can be made in the folder: creates "dirtest.dat" there and deletes it again.
bool CanWriteIn(const String& folder);
// Removes a file; true when it is gone afterwards.
bool RemoveFile(const String& path);

} // namespace vyk::UserFolders
