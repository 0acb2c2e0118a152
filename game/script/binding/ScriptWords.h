#pragma once

#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/text/String.h"

#include <bit>
#include <cstdint>
#include <type_traits>

// How script values cross into the engine as words: ints as themselves, floats as their bits, bools as
// the low byte, strings as String pointers (null for the empty string), script objects as object
// pointers and values of native types as the addresses of the variable slots that hold them. The result
// of a call goes to a place of its own kind (see the Store functions).
namespace scriptwords {

// A typed view of a native type's variable slot: the slot holds the value pointer, which may be null.
template <typename V>
struct NativeSlot {
    vyk::ScriptWord* slot = nullptr;

    V* Value() const { return slot ? vyk::LoadScriptPointer<V>(slot) : nullptr; }
};

// The result variable's slot, for a member whose answer edits the value already there (appending to a
// group) rather than replacing it. The slot may be missing or empty.
template <typename V>
struct ResultSlot {
    vyk::ScriptWord* slot = nullptr;

    V* Value() const { return slot ? vyk::LoadScriptPointer<V>(slot) : nullptr; }
};

template <typename T>
struct IsNativeSlot : std::false_type {};
template <typename V>
struct IsNativeSlot<NativeSlot<V>> : std::true_type {};

// Decodes one argument word into the member's parameter type T.
template <typename T>
T Decode(vyk::ScriptWord word)
{
    if constexpr (std::is_same_v<T, int32_t>)
        return int32_t(uint32_t(word));
    else if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(uint32_t(word));
    else if constexpr (std::is_same_v<T, bool>)
        return uint8_t(word) != 0;
    else if constexpr (IsNativeSlot<T>::value)
        return T{reinterpret_cast<vyk::ScriptWord*>(word)};
    else if constexpr (std::is_same_v<T, const vyk::ScriptWord*>)
        return reinterpret_cast<const vyk::ScriptWord*>(word);
    else {
        static_assert(std::is_pointer_v<T>, "a parameter is an int32_t, float, bool, string, object or slot");
        // An object of another class reads as Null: a native never works on the wrong engine class.
        return dynamic_cast<T>(reinterpret_cast<vyk::ScriptObject*>(word));
    }
}

// A string argument: the String the word points to, or an empty one the decoder owns for the call.
class TextArgument {
public:
    explicit TextArgument(vyk::ScriptWord word) : m_text(reinterpret_cast<const vyk::String*>(word)) {}

    const vyk::String& Get() const { return m_text ? *m_text : m_empty; }

private:
    const vyk::String* m_text;
    vyk::String m_empty;
};

// Encodes one argument of an engine-side call into a word (the encodings of Decode, reversed).
inline vyk::ScriptWord Encode(int32_t value) { return vyk::ScriptWord(uint32_t(value)); }
inline vyk::ScriptWord Encode(float value) { return vyk::ScriptWord(std::bit_cast<uint32_t>(value)); }
inline vyk::ScriptWord Encode(bool value) { return value ? 1 : 0; }
inline vyk::ScriptWord Encode(const vyk::String& value)
{
    return value.Length() ? vyk::ScriptWord(&value) : 0;
}
inline vyk::ScriptWord Encode(vyk::ScriptObject* value) { return vyk::ScriptWord(value); }
inline vyk::ScriptWord Encode(const vyk::ScriptWord* array) { return reinterpret_cast<vyk::ScriptWord>(array); }
template <typename V>
vyk::ScriptWord Encode(NativeSlot<V> value)
{
    return vyk::ScriptWord(value.slot);
}

// Results. Ints and floats are written as 32 bits, a bool as one byte.
inline void StoreInt(void* result, int32_t value)
{
    if (result)
        vyk::StoreScriptInt(result, uint32_t(value));
}
inline void StoreFloat(void* result, float value)
{
    if (result)
        vyk::StoreScriptInt(result, std::bit_cast<uint32_t>(value));
}
inline void StoreBool(void* result, bool value)
{
    if (result)
        *static_cast<uint8_t*>(result) = value ? 1 : 0;
}
// The place holds a pointer to the destination String; without one the text is dropped.
inline void StoreText(void* result, const vyk::String& value)
{
    if (vyk::String* target = result ? vyk::LoadScriptPointer<vyk::String>(result) : nullptr)
        *target = value;
}
// The place holds a counted weak handle: the new object's handle gains a reference, the one it held
// loses one; Null stores null.
inline void StoreObject(void* result, vyk::ScriptObject* object)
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
// An owned native value: its fields are written into the block the destination slot holds, nothing
// when the slot is empty.
template <typename V>
void StoreOwned(void* result, const V& value)
{
    if (V* block = result ? vyk::LoadScriptPointer<V>(result) : nullptr)
        *block = value;
}
// A native reference: the slot takes the pointer.
template <typename V>
void StoreReference(void* result, V* value)
{
    if (result)
        vyk::StoreScriptWord(result, vyk::ScriptWord(value));
}

// A member's answer of a native type: an owned value written into the destination's block, or a
// reference stored in the destination slot.
// An owned answer that is absent leaves the destination as it was.
template <typename V>
struct Owned {
    V value;
    bool present = true;
};
template <typename V>
struct Reference {
    V* value;
};

template <typename T>
struct IsOwned : std::false_type {};
template <typename V>
struct IsOwned<Owned<V>> : std::true_type {};
template <typename T>
struct IsReference : std::false_type {};
template <typename V>
struct IsReference<Reference<V>> : std::true_type {};

// Stores a member's answer by its C++ type.
template <typename T>
void Store(void* result, const T& value)
{
    if constexpr (std::is_same_v<T, int32_t>)
        StoreInt(result, value);
    else if constexpr (std::is_same_v<T, float>)
        StoreFloat(result, value);
    else if constexpr (std::is_same_v<T, bool>)
        StoreBool(result, value);
    else if constexpr (std::is_same_v<T, vyk::String>)
        StoreText(result, value);
    else if constexpr (IsOwned<T>::value) {
        if (value.present)
            StoreOwned(result, value.value);
    }
    else if constexpr (IsReference<T>::value)
        StoreReference(result, value.value);
    else {
        static_assert(std::is_convertible_v<T, vyk::ScriptObject*>, "a result is an int32_t, float, bool, string or object");
        StoreObject(result, value);
    }
}

} // namespace scriptwords
