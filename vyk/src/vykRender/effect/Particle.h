#pragma once

#include "vykRender/effect/EffectEventQueue.h"
#include "vykSys/math/Vec3.h"

namespace vyk {

class ParticleEffectImpl;
class ParticleType;

// The fixed record every particle starts with; a particle algorithm's class derives from it, and the
// particle's event nodes and attribute data follow it in its pool block. A particle is bound to the effect
// it runs in right before each operation on it: Birth, Update, Draw and its destruction.
class Particle {
public:
    Particle() = default;
    // Fills the fixed record, counts the particle against the frame's particle load and hands the type's
    // event nodes, which lie right after the record of the type's algorithm, to the free list in memory
    // order, so that the last node is taken first. Attribute data is left for Birth.
    Particle(ParticleType* ownType, const Vec3& at, const Vec3& moving);
    Particle(const Particle&) = delete;
    Particle& operator=(const Particle&) = delete;
    // Ends the particle in place; its pool block goes back to the effect's pool.
    virtual ~Particle() = default;

    // Makes the effect the one the next operation runs in.
    virtual void Bind(ParticleEffectImpl* effect) = 0;
    virtual void Birth(float /*time*/) {}
    // Advances the particle by dt from the particle time; sets dead when it ends.
    virtual void Update(float /*time*/, float /*dt*/) {}
    // A step's work on the particle: Bind, then Update. A final class may do both in one call of its own,
    // with nothing between them dispatched again.
    virtual void BindAndUpdate(ParticleEffectImpl* effect, float time, float dt)
    {
        Bind(effect);
        Update(time, dt);
    }
    // Draws the particle moved by offset.
    virtual void Draw(const Vec3& /*offset*/) {}

    EffectEventQueue events;
    // The particle's own type: a spawned particle's differs from its effect's.
    ParticleType* type = nullptr;
    Vec3 position;
    Vec3 velocity;
    bool dead = false;
    // The effect's list of live particles; only the effect uses it.
    Particle* next = nullptr;
};

} // namespace vyk
