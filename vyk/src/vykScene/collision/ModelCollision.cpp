/*
 * Serves as the model files' collision hook, turning what they hold into CollisionModel chains and
 * back. Source data passes through two steps, read into a CollisionData and then built into a
 * chain, while cooked chains are written, read and drawn by CollisionModel itself. Construction
 * installs the object as the hook.
 */
#include "vykScene/collision/ModelCollision.h"

#include "vykRender/renderdata/RenderModelElements.h"
#include "vykScene/collision/CollisionData.h"
#include "vykScene/collision/CollisionModel.h"

namespace vyk {

ModelCollision::ModelCollision()
{
    ModelCollisionHook::SetInstance(this);
}

ModelCollision::~ModelCollision()
{
    // Another instance may have installed itself since; clearing the hook only when it is still
    // this one leaves the newer one in place.
    if (ModelCollisionHook::Instance() == this)
        ModelCollisionHook::SetInstance(nullptr);
}

CollisionSourceData* ModelCollision::ReadSource(ResourceInput& input, uint32_t version, const char* sourceName)
{
    CollisionData* data = new (AllocKind::CModelMisc) CollisionData;
    // Read returns true on failure, so the half-read data is freed here and the caller gets null.
    if (data->Read(input, version, sourceName)) {
        delete data;
        return nullptr;
    }
    return data;
}

CollisionModelChain* ModelCollision::BuildFromSource(const CollisionSourceData& source, const Array<BoneData>& joints)
{
    // Every source this hook is handed was read by it.
    const CollisionData& data = static_cast<const CollisionData&>(source);
    // With no joints a null group list is passed, which gives one model for the whole source.
    if (joints.IsEmpty())
        return data.Build(nullptr);
    Array<CollisionBoneGroup> groups(AllocKind::CollTemp);
    // Every joint gets a group, even one whose primCount is 0.
    for (const BoneData& joint : joints) {
        CollisionBoneGroup group;
        // A joint's bone key is its index in the high half and its id in the low half.
        group.jointId = int16_t(joint.currentMatrixIndex);
        group.jointIndex = int16_t(joint.boneIdx);
        group.firstPrim = joint.firstCollidePrimIndex;
        group.primCount = joint.numCollidePrim;
        groups.Add(group);
    }
    return data.Build(&groups);
}

void ModelCollision::WriteChain(const CollisionModelChain& chain, ChunkOutput& output)
{
    // The cast is unchecked: the chain's head must be a CollisionModel.
    CollisionModel::WriteChain(static_cast<const CollisionModel*>(&chain), output);
}

CollisionModelChain* ModelCollision::ReadChain(ResourceInput& input, const KeywordTable& defaultAttributes,
                                               const Array<KeywordTable>& primitiveAttributes, const char* sourceName)
{
    return CollisionModel::ReadChain(input, &defaultAttributes, &primitiveAttributes, sourceName);
}

void ModelCollision::DebugDraw(const CollisionModelChain& chain, const Matrix& transform, uint16_t drawFlags,
                               AnimationInst* skeletonInstance, const Skeleton*, int32_t collisionDrawFlags)
{
    static_cast<const CollisionModel&>(chain).DebugDraw(transform, drawFlags, skeletonInstance, collisionDrawFlags,
                                                        false);
}

} // namespace vyk
