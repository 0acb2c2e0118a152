#pragma once

#include "vykScene/collision/Collideable.h"
#include "vykScene/entity/Entity.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class CollisionModel;
class Space;

// An entity with a model, a world matrix and a collideable part. The collideable part answers for the
// whole entity whatever joint it is asked about. Its owner registers the part with the collision manager;
// Detach and destruction take it out again.
class PhysEntity : public Entity, public Collideable {
public:
    // Below this on every Euler component, a turn is taken as its Euler angles; above, as an axis and angle.
    static constexpr float kSmallAngle = 0.03f;

    // model may be null.
    PhysEntity(const Matrix& transform, Model* model);
    ~PhysEntity() override;

    Model* GetModel() const override { return m_model.Get(); }
    // Draws the model at the transform with a render context of the frame; false without a model or a
    // render device.
    bool Draw(RenderDevice* device) override;

    // Leaves the collision manager and lets the model go, while the entity itself may live on.
    virtual void Detach();
    virtual void SetTransform(const Matrix& transform);
    virtual const Matrix* GetTransform() const { return &m_transform; }
    // The translation of the transform, whatever joint is asked about.
    virtual Vec3 GetBonePosition(int16_t jointId, bool local);
    // The model's collision models; null without them.
    virtual CollisionModel* GetCollisionModel() const;

    void GetTransform(Matrix* out, int16_t jointId) override;
    void GetVelocities(uint32_t boneKey, Vec3* velocity, Vec3* angularVelocity, const Matrix& previous,
                       float dt) override;
    CollideableKind GetKind() const override { return kCollideablePhysEntity; }

    // The motion from previous to current over dt (above 0) seconds: the velocity of the translation and
    // the turn as a rotation vector.
    static void ComputeVelocities(Vec3* velocity, Vec3* angularVelocity, const Matrix& current,
                                  const Matrix& previous, float dt);

    // The space whose cells the entity is placed in; set by the owner, null until then.
    Space* space = nullptr;

protected:
    RefCountPtr<Model> m_model;
    Matrix m_transform;
};

} // namespace vyk
