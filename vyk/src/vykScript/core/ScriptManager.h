#pragma once

#include "vykFile/resource/ResourceLoader.h"
#include "vykScript/core/ScriptName.h"
#include "vykScript/core/ScriptNameTable.h"
#include "vykScript/core/ScriptRunState.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/memory/Service.h"
#include "vykSys/text/PathName.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

namespace vyk {

class NativeType;
class Package;
class PackageLoader;
class PackageSource;
class ResourceBuild;
class ScriptFactory;
class ScriptMessageLog;
class ScriptObject;
class ScriptType;
class Sequence;

// The one registry of the script system: the name table every script name and literal is interned in,
// the table of script source files, the loaded packages by name, the script factories and native types
// by the name key of their class, the engine sequences that scripts started, and the live script
// objects. Destroy shuts it down. Packages, objects and sequences register themselves while it is the
// instance; whatever outlives it finds no instance and leaves it alone. Every part of the script system
// reaches it through this header; its implementation (system/ScriptManager.cpp) lies above them all, since
// it loads packages through the loaders and the compiler.
class ScriptManager : public Service<ScriptManager, AllocKind::VykScript, "ScriptManager"> {
public:
    enum Option : uint32_t {
        // Package sources are kept after a successful compile.
        kKeepSources = 1,
    };

    // Enters the keywords at the ids equal to their token codes, with room for extraNames more texts,
    // and, when the debug manager exists, registers "Script System" with its views and tables.
    explicit ScriptManager(int32_t extraNames = 0);
    ~ScriptManager();

    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    // Shuts the manager down, then destroys it.
    static void Destroy();
    // Stops every registered sequence and deletes the package loaders, while the manager is still the
    // instance: a sequence that stops may remove others through it.
    void Shutdown();

    // The queue of the reader's and the compiler's diagnostics.
    ScriptMessageLog& Messages() { return *m_messages; }

    uint32_t Options() const { return m_options; }
    void SetOptions(uint32_t options) { m_options = options; }

    ScriptNameTable& Names() { return m_names; }
    const ScriptNameTable& Names() const { return m_names; }
    const String& GetName(int32_t id) const { return m_names.GetName(id); }
    // The text of a name id of the instance; empty while there is none.
    static String NameText(int32_t id);

    // The index of a source file, the path appended when new; a relative path is first made absolute
    // from the current directory. Indices count from 0 and are never removed.
    int32_t RegisterFile(const PathName& path);
    // The same for a path text.
    int32_t RegisterFile(const String& path);
    // The path of a registered file; the empty path for an index the table does not hold.
    const PathName& GetFile(int32_t index) const;
    // Its full path text.
    String GetFilePath(int32_t index) const { return GetFile(index).GetFullPath(); }
    int32_t FileCount() const { return m_files.Count(); }

    // A package enters under its name when it is made and leaves when it is destroyed (plain pointers).
    void RegisterPackage(Package* package);
    void UnregisterPackage(Package* package);
    Package* FindPackage(int32_t nameId) const;
    // The source of the package of that name, or null when there is no such package or it has none.
    PackageSource* FindPackageSource(int32_t nameId) const;
    // The package of that name: the registered one, else read and compiled from source by the source
    // package loader; its binary form is then written as the package's recorded resource while a bigfile
    // is being recorded. A reference for the caller; null when there is no package of that name.
    RefCountPtr<Package> LoadPackage(int32_t nameId);

    // The resource loader the stream manager sees for one kind of script package: it holds the package
    // loader and takes its type id from it. A loader without a context of its own gets the default one,
    // which waits for the whole chunk.
    class PackageResLoader : public ResourceLoader {
    public:
        explicit PackageResLoader(PackageLoader* loader);
        ~PackageResLoader() override;
        RefCount* Load(ResourceInput& input, const Symbol& name) override;
        ResourceLoaderContext* CreateContext(ResourceInput& input, const Symbol& name) override;
        PackageLoader* GetLoader() const { return m_loader.Get(); }

    private:
        RefCountPtr<PackageLoader> m_loader;
    };
    // The resource loader of the loader's type id: the one made before, or a new one around the loader.
    PackageResLoader* AddPackageLoader(PackageLoader* loader);
    // The same, remembered as the loader of binary or of source packages.
    PackageResLoader* AddBinaryPackageLoader(PackageLoader* loader);
    PackageResLoader* AddSourcePackageLoader(PackageLoader* loader);
    PackageResLoader* BinaryPackageLoader() const { return m_binaryLoader; }
    PackageResLoader* SourcePackageLoader() const { return m_sourceLoader; }

    // The registered packages by name id.
    const Map<int32_t, Package*>& Packages() const { return m_packages; }
    // The type of that name key in the package of that name or in the packages it imports; null when
    // there is none.
    ScriptType* FindTypeInPackage(uint16_t typeKey, int32_t packageKey) const;

    // Registries by the name key of the class or type: a later registration of a key replaces the
    // earlier one and releases it.
    void RegisterFactory(ScriptFactory* factory);
    void RegisterNativeType(NativeType* native);
    ScriptFactory* FindFactory(int32_t key) const;
    // The type reader gives a name registered here the native kind, every other name the script kind.
    NativeType* FindNativeType(uint16_t key) const;
    // Makes the objects of types that have no factory of their own: plain script objects.
    ScriptFactory* GetDefaultFactory() const { return m_defaultFactory.Get(); }

    // A new object, not started, of the compiled type of that key in the package of that key, made by
    // the type's factory; null when there is no such type or it is not compiled.
    ScriptObject* CreateObject(uint16_t typeKey, int32_t packageKey);
    // The same by a path "package/type" of two names: null for any other number of "/".
    ScriptObject* CreateObject(const String& path);

    // Every live script object enters when it is made and leaves when it is destroyed.
    void RegisterObject(ScriptObject* object) { m_objects.Insert(object); }
    void UnregisterObject(ScriptObject* object) { m_objects.Erase(object); }
    const Set<ScriptObject*>& Objects() const { return m_objects; }

    // The engine sequences that scripts started: updated every frame until they end, then stopped. A
    // sequence is held once however often it is added. Removing one hands it back to its caller: the
    // manager never touches it again, even inside an update.
    void AddSequence(Sequence* sequence);
    void RemoveSequence(Sequence* sequence);
    bool HasSequence(Sequence* sequence) const { return m_sequences.Contains(sequence); }
    int32_t SequenceCount() const { return m_sequences.Count(); }
    // Updates every sequence once, in the set's order, with the frame time in seconds (the float's bits
    // in the argument's low 32 bits); each one that then no longer runs is removed and stopped.
    // Sequences added during the update wait for the next one.
    void Update(float seconds);

    // The interpreter's running-object stack and runaway counts.
    ScriptRunState& RunState() { return m_runState; }
    const ScriptRunState& RunState() const { return m_runState; }
    // The names of the packages whose imports are being loaded from source, outermost first: an import
    // already among them would load itself again without end.
    Array<int32_t>& PackagesLoading() { return m_packagesLoading; }
    // The work the script reader, writer and compiler did to look names and records up (LookupSteps.h).
    uint64_t& LookupStepCount() { return m_lookupSteps; }

private:
    void CreateDebugViews();
    RefCountPtr<Package> LoadPackageFromSource(int32_t nameId, ResourceBuild* build);

    uint32_t m_options = kKeepSources;
    std::unique_ptr<ScriptMessageLog> m_messages;
    ScriptNameTable m_names;
    // The files by index, and the index by full path text.
    Array<PathName> m_files;
    Map<String, int32_t> m_fileIndex;
    Map<int32_t, Package*> m_packages;
    PackageResLoader* m_binaryLoader = nullptr;
    PackageResLoader* m_sourceLoader = nullptr;
    Array<PackageResLoader*> m_packageLoaders{AllocKind::VykScript};
    Map<int32_t, RefCountPtr<ScriptFactory>> m_factories;
    Map<uint16_t, RefCountPtr<NativeType>> m_nativeTypes;
    RefCountPtr<ScriptFactory> m_defaultFactory;
    Set<Sequence*> m_sequences;
    // Sequences removed while an update runs: the update passes them by. Emptied when it ends.
    Set<Sequence*> m_removedInUpdate;
    int32_t m_updateDepth = 0;
    Set<ScriptObject*> m_objects;
    ScriptRunState m_runState;
    Array<int32_t> m_packagesLoading{AllocKind::VykScript};
    uint64_t m_lookupSteps = 0;

    // "Script System" and the views and tables listed under it, which the manager owns.
    DebugRegistration m_registration;
    Array<Debug::Table*> m_debugTables{AllocKind::VykScript};
    uint16_t m_timeInstance;
};

} // namespace vyk
