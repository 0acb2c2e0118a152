/*
 * Keeps the script system's shared tables: interned names, numbered source files, packages,
 * factories, native types and package loaders. Loading a package consults the registered packages
 * first and then the source loader, and object creation works only from what is already
 * registered. Sequences are held in a set that Update walks through a copy and Shutdown empties.
 * Destroy runs Shutdown before the service itself goes, so sequences are stopped while Instance
 * still finds the manager.
 */
#include "vykScript/core/ScriptManager.h"

#include "vykFile/resource/ResourceBuild.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/package/PackageLoader.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/runtime/NativeType.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptCollectionView.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/runtime/ScriptTypeTable.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/Sequence.h"
#include "vykSys/time/TimeDatabase.h"

#include <cstring>

namespace vyk {

namespace {

const PathName kNoPath;
const char kSystemName[] = "Script System";

void GatherPackages(Array<const Package*>& rows)
{
    if (const ScriptManager* manager = ScriptManager::Instance()) {
        for (const auto& entry : manager->Packages())
            rows.Add(entry.second);
    }
}

void GatherObjects(Array<const ScriptObject*>& rows)
{
    if (const ScriptManager* manager = ScriptManager::Instance()) {
        for (const ScriptObject* object : manager->Objects())
            rows.Add(object);
    }
}

// Sources have no table of their own here: they are reached through the registered packages, and a
// package without a source adds no rows.
void GatherSources(Array<const ScriptSource*>& rows)
{
    const ScriptManager* manager = ScriptManager::Instance();
    if (!manager)
        return;
    for (const auto& entry : manager->Packages()) {
        if (const PackageSource* source = entry.second->GetSource()) {
            for (const auto& script : source->Scripts())
                rows.Add(script.second.Get());
        }
    }
}

} // namespace

ScriptManager::ScriptManager(int32_t extraNames)
    : m_messages(new (AllocKind::VykScript) ScriptMessageLog), m_names(extraNames + kFirstFreeNameId),
      m_files(AllocKind::VykScript), m_defaultFactory(new ScriptFactory), m_timeInstance(::Debug::TimeDatabase::kNoInstance)
{
    // Each keyword gets its own token code as its name id, so a keyword can be recognised by id
    // alone. The first entry of kScriptKeywords lands on kFirstKeyword, the next on kFirstKeyword
    // + 1.
    for (int32_t code = kFirstKeyword; code <= kLastKeyword; ++code)
        m_names.EnterAt(code, kScriptKeywords[code - kFirstKeyword]);
    // The views are made only if the debug manager already exists at this point; one created later
    // does not get them.
    if (DebugManager::Instance())
        CreateDebugViews();
    // Without a time database m_timeInstance stays kNoInstance, which the destructor tests before
    // releasing it.
    if (::Debug::TimeDatabase* timing = ::Debug::TimeDatabase::Instance())
        m_timeInstance = timing->GetInstance(String::FromText(kSystemName), String());
}

void ScriptManager::CreateDebugViews()
{
    m_registration.Register(kSystemName);
    // The slot is read after Register and becomes the group of all four tables below.
    const uint8_t group = m_registration.Slot();
    m_debugTables.Add(new (AllocKind::VykScript) ScriptCollectionView<Package>("Packages", group, GatherPackages));
    m_debugTables.Add(
        new (AllocKind::VykScript) ScriptCollectionView<ScriptObject>("Script Objects", group, GatherObjects));
    m_debugTables.Add(new (AllocKind::VykScript) ScriptTypeTable(group));
    m_debugTables.Add(
        new (AllocKind::VykScript) ScriptCollectionView<ScriptSource>("Script Sources", group, GatherSources));
}

ScriptManager::~ScriptManager()
{
    for (const auto& entry : m_packages)
        DebugTrace("Warning: Script package '%s' not destroyed at exit!\n", m_names.GetName(entry.first).CText());
    // A manager deleted without its last release still lets go of its package loaders.
    for (PackageResLoader* loader : m_packageLoaders)
        delete loader;
    m_packageLoaders.Clear();
    // The tables go before the registration whose slot they were created with.
    for (Debug::Table* table : m_debugTables)
        delete table;
    m_debugTables.Clear();
    m_registration.Unregister();
    ::Debug::TimeDatabase* timing = ::Debug::TimeDatabase::Instance();
    if (timing && m_timeInstance != ::Debug::TimeDatabase::kNoInstance)
        timing->ReleaseInstance(m_timeInstance);
}

void ScriptManager::Destroy()
{
    if (ScriptManager* manager = Instance())
        manager->Shutdown();
    Service::Destroy();
}

void ScriptManager::Shutdown()
{
    // One at a time: a sequence may remove others while it stops, and those are no longer ours to stop.
    while (!m_sequences.IsEmpty()) {
        // The set is read afresh each turn because Stop may change it. Erasing before Stop means
        // the set shrinks on every turn, and a sequence that removes itself while stopping finds
        // nothing left to erase.
        Sequence* sequence = *m_sequences.begin();
        m_sequences.Erase(sequence);
        sequence->Stop();
    }
    for (PackageResLoader* loader : m_packageLoaders)
        delete loader;
    m_packageLoaders.Clear();
    // Both point at wrappers deleted just above. With them null, LoadPackage can still return a
    // registered package but loads no new one.
    m_binaryLoader = nullptr;
    m_sourceLoader = nullptr;
}

// Usable without a manager, in which case the text is empty.
String ScriptManager::NameText(int32_t id)
{
    const ScriptManager* manager = Instance();
    return manager ? manager->GetName(id) : String();
}

int32_t ScriptManager::RegisterFile(const PathName& path)
{
    // Made absolute before the lookup, so a relative and an absolute spelling of one file share an
    // index.
    PathName absolute = path;
    absolute.MakeAbsolute();
    const String key = absolute.GetFullPath();
    auto found = m_fileIndex.Find(key);
    if (found != m_fileIndex.end())
        return found->second;
    // The index is the file's position in m_files, which is only appended to here, so indices
    // handed out stay valid. Registering A, B and then A again gives 0, 1 and 0.
    const int32_t index = m_files.Count();
    m_files.Add(absolute);
    m_fileIndex.Insert(key, index);
    return index;
}

int32_t ScriptManager::RegisterFile(const String& path)
{
    PathName parsed;
    parsed.Parse(path);
    return RegisterFile(parsed);
}

const PathName& ScriptManager::GetFile(int32_t index) const
{
    // An index outside the table, such as -1, gives a reference to the shared empty path.
    return index >= 0 && index < m_files.Count() ? m_files[index] : kNoPath;
}

// A second package of the same name takes over the entry, and FindPackage then returns the newer
// one.
void ScriptManager::RegisterPackage(Package* package) { m_packages[package->Name()] = package; }

void ScriptManager::UnregisterPackage(Package* package)
{
    // Only the package's own entry: a later package of the same name keeps its registration.
    m_packages.EraseIfValue(package->Name(), package);
}

Package* ScriptManager::FindPackage(int32_t nameId) const
{
    auto found = m_packages.Find(nameId);
    return found != m_packages.end() ? found->second : nullptr;
}

PackageSource* ScriptManager::FindPackageSource(int32_t nameId) const
{
    Package* package = FindPackage(nameId);
    return package ? package->GetSource() : nullptr;
}

ScriptManager::PackageResLoader::PackageResLoader(PackageLoader* loader)
    : ResourceLoader(loader->GetTypeId()), m_loader(loader)
{
}

ScriptManager::PackageResLoader::~PackageResLoader() = default;

RefCount* ScriptManager::PackageResLoader::Load(ResourceInput& input, const Symbol& name)
{
    return m_loader->Load(input, name);
}

ResourceLoaderContext* ScriptManager::PackageResLoader::CreateContext(ResourceInput& input, const Symbol& name)
{
    // The package loader may decline by returning null; the base class then makes the context.
    if (ResourceLoaderContext* context = m_loader->CreateContext(input, name))
        return context;
    return ResourceLoader::CreateContext(input, name);
}

ScriptManager::PackageResLoader* ScriptManager::AddPackageLoader(PackageLoader* loader)
{
    // Holds a reference for the whole call, so a loader passed in with no other owner is released
    // on return when an existing wrapper is used instead.
    RefCountPtr<PackageLoader> held(loader);
    for (PackageResLoader* existing : m_packageLoaders) {
        // Type ids are compared as exactly kTypeIdLength bytes. One wrapper is kept per type id,
        // and the first loader added for it stays in use.
        if (std::memcmp(existing->TypeId(), loader->GetTypeId(), ResourceLoader::kTypeIdLength) == 0)
            return existing;
    }
    auto* wrapper = new (AllocKind::VykScript) PackageResLoader(loader);
    m_packageLoaders.Add(wrapper);
    return wrapper;
}

ScriptManager::PackageResLoader* ScriptManager::AddBinaryPackageLoader(PackageLoader* loader)
{
    // This may be an earlier wrapper of the same type id, so it does not necessarily hold the
    // loader passed in.
    m_binaryLoader = AddPackageLoader(loader);
    return m_binaryLoader;
}

ScriptManager::PackageResLoader* ScriptManager::AddSourcePackageLoader(PackageLoader* loader)
{
    m_sourceLoader = AddPackageLoader(loader);
    return m_sourceLoader;
}

RefCountPtr<Package> ScriptManager::LoadPackage(int32_t nameId)
{
    if (!m_binaryLoader)
        return LoadPackageFromSource(nameId, nullptr);
    // Opened first, so that while a bigfile is recorded the package lands in it whichever way it is found.
    ResourceBuild build(Symbol::FromString(GetName(nameId)), m_binaryLoader);
    return LoadPackageFromSource(nameId, &build);
}

// A null build means that the package is not written out. A non-null one comes from LoadPackage,
// which makes it only when m_binaryLoader is set.
RefCountPtr<Package> ScriptManager::LoadPackageFromSource(int32_t nameId, ResourceBuild* build)
{
    RefCountPtr<Package> package(FindPackage(nameId));
    if (package || !m_sourceLoader)
        return package;
    package = m_sourceLoader->GetLoader()->LoadSource(nameId);
    if (package && build)
        m_binaryLoader->GetLoader()->Write(package.Get(), *build->GetOutput());
    return package;
}

// Null both for an unregistered package and for a type the package lacks; the lookup does not load
// anything.
ScriptType* ScriptManager::FindTypeInPackage(uint16_t typeKey, int32_t packageKey) const
{
    const Package* package = FindPackage(packageKey);
    return package ? package->FindType(typeKey) : nullptr;
}

void ScriptManager::RegisterFactory(ScriptFactory* factory)
{
    if (factory)
        m_factories[factory->ClassIndex()] = factory;
}

void ScriptManager::RegisterNativeType(NativeType* native)
{
    // Keyed by the canonical id, so FindNativeType must be given that one and not the spelled id.
    if (native)
        m_nativeTypes[native->Name().canonical] = native;
}

ScriptFactory* ScriptManager::FindFactory(int32_t key) const
{
    auto found = m_factories.Find(key);
    return found != m_factories.end() ? found->second.Get() : nullptr;
}

NativeType* ScriptManager::FindNativeType(uint16_t key) const
{
    auto found = m_nativeTypes.Find(key);
    return found != m_nativeTypes.end() ? found->second.Get() : nullptr;
}

ScriptObject* ScriptManager::CreateObject(uint16_t typeKey, int32_t packageKey)
{
    ScriptType* type = FindTypeInPackage(typeKey, packageKey);
    // A type that is registered but not yet compiled gives no object, just like an unknown one.
    if (!type || !type->IsCompiled())
        return nullptr;
    // A type without a factory of its own is created by the default factory.
    ScriptFactory* factory = type->Factory() ? type->Factory() : m_defaultFactory.Get();
    return factory->CreateInstance(type);
}

ScriptObject* ScriptManager::CreateObject(const String& path)
{
    const char* text = path.CText();
    const char* slash = strchr(text, '/');
    // Exactly one slash is accepted. For "ui/Button" the package is the 2 characters before it and
    // the type the 9 - 3 = 6 after it; "ui" and "ui/a/b" give null.
    if (!slash || strchr(slash + 1, '/'))
        return nullptr;
    // A name that was never interned names nothing: looking it up leaves the table as it is.
    const int32_t packageKey = m_names.Find(text, uint32_t(slash - text));
    const int32_t typeKey = m_names.Find(slash + 1, uint32_t(path.Length() - (slash + 1 - text)));
    if (packageKey < 0 || typeKey < 0)
        return nullptr;
    return CreateObject(uint16_t(typeKey), packageKey);
}

void ScriptManager::AddSequence(Sequence* sequence)
{
    if (sequence)
        m_sequences.Insert(sequence);
}

void ScriptManager::RemoveSequence(Sequence* sequence)
{
    // Only forgets the sequence and does not stop it. The removal is noted just while an update
    // runs, for the passes that still hold the pointer in their copy.
    if (m_sequences.Erase(sequence) && m_updateDepth > 0)
        m_removedInUpdate.Insert(sequence);
}

void ScriptManager::Update(float seconds)
{
    uint32_t bits;
    // The script word carries the bit pattern of the float, not its value converted to an integer:
    // 1.0f is passed as 0x3F800000.
    memcpy(&bits, &seconds, sizeof bits);
    const ScriptWord argument = bits;

    // The update walks a copy: sequences come and go while it runs. One removed meanwhile, by itself or
    // by another, may be gone already and is passed by; its address may even be taken by a sequence
    // added since, which waits for the next update like any other newcomer.
    Array<Sequence*> pass(AllocKind::VykScript);
    pass.Reserve(m_sequences.Count());
    for (Sequence* sequence : m_sequences)
        pass.Add(sequence);
    // Counts nested calls: a sequence may itself cause another Update, and the inner one must not
    // clear the removals that the outer pass still checks.
    ++m_updateDepth;
    for (Sequence* sequence : pass) {
        if (m_removedInUpdate.Contains(sequence))
            continue;
        sequence->Update(argument);
        // The removal check comes first because a sequence removed during its own update may
        // already be deleted, and IsRunning must not be called on it then.
        if (m_removedInUpdate.Contains(sequence) || sequence->IsRunning())
            continue;
        // Removed before Stop, which may delete the sequence. This also notes the address, so an
        // outer pass with the same pointer in its copy skips it.
        RemoveSequence(sequence);
        sequence->Stop();
    }
    if (--m_updateDepth == 0)
        m_removedInUpdate.Clear();
}

} // namespace vyk
