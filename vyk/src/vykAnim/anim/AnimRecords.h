#pragma once

namespace vyk {

class AnimationSystem;
class AnimFuncLookup;
class ChunkOutput;
class ResourceInput;
struct AnimTables;

// The body of a compiled animation's written form: its tables, record by record, every kind of record
// described once and read and written by that one description. References stay the numbers they are
// written as, functions go by their lookup numbers, reels and user data by their own forms, and sound and
// effect arguments by name: the reader keeps those names in the data's readArgNames, for the caller to
// look up, and the writer writes them back as they were read.
class AnimRecords {
public:
    // Fills empty data. False for damaged data, which may then be partly filled, user-data objects
    // included.
    static bool Read(ResourceInput& input, AnimationSystem& system, AnimTables& data);
    static void Write(ChunkOutput& out, const AnimFuncLookup& lookup, const AnimTables& data);
};

} // namespace vyk
