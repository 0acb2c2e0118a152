#pragma once

#include "vykSys/containers/RefCount.h"

namespace vyk {

// A compiled animation, as the animation runtime plays it. Counted; the runtime derives the full
// state-machine form and the light-weight form from it.
class Animation : public TaggedRefCount<AllocKind::Animation> {
public:
    // Turns the references of freshly compiled data into pointers; nothing to do for the base.
    virtual void ResolveReferences() {}
};

} // namespace vyk
