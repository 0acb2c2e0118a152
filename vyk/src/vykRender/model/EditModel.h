#pragma once

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/model/ModelCollisionHook.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <memory>

namespace vyk {

class ModelChunkReader;
class ResourceInput;
class SymbolTable;
struct ChunkHeader;

// A model as read from its source file: render data (built from a mesh or read as elements), collision
// data, joints and the model attribute table. It lives while its importer cooks it.
class EditModel : public TaggedRefCount<AllocKind::Model> {
public:
    // The record versions read; the writer writes the last.
    static constexpr int32_t kOldestVersion = 3;
    static constexpr int32_t kVersion = 5;

    // Reads a model record of version 3 (its sub-chunks follow directly), 4 or 5 (inside one wrapper
    // chunk). version -1 reads the version as an int32 first. Null for another version.
    static EditModel* Read(ResourceInput& input, int32_t version, const char* sourceName = nullptr);
    // The payload of a "model" chunk of that header version: up to 4 the payload's first int32 is skipped
    // and the header version used, later ones carry their record version in that int32.
    static EditModel* ReadModelChunk(ResourceInput& input, uint32_t chunkVersion, const char* sourceName = nullptr);

    // Reads the model sub-chunks of the current chunk, then finishes the render data (joints, attributes,
    // translucent layers) and gives the collision data the attribute table. The first render data read,
    // from a mesh with vertices or from elements, stays; a later "modlskel" or attribute table replaces the
    // earlier one.
    void ReadChunks(ResourceInput& input, const char* sourceName = nullptr);

    // The cooked payload: version 105, then a "default" chunk with "rmd", the collision models (see
    // WritesCollision), "modlskel" when there are joints and "mdlattr" when there are attributes.
    void WriteCooked(ChunkOutput& output, int32_t targetPlatform) const;
    // Whether cooking for that target writes collision. Bigfiles for target platforms 2 and 3, and any
    // cooking under the option "DontLoadExtraCollisionGeom", leave it out of models that collide with
    // nothing: "NoCollisionModel", or "NoCollide" or "CameraCollideOnly" together with "NoCameraCollide".
    bool WritesCollision(int32_t targetPlatform) const;

    RefCountPtr<RenderModelData> renderData;
    std::unique_ptr<CollisionSourceData> collisionData;
    Array<BoneData> skeleton{AllocKind::Model};
    KeywordTable attributes;

private:
    void ReadSubChunk(ModelChunkReader& reader, const ChunkHeader& header);
};

// The payload of a "model" chunk of version 5 (the caller opens and closes the chunk): int32 5, then a
// "default" chunk with "rmd", "collmodl", "modlskel" and "mdlattr", each only when the model has it.
void WriteModelRecord(const EditModel& model, ChunkOutput& output);

// Writes a chunk file of the first model of the list: "vykfile" holding the symbol list and the "model"
// chunk. The names are numbered in symbols (a table of its own when null). False for an empty list or a
// file that cannot be written.
bool WriteModelFile(const char* path, ChunkOutput::Mode mode, const Array<RefCountPtr<EditModel>>& models,
                    SymbolTable* symbols = nullptr);

} // namespace vyk
