/*
 * Handles the sub-chunks common to source and cooked model records, one call per chunk header,
 * with the results gathering in the caller's joints, render data and attributes. The return value
 * tells whether the id was recognised, not whether anything was stored.
 */
#include "vykRender/model/ModelSubChunks.h"

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/model/FlagTable.h"
#include "vykRender/model/SourceMesh.h"
#include "vykRender/renderdata/ModelChunkReader.h"
#include "vykRender/renderdata/RenderModelData.h"

namespace vyk {

bool ReadSharedModelSubChunk(ModelChunkReader& reader, const ChunkHeader& header, Array<BoneData>& joints,
                             RefCountPtr<RenderModelData>& renderData, KeywordTable& attributes)
{
    ResourceInput& input = reader.Input();
    const char* sourceName = reader.SourceName();
    if (header.IdEquals("modlskel")) {
        reader.ReadJoints(joints);
    } else if (header.IdEquals("rendmodl")) {
        // ReadRenderData gives null for a mesh without vertices, so a later chunk can still supply
        // the render data.
        if (!renderData)
            renderData = SourceMesh::ReadRenderData(input, header.version, sourceName);
    } else if (header.IdEquals("rmd")) {
        if (!renderData) {
            renderData = new RenderModelData;
            renderData->ReadChunks(input, sourceName);
        }
    } else if (header.IdEquals("flagarr")) {
        // Reading into a fresh table makes the assignment replace every earlier attribute.
        KeywordTable table;
        FlagTable::Read(table, input, sourceName);
        attributes = table;
    } else if (header.IdEquals("mdlattr")) {
        attributes.Load(input, sourceName);
    } else {
        return false;
    }
    return true;
}

} // namespace vyk
