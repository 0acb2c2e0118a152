#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/DebugTable.h"

#include <cstdint>

namespace vyk {

class PackageSource;
class ScriptType;

// One loaded script package: its script types by name key, the packages it imports, and, when it was
// read from source, its package source. While it lives, the script manager finds it under its name.
// Every type it holds has it as package; a type it lets go of, or that outlives it, has none.
class Package : public TaggedRefCount<AllocKind::ScriptType> {
public:
    // Registers the package with the script manager under its name id.
    explicit Package(int32_t nameId);
    // Unloads and detaches its types, releases its imports and leaves the manager.
    ~Package() override;

    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    int32_t Name() const { return m_name; }

    // The source, without adding a reference; null for a package loaded in binary form.
    PackageSource* GetSource() const;
    void SetSource(PackageSource* source);
    void ReleaseSource();

    // Holds the type under its name key and becomes its package. A different type held under the name
    // before is released as it is: neither unloaded nor detached.
    void AddType(ScriptType* type);
    // When the type is the one held under its name: unloads it, detaches it and lets it go. Otherwise
    // nothing.
    void RemoveType(ScriptType* type);
    const Map<uint16_t, RefCountPtr<ScriptType>>& Types() const { return m_types; }
    int32_t TypeCount() const { return m_types.Count(); }

    // Imports are searched after the package's own types; the same package may be imported twice.
    void AddImport(Package* package);
    // Drops the first import of the package, when there is one.
    void RemoveImport(Package* package);
    const Array<RefCountPtr<Package>>& Imports() const { return m_imports; }

    // The type of that name key: this package's own first, then breadth-first through the imports, level
    // by level in import order; each package is searched once, so that packages importing each other end
    // the search. Null when none has it. No reference is added.
    ScriptType* FindType(uint16_t key) const;

    // Bytes held: the package's own (itself, its type entries and its import list) and, in MemSize, that
    // of its types too.
    int32_t OwnMemSize() const;
    int32_t MemSize() const;

    // The "Packages" view: its columns, and this package's row under them.
    static void GetTableColumns(Array<Debug::TableColumn>& columns);
    void GetTableRow(Array<Debug::TableCell>& cells) const;

private:
    int32_t m_name;
    Map<uint16_t, RefCountPtr<ScriptType>> m_types;
    Array<RefCountPtr<Package>> m_imports{AllocKind::ScriptType};
    RefCountPtr<PackageSource> m_source;
};

} // namespace vyk
