#pragma once

#include "vykScript/core/ScriptName.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class ResourceInput;
class ScriptType;

// A script value type implemented by the engine (timers, sounds, positions...). Script data of the type
// holds one value word, normally a pointer to an engine object, and the native type makes, copies and
// destroys it. It is registered with the script manager under its lower-case name, and binds the engine
// functions of the methods its script declaration lists.
//
// Two kinds of words pass through it: values living in slots (instance data, locals, array elements,
// map values), made by CreateValue and ended by DestroyValue; and free-standing values such as a data
// member's initial value, owned by whoever holds them, copied with CopyValue and ended with FreeValue.
class NativeType : public TaggedRefCount<AllocKind::VykScript> {
public:
    // Interns the name as written, then its lower-case copy: the spelled id, then the canonical one.
    explicit NativeType(const char* name);
    explicit NativeType(ScriptName name) : m_name(name) {}

    NativeType(const NativeType&) = delete;
    NativeType& operator=(const NativeType&) = delete;

    ScriptName Name() const { return m_name; }

    // A free-standing copy of a value word; the base copies the word and succeeds.
    virtual bool CopyValue(ScriptWord* destination, ScriptWord source);
    // Ends a free-standing value; the base has nothing to end.
    virtual void FreeValue(ScriptWord /*value*/) {}
    // A free-standing value read from a package; the base reads nothing and answers null.
    virtual ScriptWord LoadValue(ResourceInput& input);
    // Writes a free-standing value into a package; the base writes nothing.
    virtual void SaveValue(ChunkOutput& output, ScriptWord value);
    // Makes a value in the slot: a copy of source, or the type's default when source is null.
    virtual void CreateValue(ScriptWord* slot, ScriptWord source) = 0;
    // Ends the slot's value and clears the word.
    virtual void DestroyValue(ScriptWord* slot) = 0;
    // Makes the slot's value refer to the value of source.
    virtual void AssignValue(ScriptWord* slot, ScriptWord source) = 0;
    // Binds the engine functions of the methods that the type's script declaration lists (usually with
    // BindNativeTypeMethod, in method order); true when every one was bound. The base binds nothing.
    virtual bool BindNatives(ScriptType* type);
    // A free-standing value from a data member's initialiser: the text after the "$" of a "$text"
    // initialiser with a closing zero, or the bytes of a hexadecimal one. False when the type takes no initialiser or
    // rejects this one; the base takes none.
    virtual bool ParseInitializer(const uint8_t* bytes, uint32_t size, ScriptWord& value);
    // The resource a free-standing value names (an effect or a sound by name), so that a creature class
    // can keep what its script's initial values name loaded; the base's values name none.
    virtual Symbol ValueName(ScriptWord /*value*/) const { return Symbol(); }

private:
    ScriptName m_name;
};

// Binds an engine function to entry index of the type's methods, whatever their native flag: false,
// changing nothing, when the index is not that of a method.
bool BindNativeTypeMethod(ScriptType* type, int32_t index, ScriptNativeFunction function);
bool BindNativeTypeMethod(ScriptType* type, int32_t index, ScriptNativeSequence function);

} // namespace vyk
