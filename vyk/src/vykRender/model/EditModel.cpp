/*
 * Reads editable models from stored chunks and writes them back, either as source records that
 * keep the collision source or as cooked models with collision built from it. Reading goes from
 * the version to the sub-chunks, and the parts are connected last. Both writers emit a version and
 * one container chunk, leaving out the skeleton and attributes when empty. WriteModelFile wraps a
 * source record in a file together with its symbol table.
 */
#include "vykRender/model/EditModel.h"

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/fs/FileChunkOutput.h"
#include "vykRender/model/ModelSubChunks.h"
#include "vykRender/renderdata/ModelChunkReader.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

namespace vyk {

namespace {

// Must stay equal to CookedModel::kVersion, because CookedModel::Read rejects any other number.
constexpr int32_t kCookedVersion = 105;
constexpr uint32_t kSubChunkVersion = 0;
constexpr uint32_t kCollisionModelsVersion = 2;
// The "model" chunk versions whose payload starts with an int32 that means nothing.
constexpr uint32_t kLastUnversionedChunk = 4;
constexpr int32_t kModelFileBuffer = 1 << 20;
// Targets of recorded bigfiles that keep only the collision that collides.
constexpr int32_t kConsoleTargets[] = {2, 3};

} // namespace

EditModel* EditModel::Read(ResourceInput& input, int32_t version, const char* sourceName)
{
    EditModel* model = new EditModel;
    // -1 says that the version is the next int32 of the input; otherwise the caller already knows
    // it and nothing is consumed.
    if (version == -1)
        version = input.ReadInt32();
    // The oldest version has its sub-chunks directly in the input; later ones wrap them in a
    // container. If that container cannot be entered, the result is an empty model, not null.
    if (version == kOldestVersion) {
        model->ReadChunks(input, sourceName);
    } else if (version > kOldestVersion && version <= kVersion) {
        if (input.EnterNextChunk()) {
            model->ReadChunks(input, sourceName);
            input.LeaveChunk();
        }
    } else {
        DebugTrace("ERROR: Unsupported Model Version: %d\n", version);
        delete model;
        return nullptr;
    }
    return model;
}

EditModel* EditModel::ReadModelChunk(ResourceInput& input, uint32_t chunkVersion, const char* sourceName)
{
    if (chunkVersion > kLastUnversionedChunk)
        return Read(input, -1, sourceName);
    // For chunk versions up to 4 the first int32 is skipped and the chunk's own version counts:
    // chunk version 3 calls Read with 3. From 5 on the payload carries the version, hence the -1
    // above.
    input.ReadInt32();
    return Read(input, static_cast<int32_t>(chunkVersion), sourceName);
}

void EditModel::ReadChunks(ResourceInput& input, const char* sourceName)
{
    ModelChunkReader reader(input, "EditModel::ReadChunks", sourceName);
    reader.ForEachSubChunk([&](const ChunkHeader& header) { ReadSubChunk(reader, header); });
    // Waits for all sub-chunks, since the skeleton and attributes may be stored after the render
    // or collision data.
    if (renderData)
        renderData->FinishModel(skeleton, attributes);
    if (collisionData)
        collisionData->SetModelAttributes(attributes);
}

void EditModel::ReadSubChunk(ModelChunkReader& reader, const ChunkHeader& header)
{
    if (ReadSharedModelSubChunk(reader, header, skeleton, renderData, attributes))
        return;
    ModelCollisionHook* collision = ModelCollisionHook::Instance();
    if (header.IdEquals("collmodl") && collision)
        collisionData.reset(collision->ReadSource(reader.Input(), header.version, reader.SourceName()));
}

bool EditModel::WritesCollision(int32_t targetPlatform) const
{
    bool restricted = Args::GetInt("DontLoadExtraCollisionGeom", 0) != 0;
    for (int32_t target : kConsoleTargets)
        restricted = restricted || targetPlatform == target;
    if (!restricted)
        return true;
    if (attributes.GetBool(ModelKeyword::NoCollisionModel))
        return false;
    // On a restricted target NoCollide alone still gives true, because the camera may collide.
    // NoCollide or CameraCollideOnly together with NoCameraCollide gives false, as nothing is left
    // to collide.
    bool noCollide = attributes.GetBool(ModelKeyword::NoCollide) || attributes.GetBool(ModelKeyword::CameraCollideOnly);
    return !(noCollide && attributes.GetBool(ModelKeyword::NoCameraCollide));
}

void EditModel::WriteCooked(ChunkOutput& output, int32_t targetPlatform) const
{
    output.SetLabel("version").WriteInt32(kCookedVersion);
    output.BeginDefaultChunk(kSubChunkVersion);
    if (renderData) {
        output.BeginChunk("rmd", kSubChunkVersion);
        renderData->WriteChunks(output);
        output.EndChunk();
    }
    ModelCollisionHook* collision = ModelCollisionHook::Instance();
    if (collision && collisionData && collisionData->PrimitiveCount() > 0 && WritesCollision(targetPlatform)) {
        std::unique_ptr<CollisionModelChain> chain(collision->BuildFromSource(*collisionData, skeleton));
        // The chunk is begun only once a chain exists, so a null result from the build leaves no
        // empty chunk behind.
        if (chain) {
            output.BeginChunk("collmodc", kCollisionModelsVersion);
            // Default table, count, tables, chain: CookedModel::ReadCollisionModels reads them in
            // exactly this order, so a change here needs one there.
            collisionData->DefaultAttributes().Save(output);
            const Array<KeywordTable>& primitives = collisionData->PrimitiveAttributes();
            output.SetLabel("nPrimAttributes").WriteUInt32(static_cast<uint32_t>(primitives.Count()));
            for (const KeywordTable& table : primitives)
                table.Save(output);
            collision->WriteChain(*chain, output);
            output.EndChunk();
        }
    }
    if (!skeleton.IsEmpty()) {
        output.BeginChunk("modlskel", kSubChunkVersion);
        BoneData::WriteArray(output, skeleton);
        output.EndChunk();
    }
    if (attributes.GetFieldCount() > 0) {
        output.BeginChunk("mdlattr", kSubChunkVersion);
        attributes.Save(output);
        output.EndChunk();
    }
    output.EndChunk();
}

// Unlike WriteCooked, this keeps the collision source whatever the platform or attributes, so that
// Read can restore it.
void WriteModelRecord(const EditModel& model, ChunkOutput& output)
{
    output.SetLabel("version").WriteInt32(EditModel::kVersion);
    output.BeginDefaultChunk(kSubChunkVersion);
    if (model.renderData) {
        output.BeginChunk("rmd", kSubChunkVersion);
        model.renderData->WriteChunks(output);
        output.EndChunk();
    }
    if (model.collisionData) {
        output.BeginChunk("collmodl", model.collisionData->Version());
        model.collisionData->Write(output);
        output.EndChunk();
    }
    if (!model.skeleton.IsEmpty()) {
        output.BeginChunk("modlskel", kSubChunkVersion);
        BoneData::WriteArray(output, model.skeleton);
        output.EndChunk();
    }
    if (model.attributes.GetFieldCount() > 0) {
        output.BeginChunk("mdlattr", kSubChunkVersion);
        model.attributes.Save(output);
        output.EndChunk();
    }
    output.EndChunk();
}

bool WriteModelFile(const char* path, ChunkOutput::Mode mode, const Array<RefCountPtr<EditModel>>& models,
                    SymbolTable* symbols)
{
    if (models.IsEmpty() || !models[0])
        return false;
    SymbolTable ownSymbols;
    SymbolTable* names = symbols ? symbols : &ownSymbols;
    // The model goes to memory first because the file carries the symbol table ahead of it, while
    // the table is handed to the resource output that writes the model. The file is opened only
    // after that, so an empty list touches no file.
    MemChunkOutput memory(mode, kModelFileBuffer, AllocKind::Model);
    ResourceOutput resource(&memory, names);
    resource.BeginChunk("model", EditModel::kVersion);
    WriteModelRecord(*models[0], resource);
    resource.EndChunk();

    bool opened = false;
    FileChunkOutput file(String::FromText(path), mode, &opened);
    if (!opened)
        return false;
    file.BeginChunk("vykfile", 0);
    names->WriteIfNotEmpty(file);
    memory.WriteTo(file);
    file.EndChunk();
    return file.Finish();
}

} // namespace vyk
