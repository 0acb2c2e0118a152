#pragma once

#include "vykScript/core/ScriptName.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"

#include <cstdint>

namespace vyk {

class ScriptSource;

enum PackageSourceFlag : int32_t {
    kPackageNoEdit = 0x1,
    kPackageSourceControl = 0x2,
};

// A script package in source form, as its manifest describes it: flags, the packages it refers to and
// its script sources by canonical name. Every script it holds has it as owner; a script that leaves it
// (replaced, removed, or outliving it) has its owner cleared.
class PackageSource : public TaggedRefCount<AllocKind::ScriptSource> {
public:
    explicit PackageSource(int32_t nameId);
    ~PackageSource() override;

    PackageSource(const PackageSource&) = delete;
    PackageSource& operator=(const PackageSource&) = delete;

    int32_t Name() const { return m_name; }
    int32_t Flags() const { return m_flags; }
    void SetFlags(int32_t flags) { m_flags = flags; }
    // The source file id of the manifest, -1 until one is assigned.
    int32_t ManifestFile() const { return m_manifestFile; }
    void SetManifestFile(int32_t fileId) { m_manifestFile = fileId; }
    // Set at creation; cleared by every change of the scripts held or the packages referred to.
    bool Unchanged() const { return m_unchanged != 0; }
    void SetUnchanged(bool unchanged) { m_unchanged = unchanged ? 1 : 0; }

    const Map<uint16_t, RefCountPtr<ScriptSource>>& Scripts() const { return m_scripts; }
    const Set<int32_t>& References() const { return m_references; }

    void AddReference(int32_t packageNameId);
    void RemoveReference(int32_t packageNameId);

    // A new script of that name owned by this package, stored in place of any of the same name.
    ScriptSource* CreateScript(ScriptName name);
    // This package's own script of that canonical name, made by CreateScript when it holds none.
    ScriptSource* MakeScript(ScriptName name);
    // Takes the script as this package's, in place of any other of the same name.
    void AddScript(ScriptSource* script);
    // Removes the script stored under the canonical id; the unchanged flag stays.
    void RemoveScript(uint16_t canonicalId);
    // The script of that canonical name in this package, else breadth-first in the packages it refers
    // to (through the script manager's registered packages), each package source searched once.
    ScriptSource* FindScript(uint16_t canonicalId) const;

    int32_t MemSize() const;

private:
    // Stores the script under its name, releasing any other stored there after clearing its owner.
    void StoreScript(ScriptSource* script);

    int32_t m_flags = 0;
    int32_t m_name;
    int32_t m_manifestFile = -1;
    int32_t m_unchanged = 1;
    Map<uint16_t, RefCountPtr<ScriptSource>> m_scripts;
    Set<int32_t> m_references;
};

} // namespace vyk
