#pragma once

#include "vykFile/tables/KeywordTable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/memory/Installed.h"

#include <cstdint>

namespace vyk {

class AnimationInst;
class ChunkOutput;
class Matrix;
class ResourceInput;
class Skeleton;
struct BoneData;

// The collision data of a source model, as the collision system reads it from a "collmodl" chunk.
class CollisionSourceData {
public:
    virtual ~CollisionSourceData() = default;

    virtual int32_t PrimitiveCount() const = 0;
    // The default attribute table and one table per primitive.
    virtual const KeywordTable& DefaultAttributes() const = 0;
    virtual const Array<KeywordTable>& PrimitiveAttributes() const = 0;
    // Makes the data share the model's attribute table.
    virtual void SetModelAttributes(const KeywordTable& attributes) = 0;
    // The "collmodl" chunk version its writer uses, and its payload; true when the payload could not be
    // written whole.
    virtual uint32_t Version() const = 0;
    virtual bool Write(ChunkOutput& output) const = 0;
};

// The first of a chain of built collision models; deleting it deletes the chain.
class CollisionModelChain {
public:
    virtual ~CollisionModelChain() = default;
};

// How model files reach the collision system, which lives above them. With no hook installed the
// collision chunks of model files are skipped like unknown ones, and cooking writes no collision. The
// installer keeps the hook alive while it is installed.
class ModelCollisionHook : public Installed<ModelCollisionHook> {
public:
    virtual ~ModelCollisionHook() = default;

    // Reads a "collmodl" payload of that version; null when it holds nothing. sourceName names the file in
    // messages.
    virtual CollisionSourceData* ReadSource(ResourceInput& input, uint32_t version, const char* sourceName) = 0;
    // Builds the collision models of a source; null when it has no primitives.
    virtual CollisionModelChain* BuildFromSource(const CollisionSourceData& source, const Array<BoneData>& joints) = 0;
    // The chain in its stored form: int32 count, then each model.
    virtual void WriteChain(const CollisionModelChain& chain, ChunkOutput& output) = 0;
    // Reads the stored chain with the attribute tables read before it; null for a count of 0 or a damaged
    // chain, which is reported naming sourceName.
    virtual CollisionModelChain* ReadChain(ResourceInput& input, const KeywordTable& defaultAttributes,
                                           const Array<KeywordTable>& primitiveAttributes, const char* sourceName) = 0;
    // Draws the collision geometry of a drawn model for debugging, placed and posed as the model's instance.
    virtual void DebugDraw(const CollisionModelChain& /*chain*/, const Matrix& /*transform*/, uint16_t /*drawFlags*/,
                           AnimationInst* /*skeletonInstance*/, const Skeleton* /*skeleton*/,
                           int32_t /*collisionDrawFlags*/)
    {
    }
};

} // namespace vyk
