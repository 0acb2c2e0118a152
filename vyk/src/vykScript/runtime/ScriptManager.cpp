/*
 * Holds the script system's lookup tables for names, source files and packages. The constructor
 * fills in the keywords before any other name can enter. Files are keyed by their absolute path
 * text, so registering one again yields its old index, while packages are plain pointers that must
 * be unregistered before they die.
 */
#include "vykScript/runtime/ScriptManager.h"

#include "platform/files/HostFiles.h"
#include "vykScript/parser/ScriptToken.h"
#include "vykScript/runtime/Package.h"

namespace vyk {

namespace {

// GetFile returns a reference, so the empty path needs an object that outlives the call.
const PathName kNoPath;

} // namespace

ScriptManager::ScriptManager(int32_t extraNames)
    : m_names(extraNames + kFirstFreeNameId), m_files(AllocKind::VykScript)
{
    for (int32_t code = kFirstKeyword; code <= kLastKeyword; ++code)
        m_names.EnterAt(code, kScriptKeywords[code - kFirstKeyword]);
}

ScriptManager::~ScriptManager()
{
    // Another manager may have become the instance meanwhile, and that one stays.
    if (s_instance == this)
        s_instance = nullptr;
}

int32_t ScriptManager::RegisterFile(const PathName& path)
{
    PathName absolute = path;
    if (absolute.IsRelative())
        absolute.MakeAbsoluteFrom(PathName::FromDirectory(HostFiles::CurrentDirectory()));
    const String key = absolute.GetFullPath();
    auto found = m_fileIndex.Find(key);
    if (found != m_fileIndex.end())
        return found->second;
    // The count before adding is the new index: with three files held, the next gets 3.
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
    return index >= 0 && index < m_files.Count() ? m_files[index] : kNoPath;
}

void ScriptManager::RegisterPackage(Package* package)
{
    // A package of the same name registered earlier is replaced, not kept beside this one.
    m_packages[package->Name()] = package;
}

void ScriptManager::UnregisterPackage(Package* package)
{
    // Only the package's own entry: a later package of the same name keeps its registration.
    auto found = m_packages.Find(package->Name());
    if (found != m_packages.end() && found->second == package)
        m_packages.Erase(found);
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

} // namespace vyk
