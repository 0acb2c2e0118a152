#pragma once

#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class PackageSource;
class ScriptType;

// One loaded script package: its script types by name key. While it lives, the script manager finds it
// under its name; when it was read from source it keeps its package source, through which scripts of
// other packages are found.
class Package : public TaggedRefCount<AllocKind::ScriptType> {
public:
    // Registers the package with the script manager under its name id.
    explicit Package(int32_t nameId);
    ~Package() override;

    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    int32_t Name() const { return m_name; }

    // The source, without adding a reference; null for a package loaded in binary form.
    PackageSource* GetSource() const;
    void SetSource(PackageSource* source);
    void ReleaseSource();

    // Holds the type under its name key, in place of a type held there before, and becomes its package.
    void AddType(ScriptType* type);
    // The type of that name key in this package, or null.
    ScriptType* FindType(uint16_t key) const;
    const Map<uint16_t, RefCountPtr<ScriptType>>& Types() const { return m_types; }

private:
    int32_t m_name;
    RefCountPtr<PackageSource> m_source;
    Map<uint16_t, RefCountPtr<ScriptType>> m_types;
};

} // namespace vyk
