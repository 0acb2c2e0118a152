/*
 * Rebuilds a cooked model from its stored payload. Load creates the object and Read fills it: the
 * version check comes first, then one container whose sub-chunks are told apart by id. Render data
 * is finished only after the whole container has been read, because joints and attributes may come
 * after it.
 */
#include "vykRender/model/CookedModel.h"

#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/model/ModelSubChunks.h"
#include "vykRender/renderdata/ModelChunkReader.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

// The least a stored keyword table takes: its chunk header.
constexpr uint32_t kMinTableBytes = ChunkHeader::kSize;

} // namespace

CookedModel* CookedModel::Load(ResourceInput& input, const char* sourceName)
{
    CookedModel* model = new CookedModel;
    if (!model->Read(input, sourceName)) {
        delete model;
        return nullptr;
    }
    return model;
}

bool CookedModel::Read(ResourceInput& input, const char* sourceName)
{
    if (input.ReadInt32() != kVersion) {
        DebugPrint("old cooked model version - must rebuild bigfile\n");
        return false;
    }
    // A missing container is not an error: the model stays empty and the read succeeds.
    if (!input.EnterNextChunk())
        return true;
    ModelChunkReader reader(input, "CookedModel::Read", sourceName);
    reader.ForEachSubChunk([&](const ChunkHeader& header) { ReadSubChunk(reader, header); });
    if (renderData)
        renderData->FinishModel(joints, attributes);
    input.LeaveChunk();
    return true;
}

void CookedModel::ReadSubChunk(ModelChunkReader& reader, const ChunkHeader& header)
{
    if (ReadSharedModelSubChunk(reader, header, joints, renderData, attributes))
        return;
    ModelCollisionHook* collision = ModelCollisionHook::Instance();
    if (header.IdEquals("collmodc") && collision)
        ReadCollisionModels(reader, *collision);
    else
        DebugTrace("Unrecognized Chunk Type in CookedModel Read\n");
}

void CookedModel::ReadCollisionModels(ModelChunkReader& reader, ModelCollisionHook& hook)
{
    ResourceInput& input = reader.Input();
    collisionAttributes.Load(input, reader.SourceName());
    uint32_t count = input.ReadUInt32();
    // A count too large for the chunk, at one header per table, ends the read before any table is
    // added and leaves collisionModels as it was.
    if (!reader.CountFits(count, kMinTableBytes))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        primitiveAttributes.Add(KeywordTable());
        primitiveAttributes.Last().Load(input, reader.SourceName());
    }
    // ReadChain is given both sets of tables, so it must come after they are loaded.
    collisionModels.reset(hook.ReadChain(input, collisionAttributes, primitiveAttributes, reader.SourceName()));
}

} // namespace vyk
