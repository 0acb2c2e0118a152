#pragma once

namespace vyk {

class ChunkOutput;
class KeywordTable;
class ResourceInput;

// The "flagarr" form of an attribute table, which older model files carry in place of "mdlattr": int16
// presence, int16 unused, then, when the presence is above 0, the table in its chunk form. Both answer
// true for success, as the table's own chunk routines do.
class FlagTable {
public:
    // Clears the table, then reads the payload into it; false when the table's chunk cannot be loaded.
    static bool Read(KeywordTable& table, ResourceInput& input, const char* sourceName = nullptr);
    // Writes int16 1 and the table, whose chunk header lands after two bytes of padding; answers what the
    // table's write answered.
    static bool Write(const KeywordTable& table, ChunkOutput& output);
};

} // namespace vyk
