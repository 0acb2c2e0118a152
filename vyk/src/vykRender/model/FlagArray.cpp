/*
 * Reads the int16 prefix, then hands the rest to the table's own loader; a count of zero or less
 * succeeds with the table left cleared.
 */
#include "vykRender/model/FlagArray.h"

#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/tables/KeywordTable.h"

#include <cstdint>

namespace vyk {

bool FlagArray::Read(KeywordTable& table, ResourceInput& input, const char* sourceName)
{
    table.Clear();
    int16_t count = input.ReadInt16();
    input.ReadInt16();
    if (count <= 0)
        return true;
    return table.Load(input, sourceName);
}

} // namespace vyk
