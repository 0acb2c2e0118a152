#pragma once

#include "vykRender/effect/EffectEventQueue.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/memory/FixedAllocator.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

class Particle;
class ParticleEffect;
class ParticleType;
struct Vec3;

// The simulation state of one playing particle effect, made by its type's effect algorithm (which derives
// from it): the effect's transform, times, pending events and live particles, and the pool their blocks
// come from. An implementation whose effect shares a simulation slot has a master and no particles of its
// own: it draws the master's.
class ParticleEffectImpl {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block);

    ParticleEffectImpl(ParticleEffect* owner, ParticleType* type);
    ParticleEffectImpl(const ParticleEffectImpl&) = delete;
    ParticleEffectImpl& operator=(const ParticleEffectImpl&) = delete;
    // Destroys the particles (never the master's) and the pool.
    virtual ~ParticleEffectImpl();

    // Right after creation and at the end of every Reset.
    virtual void Init() {}
    // Drops the pending events, then plays.
    virtual void Start();
    virtual void Stop();
    Matrix* GetTransform() { return &transform; }
    // Before the effect is drawn; false keeps it from being drawn now. Lets particles move again.
    virtual bool PrepareDraw();
    // The effect-level work of one step (emission, stop rules), given the effect time at its start.
    virtual void StepEffect(float /*effectTime*/, float /*dt*/) {}
    // After the particles of one step, given the effect time at its end.
    virtual void EndStep(float /*effectTime*/, float /*dt*/) {}

    // Destroys this implementation's particles; one with a master has none.
    void ClearParticles();
    // Times back to 0, no particles, then Init.
    void Reset();
    // Advances the effect by dt times the type's Speed, in steps of at most kMaxStep times Speed.
    void Simulate(float dt);
    // One particle of ptype (this effect's type or one its particles spawn), born with the birth argument
    // and advanced by dt at once; nothing when it would exceed MaxParticles, the pool is empty, the effect
    // shares a slot or its particles stand still.
    void Emit(ParticleType* ptype, const Vec3* position, const Vec3* velocity, float birth, float dt);
    // Draws the particles, the master's for a sharing effect, offset by the effect's space.
    void Render();
    // Copies what the matrix's kind says is meaningful; a kind without values keeps the old ones.
    void SetTransform(const Matrix& m);

    // The longest simulation step, in seconds of effect time at Speed 1.
    static constexpr float kMaxStep = 0.2f;

    ParticleEffect* owner;
    RefCountPtr<ParticleType> type;
    // The effect that simulates for this effect's shared slot, when that is another one.
    RefCountPtr<ParticleEffect> master;
    Matrix transform;
    EffectEventQueue eventQueue;
    int32_t liveCount = 0;
    // Particles emitted since the last Stop.
    int32_t emissionCount = 0;
    float effectTime = 0.0f;
    float particleTime = 0.0f;
    bool emitting = true;
    bool playing = false;
    // Particles are kept relative to the effect's position.
    bool effectRelative;
    // Particles are kept in the effect's own frame.
    bool effectRotRelative;
    // Particles advance in the next steps; cleared after a simulation of a type that moves its particles
    // only once drawn.
    bool simulateParticles = true;
    // Newest first.
    Particle* particles = nullptr;
    // Blocks of the type's particle size.
    FixedAllocator pool;

private:
    void StepParticles(float dt);
    void DestroyParticle(Particle* particle);

    // Particles emitted in the running step, at the head of the list: they were advanced when emitted.
    int32_t freshCount = 0;
    // A particle too large for the pool was reported once.
    bool reportedOversize = false;
};

} // namespace vyk
