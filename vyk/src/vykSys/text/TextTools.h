#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/text/String.h"

#include <cstdint>

// Small clean-ups for names and values read from data files. None of them depends on the locale.

// 'A' to 'Z' become 'a' to 'z' in place; other bytes stay. Null does nothing.
void LowerCaseAscii(char* text);
void MakeLowerCase(vyk::String& text);
// A lower-cased copy of the text.
vyk::String LowerCased(const vyk::String& text);
// Removes leading and trailing blanks, tabs, line ends, vertical tabs and form feeds.
void TrimWhitespace(vyk::String& text);
// Removes the first ',' and then the first ';' (only the first of each); with the flag, every '_'
// becomes ' '.
void CleanToken(vyk::String& text, bool underscoresToSpaces);
// Reads "key=value" pieces separated by blanks, tabs and line ends into the map; a later pair replaces
// an earlier one with the same key. Pieces without '=', or with an empty key or value, are skipped.
void ParseKeyValuePairs(const vyk::String& text, vyk::Map<vyk::String, vyk::String>& pairs);

// Numbers read as atoi and atof read them in the "C" locale, from length characters of text: blanks and a
// sign first, then as much of a number as there is; no number at all gives 0.
// Beyond the 32-bit range the integer sticks at the nearer end.
int32_t ReadLeadingInteger(const char* text, int32_t length);
// A value beyond the float range becomes an infinity, one too small for it 0. A "0x" or "0X" after the
// sign starts a hexadecimal number, with a binary exponent after "p"; without hexadecimal digits after it
// the number is the 0 before the "x".
float ReadLeadingFloat(const char* text, int32_t length);
// The same numbers read as sscanf's "%d" and "%f" read them: true with the value when a number starts the
// text (after blanks and a sign), false with the value unchanged when none does.
bool ScanInteger(const char* text, int32_t length, int32_t& value);
bool ScanFloat(const char* text, int32_t length, float& value);
