#include "vykScene/region/RegionContents.h"

#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/world/CellGroup.h"

namespace vyk {

Set<String> RegionContents::ActorNamesOf(const RegionDBase& region)
{
    if (RegionContents* contents = Instance())
        return contents->AllActorNames(region);
    return {};
}

void RegionContents::PreloadScriptResourcesOf(RegionDBase& region)
{
    if (RegionContents* contents = Instance())
        contents->PreloadScriptResources(region);
}

void RegionContents::RecreateNamedActorsOf(RegionDBase& region, const Set<String>& names)
{
    if (RegionContents* contents = Instance()) {
        contents->RecreateNamedActors(region, names);
        return;
    }
    if (CreatureTick* tick = CreatureTick::Instance())
        tick->ActivateAllCreatures();
}

Array<Creature*> RegionContents::CollectCreaturesOf(const RegionDBase& region)
{
    if (RegionContents* contents = Instance())
        return contents->CollectCreatures(region);
    Array<Creature*> creatures;
    for (Creature* visitor : region.Visitors()) {
        if (visitor->CurrentRegion() == &region)
            creatures.Add(visitor);
    }
    return creatures;
}

bool RegionContents::RegionTouchesSphere(const RegionDBase& region, const Vec3& centre, float radius)
{
    if (RegionContents* contents = Instance())
        return contents->TouchesSphere(region, centre, radius);
    if (!region.space || region.space != CommonSpaceManager::Common())
        return false;
    Array<Cell*> cells;
    for (const RegionDBase::CellGroupEntry& entry : region.cellGroups) {
        if (!entry.group)
            continue;
        entry.group->CollectCellsInSphere(centre, radius, cells);
        if (!cells.IsEmpty())
            return true;
    }
    return false;
}

} // namespace vyk
