#pragma once

#include "vykSys/containers/RefCount.h"

#include <cstdint>

namespace vyk {

class ScriptObject;
class ScriptType;

// Makes the objects of a script class and binds the engine functions of its native methods. The base
// serves plain script classes: no natives to bind, plain script objects. Engine classes register a
// factory of their own that makes their subclass of ScriptObject.
class ScriptFactory : public TaggedRefCount<AllocKind::VykScript> {
public:
    // The name key of the script class it serves; 0 in the base.
    virtual int32_t ClassIndex() { return 0; }
    // Binds the class's native methods into the type (ScriptType::BindNative); false at the first
    // refusal.
    virtual bool BindNatives(ScriptType* /*type*/) { return true; }
    // A new object of the type, not started.
    virtual ScriptObject* CreateInstance(ScriptType* type);
};

} // namespace vyk
