#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/containers/Set.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;

namespace vyk {
class CellGroup;
class Space;
class Terrain;
} // namespace vyk

// One loaded region of the level: its name, its script package, its cell groups, the space it belongs to
// and the creatures that visit it, whose current region it is while their home region is another.
// Creatures keep the visitor set in step themselves (Creature::SetCurrentRegion).
class RegionDBase {
public:
    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Region); }
    static void operator delete(void* block) { vyk::Free(block); }

    RegionDBase() = default;
    ~RegionDBase();
    RegionDBase(const RegionDBase&) = delete;
    RegionDBase& operator=(const RegionDBase&) = delete;

    const vyk::String& Name() const { return m_name; }
    void SetName(const vyk::String& name) { m_name = name; }
    // The text of packageNameId in the script manager's name table; empty without one.
    vyk::String PackageName() const;

    // Inserted once.
    void AddVisitor(Creature* creature);
    // Only a creature whose current region this is; any other is reported and left.
    void RemoveVisitor(Creature* creature);
    void ClearVisitors() { m_visitors.Clear(); }
    // The visitors' names that are not empty.
    vyk::Set<vyk::String> VisitorNames() const;
    const vyk::Set<Creature*>& Visitors() const { return m_visitors; }

    // Appends every terrain of every loaded cell group, groups in list order and terrains in each group's.
    void CellGroupTerrains(vyk::Array<vyk::Terrain*>& out) const;

    // One cell group the region names, in file order: its name and, once loaded, the group.
    struct CellGroupEntry {
        vyk::String name;
        vyk::RefCountPtr<vyk::CellGroup> group;
    };
    vyk::Array<CellGroupEntry> cellGroups{vyk::AllocKind::Region};
    // The lower-case script name id of the region's script package in the script manager's name table; 0
    // while there is none.
    uint32_t packageNameId = 0;
    // The space the region's cell groups and creatures belong to; null until the load sets it.
    vyk::Space* space = nullptr;
    // How the region keeps its creatures apart from others': 0 not at all; its region keeper sets 1 or 2.
    int32_t exclusion = 0;
    // What the region keeps loaded while it lives (the animations made for its actors), one reference
    // each.
    vyk::Array<vyk::RefCountPtr<vyk::RefCount>> resources{vyk::AllocKind::Region};

private:
    vyk::String m_name;
    vyk::Set<Creature*> m_visitors;
};

// Lookups in the world's cell groups for the creature scripts: the first terrain of the name among the
// region's cell groups; the first of any loaded cell group; and every entry made under the name, in the
// region's cell groups or, without a region, in every loaded cell group. Null or nothing when none.
vyk::Terrain* FindTerrainInRegion(const vyk::String& name, const RegionDBase* region);
vyk::Terrain* FindTerrainByName(const vyk::String& name);
void FindNamedCellEntries(vyk::Array<vyk::Terrain*>& out, const vyk::String& name, const RegionDBase* region);
