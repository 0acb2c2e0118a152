#pragma once

#include "vykScript/runtime/ScriptName.h"
#include "vykScript/runtime/ScriptNameTable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/Set.h"
#include "vykSys/text/PathName.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class Package;
class PackageSource;
class ScriptObject;

// The one registry of the script system: the name table every script name and literal is interned in,
// the table of script source files, and the loaded packages by name. Its creator stores it as the
// process-wide instance; the text reader, the message log and the packages reach it there.
class ScriptManager : public TaggedRefCount<AllocKind::VykScript> {
public:
    // Enters the keywords at the ids equal to their token codes, with room for extraNames more texts.
    explicit ScriptManager(int32_t extraNames = 0);
    ~ScriptManager() override;

    ScriptManager(const ScriptManager&) = delete;
    ScriptManager& operator=(const ScriptManager&) = delete;

    static ScriptManager* Instance() { return s_instance; }
    // Null clears it; a manager being destroyed clears it when it is the instance.
    static void SetInstance(ScriptManager* manager) { s_instance = manager; }

    ScriptNameTable& Names() { return m_names; }
    const ScriptNameTable& Names() const { return m_names; }
    const String& GetName(int32_t id) const { return m_names.GetName(id); }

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
    // The registered packages by name id.
    const Map<int32_t, Package*>& Packages() const { return m_packages; }

    // Every live script object enters when it is made and leaves when it is destroyed.
    void RegisterObject(ScriptObject* object) { m_objects.Insert(object); }
    void UnregisterObject(ScriptObject* object) { m_objects.Erase(object); }
    const Set<ScriptObject*>& Objects() const { return m_objects; }

    // The names of the native value types, by canonical id: the type reader gives a name registered here
    // the native type kind, and the script type kind to every other name.
    void RegisterNativeTypeName(ScriptName name) { m_nativeTypeNames.Insert(name.canonical); }
    bool IsNativeTypeName(uint16_t canonicalId) const { return m_nativeTypeNames.Contains(canonicalId); }

private:
    static inline ScriptManager* s_instance = nullptr;

    ScriptNameTable m_names;
    // The files by index, and the index by full path text.
    Array<PathName> m_files;
    Map<String, int32_t> m_fileIndex;
    Map<int32_t, Package*> m_packages;
    Set<uint16_t> m_nativeTypeNames;
    Set<ScriptObject*> m_objects;
};

} // namespace vyk
