#pragma once

// The game's particle database with, in place of the game's particle algorithms, one that makes stub
// particles that write down their birth: for the tests and the benchmark of the game's effects.

#include "game/particles/EffectAttrs.h"
#include "game/particles/GameParticleDatabase.h"
#include "game/particles/GameParticleEffect.h"
#include "vykRender/effect/Particle.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <new>
#include <vector>

namespace gamefxtest {

// What a stub particle was born with.
struct Birth {
    float time;
    vyk::Vec3 position;
    vyk::Vec3 velocity;
};

// Writes its birth into births (when set) and dies lifetime seconds of particle time after it; a
// lifetime that is not above 0 ends it at its first update, in the step it is born.
class BirthParticle final : public vyk::Particle {
public:
    static vyk::Particle* Construct(void* memory, vyk::ParticleType* type, const vyk::Vec3* position,
                                    const vyk::Vec3* velocity)
    {
        if (!memory)
            return nullptr;
        BirthParticle* particle = ::new (memory) BirthParticle();
        particle->type = type;
        particle->position = *position;
        particle->velocity = *velocity;
        return particle;
    }

    void Bind(vyk::ParticleEffectImpl*) override {}
    void Birth(float time) override
    {
        deathTime = time + lifetime;
        if (births)
            births->push_back({time, position, velocity});
    }
    void Update(float time, float dt) override
    {
        if (!(lifetime > 0.0f) || time + dt >= deathTime)
            dead = true;
    }

    inline static std::vector<gamefxtest::Birth>* births = nullptr;
    inline static float lifetime = 1000.0f;

    float deathTime = 0.0f;
};

class TestDatabase final : public GameParticleDatabase {
public:
    TestDatabase()
    {
        // Ahead of the game's own algorithms, so that it runs every type.
        particleAlgs.Insert(0, new vyk::ParticleAlg(vyk::String(), sizeof(BirthParticle), BirthParticle::Construct));
    }

    // A type whose settings and attributes the caller sets before it finalises it.
    vyk::RefCountPtr<vyk::ParticleType> MakeType() { return vyk::RefCountPtr<vyk::ParticleType>(vyk::ParticleType::Create(*this)); }
};

// The type's attribute of that class, switched on.
template <class Attr>
Attr& Enable(vyk::ParticleType& type)
{
    Attr& attr = static_cast<Attr&>(*type.effectAttrs->Item(Attr::kIndex));
    attr.enabled = true;
    return attr;
}

} // namespace gamefxtest
