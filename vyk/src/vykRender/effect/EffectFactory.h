#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

class EffectType;
class ResourceInput;

// Reads the effect definitions of one kind for the effect manager.
class EffectFactory : public TaggedRefCount<AllocKind::EffectType> {
public:
    // The kind name its definitions carry.
    virtual const Symbol& GetKind() const = 0;
    // The rest of an "effect" chunk after the kind and the 16-bit value: a new type registered under the
    // name, or null.
    virtual EffectType* LoadType(const Symbol& name, ResourceInput& input) = 0;
};

} // namespace vyk
