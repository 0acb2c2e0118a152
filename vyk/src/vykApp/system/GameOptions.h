#pragma once

#include "vykSys/text/String.h"

// Values derived from the options.

namespace vyk {

// Turns a level's file path into its resource name; the resource manager installs its own. Without
// one, the path is the name.
using ResourceNameOfPath = String (*)(const String& path);
void SetResourceNameOfPath(ResourceNameOfPath convert);

} // namespace vyk

// The option "Volume" followed directly by the option "basePath", lower-cased.
vyk::String OptionDataPath();

// The level to start: the option "Level", or the first command-line word when that does not start with
// '-' (then fromCommandLine is set). Backslashes become '/'; "name C:/path" (a short name, white space, an
// absolute path with a drive) keeps the path alone; a level ending in ".big" sets bigfile. The name is
// the level's resource name without its extension, lower-cased.
void LevelCommandLine(vyk::String* name, bool* fromCommandLine, bool* bigfile);
vyk::String LevelName();
bool LevelFromCommandLine();
bool LevelIsBigfile();
