#pragma once

namespace vyk {

class ChunkOutput;
class ResourceInput;
struct BoundingBox;

// The chunk form of a BoundingBox, inside any payload: an int32 empty flag (1 empty, 0 not), then min and
// max as six floats. The corners are written and read whatever the flag says.
void WriteBoundingBox(ChunkOutput& output, const BoundingBox& box);
// Any flag other than 0 reads as empty.
void ReadBoundingBox(ResourceInput& input, BoundingBox& box);

ChunkOutput& operator<<(ChunkOutput& output, const BoundingBox& box);
ResourceInput& operator>>(ResourceInput& input, BoundingBox& box);

} // namespace vyk
