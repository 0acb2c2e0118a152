#pragma once

#include "vykScene/collision/CollisionGeometry.h"
#include "vykSys/containers/List.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

namespace vyk {

class Collideable;
class CollisionModel;
class DynamicCollideableData;
struct ExtentsRecord;
struct PairRecord;
struct StaticTreeNode;

// Bits of a record's categories word that the manager gives meaning to; the others are the category
// bits of collision models or bits their owners choose. Two records interact when the categories of
// either share a bit with the mask of the other.
enum CollisionCategoryBits : uint32_t {
    kCategoryStatic = 0x1,
    kCategoryDynamic = 0x2,
    kCategoryStaticGeometry = 0x20,
    // Given to static geometry and barriers that block paths.
    kCategoryObstacle = 0x400,
    // Given to static records of category 0x20, so that a probe mask of this bit selects them alone.
    kCategoryStaticGeometryProbe = 0x200000,
};

// The collision manager's record of one registered collision model of a collideable: where the model's
// joint was at the last placement, what it is and meets, and its place in the broadphase. Made and
// destroyed by the manager alone. A static record answers the motion queries with rest: no velocity, its
// own transform, no constraints.
class CollideableData {
public:
    enum State : int32_t { kActive = 0, kDisabled = 1, kRemoved = 2 };

    CollideableData(Collideable* owner, CollisionModel* model, const Matrix& transform, uint32_t categories,
                    uint32_t mask, const Symbol& name, uint32_t haltWord);
    virtual ~CollideableData();
    CollideableData(const CollideableData&) = delete;
    CollideableData& operator=(const CollideableData&) = delete;

    virtual const Vec3& GetVelocity() const;
    virtual const Vec3& GetAngularVelocity() const;
    // The transform the frame's motion starts from.
    virtual const Matrix& GetReferenceTransform() const;
    // The contact planes gathered this frame; null for a static record.
    virtual ConstraintPlaneList* GetConstraints();
    // Whether the record did not move this frame.
    virtual bool IsResting() const;
    // Clears the motion: no velocity, resting.
    virtual void Reset() {}

    // Null for a static record.
    virtual DynamicCollideableData* AsDynamic() { return nullptr; }

    bool IsDynamic() const { return (categories & kCategoryDynamic) != 0; }

    int32_t state = kActive;
    Collideable* owner;
    Matrix transform;
    CollisionModel* model;
    Symbol name;
    // In the broadphase: its extents record; null while it is not there.
    ExtentsRecord* extents = nullptr;
    // The records whose boxes overlap this one's and whose kinds meet it; each pair is held by both.
    List<PairRecord*> pairs;
    uint32_t categories;
    uint32_t mask;
    // Non-zero: the record stops instead of sliding when it touches something. Each record keeps its own.
    uint32_t haltWord;
    // A static record of a static batch is in no broadphase: it waits in the open batch, then is held by
    // the leaf of its group's tree, null once the tree is gone.
    bool inStaticGroup = false;
    StaticTreeNode* leaf = nullptr;
};

// A record of a collideable that moves: its motion of the frame and the contact planes it met.
class DynamicCollideableData final : public CollideableData {
public:
    // Starts at rest, with the previous transform equal to the transform.
    DynamicCollideableData(Collideable* owner, CollisionModel* model, const Matrix& transform, uint32_t categories,
                           uint32_t mask, const Symbol& name, uint32_t haltWord);
    ~DynamicCollideableData() override;

    const Vec3& GetVelocity() const override { return velocity; }
    const Vec3& GetAngularVelocity() const override { return angularVelocity; }
    const Matrix& GetReferenceTransform() const override { return previousTransform; }
    ConstraintPlaneList* GetConstraints() override { return constraints.get(); }
    bool IsResting() const override { return resting; }
    void Reset() override;
    DynamicCollideableData* AsDynamic() override { return this; }

    Vec3 velocity;
    // A rotation vector: axis times radians per second.
    Vec3 angularVelocity;
    // Where the frame's motion started.
    Matrix previousTransform;
    std::unique_ptr<ConstraintPlaneList> constraints;
    bool resting = true;
};

} // namespace vyk
