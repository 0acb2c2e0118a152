/*
 * Builds the collision records and gives their answers to motion queries. The base record answers
 * as a body at rest: one shared zero vector for both velocities, its own transform as the start of
 * the motion and no constraint list. The dynamic record adds motion fields of its own, which start
 * at rest.
 */
#include "vykScene/collision/CollideableData.h"

namespace vyk {

namespace {

const Vec3 kNoMotion;

} // namespace

CollideableData::CollideableData(Collideable* owner, CollisionModel* model, const Matrix& transform,
                                 uint32_t categories, uint32_t mask, const Symbol& name, uint32_t haltWord)
    : owner(owner), transform(transform), model(model), name(name), categories(categories), mask(mask),
      haltWord(haltWord)
{
}

CollideableData::~CollideableData() = default;

const Vec3& CollideableData::GetVelocity() const
{
    return kNoMotion;
}

const Vec3& CollideableData::GetAngularVelocity() const
{
    return kNoMotion;
}

const Matrix& CollideableData::GetReferenceTransform() const
{
    return transform;
}

ConstraintPlaneList* CollideableData::GetConstraints()
{
    return nullptr;
}

bool CollideableData::IsResting() const
{
    return true;
}

DynamicCollideableData::DynamicCollideableData(Collideable* owner, CollisionModel* model, const Matrix& transform,
                                               uint32_t categories, uint32_t mask, const Symbol& name,
                                               uint32_t haltWord)
    : CollideableData(owner, model, transform, categories, mask, name, haltWord), previousTransform(transform),
      constraints(new (AllocKind::CollCdConstr) ConstraintPlaneList)
{
}

DynamicCollideableData::~DynamicCollideableData() = default;

// Only the velocities and the resting flag change; previousTransform and the constraint planes
// gathered so far stay as they are.
void DynamicCollideableData::Reset()
{
    velocity.Zero();
    angularVelocity.Zero();
    resting = true;
}

} // namespace vyk
