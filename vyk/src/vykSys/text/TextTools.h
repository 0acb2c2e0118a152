#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

// Small clean-ups for names and values read from data files. None of them depends on the locale.

// 'A' to 'Z' become 'a' to 'z' in place; other bytes stay. Null does nothing.
void LowerCaseAscii(char* text);
void MakeLowerCase(vyk::String& text);
// The value 0 to 15 of a hexadecimal digit of either case; -1 for any other character or code unit.
int HexDigit(uint32_t c);
// Removes leading and trailing blanks, tabs, line ends, vertical tabs and form feeds.
void TrimWhitespace(vyk::String& text);
// Removes the first ',' and then the first ';' (only the first of each); with the flag, every '_'
// becomes ' '.
void CleanToken(vyk::String& text, bool underscoresToSpaces);
// Reads "key=value" pieces separated by blanks, tabs and line ends into the map; a later pair replaces
// an earlier one with the same key. Pieces without '=', or with an empty key or value, are skipped.
void ParseKeyValuePairs(const vyk::String& text, vyk::Map<vyk::String, vyk::String>& pairs);
