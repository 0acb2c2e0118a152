#pragma once

#include "vykScript/package/PackageLoader.h"
#include "vykSys/containers/RefCountPtr.h"

namespace vyk {

class PackageSource;

// Packages in source form: a manifest "<name>/<name>.pkg" below the root and the script files it lists.
// Loading compiles them; the same sources travel in "spackage" chunks (flags, import names, manifest
// path, and each script file's path and text), so that source packages can live in bigfiles and region
// files, and a package's manifest can be written back as text.
class PackageSourceLoader : public PackageLoader {
public:
    PackageSourceLoader() = default;
    explicit PackageSourceLoader(const String& root) : PackageLoader(root) {}

    const char* GetTypeId() const override { return "spackage"; }
    // The held package of that name without reading; null for a payload version other than 0 and 1,
    // or counts larger than the payload can hold.
    Package* Load(ResourceInput& input, const Symbol& name) override;
    // Version 1 with the package's sources; a package without source is written with zero counts.
    void Write(Package* package, ChunkOutput& output) override;
    // The payload from the manifest and the script files on disk. A script file that cannot be read is
    // reported and written as an empty text; a manifest that cannot be read gives a payload without
    // files. Always true.
    bool Build(const Symbol& name, ChunkOutput& output) override;
    Package* LoadSource(int32_t nameId) override;
    // Writes the manifest of the package (registering root/name/name.pkg for a package that has none);
    // reports a manifest that cannot be written.
    void SaveSource(Package* package) override;

    // Loads the packages the source imports, makes its package (null when one of that name is held
    // already) and runs the compiler once over every changed package. An import that would close a cycle
    // of packages still loading their imports (the package itself among them) is reported and left out. The package is answered compiled
    // or not: errors stay in the message log.
    static Package* CompileSource(PackageSource* source);

    // root + name + "/", and that + name + ".pkg".
    String PackageFolder(const String& name) const;
    String ManifestPath(const String& name) const;
};

} // namespace vyk
