/*
 * Implements an entity that is one rigid model at one matrix: drawing, collision queries and
 * velocities all use m_transform. Velocities are not stored but worked out from the current matrix
 * and an earlier one that the caller kept. Detach drops the collision registration and the model
 * early, and the destructor repeats both steps for an entity that was never detached.
 */
#include "vykScene/entity/PhysEntity.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/model/Model.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/math/Quat.h"

#include <cmath>

namespace vyk {

namespace {

constexpr uint32_t kDrawEverything = 0x0FFFFFFF;

} // namespace

PhysEntity::PhysEntity(const Matrix& transform, Model* model) : m_model(model), m_transform(transform)
{
}

PhysEntity::~PhysEntity()
{
    RemoveCollideable(this);
    m_model.Release();
}

bool PhysEntity::Draw(RenderDevice*)
{
    // The context comes from the global device, not from the one passed in. A null context counts
    // as not drawn.
    RenderDevice* device = RenderDevice::Instance();
    if (!m_model || !device)
        return false;
    RenderContext* context = device->CreateFrameRenderContext(m_transform, kDrawEverything, nullptr, nullptr);
    return context && m_model->Draw(context, false, 0);
}

void PhysEntity::Detach()
{
    RemoveCollideable(this);
    m_model.Release();
}

void PhysEntity::SetTransform(const Matrix& transform)
{
    m_transform = transform;
}

Vec3 PhysEntity::GetBonePosition(int16_t, bool)
{
    Vec3 position;
    m_transform.GetTranslation(&position);
    return position;
}

CollisionModel* PhysEntity::GetCollisionModel() const
{
    return m_model ? static_cast<CollisionModel*>(m_model->GetCollisionModel()) : nullptr;
}

void PhysEntity::GetTransform(Matrix* out, int16_t)
{
    *out = m_transform;
}

void PhysEntity::GetVelocities(uint32_t, Vec3* velocity, Vec3* angularVelocity, const Matrix& previous, float dt)
{
    ComputeVelocities(velocity, angularVelocity, m_transform, previous, dt);
}

// Takes the linear part from the difference of the translations and the angular part from the turn
// that leads from previous to current. For example, a move of 2 units in 0.5 seconds gives a speed
// of 4. A dt of 0 would divide by zero.
void PhysEntity::ComputeVelocities(Vec3* velocity, Vec3* angularVelocity, const Matrix& current,
                                   const Matrix& previous, float dt)
{
    const float perSecond = 1.0f / dt;
    Vec3 now;
    Vec3 before;
    current.GetTranslation(&now);
    previous.GetTranslation(&before);
    *velocity = (now - before) * perSecond;

    Matrix inverse;
    previous.Inverted(&inverse);
    Matrix turn;
    // Multiplying by the inverse of the old matrix cancels the orientation both share and leaves
    // just the turn between them.
    turn.Multiply(current, inverse);
    Vec3 euler;
    euler.SetEulerFromMatrix(turn);
    // For tiny turns Euler angles nearly equal the rotation vector, while an axis taken from
    // almost no rotation is poorly defined. A turn of 0.02 about x in 0.5 seconds gives 0.04 per
    // second.
    if (std::fabs(euler.x) < kSmallAngle && std::fabs(euler.y) < kSmallAngle && std::fabs(euler.z) < kSmallAngle) {
        *angularVelocity = euler * perSecond;
        return;
    }
    Quat q;
    q.SetEuler(euler);
    Vec3 axis;
    float angle;
    // A larger turn needs a true axis, since Euler angles no longer add up like a vector. An angle
    // of 1.5 in 0.5 seconds gives a vector of length 3 along the unit axis.
    q.ToAxisAngle(&axis, &angle);
    axis.Normalize();
    *angularVelocity = axis * (angle * perSecond);
}

} // namespace vyk
