#pragma once

#include "vykRender/effect/EffectEventQueue.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/memory/FixedAllocator.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

class Particle;
class ParticleEffect;
class ParticleType;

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
    // shares a slot or its particles stand still. A particle that spawns in that first update nests an
    // emission in this one; nested deeper than kMaxEmitDepth, an emission waits until the outermost one
    // has made its particle, which then makes the waiting ones one after another.
    void Emit(ParticleType* ptype, const Vec3* position, const Vec3* velocity, float birth, float dt);
    // Asked by a particle before each particle it spawns: true, taking one of the step's spawns, while the
    // effect takes particles and the step has spawns left. The particle stops spawning at the first false.
    bool TakeSpawn();
    // Draws the particles, the master's for a sharing effect, offset by the effect's space.
    void Render();
    // Copies what the matrix's kind says is meaningful; a kind without values keeps the old ones.
    void SetTransform(const Matrix& m);

    // The longest simulation step, in seconds of effect time at Speed 1.
    static constexpr float kMaxStep = 0.2f;
    // Spawns within spawns' first updates nest no deeper; far deeper than any effect's spawn tree goes.
    static constexpr int32_t kMaxEmitDepth = 16;
    // A step's spawns per particle of MaxParticles. The spawned particles that live take at most
    // MaxParticles places in a step; the rest are spawners that die at birth, fewer than the particles
    // they give life to when each gives life to two or more.
    static constexpr int32_t kSpawnsPerParticle = 2;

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
    // Where an effect fed from outside emits and the way each point sends its particles, set by whoever
    // feeds it before Start; pointsFilled says the lists are meant to be read.
    Array<Vec3> points{AllocKind::EffectInst};
    Array<Vec3> directions{AllocKind::EffectInst};
    uint8_t pointsFilled = 0;
    // Particles advance in the next steps; cleared after a simulation of a type that moves its particles
    // only once drawn.
    bool simulateParticles = true;
    // Newest first.
    Particle* particles = nullptr;
    // Blocks of the type's particle size.
    FixedAllocator pool;

private:
    // An emission nested too deep, made after the outermost one.
    struct WaitingEmission {
        ParticleType* ptype;
        Vec3 position;
        Vec3 velocity;
        float birth;
        float dt;
    };

    void StepParticles(float dt);
    void DestroyParticle(Particle* particle);
    // Emit's particle, made at once.
    void MakeParticle(ParticleType* ptype, const Vec3* position, const Vec3* velocity, float birth, float dt);
    // A new step's spawns: kSpawnsPerParticle for each particle of MaxParticles.
    void RenewSpawns();

    // Particles emitted in the running step, at the head of the list: they were advanced when emitted.
    int32_t freshCount = 0;
    // A particle too large for the pool was reported once.
    bool reportedOversize = false;
    // Emissions in progress, each nested in the one before.
    int32_t emitDepth = 0;
    int64_t spawnsLeft = 0;
    // Empty outside Emit. The types are held by the spawn lists of the types that spawn them.
    Array<WaitingEmission> waiting{AllocKind::EffectInst};
};

} // namespace vyk
