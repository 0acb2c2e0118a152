/*
 * Reads and writes an attribute table behind a presence prefix. Write emits only the first int16,
 * and the padding before the table's chunk fills the second, which Read skips.
 */
#include "vykRender/model/FlagTable.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/tables/KeywordTable.h"

#include <cstdint>

namespace vyk {

bool FlagTable::Read(KeywordTable& table, ResourceInput& input, const char* sourceName)
{
    table.Clear();
    int16_t present = input.ReadInt16();
    input.ReadInt16();
    if (present <= 0)
        return true;
    return table.Load(input, sourceName);
}

bool FlagTable::Write(const KeywordTable& table, ChunkOutput& output)
{
    output.WriteInt16(1);
    return table.Save(output);
}

} // namespace vyk
