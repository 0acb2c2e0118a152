/*
 * Adds a bounds check to MemberSlot, summing in 64 bits so that a large size cannot wrap; a 4-byte
 * value at offset 12 fits in 16 bytes of data.
 */
#include "game/script/binding/ScriptMembers.h"

#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"

uint8_t* scriptbind::SizedMemberSlot(const vyk::ScriptObject& object, const char* member, uint32_t size)
{
    uint8_t* slot = MemberSlot(object, member);
    const vyk::ScriptType* type = object.Type();
    if (!slot || !type || uint64_t(slot - object.Data()) + size > type->DataSize())
        return nullptr;
    return slot;
}
