#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {
class ScriptObject;
}

// The data members the engine reads and writes at fixed places in an actor script's data, as the package
// 'native' lays them out. A place that does not lie inside the object's data reads as false or empty and
// takes no write.
namespace ScriptMembers {

bool Bool(const vyk::ScriptObject& object, uint32_t place);
void SetBool(vyk::ScriptObject& object, uint32_t place, bool value);
vyk::String Text(const vyk::ScriptObject& object, uint32_t place);

} // namespace ScriptMembers
