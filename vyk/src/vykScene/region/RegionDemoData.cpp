/*
 * Reads and writes the region's demo record; Read and Write must keep one field order, since the
 * payload carries no labels.
 */
#include "vykScene/region/RegionDemoData.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"

void RegionDemoData::Read(vyk::ResourceInput& input)
{
    flag = input.ReadInt16() != 0;
    for (vyk::String& name : names)
        input.ReadString(name);
}

void RegionDemoData::Write(vyk::ChunkOutput& output) const
{
    output.WriteInt16(flag ? 1 : 0);
    for (const vyk::String& name : names)
        output.WriteString(name);
}
