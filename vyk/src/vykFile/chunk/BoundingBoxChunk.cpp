/*
 * Writes and reads a bounding box field by field in one shared order, so a change on one side
 * needs its match on the other; the operators forward to the named functions and return the stream
 * for chaining.
 */
#include "vykFile/chunk/BoundingBoxChunk.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykSys/math/Box.h"

namespace vyk {

void WriteBoundingBox(ChunkOutput& output, const BoundingBox& box)
{
    output.WriteInt32(box.empty ? 1 : 0).WriteVec3(box.min).WriteVec3(box.max);
}

void ReadBoundingBox(ResourceInput& input, BoundingBox& box)
{
    box.empty = input.ReadInt32() != 0;
    input.ReadVec3(box.min);
    input.ReadVec3(box.max);
}

ChunkOutput& operator<<(ChunkOutput& output, const BoundingBox& box)
{
    WriteBoundingBox(output, box);
    return output;
}

ResourceInput& operator>>(ResourceInput& input, BoundingBox& box)
{
    ReadBoundingBox(input, box);
    return input;
}

} // namespace vyk
