#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/Set.h"
#include "vykSys/memory/Installed.h"
#include "vykSys/text/String.h"

class Creature;
class RegionDBase;

namespace vyk {

struct Vec3;

// What the region manager and the creature reset ask of a region's actors and cells, through which a test
// may put regions with actors of its own in place of the region database's; while none is installed the
// region database answers with its own members.
class RegionContents : public Installed<RegionContents> {
public:
    // The names of every actor of every type.
    virtual Set<String> AllActorNames(const RegionDBase& region) = 0;
    // Loads the resources the region's script types name, kept while the region exists.
    virtual void PreloadScriptResources(RegionDBase& region) = 0;
    // Creates again, with activation deferred, every actor whose name is in the set; then activates every
    // creature not yet enabled.
    virtual void RecreateNamedActors(RegionDBase& region, const Set<String>& names) = 0;
    // The creatures that go with the region: those, live or hibernating, whose home and current region it
    // is and whose name is an actor's name here, then its visitors.
    virtual Array<Creature*> CollectCreatures(const RegionDBase& region) = 0;
    virtual bool TouchesSphere(const RegionDBase& region, const Vec3& centre, float radius) = 0;

    // Through the installed implementation, or the region database.
    static Set<String> ActorNamesOf(const RegionDBase& region);
    static void PreloadScriptResourcesOf(RegionDBase& region);
    static void RecreateNamedActorsOf(RegionDBase& region, const Set<String>& names);
    static Array<Creature*> CollectCreaturesOf(const RegionDBase& region);
    static bool RegionTouchesSphere(const RegionDBase& region, const Vec3& centre, float radius);

protected:
    ~RegionContents() = default;
};

} // namespace vyk
