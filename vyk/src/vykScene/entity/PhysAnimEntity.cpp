/*
 * Keeps an animated entity's transform, its animation instance and its culling drawable in step. A
 * transform set from outside is passed on to the animation instance; drawing works the other way
 * round, as a linked instance then moves the entity to its root joint. UpdateCells has to run
 * before a drawable list can draw the entity, because it sets the drawable's owner, and LeaveCells
 * clears that owner again. Detach and destruction release in the same order: the animation first,
 * then the model.
 */
#include "vykScene/entity/PhysAnimEntity.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/model/Model.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Space.h"
#include "vykSys/math/Box.h"

namespace vyk {

namespace {

// Keys up to and including this one stand for the entity as a whole: 0xFFFF is answered from the
// entity's transform, 0x10000 from a joint.
constexpr uint32_t kLastEntityKey = 0xFFFF;
// The attribute word whose channels give the culling sphere.

} // namespace

void PhysAnimEntity::DrawableImpl::Draw(int32_t key)
{
    // The owner is null before the first UpdateCells and after LeaveCells. The key is recorded
    // only when the entity did draw itself, so a refused draw leaves excludeKey as it was.
    if (owner && owner->DrawFromList())
        excludeKey = key;
}

PhysAnimEntity::PhysAnimEntity(const Matrix& transform, Model* model, AnimationSource* animation)
    : PhysEntity(transform, model), m_handle(this), m_modelInstance(transform, model, animation)
{
    // The base has already stored the transform, so the instance starts at the entity's place and
    // joint queries made before the first draw use it.
    if (AnimationInst* instance = GetAnimationInst())
        instance->SetWorldMatrixAndReset(m_transform);
}

PhysAnimEntity::~PhysAnimEntity()
{
    // Detach is virtual, so its two steps are spelled out here. The animation is unlinked while
    // the entity still holds its model.
    ReleaseAnimation();
    PhysEntity::Detach();
}

void PhysAnimEntity::ReleaseAnimation()
{
    DestroyEffects();
    // Unlinking has to come before ReleaseResources, after which GetAnimationInst returns null and
    // the link could no longer be reached.
    if (AnimationInst* instance = GetAnimationInst())
        instance->Unlink();
    m_modelInstance.ReleaseResources();
}

void PhysAnimEntity::Detach()
{
    ReleaseAnimation();
    PhysEntity::Detach();
}

bool PhysAnimEntity::Draw(RenderDevice* device)
{
    if (!m_model)
        return false;
    AnimationInst* instance = GetAnimationInst();
    // The level of detail is chosen before the model instance draws, so that this draw already
    // uses it.
    if (instance)
        instance->UpdateLod(device);
    m_modelInstance.SetTransform(m_transform);
    const bool drawn = m_modelInstance.Draw();
    // Bone 0 is the root. A linked instance is placed by its parent, so the entity follows it
    // here; SetTransformFromAnimation ends in SetTransform, which also writes the matrix back to
    // the instance and resets its bones.
    if (instance && instance->IsLinked()) {
        Matrix root;
        instance->GetBoneMatrix(0, &root);
        SetTransformFromAnimation(root);
    }
    return drawn;
}

void PhysAnimEntity::SetTransform(const Matrix& transform)
{
    PhysEntity::SetTransform(transform);
    if (AnimationInst* instance = GetAnimationInst())
        instance->SetWorldMatrixAndReset(m_transform);
}

void PhysAnimEntity::SetTransformFromAnimation(const Matrix& world)
{
    SetTransform(world);
}

// The key is written only on success, so callers must test the result before they read it.
bool PhysAnimEntity::FindJoint(int16_t jointId, uint32_t* key) const
{
    const Skeleton* skeleton = m_model ? m_model->GetSkeleton() : nullptr;
    if (!skeleton)
        return false;
    const SkeletonJoint* joint = skeleton->FindJoint(jointId);
    if (!joint)
        return false;
    *key = joint->key;
    return true;
}

void PhysAnimEntity::GetTransform(Matrix* out, int16_t jointId)
{
    AnimationInst* instance = GetAnimationInst();
    uint32_t key;
    if (!instance || !FindJoint(jointId, &key)) {
        *out = m_transform;
        return;
    }
    // Reached only with an instance and a known joint; the other cases have already answered with
    // the entity's transform.
    instance->SetWorldMatrix(nullptr);
    instance->GetBoneMatrix(key, out);
}

void PhysAnimEntity::GetVelocities(uint32_t boneKey, Vec3* velocity, Vec3* angularVelocity, const Matrix& previous,
                                   float dt)
{
    AnimationInst* instance = GetAnimationInst();
    // Without an animation instance even a joint's key is answered with the motion of the whole
    // entity. The previous matrix must belong to the same thing as the key, entity or joint, or
    // the difference is meaningless.
    if (boneKey <= kLastEntityKey || !instance) {
        ComputeVelocities(velocity, angularVelocity, m_transform, previous, dt);
        return;
    }
    Matrix joint;
    instance->GetBoneMatrix(boneKey, &joint);
    ComputeVelocities(velocity, angularVelocity, joint, previous, dt);
}

Vec3 PhysAnimEntity::GetBonePosition(int16_t jointId, bool local)
{
    AnimationInst* instance = GetAnimationInst();
    uint32_t key;
    if (!instance || !FindJoint(jointId, &key))
        return local ? Vec3() : PhysEntity::GetBonePosition(jointId, local);
    Vec3 pivot;
    // The pivot is in the joint's own space, so a world position needs the joint's matrix applied
    // to it.
    instance->GetBonePivot(key, &pivot);
    if (local)
        return pivot;
    Matrix joint;
    instance->GetBoneMatrix(key, &joint);
    Vec3 position;
    joint.Transform(&position, pivot);
    return position;
}

void PhysAnimEntity::UpdateCells()
{
    // Finds the cells touched by the model's sphere in world space, then puts the drawable either
    // in those cells or on the space's out-of-cell list. Without a model, a sphere or a cell
    // manager the array stays empty and the out-of-cell list is used, provided a space is set.
    Array<Cell*> cells(AllocKind::Entities);
    Vec3 centre;
    float radius;
    if (m_model && m_model->GetBoundingSphere(&centre, &radius)) {
        Vec3 worldCentre;
        m_transform.Transform(&worldCentre, centre);
        if (CellManager* manager = CellManager::Instance())
            manager->FindCellsIntersectingSphere(worldCentre, radius, space, cells);
    }
    Array<PlacementCell*> placed(AllocKind::Entities);
    // An array of Cell pointers cannot stand in for an array of PlacementCell pointers, so each
    // pointer is converted by itself.
    placed.AddEach(cells.Count(), [&cells](int32_t i) -> PlacementCell* { return cells[i]; });
    m_drawable.SetCells(placed.IsEmpty() ? nullptr : placed.begin(), placed.Count());
    if (!cells.IsEmpty())
        m_drawable.LeaveOutOfCellList();
    else if (space)
        m_drawable.EnterOutOfCellList(space);
    m_drawable.owner = this;
    SetBoundsFromModel();
    // The drawable keeps a pointer to the entity's matrix, so later moves reach the culling sphere
    // without another call.
    m_drawable.boundsTransform = &m_transform;
    m_drawable.flags = 0;
}

void PhysAnimEntity::LeaveCells()
{
    // With no owner, a list that still holds the drawable gets nothing drawn from it.
    m_drawable.owner = nullptr;
    m_drawable.SetCells(nullptr, 0);
}

bool PhysAnimEntity::GetBounds(Box* out) const
{
    Vec3 centre;
    float radius;
    if (!m_model || !m_model->GetBoundingSphere(&centre, &radius))
        return false;
    // The whole transform places the centre: a turned entity's sphere turns with it.
    Vec3 worldCentre;
    m_transform.Transform(&worldCentre, centre);
    // A radius of 2 gives a box 4 units wide on each axis, centred on the placed sphere.
    const Vec3 extent{radius, radius, radius};
    *out = {worldCentre - extent, worldCentre + extent};
    return true;
}

void PhysAnimEntity::SetBoundsFromModel()
{
    if (m_model && m_model->GetBoundingSphere(&m_drawable.boundsCentre, &m_drawable.boundsRadius))
        return;
    m_transform.GetTranslation(&m_drawable.boundsCentre);
    m_drawable.boundsRadius = 0.0f;
}

void PhysAnimEntity::UpdateDrawableBounds()
{
    AnimationInst* instance = GetAnimationInst();
    if (!instance)
        return;
    if (instance->GetAttributeMask()[AnimationInst::kAttributeGroup0] != 0) {
        float values[6];
        instance->GetGroup0Attributes(0, values);
        m_drawable.boundsCentre.Set(values[0], values[1], values[2]);
        // The last three values are taken as a vector whose length is the radius: (3, 4, 0) gives
        // 5.
        m_drawable.boundsRadius = Vec3{values[3], values[4], values[5]}.Length();
        m_drawable.flags |= kBoundsFromAnimation;
        return;
    }
    // Flags of 0 mean that no animation sphere is in use, so the bounds stay as they are.
    // Otherwise the channels have gone: the flag is cleared and the model's sphere is copied back
    // once.
    if (m_drawable.flags == 0)
        return;
    m_drawable.flags &= ~kBoundsFromAnimation;
    SetBoundsFromModel();
}

void PhysAnimEntity::AttachEffect(ParticleEffect* effect, bool on)
{
    if (on) {
        if (!m_effects)
            m_effects.reset(new (AllocKind::Entities) List<ParticleEffect*>);
        for (const ParticleEffect* attached : *m_effects) {
            if (attached == effect)
                return;
        }
        m_effects->PushBack(effect);
        return;
    }
    if (!m_effects)
        return;
    // Erase returns the element after the erased one, so the loop advances by itself only when
    // nothing was removed.
    for (auto it = m_effects->begin(); it != m_effects->end();)
        it = *it == effect ? m_effects->Erase(it) : ++it;
    // A null list stands for nothing attached, which the other methods test first.
    if (m_effects->IsEmpty())
        m_effects.reset();
}

void PhysAnimEntity::UpdateAttachedEffects(float dt)
{
    if (!m_effects)
        return;
    for (ParticleEffect* effect : *m_effects)
        effect->QueueDraw(dt);
}

void PhysAnimEntity::SampleAnimMotion(const AnimMotion& motion)
{
    m_animMotion = motion.translation;
    m_animMotionLength = motion.translation.Length();
}

void PhysAnimEntity::DestroyEffects()
{
    // The list holds plain pointers, so the effects themselves are not deleted.
    m_effects.reset();
}

} // namespace vyk
