#include "game/scriptclasses/actor/ScriptMembers.h"

#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"

namespace {

// The slot of the place when a value of the size fits inside the object's data, else null.
uint8_t* Slot(const vyk::ScriptObject& object, uint32_t place, uint32_t size)
{
    const vyk::ScriptType* type = object.Type();
    if (!object.Data() || !type || uint64_t(place) + size > type->DataSize())
        return nullptr;
    return object.Data() + place;
}

} // namespace

namespace ScriptMembers {

bool Bool(const vyk::ScriptObject& object, uint32_t place)
{
    const uint8_t* slot = Slot(object, place, 1);
    return slot && *slot == 1;
}

void SetBool(vyk::ScriptObject& object, uint32_t place, bool value)
{
    if (uint8_t* slot = Slot(object, place, 1))
        *slot = value ? 1 : 0;
}

vyk::String Text(const vyk::ScriptObject& object, uint32_t place)
{
    const uint8_t* slot = Slot(object, place, vyk::kScriptPointerSize);
    const vyk::String* text = slot ? vyk::LoadScriptPointer<vyk::String>(slot) : nullptr;
    return text ? *text : vyk::String();
}

} // namespace ScriptMembers
