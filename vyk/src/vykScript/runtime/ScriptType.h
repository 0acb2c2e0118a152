#pragma once

#include "vykScript/core/ScriptName.h"
#include "vykScript/runtime/CountedArray.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/StateMethodTable.h"
#include "vykScript/source/ScriptSource.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class Package;
class ScriptFactory;
class ScriptObject;

struct ScriptEnumValue {
    ScriptName name;
    int32_t value = 0;
};

struct ScriptEnum {
    ScriptName name;
    CountedArray<ScriptEnumValue> values;
    RefCountPtr<EnumSrc> source;
};

// The byte figures of a type for the "Script Types" debug table: estimates, each counted one way.
struct ScriptTypeMemory {
    int32_t total = 0;
    int32_t type = 0;
    int32_t states = 0;
    int32_t enums = 0;
    int32_t data = 0;
    int32_t methods = 0;
    int32_t code = 0;
    int32_t vtable = 0;
};

// A compiled script class: its states, enumerations, data members, method declarations and bodies,
// the per-state tables calls dispatch through, and the layout of the instance data of its objects.
// A type is compiled while its records are valid. Invalidating it stops its objects and clears its
// records and those of every type that uses it, so that no code runs against records that are gone;
// the objects survive without data and get fresh data when the type is compiled again.
class ScriptType : public TaggedRefCount<AllocKind::ScriptType> {
public:
    enum Flags : uint8_t { kNativeScript = 1, kValueType = 4 };

    explicit ScriptType(ScriptName name);
    ~ScriptType() override;

    ScriptType(const ScriptType&) = delete;
    ScriptType& operator=(const ScriptType&) = delete;

    ScriptName Name() const { return m_name; }
    Package* GetPackage() const { return m_package; }
    void SetPackage(Package* package) { m_package = package; }
    ScriptFactory* Factory() const { return m_factory.Get(); }
    void SetFactory(ScriptFactory* factory);
    ScriptSource* Source() const { return m_source.Get(); }
    void SetSource(ScriptSource* source);
    ScriptType* Super() const { return m_super.Get(); }
    // Stores the super type and records the dependency on it.
    void SetSuper(ScriptType* super);
    // Records that this type's records point into the other's (a super type, a type whose methods its
    // code calls); invalidating the other invalidates this one. Nothing for the type itself.
    void AddDependency(ScriptType* other);

    uint8_t Flags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    // Bytes of instance data; byte 0 is the current state.
    uint16_t DataSize() const { return m_dataSize; }
    void SetDataSize(uint16_t size) { m_dataSize = size; }
    uint16_t DispatchSlots() const { return m_dispatchSlots; }
    void SetDispatchSlots(uint16_t slots) { m_dispatchSlots = slots; }
    bool IsCompiled() const { return m_compiled; }

    // The records, filled by the compiler and the binary loader. A subtype's states begin with its
    // super type's; state 0 is the default state.
    CountedArray<ScriptName>& States() { return m_states; }
    const CountedArray<ScriptName>& States() const { return m_states; }
    int32_t NumStates() const { return m_states.Count(); }
    CountedArray<StateMethodTable>& StateTables() { return m_stateTables; }
    const CountedArray<StateMethodTable>& StateTables() const { return m_stateTables; }
    CountedArray<ScriptEnum>& Enums() { return m_enums; }
    const CountedArray<ScriptEnum>& Enums() const { return m_enums; }
    // Its own members, not the super type's.
    CountedArray<ScriptVariable>& DataMembers() { return m_dataMembers; }
    const CountedArray<ScriptVariable>& DataMembers() const { return m_dataMembers; }
    CountedArray<ScriptMethodDecl>& Declarations() { return m_declarations; }
    const CountedArray<ScriptMethodDecl>& Declarations() const { return m_declarations; }
    CountedArray<ScriptMethod>& Methods() { return m_methods; }
    const CountedArray<ScriptMethod>& Methods() const { return m_methods; }

    // The method for a dispatch index in a state; null when either is beyond the tables (a stored
    // index is data, not a promise).
    ScriptMethod* GetMethod(int32_t state, int32_t index) const
    {
        return uint32_t(state) < uint32_t(m_stateTables.Count()) ? m_stateTables[state].Get(index) : nullptr;
    }

    // Binds an engine function to a native method by its index in Methods(): false when the index is
    // out of range or the method is not native.
    bool BindNative(int32_t index, ScriptNativeFunction function);
    bool BindNative(int32_t index, ScriptNativeSequence function);

    // When compiled: no longer compiled; every instance stopped and its data destroyed; every type
    // that uses this one invalidated; the records cleared. Nothing on an uncompiled type.
    void Invalidate();
    // Forgets the dependencies and the super type and frees every record.
    void Clear();
    // Frees every record and resets flags and sizes, keeping the super type and the dependencies: a
    // type declared again starts from nothing.
    void ClearRecords();
    // The records are valid: every instance gets fresh instance data.
    void MarkCompiled();
    // Drops the references to the source declarations.
    void ReleaseSources();

    // Number of super types above it.
    int32_t Depth() const;
    // Whether it or a super type has the name key.
    bool IsA(uint16_t key) const;
    ScriptTypeMemory GetMemory() const;
    int32_t GetMemoryTotal() const { return GetMemory().total; }

    // The live objects of exactly this type; objects enter and leave on their own.
    const List<ScriptObject*>& Instances() const { return m_instances; }
    void AddInstance(ScriptObject* object);
    void RemoveInstance(ScriptObject* object);
    const List<ScriptType*>& Uses() const { return m_uses; }
    const List<ScriptType*>& UsedBy() const { return m_usedBy; }

private:
    ScriptName m_name;
    Package* m_package = nullptr;
    RefCountPtr<ScriptFactory> m_factory;
    RefCountPtr<ScriptSource> m_source;
    RefCountPtr<ScriptType> m_super;
    uint8_t m_flags = 0;
    uint16_t m_dataSize = 0;
    uint16_t m_dispatchSlots = 0;
    bool m_compiled = false;
    CountedArray<StateMethodTable> m_stateTables;
    CountedArray<ScriptName> m_states;
    CountedArray<ScriptEnum> m_enums;
    CountedArray<ScriptVariable> m_dataMembers;
    CountedArray<ScriptMethodDecl> m_declarations;
    CountedArray<ScriptMethod> m_methods;
    List<ScriptObject*> m_instances;
    List<ScriptType*> m_uses;
    List<ScriptType*> m_usedBy;
};

} // namespace vyk
