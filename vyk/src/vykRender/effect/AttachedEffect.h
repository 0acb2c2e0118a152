#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class AttachedEffect;
class Matrix;

// The entity an effect follows, as the effect sees it: the effect attaches itself on every update and
// detaches when it stops, and places itself at one of the entity's joints.
class EffectHost {
public:
    // on: keeps the effect among the entity's attached effects; off: takes every entry of it away.
    virtual void AttachEffect(AttachedEffect* effect, bool on) = 0;
    // The world matrix of the joint of that id, or the entity's own when it has no such joint.
    virtual void GetJointTransform(Matrix* out, int16_t jointId) = 0;
    // The joint's position: in the joint's own space (its pivot) when local, else in the world.
    virtual Vec3 GetJointPosition(int16_t jointId, bool local) = 0;

protected:
    ~EffectHost() = default;
};

// What an entity sees of a playing effect attached to it: whether the effect follows an entity, and the
// call that gives it this frame's update.
class AttachedEffect {
public:
    // The definition flag of effects that follow an entity.
    static constexpr uint32_t kFollowsEntityFlag = 0x800000;

    virtual bool FollowsEntity() const = 0;
    // Links the effect into the frame's list of effects to update and draw, taking the time step; a
    // second call in the same frame does nothing.
    virtual void QueueDraw(float dt) = 0;

protected:
    ~AttachedEffect() = default;
};

} // namespace vyk
