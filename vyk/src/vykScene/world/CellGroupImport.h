#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class ResourceInput;

// A model of the group being imported that names a resource (a texture) that could not be found.
struct MissingResource {
    int32_t modelIndex;
    Symbol name;
};

// Converts the payload of a source "cellgrup" chunk (the input positioned at it) into the cooked form: the
// prefix and content version copied, every model read from its source record and written cooked for the
// platform, every reel repacked without its name, every other sub-chunk copied byte for byte. Models that
// name a missing resource are appended to missing. False, with the reason in error, when the payload is
// of another version or a model array cannot be read; what was written before stays in the output, for
// the caller to discard. fileName names the file in messages.
bool CellGroupSourceReader(ResourceInput& input, ChunkOutput& output, int32_t platform, const char** error,
                           const char* fileName, Array<MissingResource>& missing);

} // namespace vyk
