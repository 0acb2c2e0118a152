#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class PackageSource;

// One loaded script package. While it lives, the script manager finds it under its name; when it was
// read from source it keeps its package source, through which scripts of other packages are found.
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

private:
    int32_t m_name;
    RefCountPtr<PackageSource> m_source;
};

} // namespace vyk
