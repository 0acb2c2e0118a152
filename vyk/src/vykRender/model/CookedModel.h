#pragma once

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
struct ChunkHeader;

// A model as stored in cooked resource files and bigfiles: its render data, collision attribute tables
// and collision models, joints and model attributes. It lives until a model is made from it.
class CookedModel : public TaggedRefCount<AllocKind::Model> {
public:
    static constexpr int32_t kVersion = 105;

    // A new model read from the payload; null, after the message, when its version is not kVersion.
    static CookedModel* Load(ResourceInput& input, const char* sourceName = nullptr);
    // Reads the payload: int32 version, then a container chunk (any id) of sub-chunks. False, with
    // "old cooked model version - must rebuild bigfile", for a version other than kVersion. The first
    // "rmd" or "rendmodl" supplies the render data; "flagarr" and "mdlattr" replace the attributes; empty
    // and unknown sub-chunks are skipped. Render data read is finished with the joints and attributes.
    bool Read(ResourceInput& input, const char* sourceName = nullptr);

    // Hands the collision models to whoever keeps them; a chain nobody takes goes with the cooked model.
    CollisionModelChain* TakeCollisionModels() { return collisionModels.release(); }

    RefCountPtr<RenderModelData> renderData;
    KeywordTable collisionAttributes;
    Array<KeywordTable> primitiveAttributes{AllocKind::Model};
    std::unique_ptr<CollisionModelChain> collisionModels;
    Array<BoneData> joints{AllocKind::Model};
    KeywordTable attributes;

private:
    void ReadSubChunk(ModelChunkReader& reader, const ChunkHeader& header);
    void ReadCollisionModels(ModelChunkReader& reader, ModelCollisionHook& hook);
};

} // namespace vyk
