#pragma once

namespace vyk {

class KeywordTable;
class ResourceInput;

// The "flagarr" form of an attribute table, which older model files carry in place of "mdlattr": int16
// count, int16 unused, then, when the count is above 0, the table in its chunk form.
class FlagArray {
public:
    // Clears the table, then reads the payload into it; false when the table's chunk cannot be loaded.
    static bool Read(KeywordTable& table, ResourceInput& input, const char* sourceName = nullptr);
};

} // namespace vyk
