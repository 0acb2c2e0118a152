#pragma once

// The game's effect algorithm over a database of the 29 effect-level prototypes and no particle
// attributes, whose one particle algorithm makes stub particles that write down their birth: for the tests
// and the benchmark of the game's effects.

#include "game/particles/EffectAttrs.h"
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

class TestDatabase final : public vyk::ParticleDatabase {
public:
    TestDatabase()
    {
        CreateEffectAttrPrototypes(effectAttrs);
        AddParticleAlg(new vyk::ParticleAlg(vyk::String(), sizeof(BirthParticle), BirthParticle::Construct));
        AddEffectAlg(new EffectAlg_111xxxxxxxxxxxxxxxx1xxxxx11xx());
    }
    ~TestDatabase() override
    {
        for (vyk::PAttr* prototype : effectAttrs)
            delete prototype;
    }
    int32_t GetParticleAttrCount() const override { return 0; }
    vyk::PAttr** GetParticleAttrs() override { return nullptr; }
    int32_t GetEffectAttrCount() const override { return EffectAttr::Count; }
    vyk::PAttr** GetEffectAttrs() override { return effectAttrs; }

    // A type whose settings and attributes the caller sets before it finalises it.
    vyk::RefCountPtr<vyk::ParticleType> MakeType() { return vyk::RefCountPtr<vyk::ParticleType>(vyk::ParticleType::Create(*this)); }

    vyk::PAttr* effectAttrs[EffectAttr::Count] = {};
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
