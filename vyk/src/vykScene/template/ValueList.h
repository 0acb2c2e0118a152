#pragma once

#include "vykScene/template/TemplateValue.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

// The binary value list shared by actor records and tune value files: entries one after the other, each
// its path (NUL-terminated, padded to 4 bytes), its kind (int32) and its value (4 bytes, or a string with
// its NUL padded to 4). Only kind, word and text travel; positions are 4-aligned from the list's start.
// An empty block when the values are empty.
Array<uint8_t> WriteValueList(const TemplateValues& values);
// Reads the entries into values, a later path replacing an earlier one. An entry cut by the end of the
// bytes, or a path or text without its NUL, stops the read with a message naming the source: false, with
// the entries before it kept.
bool ReadValueList(const uint8_t* bytes, int32_t length, TemplateValues& values, const String& source);

// Makes target a copy of base with target's own entries on top.
void OverlayValues(const TemplateValues& base, TemplateValues& target);

} // namespace vyk
