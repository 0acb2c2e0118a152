/*
 * Gives each kind of script type its layout in a slot and its way to build, copy and destroy a
 * value there. ConstructValue, AssignValue and DestroyValue look the kind up in kValueOps, and
 * arrays call back into them for each element, so nested types work by recursion. Construct and
 * assign treat the slot as empty and overwrite what it holds, so a live value must be destroyed
 * first. ReadValue turns a slot into the word that AssignValue takes as its source, and
 * AllocateScriptSlot lays slots out one after another from Size and Alignment.
 */
#include "vykScript/core/ScriptTypeDesc.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/ScriptMap.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <iterator>

namespace vyk {

class ScriptObject;

namespace {

// Indexed by kind in Plain(), so the order here must follow the kind constants.
const ScriptTypeDesc kPlainTypes[] = {
    ScriptTypeDesc(kTypeVoid), ScriptTypeDesc(kTypeBool),   ScriptTypeDesc(kTypeInt),
    ScriptTypeDesc(kTypeFloat), ScriptTypeDesc(kTypeString), ScriptTypeDesc(kTypeState),
};

// How values of one kind live in slots.
struct ValueOps {
    // Builds the default value: zero, null, an empty string or an empty map.
    void (*construct)(const ScriptTypeDesc& type, void* slot);
    // Builds a value from a source word, whose meaning depends on the kind: the number itself, a
    // pointer to a String, map or handle, or for arrays and native types the address of the slot
    // copied from.
    void (*assign)(const ScriptTypeDesc& type, void* slot, ScriptWord source);
    // Frees what the slot owns; kinds that own nothing use NoValue.
    void (*destroy)(const ScriptTypeDesc& type, void* slot);
};

void NoValue(const ScriptTypeDesc&, void*) {}
void NoAssign(const ScriptTypeDesc&, void*, ScriptWord) {}

void ConstructByte(const ScriptTypeDesc&, void* slot) { *static_cast<uint8_t*>(slot) = 0; }
void AssignByte(const ScriptTypeDesc&, void* slot, ScriptWord source) { *static_cast<uint8_t*>(slot) = uint8_t(source); }

void ConstructInt(const ScriptTypeDesc&, void* slot) { StoreScriptInt(slot, 0); }
void AssignInt(const ScriptTypeDesc&, void* slot, ScriptWord source) { StoreScriptInt(slot, uint32_t(source)); }
// An unresolved type name never holds a value.
void AssignNothing(const ScriptTypeDesc&, void* slot, ScriptWord) { StoreScriptInt(slot, 0); }

void ConstructNull(const ScriptTypeDesc&, void* slot) { StoreScriptWord(slot, 0); }

// A map slot holds its own map, made with the type's value type.
void ConstructMap(const ScriptTypeDesc& type, void* slot)
{
    const ScriptTypeDesc* value = type.Element();
    // With no value type set, the map is made with void values, so the slot still gets a map.
    StoreScriptWord(slot, ScriptWord(new ScriptMap(value ? *value : ScriptTypeDesc::Plain(kTypeVoid))));
}
void AssignMap(const ScriptTypeDesc& type, void* slot, ScriptWord source)
{
    // The slot gets a map of its own even when there is a source, and only the entries are copied.
    // Two slots therefore never share a map, and a null source leaves an empty one.
    ConstructMap(type, slot);
    if (const ScriptMap* other = reinterpret_cast<const ScriptMap*>(source))
        LoadScriptPointer<ScriptMap>(slot)->CopyEntries(*other);
}
void DestroyMap(const ScriptTypeDesc&, void* slot)
{
    delete LoadScriptPointer<ScriptMap>(slot);
    // Nulling the slot makes a second destroy harmless, since deleting null does nothing.
    StoreScriptWord(slot, 0);
}

// A native slot holds what its native type makes there; null while the type is not registered. The
// source of an assignment is the address of the slot assigned from.
void ConstructNative(const ScriptTypeDesc& type, void* slot)
{
    StoreScriptWord(slot, 0);
    if (NativeType* native = type.GetNativeType())
        native->CreateValue(static_cast<ScriptWord*>(slot), 0);
}
void AssignNative(const ScriptTypeDesc& type, void* slot, ScriptWord source)
{
    // Written first so that the slot is null, not leftover bytes, when the native type is not
    // found.
    StoreScriptWord(slot, 0);
    NativeType* native = type.GetNativeType();
    if (!native)
        return;
    // The value must exist before it can be assigned to, so a default one is created even when
    // there is a source.
    native->CreateValue(static_cast<ScriptWord*>(slot), 0);
    if (source)
        native->AssignValue(static_cast<ScriptWord*>(slot), LoadScriptWord(reinterpret_cast<const void*>(source)));
}
void DestroyNative(const ScriptTypeDesc& type, void* slot)
{
    if (NativeType* native = type.GetNativeType())
        native->DestroyValue(static_cast<ScriptWord*>(slot));
}

void ConstructString(const ScriptTypeDesc&, void* slot) { StoreScriptWord(slot, ScriptWord(new (AllocKind::ScriptInst) String)); }
void AssignString(const ScriptTypeDesc&, void* slot, ScriptWord source)
{
    const String* text = reinterpret_cast<const String*>(source);
    // The slot owns a String of its own in both cases; a null source gives an empty one, not a
    // null slot.
    String* copy = text ? new (AllocKind::ScriptInst) String(*text) : new (AllocKind::ScriptInst) String;
    StoreScriptWord(slot, ScriptWord(copy));
}
void DestroyString(const ScriptTypeDesc&, void* slot)
{
    delete LoadScriptPointer<String>(slot);
    StoreScriptWord(slot, 0);
}

void AssignReference(const ScriptTypeDesc&, void* slot, ScriptWord source)
{
    // The word points to the object's handle, not to the object. The slot shares that handle and
    // holds one reference to it, which DestroyReference gives back.
    RefCount* handle = reinterpret_cast<Handle<ScriptObject>*>(source);
    if (handle)
        handle->AddRef();
    StoreScriptWord(slot, source);
}
void DestroyReference(const ScriptTypeDesc&, void* slot)
{
    RefCount* handle = LoadScriptPointer<Handle<ScriptObject>>(slot);
    // Nulled before the release, so anything the release sets off no longer finds the handle in
    // this slot.
    StoreScriptWord(slot, 0);
    if (handle)
        handle->ReleaseRef();
}

// Declared ahead because the table below names them.
void ConstructArray(const ScriptTypeDesc& type, void* slot);
void AssignArray(const ScriptTypeDesc& type, void* slot, ScriptWord source);
void DestroyArray(const ScriptTypeDesc& type, void* slot);

// One row for each kind, in the order of the kind constants: OpsOf uses the kind as the index, so
// a new kind needs its row at the same place.
constexpr ValueOps kValueOps[] = {
    {NoValue, NoAssign, NoValue},                  // void
    {ConstructByte, AssignByte, NoValue},          // bool
    {ConstructInt, AssignInt, NoValue},            // int
    {ConstructInt, AssignInt, NoValue},            // float
    {ConstructString, AssignString, DestroyString}, // string
    {ConstructByte, AssignByte, NoValue},          // state
    {ConstructArray, AssignArray, DestroyArray},   // array
    {ConstructMap, AssignMap, DestroyMap},         // map
    {ConstructInt, AssignNothing, NoValue},        // unresolved name
    {ConstructNative, AssignNative, DestroyNative}, // native type
    {ConstructNull, AssignReference, DestroyReference}, // script reference
    {ConstructInt, AssignInt, NoValue},            // enumeration
};

const ValueOps* OpsOf(int32_t kind)
{
    // A kind outside the table gives null, and the value functions then leave the slot alone.
    return kind >= 0 && kind < int32_t(std::size(kValueOps)) ? &kValueOps[kind] : nullptr;
}

// Gives 0 when the element type is missing or the count is negative. The array loops rely on this:
// they use the element pointer only inside the loop body.
int32_t ElementCount(const ScriptTypeDesc& type) { return type.Element() ? std::max(type.Count(), 0) : 0; }

void ConstructArray(const ScriptTypeDesc& type, void* slot)
{
    const ScriptTypeDesc* element = type.Element();
    const uint32_t size = element ? element->Size() : 0;
    // Elements lie inside the slot itself, one element size apart: three ints sit at bytes 0, 4
    // and 8.
    for (int32_t i = 0; i < ElementCount(type); ++i)
        element->ConstructValue(static_cast<uint8_t*>(slot) + size_t(i) * size);
}

void AssignArray(const ScriptTypeDesc& type, void* slot, ScriptWord source)
{
    // A null source stands for no array to copy, so the elements get their default values.
    if (!source) {
        ConstructArray(type, slot);
        return;
    }
    const ScriptTypeDesc* element = type.Element();
    const uint32_t size = element ? element->Size() : 0;
    for (int32_t i = 0; i < ElementCount(type); ++i) {
        const size_t at = size_t(i) * size;
        // ReadValue gives the word that this element kind's assign expects, so strings and maps
        // are copied in depth and nested arrays pass on their address. The source must have the
        // same layout as the slot.
        element->AssignValue(static_cast<uint8_t*>(slot) + at, element->ReadValue(reinterpret_cast<const uint8_t*>(source) + at));
    }
}

void DestroyArray(const ScriptTypeDesc& type, void* slot)
{
    const ScriptTypeDesc* element = type.Element();
    const uint32_t size = element ? element->Size() : 0;
    for (int32_t i = 0; i < ElementCount(type); ++i)
        element->DestroyValue(static_cast<uint8_t*>(slot) + size_t(i) * size);
}

} // namespace

const ScriptTypeDesc& ScriptTypeDesc::Plain(int32_t kind)
{
    // Kinds beyond the plain ones need an element or a name, so they fall back to void.
    return kind >= kTypeVoid && kind <= kTypeState ? kPlainTypes[kind] : kPlainTypes[kTypeVoid];
}

void ScriptTypeDesc::SetKind(int32_t kind)
{
    // Tested against the old kind, before it is replaced: only arrays and maps own an element.
    if (HasElement())
        delete m_element;
    m_element = nullptr;
    m_count = 0;
    m_kind = kind;
}

void ScriptTypeDesc::SetArray(int32_t count, const ScriptTypeDesc& element)
{
    // Copied before SetKind, which deletes the present element, because the argument may be that
    // element or this description itself. Calling SetArray(4, *this) on an int thus gives an array
    // of four ints.
    ScriptTypeDesc* copy = new (AllocKind::ScriptType) ScriptTypeDesc(element);
    SetKind(kTypeArray);
    m_count = count;
    m_element = copy;
}

void ScriptTypeDesc::SetMap(const ScriptTypeDesc& value)
{
    // Copied first for the same reason as in SetArray.
    ScriptTypeDesc* copy = new (AllocKind::ScriptType) ScriptTypeDesc(value);
    SetKind(kTypeMap);
    m_element = copy;
}

void ScriptTypeDesc::SetNamed(int32_t kind, ScriptName name)
{
    SetKind(kind);
    m_nameWord = name.Word();
}

void ScriptTypeDesc::Copy(const ScriptTypeDesc& other)
{
    if (&other == this)
        return;
    // The element is copied, not shared, since each description deletes its own. An array with no
    // element set takes the last branch, which keeps its count.
    if (other.HasElement() && other.m_element) {
        if (other.m_kind == kTypeArray)
            SetArray(other.m_count, *other.m_element);
        else
            SetMap(*other.m_element);
    } else if (other.IsNamed()) {
        SetNamed(other.m_kind, other.Name());
    } else {
        SetKind(other.m_kind);
        m_count = other.m_count;
    }
}

bool ScriptTypeDesc::Equals(const ScriptTypeDesc& other) const
{
    if (m_kind != other.m_kind)
        return false;
    // The length is part of an array's type: int[3] and int[4] differ.
    if (m_kind == kTypeArray && m_count != other.m_count)
        return false;
    if (HasElement()) {
        if (!m_element || !other.m_element)
            return m_element == other.m_element;
        return m_element->Equals(*other.m_element);
    }
    if (IsNamed())
        return Name().SameAs(other.Name());
    return true;
}

NativeType* ScriptTypeDesc::GetNativeType() const
{
    const ScriptManager* manager = m_kind == kTypeNative ? ScriptManager::Instance() : nullptr;
    // Looked up by name at each call, so a type registered later is found without changing the
    // description.
    return manager ? manager->FindNativeType(Name().canonical) : nullptr;
}

uint32_t ScriptTypeDesc::Size() const
{
    switch (m_kind) {
    case kTypeVoid: return 0;
    case kTypeBool:
    case kTypeState: return 1;
    case kTypeString:
    case kTypeMap:
    case kTypeNative:
    case kTypeScriptRef: return kScriptPointerSize;
    // Elements are packed without padding: three bools take 3 bytes, and two arrays of three ints
    // take 2 * 12 = 24.
    case kTypeArray: return m_element ? uint32_t(std::max(m_count, 0)) * m_element->Size() : 0;
    default: return 4;
    }
}

uint32_t ScriptTypeDesc::Alignment() const
{
    switch (m_kind) {
    case kTypeString:
    case kTypeMap:
    case kTypeNative:
    case kTypeScriptRef: return kScriptPointerSize;
    // At least 4 even for an array of bools; AllocateScriptSlot applies it only once the array is
    // larger than 3 bytes.
    case kTypeArray: return m_element ? std::max(m_element->Alignment(), 4u) : 4;
    default: return 4;
    }
}

void ScriptTypeDesc::ConstructValue(void* slot) const
{
    if (const ValueOps* ops = OpsOf(m_kind))
        ops->construct(*this, slot);
}

void ScriptTypeDesc::AssignValue(void* slot, ScriptWord source) const
{
    if (const ValueOps* ops = OpsOf(m_kind))
        ops->assign(*this, slot, source);
}

void ScriptTypeDesc::DestroyValue(void* slot) const
{
    if (const ValueOps* ops = OpsOf(m_kind))
        ops->destroy(*this, slot);
}

ScriptWord ScriptTypeDesc::ReadValue(const void* slot) const
{
    switch (m_kind) {
    case kTypeVoid: return 0;
    case kTypeBool:
    case kTypeState: return *static_cast<const uint8_t*>(slot);
    case kTypeString:
    case kTypeMap:
    case kTypeScriptRef: return LoadScriptWord(slot);
    case kTypeArray:
    // These give the slot's address, which is what AssignArray and AssignNative take as their
    // source. The word is good only as long as the slot is.
    case kTypeNative: return reinterpret_cast<ScriptWord>(slot);
    default: return LoadScriptInt(slot);
    }
}

uint32_t AllocateScriptSlot(uint32_t& offset, const ScriptTypeDesc& type)
{
    const uint32_t size = type.Size();
    // Values of up to 3 bytes are placed at the next free byte, so bools and states pack together.
    if (size > 3) {
        const uint32_t alignment = type.Alignment();
        // Rounds up to a multiple of the alignment. From offset 1 an int goes to (1 + 3) / 4 * 4 =
        // 4 and leaves the offset at 8; a bool then takes byte 8, and the next int goes to 12.
        offset = (offset + alignment - 1) / alignment * alignment;
    }
    const uint32_t slot = offset;
    offset += size;
    return slot;
}

} // namespace vyk
