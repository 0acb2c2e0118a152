#pragma once

#include "vykScript/core/ScriptName.h"
#include "vykScript/source/MemberSrc.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/DebugTable.h"

#include <cstdint>

namespace vyk {

class PackageSource;

enum ScriptSourceFlag : int32_t {
    kScriptNative = 0x1,
    kScriptType = 0x2, // a value type rather than a script class
    kScriptFinal = 0x4,
    kScriptNoEdit = 0x10000,
    kScriptNoDelete = 0x20000,
};

// One script or type declaration in source form: its name, base script, flags and member lists in
// declaration order. A script's prototypes begin with Start; each function belongs to one state and
// points to one of the source's prototypes, which the bodies of several states may share.
class ScriptSource : public TaggedRefCount<AllocKind::ScriptSource> {
public:
    // Empty lists but one prototype, the sequence Start; no owner, no position.
    explicit ScriptSource(ScriptName name);
    ~ScriptSource() override;

    ScriptSource(const ScriptSource&) = delete;
    ScriptSource& operator=(const ScriptSource&) = delete;

    ScriptName Name() const { return m_name; }
    // The base script; canonical id 0 when there is none.
    ScriptName Super() const { return m_super; }
    void SetSuper(ScriptName super) { m_super = super; }
    int32_t Flags() const { return m_flags; }
    void SetFlags(int32_t flags) { m_flags = flags; }
    // The package source that holds this one, or null.
    PackageSource* Owner() const { return m_owner; }
    void SetOwner(PackageSource* owner) { m_owner = owner; }

    bool Parsed() const { return m_parsed; }
    // Setting parsed also clears fromText: sources made in code stay marked as not read from a file.
    void SetParsed(bool parsed);
    bool FromText() const { return m_fromText; }
    void SetFromText(bool fromText) { m_fromText = fromText; }

    int32_t SrcFile() const { return m_srcFile; }
    int32_t SrcLine() const { return m_srcLine; }
    void SetSourcePos(int32_t file, int32_t line)
    {
        m_srcFile = file;
        m_srcLine = line;
    }

    Array<RefCountPtr<EnumSrc>>& Enums() { return m_enums; }
    const Array<RefCountPtr<EnumSrc>>& Enums() const { return m_enums; }
    Array<RefCountPtr<DataSrc>>& Data() { return m_data; }
    const Array<RefCountPtr<DataSrc>>& Data() const { return m_data; }
    // Changed only through the operations below, which keep the prototypes' index.
    const Array<RefCountPtr<PrototypeSrc>>& Prototypes() const { return m_prototypes; }
    Array<RefCountPtr<FunctionSrc>>& Functions() { return m_functions; }
    const Array<RefCountPtr<FunctionSrc>>& Functions() const { return m_functions; }
    Array<RefCountPtr<StateSrc>>& States() { return m_states; }
    const Array<RefCountPtr<StateSrc>>& States() const { return m_states; }

    // The first prototype with the canonical name of the given one, or null.
    PrototypeSrc* FindPrototype(const PrototypeSrc* prototype) const;
    // The prototype found, or else a copy of the given one (sharing its parameters) appended.
    PrototypeSrc* GetOrAddPrototype(PrototypeSrc* prototype);
    // Rebuilds the prototypes from the functions: none for a type; for a script Start, then the
    // distinct prototypes of the functions in the order of their first use, each function pointing to
    // the one of its name.
    void NormalizePrototypes();

    // An independent copy without owner: copies of the enums, data and functions (the functions'
    // prototypes rebuilt in the copy), the same state objects.
    ScriptSource* Clone() const;
    // Exchanges super, flags, enums, data, functions and states with the other source, then
    // normalizes the prototypes of both.
    void Swap(ScriptSource& other);
    // Takes the other's definition (flags, members and methods) under this source's name, leaving this
    // one's to the other: the exchange of Swap.
    void TakeDefinition(ScriptSource& other) { Swap(other); }
    // Removes the functions of a state, then the state.
    void RemoveState(StateSrc* state);

    // Bytes held by the source and its declarations.
    int32_t MemSize() const;

    // What the debug table of script sources shows: "Native Type", "Native Script", "Final Script" or
    // "Script", by the flags in that order.
    const char* KindText() const;
    // The table's columns, and this source's row under them.
    static void GetTableColumns(Array<Debug::TableColumn>& columns);
    void GetTableRow(Array<Debug::TableCell>& cells) const;

private:
    // A new Start prototype: a sequence without parameters.
    static PrototypeSrc* NewStartPrototype();
    // Appends a prototype, indexing it by its name unless one of that name is there already.
    void AddPrototype(PrototypeSrc* prototype);
    void ClearPrototypes();

    bool m_parsed = false;
    bool m_fromText = true;
    int32_t m_flags = 0;
    PackageSource* m_owner = nullptr;
    ScriptName m_name;
    ScriptName m_super;
    Array<RefCountPtr<EnumSrc>> m_enums;
    Array<RefCountPtr<DataSrc>> m_data;
    Array<RefCountPtr<PrototypeSrc>> m_prototypes;
    // The first prototype of each canonical name.
    Map<uint16_t, PrototypeSrc*> m_prototypeIndex;
    Array<RefCountPtr<FunctionSrc>> m_functions;
    Array<RefCountPtr<StateSrc>> m_states;
    int32_t m_srcFile = -1;
    int32_t m_srcLine = 0;
};

} // namespace vyk
