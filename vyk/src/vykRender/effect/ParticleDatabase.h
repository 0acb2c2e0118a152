#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class PAttr;
class Particle;
class ParticleEffect;
class ParticleEffectImpl;
class ParticleType;
struct Vec3;

// The base of effect and particle algorithms: the mask of the attribute combinations it runs, one
// character an attribute: '1' must be on, '0' must be off, 'x' either. An empty mask runs everything.
class ParticleAlgorithm {
public:
    static void* operator new(size_t size) { return Alloc(size, AllocKind::EffectType); }
    static void operator delete(void* block) { Free(block); }

    explicit ParticleAlgorithm(const String& accepted) : mask(accepted) {}
    ParticleAlgorithm(const ParticleAlgorithm&) = delete;
    ParticleAlgorithm& operator=(const ParticleAlgorithm&) = delete;
    virtual ~ParticleAlgorithm() = default;

    String mask;
};

// Runs the effect level of the types it is chosen for.
class ParticleEffectAlg : public ParticleAlgorithm {
public:
    using ParticleAlgorithm::ParticleAlgorithm;

    // A new effect of the type.
    virtual ParticleEffect* CreateEffect(ParticleType* type) = 0;
    // The implementation of a new effect; its size may depend on the type.
    virtual ParticleEffectImpl* CreateImpl(ParticleEffect* owner, ParticleType* type) = 0;
};

// Builds a particle of the algorithm's class in the memory.
using ParticleConstructor = Particle* (*)(void* memory, ParticleType* type, const Vec3* position,
                                          const Vec3* velocity);

// Runs the particles of the types it is chosen for.
class ParticleAlg : public ParticleAlgorithm {
public:
    ParticleAlg(const String& accepted, int32_t particleSize, ParticleConstructor constructor)
        : ParticleAlgorithm(accepted), baseSize(particleSize), construct(constructor)
    {
    }

    // Bytes of its particle record without events and attribute data.
    int32_t baseSize;
    ParticleConstructor construct;
};

// The attribute prototypes of the two sets and the algorithms that run their combinations. A type runs
// the first algorithm, in registration order, whose mask accepts its presence string, so a database
// registers its most specialised algorithms first and a catch-all last. It owns what is registered.
class ParticleDatabase {
public:
    static void* operator new(size_t size) { return Alloc(size, AllocKind::EffectType); }
    static void operator delete(void* block) { Free(block); }

    ParticleDatabase() = default;
    ParticleDatabase(const ParticleDatabase&) = delete;
    ParticleDatabase& operator=(const ParticleDatabase&) = delete;
    virtual ~ParticleDatabase();

    virtual int32_t GetParticleAttrCount() const = 0;
    virtual PAttr** GetParticleAttrs() = 0;
    virtual int32_t GetEffectAttrCount() const = 0;
    virtual PAttr** GetEffectAttrs() = 0;
    // The first algorithm whose mask accepts the presence string, or null.
    virtual ParticleAlg* FindParticleAlg(const String& presence) const;
    virtual ParticleEffectAlg* FindEffectAlg(const String& presence) const;

    void AddParticleAlg(ParticleAlg* alg) { particleAlgs.Add(alg); }
    void AddEffectAlg(ParticleEffectAlg* alg) { effectAlgs.Add(alg); }

    Array<ParticleAlg*> particleAlgs{AllocKind::EffectType};
    Array<ParticleEffectAlg*> effectAlgs{AllocKind::EffectType};
};

} // namespace vyk
