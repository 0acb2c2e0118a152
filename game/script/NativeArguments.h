#pragma once

#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/text/String.h"

#include <bit>
#include <cstdint>

// Reading a native's argument words and writing its answer, by the words' script types: floats as their
// bits, ints in the low half, bools as a byte, strings as String pointers and script references as object
// pointers (null for Null). An index beyond the arguments the call passed reads as 0, false, "" or Null.
namespace nativeargs {

inline float Float(int32_t count, const vyk::ScriptWord* arguments, int32_t index)
{
    return index < count ? std::bit_cast<float>(uint32_t(arguments[index])) : 0.0f;
}

inline int32_t Int(int32_t count, const vyk::ScriptWord* arguments, int32_t index)
{
    return index < count ? int32_t(uint32_t(arguments[index])) : 0;
}

inline bool Bool(int32_t count, const vyk::ScriptWord* arguments, int32_t index)
{
    return index < count && uint8_t(arguments[index]) != 0;
}

inline vyk::String Text(int32_t count, const vyk::ScriptWord* arguments, int32_t index)
{
    const vyk::String* text = index < count ? reinterpret_cast<const vyk::String*>(arguments[index]) : nullptr;
    return text ? *text : vyk::String();
}

inline vyk::ScriptObject* Object(int32_t count, const vyk::ScriptWord* arguments, int32_t index)
{
    return index < count ? reinterpret_cast<vyk::ScriptObject*>(arguments[index]) : nullptr;
}

// The engine object behind a script object of a class S (S derives from Scripting<the engine class>);
// null for Null, an object of another class, or one whose engine object is gone.
template <typename S>
typename S::OwnerType* Owner(vyk::ScriptObject* object)
{
    S* script = dynamic_cast<S*>(object);
    return script ? script->GetOwner() : nullptr;
}

// The creature a creature script acts for; null for Null or any other object.
inline Creature* CreatureOf(vyk::ScriptObject* object)
{
    CreatureScript* script = CreatureScript::Of(object);
    return script ? script->GetOwnerCreature() : nullptr;
}

inline void AnswerFloat(void* result, float value)
{
    if (result)
        vyk::StoreScriptInt(result, std::bit_cast<uint32_t>(value));
}

inline void AnswerBool(void* result, bool value)
{
    if (result)
        *static_cast<uint8_t*>(result) = value ? 1 : 0;
}

inline void AnswerText(void* result, const vyk::String& value)
{
    if (vyk::String* target = result ? vyk::LoadScriptPointer<vyk::String>(result) : nullptr)
        *target = value;
}

// An object's answer slot holds a counted handle of the object: the new one gains a reference, the one
// the slot held loses one.
inline void AnswerObject(void* result, vyk::ScriptObject* object)
{
    if (!result)
        return;
    vyk::ScriptHandle* handle = object ? object->GetHandle() : nullptr;
    if (handle)
        handle->AddRef();
    vyk::ScriptHandle* old = vyk::LoadScriptPointer<vyk::ScriptHandle>(result);
    vyk::StoreScriptWord(result, vyk::ScriptWord(handle));
    if (old)
        old->ReleaseRef();
}

} // namespace nativeargs
