#pragma once

// A particle algorithm and an effect algorithm small enough to check by hand, over a database without
// attributes, for the tests and the benchmark of playing effects: particles fly in straight lines and
// die at a set time; the effect records its steps and emits a set number of particles in each.

#include "vykRender/effect/Particle.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/effect/ParticleType.h"

#include <cstdint>
#include <new>
#include <vector>

namespace vyk {

// A particle of a test's class P in memory, with the type, place and velocity it is made with; null
// without memory.
template <class P>
P* PlaceParticle(void* memory, ParticleType* type, const Vec3* position, const Vec3* velocity)
{
    if (!memory)
        return nullptr;
    P* particle = ::new (memory) P();
    particle->type = type;
    particle->position = *position;
    particle->velocity = *velocity;
    return particle;
}

// Moves by its velocity times dt in each update and dies in the update that reaches its death time, the
// argument of its Birth. It keeps the effect it was last bound to and what it was last drawn with.
class LineParticle final : public Particle {
public:
    static Particle* Construct(void* memory, ParticleType* type, const Vec3* position, const Vec3* velocity)
    {
        return PlaceParticle<LineParticle>(memory, type, position, velocity);
    }

    ~LineParticle() override { ++destroyed; }

    void Bind(ParticleEffectImpl* effect) override { bound = effect; }
    void Birth(float time) override { deathTime = time; }
    void Update(float time, float dt) override
    {
        position.x += velocity.x * dt;
        position.y += velocity.y * dt;
        position.z += velocity.z * dt;
        ++updates;
        if (time + dt >= deathTime)
            dead = true;
    }
    // Bound and updated in one call, as the game's particle classes are.
    void BindAndUpdate(ParticleEffectImpl* effect, float time, float dt) override
    {
        LineParticle::Bind(effect);
        LineParticle::Update(time, dt);
    }
    void Draw(const Vec3& offset) override
    {
        drawnOffset = offset;
        drawnBy = bound;
        ++draws;
    }

    // Particles ended in place since the count was last cleared.
    inline static int32_t destroyed = 0;

    ParticleEffectImpl* bound = nullptr;
    ParticleEffectImpl* drawnBy = nullptr;
    float deathTime = 0.0f;
    int32_t updates = 0;
    int32_t draws = 0;
    Vec3 drawnOffset;
};

// Records each step (the effect time at its start and its dt) and emits emitPerStep particles of
// emitType (its own type when null) in each while emitting; they die lifetime seconds of particle time
// later. It stops its effect itself once the effect time reaches stopAt.
class StepRecordingImpl final : public ParticleEffectImpl {
public:
    struct Step {
        float time;
        float dt;
    };

    using ParticleEffectImpl::ParticleEffectImpl;

    void Init() override { ++inits; }
    bool PrepareDraw() override
    {
        ++prepares;
        return drawable && ParticleEffectImpl::PrepareDraw();
    }
    void StepEffect(float time, float dt) override
    {
        if (recordSteps)
            steps.push_back({time, dt});
        if (time >= stopAt) {
            owner->Stop();
            return;
        }
        ParticleType* emitted = emitType ? emitType : type.Get();
        for (int32_t k = 0; emitting && k < emitPerStep; ++k)
            Emit(emitted, &emitPosition, &emitVelocity, particleTime + lifetime, dt);
    }
    void EndStep(float, float) override { ++endSteps; }

    int32_t inits = 0;
    int32_t prepares = 0;
    int32_t endSteps = 0;
    bool recordSteps = true;
    std::vector<Step> steps;
    bool drawable = true;
    int32_t emitPerStep = 0;
    ParticleType* emitType = nullptr;
    float lifetime = 1000.0f;
    float stopAt = 1.0e30f;
    Vec3 emitPosition;
    Vec3 emitVelocity{1.0f, 0.0f, 0.0f};
};

class StepRecordingAlg final : public ParticleEffectAlg {
public:
    StepRecordingAlg() : ParticleEffectAlg(String()) {}
    ParticleEffect* CreateEffect(ParticleType* type) override { return new ParticleEffect(type); }
    ParticleEffectImpl* CreateImpl(ParticleEffect* owner, ParticleType* type) override
    {
        return new StepRecordingImpl(owner, type);
    }
};

// No attributes; every type runs line particles and recording effects.
class LineDatabase final : public ParticleDatabase {
public:
    LineDatabase()
    {
        AddParticleAlg(new ParticleAlg(String(), sizeof(LineParticle), LineParticle::Construct));
        AddEffectAlg(new StepRecordingAlg());
    }
    int32_t GetParticleAttrCount() const override { return 0; }
    PAttr** GetParticleAttrs() override { return nullptr; }
    int32_t GetEffectAttrCount() const override { return 0; }
    PAttr** GetEffectAttrs() override { return nullptr; }

    // A finalised type with the settings' defaults, held by the caller.
    RefCountPtr<ParticleType> MakeType()
    {
        RefCountPtr<ParticleType> type(ParticleType::Create(*this));
        type->Finalise();
        return type;
    }
};

inline StepRecordingImpl& Recording(ParticleEffect& effect)
{
    return *static_cast<StepRecordingImpl*>(effect.impl);
}

} // namespace vyk
