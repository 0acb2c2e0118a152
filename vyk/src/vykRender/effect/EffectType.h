#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class ParticleEffect;

// A loaded effect definition, shared by every effect made from it. The effect manager's registry holds no
// reference: the type takes itself out of the registry when its last holder lets go, and the next request
// reads it again.
class EffectType : public TaggedRefCount<AllocKind::EffectType> {
public:
    EffectType() = default;
    EffectType(const EffectType&) = delete;
    EffectType& operator=(const EffectType&) = delete;
    ~EffectType() override;

    // A memory figure for the debug table.
    virtual int32_t GetMemoryTotal() const { return 0; }
    // The kind name its definitions carry.
    virtual const Symbol& GetKind() const = 0;
    // A new effect of the type with no holder yet, or null.
    virtual ParticleEffect* CreateEffect() = 0;
    // Drops the references it holds to the types its effects spawn. At shutdown, so that types that spawn
    // themselves or each other end.
    virtual void ReleaseSpawnedTypes() {}

    // The name the effect manager registered it under; empty until then.
    const Symbol& GetName() const { return name; }

    Symbol name;
};

} // namespace vyk
