#pragma once

#include <cstdint>

namespace vyk {

class CollideableData;
class CollisionManager;
class Matrix;
struct ContactReport;
struct PostmortemReport;
struct Vec3;

// What kind of object a collideable is, so that callers can get back from a collideable a probe hit to
// the object behind it.
enum CollideableKind : int32_t {
    kCollideablePlain = 0,
    kCollideablePhysEntity = 1,
    kCollideableTerrain = 2,
    kCollideableCreature = 3,
};

// Everything that takes part in collision, as the collision manager sees it: the manager asks it where
// its joints are and how fast it moves, and tells it what happened in each frame. Registration is the
// manager's own record of it: set from registration to removal, and written by the manager alone.
class Collideable {
public:
    Collideable() = default;
    Collideable(const Collideable&) = delete;
    Collideable& operator=(const Collideable&) = delete;

    // The world matrix of the object, or of the joint of that id; an object without such a joint gives
    // its own. Always a complete matrix.
    virtual void GetTransform(Matrix* out, int16_t jointId) = 0;
    // Velocity in world units per second and angular velocity as a rotation vector (axis times radians
    // per second) of the joint of the bone key (0xFFFF or less: the whole object) since previous, dt
    // seconds ago. Both are always written; dt is above 0.
    virtual void GetVelocities(uint32_t boneKey, Vec3* velocity, Vec3* angularVelocity, const Matrix& previous,
                               float dt) = 0;
    // The outcome of the frame for the object's records; the reports live only during the call.
    virtual void Postmortem(const PostmortemReport* /*report*/) {}
    virtual void DetectorResults(const ContactReport* /*reports*/, int32_t /*count*/) {}
    virtual CollideableKind GetKind() const { return kCollideablePlain; }

    // The manager's main record of the collideable; null while it is not registered.
    CollideableData* Registration() const { return m_registration; }

protected:
    // Deleted through its own class: a subclass deleted through a collideable pointer declares a virtual
    // destructor of its own.
    ~Collideable() = default;

private:
    friend class CollisionManager;

    CollideableData* m_registration = nullptr;
};

} // namespace vyk
