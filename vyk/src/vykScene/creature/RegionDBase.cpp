/*
 * Implements the parts of a region that deal with its creatures, its cell groups and the terrain
 * lookups. Creature collection filters the creatures known to CreatureTick by home region and
 * actor name, and adds the visitor set where visitors count too. LoadCellGroup fills the group
 * pointers in cellGroups; the sphere test and the region lookups then read them and pass over
 * entries whose group is still null. Lookups without a region go through the cell manager's
 * registry instead.
 */
#include "vykScene/creature/RegionDBase.h"

#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Terrain.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace {

// Appends to what out already holds; a group without a list under the name adds nothing.
void AppendNamedEntries(vyk::Array<vyk::Terrain*>& out, const vyk::CellGroup& group, const vyk::Symbol& name)
{
    if (const vyk::List<vyk::Terrain*>* entries = group.FindNamedList(name)) {
        for (vyk::Terrain* terrain : *entries)
            out.Add(terrain);
    }
}

} // namespace

vyk::String RegionDBase::PackageName() const
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!scripts || packageNameId == 0)
        return vyk::String();
    return scripts->GetName(int32_t(packageNameId));
}

void RegionDBase::AddVisitor(Creature* creature)
{
    m_visitors.Insert(creature);
}

void RegionDBase::RemoveVisitor(Creature* creature)
{
    // The creature must still point at this region, so a caller moving it has to remove it here
    // before changing its current region.
    if (creature->CurrentRegion() != this) {
        DebugPrint("can't remove actor '%s' that is not in region '%s'\n", creature->Name().CText(), m_name.CText());
        return;
    }
    m_visitors.Erase(creature);
}

vyk::Set<vyk::String> RegionDBase::VisitorNames() const
{
    // Being a set, this holds one name for several visitors that share it, so its size can be
    // below the number of visitors.
    vyk::Set<vyk::String> names;
    for (const Creature* creature : m_visitors) {
        if (!creature->Name().IsEmpty())
            names.Insert(creature->Name());
    }
    return names;
}

vyk::Set<Creature*> RegionDBase::CollectActorCreatures() const
{
    vyk::Set<Creature*> creatures;
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!tick)
        return creatures;
    // Gathered once before the loop, as the names are the same for every creature tested.
    const vyk::Set<vyk::String> names = AllActorNames();
    vyk::Array<Creature*> all(vyk::AllocKind::Region);
    tick->GetAllCreatures(all);
    for (Creature* creature : all) {
        // The current region is not asked for, so a creature born here that has wandered into
        // another region is included, unlike in CollectCreatures.
        if (creature->HomeRegion() == this && names.Contains(creature->Name()))
            creatures.Insert(creature);
    }
    return creatures;
}

vyk::Array<Creature*> RegionDBase::CollectCreatures() const
{
    vyk::Array<Creature*> creatures(vyk::AllocKind::Region);
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance()) {
        const vyk::Set<vyk::String> names = AllActorNames();
        vyk::Array<Creature*> all(vyk::AllocKind::Region);
        tick->GetAllCreatures(all);
        for (Creature* creature : all) {
            if (creature->HomeRegion() == this && creature->CurrentRegion() == this &&
                names.Contains(creature->Name()))
                creatures.Add(creature);
        }
    }
    // Runs even without a CreatureTick. Nothing checks for duplicates: the two loops stay apart
    // because the first takes creatures whose home is this region and visitors have their home
    // elsewhere.
    for (Creature* visitor : m_visitors) {
        if (visitor->CurrentRegion() == this)
            creatures.Add(visitor);
    }
    return creatures;
}

bool RegionDBase::TouchesSphere(const vyk::Vec3& centre, float radius) const
{
    // A region whose space is not set yet touches nothing, even when there is no common space
    // either.
    if (!space || space != CommonSpaceManager::Common())
        return false;
    vyk::Array<vyk::Cell*> cells(vyk::AllocKind::Region);
    for (const CellGroupEntry& entry : cellGroups) {
        if (!entry.group)
            continue;
        entry.group->CollectCellsInSphere(centre, radius, cells);
        // The array is empty whenever a group is asked, since the first cell found ends the
        // search; later groups are not searched.
        if (!cells.IsEmpty())
            return true;
    }
    return false;
}

// May be called again: groups already held are skipped and only those that failed before are tried
// anew. The region's space must be set first, because a group gets it only in the call that
// obtains it.
bool RegionDBase::LoadCellGroup()
{
    bool loaded = true;
    vyk::CellManager* cells = vyk::CellManager::Instance();
    for (CellGroupEntry& entry : cellGroups) {
        if (entry.group)
            continue;
        DebugTrace("Loading cell group %s\n", entry.name.CText());
        // Without a cell manager every group still missing counts as failed and is reported.
        entry.group = cells ? cells->GetCellGroup(vyk::Symbol::FromString(entry.name)) : nullptr;
        if (entry.group) {
            entry.group->SetSpace(space);
        } else {
            DebugPrint("Could not load cell group %s\n", entry.name.CText());
            loaded = false;
        }
    }
    return loaded;
}

vyk::Array<vyk::String> RegionDBase::CellGroupNames() const
{
    vyk::Array<vyk::String> names(vyk::AllocKind::Region);
    for (const CellGroupEntry& entry : cellGroups)
        names.Add(entry.name);
    return names;
}

void RegionDBase::CellGroupTerrains(vyk::Array<vyk::Terrain*>& out) const
{
    for (const CellGroupEntry& entry : cellGroups) {
        if (!entry.group)
            continue;
        for (int32_t i = 0; i < entry.group->GetTerrainCount(); ++i)
            out.Add(entry.group->GetTerrain(i));
    }
}

// Gathers the terrains of all loaded groups and compares the names as text, byte for byte, so
// upper and lower case differ. With the name in two groups, the group earlier in cellGroups wins.
vyk::Terrain* FindTerrainInRegion(const vyk::String& name, const RegionDBase* region)
{
    if (!region)
        return nullptr;
    vyk::Array<vyk::Terrain*> terrains(vyk::AllocKind::Region);
    region->CellGroupTerrains(terrains);
    for (vyk::Terrain* terrain : terrains) {
        if (std::strcmp(terrain->GetName().CText(), name.CText()) == 0)
            return terrain;
    }
    return nullptr;
}

// Searches by symbol in registry order, whichever region uses the group, so a name found in
// several groups gives the terrain of the first one there.
vyk::Terrain* FindTerrainByName(const vyk::String& name)
{
    const vyk::CellManager* cells = vyk::CellManager::Instance();
    if (!cells)
        return nullptr;
    const vyk::Symbol symbol = vyk::Symbol::FromString(name);
    for (const auto& entry : cells->GetGroupRegistry()) {
        if (vyk::Terrain* terrain = entry.second->FindTerrain(symbol))
            return terrain;
    }
    return nullptr;
}

void FindNamedCellEntries(vyk::Array<vyk::Terrain*>& out, const vyk::String& name, const RegionDBase* region)
{
    const vyk::Symbol symbol = vyk::Symbol::FromString(name);
    // A given region limits the search for good: when its groups hold nothing under the name, out
    // stays as it was and the registry is not tried.
    if (region) {
        for (const RegionDBase::CellGroupEntry& entry : region->cellGroups) {
            if (entry.group)
                AppendNamedEntries(out, *entry.group, symbol);
        }
        return;
    }
    if (const vyk::CellManager* cells = vyk::CellManager::Instance()) {
        for (const auto& entry : cells->GetGroupRegistry())
            AppendNamedEntries(out, *entry.second, symbol);
    }
}
