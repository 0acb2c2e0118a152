#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

class Model;
class RenderDevice;

// The base of every counted level entity: something with a name that may carry a model and draw itself.
// Entities start with no references; the last release destroys them.
class Entity : public TaggedRefCount<AllocKind::Entities> {
public:
    virtual Symbol GetName() const = 0;
    virtual Model* GetModel() const { return nullptr; }
    // Whether the entity drew itself.
    virtual bool Draw(RenderDevice* /*device*/) { return false; }
};

} // namespace vyk
