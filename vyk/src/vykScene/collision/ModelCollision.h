#pragma once

#include "vykRender/model/ModelCollisionHook.h"
#include "vykSys/memory/Service.h"

namespace vyk {

// The collision side of model files: reads and builds the collision data of model sources, writes and
// reads the cooked chains and draws them for debugging. Installed as the model files' collision hook for
// as long as it exists; it must be made before any model is loaded.
class ModelCollision final : public ModelCollisionHook, public Service<ModelCollision, AllocKind::CollMisc, "ModelCollision"> {
public:
    // The service, as the engine's list makes it; the model readers reach it as the installed hook.
    using Service<ModelCollision, AllocKind::CollMisc, "ModelCollision">::Instance;

    ModelCollision();
    ~ModelCollision() override;
    ModelCollision(const ModelCollision&) = delete;
    ModelCollision& operator=(const ModelCollision&) = delete;

    CollisionSourceData* ReadSource(ResourceInput& input, uint32_t version, const char* sourceName) override;
    // One model per joint that has primitives when the model has joints, else one model.
    CollisionModelChain* BuildFromSource(const CollisionSourceData& source, const Array<BoneData>& joints) override;
    void WriteChain(const CollisionModelChain& chain, ChunkOutput& output) override;
    CollisionModelChain* ReadChain(ResourceInput& input, const KeywordTable& defaultAttributes,
                                   const Array<KeywordTable>& primitiveAttributes, const char* sourceName) override;
    void DebugDraw(const CollisionModelChain& chain, const Matrix& transform, uint16_t drawFlags,
                   AnimationInst* skeletonInstance, const Skeleton* skeleton, int32_t collisionDrawFlags) override;
};

} // namespace vyk
