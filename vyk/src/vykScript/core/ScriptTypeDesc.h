#pragma once

#include "vykScript/core/ScriptName.h"
#include "vykScript/core/ScriptSlot.h"

#include <cstdint>

namespace vyk {

class NativeType;

// The kinds of script value types.
enum ScriptTypeKind : int32_t {
    kTypeVoid = 0,
    kTypeBool = 1,
    kTypeInt = 2,
    kTypeFloat = 3,
    kTypeString = 4,
    kTypeState = 5,
    kTypeArray = 6,      // a count of elements of the element type
    kTypeMap = 7,        // string keys to values of the element type
    kTypeScriptName = 8, // a script type named in source, not resolved yet
    kTypeNative = 9,     // a native type registered under its name
    kTypeScriptRef = 10, // a reference to a script object
    kTypeEnum = 11,
};

// The type of a script value. Arrays and maps own one element descriptor (copied deeply with them);
// the named kinds 8 to 11 carry the type's name instead. Only the words of the current kind mean
// anything: changing the kind clears them.
// It also knows how values of the type live in a slot (instance data, locals, array elements): their
// size, and how they are made, copied and destroyed there. A string slot holds a pointer to a String of
// its own, a map slot a pointer to a ScriptMap of its own, a native slot what its native type puts
// there, a script reference slot a counted pointer to the object's handle, an array its elements inline.
// Those operations are defined with the native types and maps they make (runtime/ScriptTypeDesc.cpp);
// the descriptor itself lies below the source trees that name it.
class ScriptTypeDesc {
public:
    ScriptTypeDesc() = default;
    explicit ScriptTypeDesc(int32_t kind) : m_kind(kind) {}
    ScriptTypeDesc(const ScriptTypeDesc& other) { Copy(other); }
    ScriptTypeDesc& operator=(const ScriptTypeDesc& other)
    {
        Copy(other);
        return *this;
    }
    ~ScriptTypeDesc() { Clear(); }

    // The shared descriptors of the plain kinds void, bool, int, float, string and state (0 to 5).
    static const ScriptTypeDesc& Plain(int32_t kind);

    int32_t Kind() const { return m_kind; }
    // The element count of an array, else 0.
    int32_t Count() const { return m_count; }
    // The element of an array or the value type of a map, else null.
    const ScriptTypeDesc* Element() const { return HasElement() ? m_element : nullptr; }
    // The type's name for the named kinds, else no name.
    ScriptName Name() const { return IsNamed() ? ScriptName::FromWord(m_nameWord) : ScriptName(); }

    // The native type registered under the name of a native kind; null for other kinds, an unknown
    // name, or when there is no script manager.
    NativeType* GetNativeType() const;

    // Sets the kind and clears the words of the kind before.
    void SetKind(int32_t kind);
    void SetArray(int32_t count, const ScriptTypeDesc& element);
    void SetMap(const ScriptTypeDesc& value);
    void SetScriptName(ScriptName name) { SetNamed(kTypeScriptName, name); }
    void SetNativeType(ScriptName name) { SetNamed(kTypeNative, name); }
    void SetEnumName(ScriptName name) { SetNamed(kTypeEnum, name); }
    void SetScriptReference(ScriptName name) { SetNamed(kTypeScriptRef, name); }

    // Frees the element descriptor and sets kind 0.
    void Clear() { SetKind(kTypeVoid); }
    // A deep copy; nothing on self.
    void Copy(const ScriptTypeDesc& other);
    // Same kind; arrays also the same count; arrays and maps equal elements; named kinds the same
    // canonical name.
    bool Equals(const ScriptTypeDesc& other) const;

    // Bytes of a slot of the type (a negative array count counts as 0).
    uint32_t Size() const;
    // The alignment a slot of the type needs when it takes more than 3 bytes: a pointer for the kinds
    // held through pointers and for arrays of them, else 4.
    uint32_t Alignment() const;

    // Whether its values are bytes alone: zero is their default, and copying and destroying them needs
    // nothing but their bytes (void, bool, int, float, state, unresolved names, enumerations).
    bool IsPlain() const { return m_kind <= kTypeFloat || m_kind == kTypeState || m_kind == kTypeScriptName || m_kind == kTypeEnum; }

    // Value operations. A slot is raw memory before ConstructValue or AssignValue and after DestroyValue.
    // Makes the default value: false, 0, an empty string, null.
    void ConstructValue(void* slot) const;
    // Makes a copy of source in the slot. The source is the value as a word (a string as a String
    // pointer, a map as a ScriptMap pointer, a script reference as a handle pointer, null for none) or,
    // for an array, the address of its first element and, for a native value, the address of its slot;
    // a null source gives the default.
    void AssignValue(void* slot, ScriptWord source) const;
    void DestroyValue(void* slot) const;
    // The value in a slot as AssignValue takes it: bools and states their byte, 4-byte kinds their
    // word, the pointer kinds their pointer, arrays and native values their address.
    ScriptWord ReadValue(const void* slot) const;

private:
    bool HasElement() const { return m_kind == kTypeArray || m_kind == kTypeMap; }
    bool IsNamed() const { return m_kind >= kTypeScriptName && m_kind <= kTypeEnum; }
    void SetNamed(int32_t kind, ScriptName name);

    int32_t m_kind = kTypeVoid;
    int32_t m_count = 0;
    union {
        ScriptTypeDesc* m_element = nullptr; // arrays and maps, owned
        uint32_t m_nameWord;                 // named kinds
    };
};

} // namespace vyk
