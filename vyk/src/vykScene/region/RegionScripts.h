#pragma once

#include "vykScene/template/ScriptIdentifier.h"
#include "vykSys/text/String.h"

#include <cstdint>

class RegionDBase;

namespace vyk {
class PackageSource;
} // namespace vyk

// The package every region package imports, whose script names markers must not take.
inline constexpr char kCreaturesPackage[] = "creatures";

// The script types a region keeps for its actors in its own package, and its ".gos" export file. A region
// package's types are named after their actors and derive from the script class of the actor's template.

// Adds to the package the type "nodelete script <ids> : <base> { }" and compiles it alone; a type that
// does not compile stays in the source uncompiled, with the compiler's log printed.
void RebuildRegionScript(vyk::ScriptIds ids, int32_t baseNameId, int32_t packageNameId);
// Removes the script type from the package's source; nothing when there is none.
void RemoveRegionScript(uint16_t scriptId, int32_t packageNameId);
// Editing: every reference to the script oldName in the package's scripts (script reference members, string
// members and string constants naming it) is made to name newName; each script changed is to be compiled again.
void RenameScriptReferences(const vyk::String& oldName, const vyk::String& newName, int32_t packageNameId);
// The last "/"-separated piece of a script value: "creatures/Gate_Keeper" names Gate_Keeper.
vyk::String LastScriptComponent(const vyk::String& value);

// Reads the region's ".gos" file (see ImportScriptText); a file that cannot be read is reported.
void ImportScriptPackage(RegionDBase& region);
// Every script of the text, the later of one name winning, takes the place of the definition of the source's
// type of its name, which is to be compiled again; scripts without a type in the source are ignored. A text
// with a script that does not parse changes nothing: false, reported. fileIndex: the script manager's index
// of the file the text came from, -1 for none.
bool ImportScriptText(vyk::PackageSource& source, const char* text, int32_t fileIndex);
