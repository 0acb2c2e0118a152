/*
 * Supplies the default instance creation: a plain script object, allocated anew.
 */
#include "vykScript/runtime/ScriptFactory.h"

#include "vykScript/runtime/ScriptObject.h"

namespace vyk {

ScriptObject* ScriptFactory::CreateInstance(ScriptType* type) { return new ScriptObject(type); }

} // namespace vyk
