#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

class KeywordTable;
class ModelChunkReader;
class RenderModelData;
struct BoneData;
struct ChunkHeader;

// Reads the sub-chunks that source and cooked model records both hold: "modlskel" replaces the joints,
// "rendmodl" (a mesh) and "rmd" (elements) supply the render data unless some is already read, and
// "flagarr" and "mdlattr" replace the attribute table. False, nothing read, for any other chunk: the
// collision chunks differ between the two records.
bool ReadSharedModelSubChunk(ModelChunkReader& reader, const ChunkHeader& header, Array<BoneData>& joints,
                             RefCountPtr<RenderModelData>& renderData, KeywordTable& attributes);

} // namespace vyk
