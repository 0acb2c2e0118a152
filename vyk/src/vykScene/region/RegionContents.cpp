/*
 * Sends each question or request about a region to the RegionContents instance if there is one,
 * and otherwise to the region's own method for the same job. The instance is looked up at every
 * call and nothing is kept here, so callers need not know which of the two answers.
 */
#include "vykScene/region/RegionContents.h"

#include "vykScene/creature/RegionDBase.h"

namespace vyk {

Set<String> RegionContents::ActorNamesOf(const RegionDBase& region)
{
    if (RegionContents* contents = Instance())
        return contents->AllActorNames(region);
    return region.AllActorNames();
}

void RegionContents::PreloadScriptResourcesOf(RegionDBase& region)
{
    if (RegionContents* contents = Instance())
        contents->PreloadScriptResources(region);
    else
        region.PreloadScriptResources();
}

// Exactly one side does the work; running both would create the named actors twice.
void RegionContents::RecreateNamedActorsOf(RegionDBase& region, const Set<String>& names)
{
    if (RegionContents* contents = Instance())
        contents->RecreateNamedActors(region, names);
    else
        region.RecreateNamedActors(names);
}

Array<Creature*> RegionContents::CollectCreaturesOf(const RegionDBase& region)
{
    if (RegionContents* contents = Instance())
        return contents->CollectCreatures(region);
    return region.CollectCreatures();
}

bool RegionContents::RegionTouchesSphere(const RegionDBase& region, const Vec3& centre, float radius)
{
    if (RegionContents* contents = Instance())
        return contents->TouchesSphere(region, centre, radius);
    return region.TouchesSphere(centre, radius);
}

} // namespace vyk
