#include "vykScene/world/CellGroupImport.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/texture/PixmapManager.h"
#include "vykScene/world/CellGroupData.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

constexpr char kReelChunkId[] = "animreel";

// The last resource a model read could not find, and forgetting it.
Symbol TakeLastMissingResource()
{
    PixmapManager* pixmaps = PixmapManager::Instance();
    if (!pixmaps)
        return Symbol();
    Symbol missing = pixmaps->LastMissingResource();
    pixmaps->SetLastMissingResource(Symbol());
    return missing;
}

bool ConvertModels(ResourceInput& input, ChunkOutput& output, int32_t platform, const char** error,
                   const char* fileName, Array<MissingResource>& missing)
{
    const int32_t count = input.ReadInt32();
    output.WriteInt32(count);
    // Each model record starts with its int32 version.
    if (!RecordCountFits(input, count, 4)) {
        *error = "Damaged model array";
        return false;
    }
    ModelManager* models = ModelManager::Instance();
    for (int32_t i = 0; i < count; ++i) {
        TakeLastMissingResource();
        RefCountPtr<EditModel> model = EditModel::Read(input, -1, fileName);
        // A model that cannot be read leaves the rest of the array out of step: nothing after it can be
        // trusted.
        if (!model) {
            *error = "Damaged model record";
            return false;
        }
        const Symbol absent = TakeLastMissingResource();
        if (!absent.IsEmpty())
            missing.Add({i, absent});
        if (models)
            models->AddCellModel(*model, platform, i, absent);
        model->WriteCooked(output, platform);
    }
    return true;
}

// The reel of one "animreel" chunk repacked without its name; null when it cannot be read or built.
RefCountPtr<AnimReelChunk> ConvertReel(ResourceInput& input, const char* fileName)
{
    ChunkHeader header;
    if (!input.ReadHeader(header) || !input.EnterChunkHeader(header))
        return RefCountPtr<AnimReelChunk>();
    RefCountPtr<AnimReelChunk> converted;
    if (header.IdEquals(kReelChunkId)) {
        RefCountPtr<AnimReelChunk> source = AnimReelChunk::Read(input, -1);
        if (source && source->CheckBuildable(fileName)) {
            RefCountPtr<AnimReel> reel(new AnimReel(*source, Symbol(), nullptr));
            converted = AnimReelChunk::FromReel(*reel);
        }
    }
    input.LeaveChunk();
    return converted;
}

// A reel that fails to convert keeps its place as an empty reel, so that the count written is the count of
// reels that follow and the markers' reel indices after it still meet their reels.
bool ConvertReels(ResourceInput& input, ChunkOutput& output, const char** error, const char* fileName)
{
    const int32_t count = input.ReadInt32();
    output.WriteInt32(count);
    if (!RecordCountFits(input, count, ChunkHeader::kSize)) {
        *error = "Damaged reel array";
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        RefCountPtr<AnimReelChunk> reel = ConvertReel(input, fileName);
        if (!reel || !reel->Write(output)) {
            DebugPrint("Unable to convert cellgroup animreelchunk to animreel: reel %d of '%s' stays empty\n", i,
                       fileName);
            AnimReelChunk().Write(output);
        }
    }
    return true;
}

} // namespace

bool CellGroupSourceReader(ResourceInput& input, ChunkOutput& output, int32_t platform, const char** error,
                           const char* fileName, Array<MissingResource>& missing)
{
    input.ReadInt16();
    output.WriteInt16(0);
    const int16_t format = input.ReadInt16();
    output.WriteInt16(format);
    if (format != CellGroupData::kFormatVersion) {
        *error = "Unsupported version";
        return false;
    }
    const int32_t content = input.ReadInt32();
    output.WriteInt32(content);
    if (content != CellGroupData::kContentVersion) {
        *error = "Unsupported version";
        return false;
    }
    ChunkHeader header;
    while (input.ReadHeader(header) && input.EnterChunkHeader(header)) {
        output.BeginChunkHeader(header);
        bool converted = true;
        if (header.IdEquals(CellGroupData::kModelsId))
            converted = ConvertModels(input, output, platform, error, fileName, missing);
        else if (header.IdEquals(CellGroupData::kReelsId))
            converted = ConvertReels(input, output, error, fileName);
        else
            output.CopyFrom(input);
        input.LeaveChunk();
        output.EndChunk();
        if (!converted)
            return false;
    }
    return true;
}

} // namespace vyk
