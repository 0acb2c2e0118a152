#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class ScriptNameTable;

// The pair of script name ids a region uses for a script name.
struct ScriptIds {
    int16_t lowerId = 0;
    int16_t casedId = 0;
};

// The name made fit for a script identifier (leading non-letters and trailing blanks, tabs and line ends
// dropped, every other character that is no ASCII letter or digit made '_'), interned as it is and lower-cased.
ScriptIds ScriptIdentifier(const String& name, ScriptNameTable& names);

} // namespace vyk
