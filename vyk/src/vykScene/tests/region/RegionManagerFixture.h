#pragma once

// What the region tests put around the region manager: regions registered by hand, a load that takes a
// few steps and registers its region at the last, and region contents with actors named by the test.

#include "tests/support/ScopedService.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/RegionContents.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykSys/time/DeferredDeleter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace regionmanagertest {

// A load of the given number of steps; the last registers a new region of the name, in the space given or
// the common one. A region registered before is found at once, as the real load finds it.
class FakeLoad final : public vyk::RegionLoadSteps {
public:
    static inline int32_t steps = 3;
    // The names loads were made for, in order, with "+" when the bigfile was read already.
    static inline std::vector<std::string> made;

    static std::unique_ptr<vyk::RegionLoadSteps> Make(const vyk::String& name, vyk::Space* space, bool preloaded)
    {
        made.push_back(std::string(name.CText()) + (preloaded ? "+" : ""));
        return std::make_unique<FakeLoad>(name, space);
    }

    FakeLoad(const vyk::String& name, vyk::Space* space)
        : m_name(name), m_space(space ? space : CommonSpaceManager::Common()),
          m_region(vyk::RegionManager::Instance()->Find(name)), m_left(m_region ? 0 : steps)
    {
    }
    bool Step() override
    {
        if (m_left == 0)
            return false;
        if (--m_left == 0) {
            m_region = new RegionDBase;
            m_region->SetName(m_name);
            m_region->space = m_space;
            vyk::RegionManager::Instance()->Register(m_name, m_region);
        }
        return true;
    }
    RegionDBase* Region() const override { return m_region; }

private:
    vyk::String m_name;
    vyk::Space* m_space;
    RegionDBase* m_region;
    int32_t m_left;
};

// Regions whose actors the test names: recreating makes a creature of each name asked for, at home in
// the region; every region touches every sphere.
class FakeContents final : public vyk::RegionContents {
public:
    FakeContents() { SetInstance(this); }
    ~FakeContents() { SetInstance(nullptr); }

    vyk::Set<vyk::String> AllActorNames(const RegionDBase& region) override
    {
        vyk::Set<vyk::String> names;
        for (const std::string& name : actors[&region])
            names.Insert(vyk::String::FromText(name.c_str()));
        return names;
    }
    void PreloadScriptResources(RegionDBase& region) override { preloaded.push_back(&region); }
    void RecreateNamedActors(RegionDBase& region, const vyk::Set<vyk::String>& names) override
    {
        for (const vyk::String& name : names) {
            CreatureCreateInfo info;
            info.name = &name;
            info.region = &region;
            ::new (vyk::AllocKind::Creature) Creature(info);
        }
    }
    vyk::Array<Creature*> CollectCreatures(const RegionDBase& region) override
    {
        vyk::Array<Creature*> creatures;
        for (Creature* visitor : region.Visitors())
            creatures.Add(visitor);
        return creatures;
    }
    bool TouchesSphere(const RegionDBase&, const vyk::Vec3&, float) override { return true; }

    std::map<const RegionDBase*, std::vector<std::string>> actors;
    std::vector<RegionDBase*> preloaded;
};

// The creature fixture with a region manager whose loads are fake ones, and the deferred deletion queue
// that dumps use.
class RegionManagerFixture : public creaturetest::CreatureFixture {
protected:
    RegionManagerFixture()
    {
        FakeLoad::steps = 3;
        FakeLoad::made.clear();
        regions->SetLoadJobMaker(&FakeLoad::Make);
    }
    // The creatures go before the regions they point at.
    ~RegionManagerFixture() override { Tick().ClearAllCreatures(); }

    RegionDBase* AddRegion(const char* name, vyk::Space* space = CommonSpaceManager::Common())
    {
        auto* region = new RegionDBase;
        region->SetName(vyk::String::FromText(name));
        region->space = space;
        regions->Register(region->Name(), region);
        return region;
    }
    Creature* MakeIn(RegionDBase* region, const char* name)
    {
        CreatureCreateInfo info;
        info.region = region;
        return Make(info, name);
    }

    vyktest::ScopedService<DeferredDeleter> deleter;
    vyktest::ScopedService<vyk::RegionManager> regions;
};

} // namespace regionmanagertest
