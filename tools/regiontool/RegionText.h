#pragma once

// The texts regiontool reads and writes: lines of values ("path kind value") and regions.
//
// A region's text: its name, its cell groups, then its actors, each with its position, its rotation and
// its values. Blank lines and lines starting with '#' are skipped; names are taken as written.
//
//   region testcrypt
//   cellgroup testcrypt
//   actor levelkeeper keeper
//   position 0 0 0
//   rotation 0 0 0
//   levelkeeperintro.flags int32 1
//
// Kinds: int16, int32, float, struct, array, count, char, string, enum, enumerator (or their numbers 1 to
// 10). Integers may be written in decimal or with "0x"; floats are written back exactly ("%.9g").

#include "vykScene/template/TemplateValue.h"

#include <string>

class RegionDBase;

namespace regiontext {

// One line into values; false, with a message naming the place, when it cannot be read.
bool ParseLine(const std::string& line, const std::string& where, vyk::TemplateValues& values);
// Every line of the text; false when one cannot be read (the others are still taken).
bool ParseText(const std::string& text, const std::string& source, vyk::TemplateValues& values);
std::string TextOf(const vyk::TemplateValues& values);

// The region of the text into an empty database; false, with messages naming the lines, when a line
// cannot be read or an actor is refused.
bool ParseRegion(const std::string& text, const std::string& source, RegionDBase& region);
// The text of a database: ParseRegion of it gives the same database.
std::string RegionTextOf(RegionDBase& region);
// The region file of a database into file; false, with a message naming target, when the region does not
// fit a region file. And a database of a region file's bytes (false when the file has faults).
bool RegionFileOf(RegionDBase& region, const std::string& target, std::string& file);
bool ReadRegionFile(const std::string& bytes, const std::string& source, RegionDBase& region);

} // namespace regiontext
