#pragma once

#include "vykSys/text/String.h"

// The folders a user's files go to, as the desktop's base-directory conventions name them. Paths use '/'
// and never end with one (but "/" itself). What is done in them goes through platform/files.
namespace vyk::UserFolders {

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty when neither is set to an
// absolute path (a relative HOME counts as unset).
String ConfigHome();
// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty as ConfigHome.
String DataHome();
// $TMPDIR when it is an absolute path, else "/tmp".
String TempFolder();
// $XDG_RUNTIME_DIR when it is an absolute path, else empty.
String RuntimeFolder();

} // namespace vyk::UserFolders
