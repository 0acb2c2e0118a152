/*
 * Turns a free-form name into a script identifier and interns both of its spellings.
 */
#include "vykScene/template/ScriptIdentifier.h"

#include "vykScript/core/ScriptNameTable.h"
#include "vykSys/chars/CharClass.h"
#include "vykSys/text/TextTools.h"

namespace vyk {

ScriptIds ScriptIdentifier(const String& name, ScriptNameTable& names)
{
    uint32_t start = 0;
    // A name without an ASCII letter gives an empty identifier, which is interned like any other.
    while (start < name.Length() && !IsAsciiLetter(name[start]))
        ++start;
    uint32_t end = name.Length();
    while (end > start && (name[end - 1] == ' ' || name[end - 1] == '\t' || name[end - 1] == '\r' ||
                           name[end - 1] == '\n'))
        --end;
    String identifier;
    for (uint32_t i = start; i < end; ++i) {
        const char c = IsAsciiLetter(name[i]) || IsAsciiDigit(name[i]) ? name[i] : '_';
        identifier.AppendText(&c, 1);
    }
    ScriptIds ids;
    // The cased spelling goes first, since MakeLowerCase changes identifier in place: "9 Big-Dog "
    // gives Big_Dog, then big_dog.
    ids.casedId = int16_t(names.Intern(identifier));
    MakeLowerCase(identifier);
    ids.lowerId = int16_t(names.Intern(identifier));
    return ids;
}

} // namespace vyk
