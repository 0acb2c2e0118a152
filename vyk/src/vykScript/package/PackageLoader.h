#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class ChunkOutput;
class Package;
class ResourceInput;
class ResourceLoaderContext;
class Symbol;

// The common base of the two kinds of script package loader: packages from manifests and script files
// ("spackage") and precompiled packages ("bpackage"). The script manager wraps each in a resource loader
// of the loader's type id, so that package chunks in bigfiles reach it. The root is the folder below
// which package folders live.
class PackageLoader : public TaggedRefCount<AllocKind::VykScript> {
public:
    PackageLoader() = default;
    explicit PackageLoader(const String& root) : m_root(root) {}
    ~PackageLoader() override = default;

    PackageLoader(const PackageLoader&) = delete;
    PackageLoader& operator=(const PackageLoader&) = delete;

    void SetRoot(const String& root) { m_root = root; }
    const String& GetRoot() const { return m_root; }

    // The 8 characters of the loader's resource type id (not NUL-terminated).
    virtual const char* GetTypeId() const = 0;
    // A context that reads a package chunk in steps, owned by the caller; null when the loader has none.
    virtual ResourceLoaderContext* CreateContext(ResourceInput& input, const Symbol& name);
    // The package of the chunk, carrying no reference for the caller; null when it cannot be read. The
    // base steps a context to the end. A context that waits for bytes the input does not bring would
    // wait for ever: the load then ends with a message and the half-filled package is released.
    virtual Package* Load(ResourceInput& input, const Symbol& name);
    // Writes the package as this loader's payload.
    virtual void Write(Package* package, ChunkOutput& output) = 0;
    // Writes the payload of the named package from its files on disk; false when the loader cannot.
    virtual bool Build(const Symbol& name, ChunkOutput& output) = 0;
    // The package of that name-table id read from its files on disk, or null.
    virtual Package* LoadSource(int32_t nameId) = 0;
    // Writes the package back to its files on disk.
    virtual void SaveSource(Package* package) = 0;

    // A new package of that name-table id, or null when the script manager holds one of that name.
    static Package* CreatePackage(int32_t nameId);
    static void AddImport(Package* package, Package* import);
    static void AddType(Package* package, class ScriptType* type);

    // The name-table id of a resource name, appended when new.
    static int32_t NameId(const Symbol& name);

private:
    String m_root;
};

} // namespace vyk
