#pragma once

#include "game/script/binding/ScriptEvents.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// The data members a script class declares in the package 'native', read and written where the package's
// class layout puts them: the generated layer's Data<Member> accessors come here with the member's lower-case
// name. Bools are bytes, ints and floats 32-bit words, strings and references pointers. A member the
// object's class lacks, or one that would not fit inside the object's data, reads as 0, false, empty or
// null and takes no write.
namespace scriptbind {

// The member's slot when a value of the size fits inside the object's data, else null.
uint8_t* SizedMemberSlot(const vyk::ScriptObject& object, const char* member, uint32_t size);

template <typename T>
T ReadMember(const vyk::ScriptObject& object, const char* member)
{
    if constexpr (std::is_same_v<T, bool>) {
        const uint8_t* slot = SizedMemberSlot(object, member, 1);
        return slot && *slot != 0;
    } else if constexpr (std::is_same_v<T, vyk::String>) {
        const uint8_t* slot = SizedMemberSlot(object, member, vyk::kScriptPointerSize);
        const vyk::String* text = slot ? vyk::LoadScriptPointer<vyk::String>(slot) : nullptr;
        return text ? *text : vyk::String();
    } else if constexpr (std::is_pointer_v<T>) {
        const uint8_t* slot = SizedMemberSlot(object, member, vyk::kScriptPointerSize);
        return slot ? vyk::LoadScriptPointer<std::remove_pointer_t<T>>(slot) : nullptr;
    } else {
        static_assert(sizeof(T) == 4, "a plain member is one 32-bit word");
        T value{};
        if (const uint8_t* slot = SizedMemberSlot(object, member, sizeof value))
            std::memcpy(&value, slot, sizeof value);
        return value;
    }
}

template <typename T>
void WriteMember(vyk::ScriptObject& object, const char* member, T value)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (uint8_t* slot = SizedMemberSlot(object, member, 1))
            *slot = value ? 1 : 0;
    } else if constexpr (std::is_pointer_v<T>) {
        if (uint8_t* slot = SizedMemberSlot(object, member, vyk::kScriptPointerSize))
            vyk::StoreScriptWord(slot, vyk::ScriptWord(value));
    } else {
        static_assert(sizeof(T) == 4, "a plain member is one 32-bit word");
        if (uint8_t* slot = SizedMemberSlot(object, member, sizeof value))
            std::memcpy(slot, &value, sizeof value);
    }
}

} // namespace scriptbind
