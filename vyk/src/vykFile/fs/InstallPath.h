#pragma once

#include "vykSys/text/String.h"

namespace vyk {

// The folder the game is installed in; its "data" folder holds the data files, and the file layer takes
// every data name below it. Set at start-up from the settings; empty (the default) takes "data" in the
// working directory. Backslashes become '/' and one trailing '/' is dropped. False, with a message and
// the path left as it was, when the path is too long.
bool SetInstallPath(const char* path);
const char* InstallPath();
// "<install path>/data", or "data" while the install path is empty.
String DataFolder();

} // namespace vyk
