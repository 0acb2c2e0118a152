#pragma once

#include "vykScene/template/ActorData.h"
#include "vykScene/template/ScriptIdentifier.h"
#include "vykScene/template/TemplateValue.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class Creature;
class OriginRecord;
class OriginTable;
class RegionDemoData;
class RegionPackagesReader;
class RegionPlanningData;

namespace vyk {
class CellGroup;
class CellMarker;
class ChunkOutput;
struct ChunkHeader;
struct FileTime;
class MemResourceInput;
class Package;
class PackageSource;
class RefCount;
class ResourceInput;
class ScriptType;
class Space;
class Terrain;
} // namespace vyk

// One loaded region of the level: its name, its script package, the actors placed in it by entity type and
// name, its cell groups with their markers and origin markers, the space it belongs to, its demo data and
// the creatures that visit it, whose current region it is while their home region is another. The database
// owns every actor's data. Names are unique within a type, and the names it makes up are unique across all
// types. Creatures keep the visitor set in step themselves (Creature::SetCurrentRegion); a creature still
// pointing at a database when it is destroyed is left pointing at no region. The members declared here are
// defined beside the region code that uses them (vykScene/region), which may look at creatures, not the reverse.
class RegionDBase {
public:
    // Actor name to its data, and entity type to its actors; both in byte order of the names.
    using ActorMap = vyk::Map<vyk::String, std::unique_ptr<vyk::ActorData>>;
    using TypeGroups = vyk::Map<vyk::String, std::unique_ptr<ActorMap>>;
    // The markers of the region's cell groups by name; the groups own them, and the region's cell group
    // list keeps the groups.
    using MarkerMap = vyk::Map<vyk::String, vyk::CellMarker*>;

    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Region); }
    static void operator delete(void* block) { vyk::Free(block); }

    RegionDBase();
    ~RegionDBase();
    RegionDBase(const RegionDBase&) = delete;
    RegionDBase& operator=(const RegionDBase&) = delete;

    const vyk::String& Name() const { return m_name; }
    void SetName(const vyk::String& name) { m_name = name; }
    // A region without a file: the name, its script package made and one cell group of the region's name.
    void InitNew(const vyk::String& name);
    // The text of packageNameId in the script manager's name table; empty without one.
    vyk::String PackageName() const;

    // Actors. AddActor takes the record's data (a new one for a record without): an empty type changes only
    // the modified flag; an empty name is made up; a name the type holds already, or no name left to make up, is refused with a
    // message and the data dropped. Answers the name stored under, empty when refused.
    vyk::String AddActor(vyk::ActorRecord record);
    // The first of type + "001" to type + "999" that no actor of any type is named; empty when none is left.
    vyk::String UniqueActorName(const vyk::String& type) const;
    // The first type, in type order, holding the name; empty when none does.
    vyk::String FindActorType(const vyk::String& name) const;
    bool ActorExists(const vyk::String& name) const { return !name.IsEmpty() && m_nameUses.Contains(name); }
    vyk::ActorData* FindActorData(const vyk::String& name) const;
    vyk::ActorData* FindActorData(const vyk::String& type, const vyk::String& name) const;
    vyk::Set<vyk::String> AllActorNames() const;
    void ListActorTypes(vyk::Array<vyk::String>& out) const;
    bool RemoveActor(const vyk::String& name);
    bool RemoveActor(const vyk::String& type, const vyk::String& name);
    // Removes the actor at the position with its script type, for callers walking the map; answers the
    // position after it.
    ActorMap::iterator RemoveActorAt(ActorMap& actors, ActorMap::iterator position);
    const TypeGroups& Types() const { return m_typeGroups; }

    // Editing operations, which no game path calls.
    bool RenameActor(const vyk::String& oldName, const vyk::String& newName);
    vyk::String GetActorScript(const vyk::String& name) const;
    // The values of to become a copy of those of from; positions stay.
    bool CopyActorValues(const vyk::String& from, const vyk::String& to);
    void SetActorPosition(const vyk::String& name, const vyk::Vec3& position);
    void SetActorPositionAndValues(const vyk::String& name, const vyk::Vec3& position,
                                   const vyk::TemplateValues& values);
    vyk::String AddActorFromParts(const vyk::String& name, const vyk::String& type, const vyk::Vec3& position,
                                  const vyk::TemplateValues& values);

    // Waypoints. The waypoint field of a type is the first field flagged "waypoint" of the struct named
    // after the type's behaviour (else the type) and "intro" in the type's intro header; its path lower case.
    bool FindWaypointField(const vyk::ActorData* data, const vyk::String& type, vyk::String& path,
                           vyk::TemplateValue& field) const;
    // Replaces the actor's waypoint values by the count and the points path.i.x, .y and .z.
    void SetActorWaypoints(const vyk::String& name, int32_t count, const vyk::Vec3* points);
    // Resizes points to the stored count, new points zero; values indexed beyond the count are ignored.
    void GetActorWaypoints(const vyk::String& name, vyk::Array<vyk::Vec3>& points);
    // Moves the values of the old waypoint list paths to the waypoint array paths.
    void UpgradeWaypointArrays();

    // Creatures of the actors. The input holds one "entity" chunk with the record; null when the record
    // cannot be written.
    std::unique_ptr<vyk::MemResourceInput> ActorRecordInput(const vyk::ActorRecord& record) const;
    // The creature of an actor, made by its type's factory; null without data, a factory, or the game's
    // consent. Marker actors pass their marker's object and reels to the factory.
    Creature* CreateActor(const vyk::String& name, const vyk::String& type, vyk::ActorData* data);
    Creature* CreateActorByName(const vyk::String& name);
    void CreateEarlyActors();
    // Appends the names of the actors of the types that are not made early, types and names in order.
    void ListLateActors(vyk::Array<vyk::String>& names) const;
    // Made with their activation held back, then every creature not yet enabled is activated.
    void RecreateNamedActors(const vyk::Set<vyk::String>& names);
    // The creature, found by name among this region's when null, gets the actor's init data, position
    // and rotation in a NewInitDataMsg.
    void SendNewInitData(const vyk::String& name, Creature* creature);
    // Editing operation.
    void SendNewInitDataToType(const vyk::String& type);

    // Inserted once.
    void AddVisitor(Creature* creature);
    // Only a creature whose current region this is; any other is reported and left.
    void RemoveVisitor(Creature* creature);
    void ClearVisitors() { m_visitors.Clear(); }
    // The visitors' names that are not empty.
    vyk::Set<vyk::String> VisitorNames() const;
    const vyk::Set<Creature*>& Visitors() const { return m_visitors; }
    // Live or hibernating creatures born here whose names are actor names of the region.
    vyk::Set<Creature*> CollectActorCreatures() const;
    // What a dump removes: the creatures born here and still here that are named like actors of the
    // region, then the visitors still here.
    vyk::Array<Creature*> CollectCreatures() const;
    // Whether the region lies in the common space and one of its cells meets the sphere.
    bool TouchesSphere(const vyk::Vec3& centre, float radius) const;

    // Cell groups. Loads every group not loaded yet into the region's space; false when one could not be
    // had (reported; the others are still loaded).
    bool LoadCellGroup();
    vyk::Array<vyk::String> CellGroupNames() const;
    // Appends every terrain of every loaded cell group, groups in list order and terrains in each group's.
    void CellGroupTerrains(vyk::Array<vyk::Terrain*>& out) const;

    // Script packages. The region's package is the script manager's package of packageNameId; its
    // source, when there is one, holds one script type per scripted actor.
    vyk::PackageSource* PackageSource() const;
    // The package of that name: the registered one (reported), else a new one importing "creatures".
    vyk::RefCountPtr<vyk::Package> CreateScriptPackage(int32_t packageNameId);
    // Gives the actor of the type the script type its template's script class asks for, or takes it away.
    void AttachActorScript(const vyk::String& type, const vyk::String& name);
    // Editing operation: the script type of oldIds becomes that of newIds, references renamed.
    bool RenameActorScript(vyk::ScriptIds oldIds, vyk::ScriptIds newIds, int32_t package);
    // Keeps the effects and sounds named by the type's and its bases' native members loaded.
    void PreloadTypeResources(vyk::ScriptType* type);
    void PreloadScriptResources();
    bool ScriptsUpToDate() const;
    // Writes the region package's scripts as text next to the region file (".gos"); nothing when empty.
    void ExportScriptPackage() const;
    // The ".gos" file next to the region file.
    vyk::String ScriptExportPath() const;
    // Editing operations.
    void CleanMissingScripts();
    void RenameRegion(const vyk::String& name);

    // Markers: the actors of the cell groups' typed markers kept in step with them.
    void SyncMarkerActors();
    // Fills the marker map (without emptying it) and drops the unnamed markers and those named like a
    // script type of "creatures", with their messages.
    void CheckMarkers();
    void AddMarkerActor(const vyk::CellMarker& marker);
    void UpdateMarkerActor(const vyk::CellMarker& marker);
    void MoveRegionWithOriginMarker(const vyk::CellMarker& marker);
    void RemoveStaleMarkerActors();
    bool IsMarkerActor(const vyk::String& name) const;
    const MarkerMap& Markers() const { return m_markers; }

    // Origin markers: the table of where each stood at the last save, and the actors they carry along.
    void CheckDuplicateMarkers() const;
    void ApplyOriginMarkers();
    void ReadOriginMarkers(vyk::ResourceInput& input);
    void WriteOriginMarkers(vyk::ChunkOutput& output) const;
    OriginRecord& FindOrAddOrigin(const vyk::String& name);
    void CollectOrigins();
    void PruneOrigins();
    OriginTable& Origins() { return *m_origins; }

    RegionDemoData& DemoData() { return *m_demoData; }

    // The game's planning record for the region, null when it has none. The region owns it and dumps it
    // when it is unloaded; setting another dumps and deletes the one before.
    RegionPlanningData* GetPlanningData() const { return m_planningData.get(); }
    void SetPlanningData(std::unique_ptr<RegionPlanningData> data);

    // The region file. Write adds every name it references to the region's symbol table (CollectSymbols)
    // and writes the whole file, package bodies binary or source; a region whose names, cell groups,
    // packages or origin markers outnumber what the file's counts hold is refused with a message and
    // nothing is written (false). ReadStep reads one sub-chunk or one
    // step of the packages and answers whether more remains; ReadAll steps to the end. The reader stops
    // at the end of every chunk and reports what does not fit the layout, naming FileName.
    void CollectSymbols(vyk::SymbolTable& table) const;
    bool Write(vyk::ChunkOutput& output, bool binaryPackages);
    bool ReadStep(vyk::ResourceInput& input);
    void ReadAll(vyk::ResourceInput& input);
    // Saving serves region editing. Save does nothing while saving is suppressed; Backup saves to the
    // region_backups folder beside the region file, after the hook has seen (and may change) the path.
    // Save answers whether the file now holds the region: false, with a message, when the format cannot
    // hold it or the file cannot be written, and while saving is suppressed.
    using BackupHook = void (*)(const vyk::String& directory, vyk::String& path);
    bool Save(const vyk::String& path);
    void Backup(BackupHook hook, const vyk::String& suffix);
    bool NeedsSave() const;
    // The newest modification time among the region's cell group files; zero without one.
    vyk::FileTime CheckCellGroups() const;
    vyk::SymbolTable& Symbols() { return m_symbols; }
    // Names the file in the reader's messages; the region's name when empty.
    vyk::String fileName;
    // Reports a fault of the file and counts it among the read's faults.
    void ReportBadFile(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The faults of the file that the last read met, each reported as it was met (a damaged or cut chunk, an
    // actor refused or dropped); not the other lines the program printed meanwhile.
    int32_t FileFaults() const { return m_fileFaults; }

    // One cell group the region names, in file order: its name and, once loaded, the group.
    struct CellGroupEntry {
        vyk::String name;
        vyk::RefCountPtr<vyk::CellGroup> group;
    };
    vyk::Array<CellGroupEntry> cellGroups{vyk::AllocKind::Region};
    // The lower-case script name id of the region's script package in the script manager's name table; 0
    // while there is none.
    uint32_t packageNameId = 0;
    // The region's script packages: in practice its own one.
    vyk::Array<vyk::RefCountPtr<vyk::Package>> packages{vyk::AllocKind::Region};
    // What the region keeps loaded while it lives (the effects and sounds its scripts name, the animations
    // made for its actors), one reference each.
    vyk::Array<vyk::RefCountPtr<vyk::RefCount>> resources{vyk::AllocKind::Region};
    // Set by every change to the actors; the region file needs writing.
    bool modified = false;
    // The space the region's cell groups and creatures belong to; null until the load sets it.
    vyk::Space* space = nullptr;
    // How the region keeps its creatures apart from others': 0 not at all; its region keeper sets 1 or 2.
    int32_t exclusion = 0;

private:
    // The named actor's data with its type's waypoint field and that field's path; null where the actor
    // or the field is missing.
    vyk::ActorData* FindActorWaypointField(const vyk::String& name, vyk::String& path,
                                           vyk::TemplateValue& field) const;
    ActorMap* FindActorMap(const vyk::String& type) const;
    // The actor's type and its entry; false when no type holds the name.
    bool FindActorEntry(const vyk::String& name, vyk::String& type, ActorMap*& actors,
                        ActorMap::iterator& position) const;
    // Keep m_nameUses in step with the actor maps: called for every name stored and every name removed.
    void NameTaken(const vyk::String& name);
    void NameFreed(const vyk::String& name);

    vyk::String m_name;
    TypeGroups m_typeGroups;
    // How many actors, of all types together, bear each name.
    vyk::Map<vyk::String, int32_t> m_nameUses;
    // Per type, the made-up number from which UniqueActorName searches: every lower one is taken.
    mutable vyk::Map<vyk::String, int32_t> m_firstFreeNumbers;
    MarkerMap m_markers;
    std::unique_ptr<RegionDemoData> m_demoData;
    std::unique_ptr<OriginTable> m_origins;
    vyk::Set<Creature*> m_visitors;
    std::unique_ptr<RegionPlanningData> m_planningData;

    // The region file's reader.
    struct PackagesReaderDeleter {
        void operator()(RegionPackagesReader* reader) const;
    };
    // Whether every count Write puts in the file fits it; a message when not.
    bool Writable() const;
    bool ReadStart(vyk::ResourceInput& input);
    void ReadSubChunk(vyk::ResourceInput& input);
    void ReadEntities(vyk::ResourceInput& input, const vyk::ChunkHeader& header);
    void ReadCellGroups(vyk::ResourceInput& input);
    vyk::SymbolTable m_symbols;
    // 0 start, 1 in the region chunk, 2 reading the packages chunk, 3 region chunk finished, 4 done.
    int32_t m_readState = 0;
    int32_t m_fileFaults = 0;
    std::unique_ptr<RegionPackagesReader, PackagesReaderDeleter> m_packagesReader;
};

// Saves the region to its own file and, once the file holds it, clears its modified flag: a save that
// failed leaves the region marked for the next one. Nothing for a region without a name or while saving
// is suppressed.
void SaveRegionDatabase(RegionDBase& region);
// Whether region files may not be written now: in a batch run without "-scriptimport", with "-noregion",
// and while a bigfile is recorded or regions come from one.
bool RegionSavingSuppressed();

// Lookups in the world's cell groups for the creature scripts: the first terrain of the name among the
// region's cell groups; the first of any loaded cell group; and every entry made under the name, in the
// region's cell groups or, without a region, in every loaded cell group. Null or nothing when none.
vyk::Terrain* FindTerrainInRegion(const vyk::String& name, const RegionDBase* region);
vyk::Terrain* FindTerrainByName(const vyk::String& name);
void FindNamedCellEntries(vyk::Array<vyk::Terrain*>& out, const vyk::String& name, const RegionDBase* region);
