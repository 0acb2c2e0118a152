/*
 * Follows actors as they become creatures of their region. A region finds the factory named by the
 * actor's type, lets the game hook refuse the class or put the type among the early actors, and
 * makes the creature with the region as its home. Home and current region are two separate links:
 * a creature can be born in one region and visit another, and a region that goes away must be
 * taken out of both. Factories and hooks defined here record or steer these steps, and the fixture
 * clears the creatures before it removes the factories.
 */
#include "vykScene/creature/RegionDBase.h"

#include "tests/support/TestText.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykRender/model/Model.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellMarker.h"

#include <set>
#include <string>
#include <vector>

namespace {

using vyk::ActorData;
using vyk::Vec3;

// A class whose factory writes down what each actor's creature is made with and makes it plainly.
class RecordingFactory final : public CreatureFactory {
public:
    // The name is the only real argument; it is the actor type that a region looks for. The tests
    // do not delete their factories, as the fixture's destructor removes them all.
    explicit RecordingFactory(const char* name)
        : CreatureFactory(S(name), nullptr, nullptr, S(""), nullptr, S(""), S(""), ReelList(), nullptr,
                          ResourceList())
    {
    }
    Creature* CreateCreatureFromActor(vyk::ResourceInput& input, RegionDBase* region, vyk::Model* modelOverride,
                                      const ReelList* extraReels) override
    {
        objects.push_back(modelOverride);
        reelLists.push_back(extraReels);
        return CreatureFactory::CreateCreatureFromActor(input, region, nullptr, nullptr);
    }

    std::vector<vyk::Model*> objects;
    std::vector<const ReelList*> reelLists;
};

class BareModel final : public vyk::Model {
public:
    BareModel() : Model(vyk::Symbol(), nullptr) {}
    bool IsFogged() const override { return false; }
};

class BareReel final : public vyk::AnimReel {
public:
    BareReel() : AnimReel(vyk::Symbol::FromText("sway"), nullptr) {}
};

// A game that makes no creatures of any class.
class RefusingHook final : public scenetest::RecordingSceneHook {
public:
    bool IncludeFactoryClass(const void*) const override { return false; }
};

// A game whose bats come before every other actor.
class EarlyBatsHook final : public scenetest::RecordingSceneHook {
public:
    bool ExcludeEntityType(const vyk::String& type) const override { return type == "bat"; }
};

class RegionCreaturesTest : public creaturetest::CreatureFixture {
protected:
    // Creatures go first, while the factories that made them still exist.
    ~RegionCreaturesTest() override
    {
        Tick().ClearAllCreatures();
        RemoveAllCreatureFactories();
    }

    // With marker set, the actor takes its model and reels from the cell marker of its name.
    void Add(RegionDBase& region, const char* type, const char* name, Vec3 position = {}, bool marker = false)
    {
        vyk::ActorRecord record{std::make_unique<ActorData>(), S(type), S(name)};
        record.data->position = position;
        if (marker)
            record.data->SetMarker();
        region.AddActor(std::move(record));
    }
    // Makes a creature with the region as its home without going through an actor or a factory.
    // Whether an actor of that name exists is up to the test.
    Creature* Born(RegionDBase* region, const char* name)
    {
        CreatureCreateInfo info;
        info.region = region;
        return Make(info, name);
    }
};

TEST_F(RegionCreaturesTest, ADestroyedRegionIsNoCreaturesHomeOrCurrentRegionAnyMore)
{
    auto* home = new RegionDBase;
    auto* away = new RegionDBase;
    Creature* traveller = Born(home, "traveller");
    // Setting the current region makes the traveller a visitor there and leaves its home as it
    // was.
    traveller->SetCurrentRegion(away);
    ASSERT_TRUE(away->Visitors().Contains(traveller));

    // Each deletion may clear only the link that points to the deleted region, so the two links
    // are checked one after the other.
    delete home;
    EXPECT_EQ(traveller->HomeRegion(), nullptr);
    EXPECT_EQ(traveller->CurrentRegion(), away);
    delete away;
    EXPECT_EQ(traveller->CurrentRegion(), nullptr);
}

TEST_F(RegionCreaturesTest, ADumpCollectsTheActorsCreaturesStillHereAndTheVisitors)
{
    RegionDBase region, other;
    Add(region, "rock", "stay");
    Add(region, "rock", "roam");
    Creature* stay = Born(&region, "stay");
    Creature* roam = Born(&region, "roam");
    roam->SetCurrentRegion(&other);
    // At home in the region, but no actor has its name, so neither collection may hold it.
    Born(&region, "stranger");
    Creature* guest = Born(&other, "guest");
    guest->SetCurrentRegion(&region);

    const vyk::Set<Creature*> actors = region.CollectActorCreatures();
    // Roam counts here although it is away, since this collection goes by the actors' names. Both
    // sides become std::set because the order does not matter.
    EXPECT_EQ(std::set<Creature*>(actors.begin(), actors.end()), (std::set<Creature*>{stay, roam}));
    const vyk::Array<Creature*> dumped = region.CollectCreatures();
    // Roam is left out because it is now in the other region, and the guest comes in as a visitor.
    // The order counts here: actors' creatures first, then visitors.
    EXPECT_EQ(std::vector<Creature*>(dumped.begin(), dumped.end()), (std::vector<Creature*>{stay, guest}));
    roam->SetCurrentRegion(nullptr);
    guest->SetCurrentRegion(nullptr);
}

TEST_F(RegionCreaturesTest, ActorsBecomeCreaturesOfTheirClassAndMarkerActorsPassTheirMarkersObjectAndReels)
{
    auto* factory = new RecordingFactory("pet");
    RegionDBase region;
    Add(region, "pet", "bat", {1, 2, 3});
    Add(region, "pet", "lamp", {4, 5, 6}, true);
    vyk::RefCountPtr<BareModel> model(new BareModel);
    vyk::RefCountPtr<vyk::CellGroup> group(new vyk::CellGroup(vyk::Symbol::FromText("hall")));
    // The marker carries the name and type of the lamp actor. CheckMarkers, called once the group
    // is in the region, must come before the creatures are made, so that the lamp can find its
    // marker.
    auto* marker = new vyk::CellMarker(vyk::Matrix(), model.Get(), new BareReel, S("lamp"), S("pet"), 1, 0, 0.0f);
    group->AddMarker(marker);
    region.cellGroups.Add({S("hall"), group});
    region.CheckMarkers();

    Creature* bat = region.CreateActorByName(S("bat"));
    ASSERT_NE(bat, nullptr);
    EXPECT_EQ(bat->Position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(bat->HomeRegion(), &region);
    Creature* lamp = region.CreateActorByName(S("lamp"));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(factory->objects, (std::vector<vyk::Model*>{nullptr, model.Get()}));
    // The factory gets the address of the marker's own reel list and not a copy; the bat has no
    // marker and gets null.
    EXPECT_EQ(factory->reelLists, (std::vector<const CreatureFactory::ReelList*>{nullptr, &marker->reels}));
    EXPECT_EQ(region.CreateActor(S("bat"), S("pet"), nullptr), nullptr);
    EXPECT_EQ(region.CreateActorByName(S("nobody")), nullptr);

    vyk::Array<vyk::String> late;
    region.ListLateActors(late);
    EXPECT_EQ(late.Count(), 2) << "the game makes no type early";

    // From here to the end of the test this hook answers for the game. The factory's count staying
    // at 2 shows that the refusal comes before the factory is asked.
    vyktest::ScopedService<GameSpecificBase, RefusingHook> hook;
    EXPECT_EQ(region.CreateActorByName(S("bat")), nullptr);
    EXPECT_EQ(factory->objects.size(), 2u) << "a class the game refuses makes nothing";
}

TEST_F(RegionCreaturesTest, EarlyActorsAreMadeDisabledAndRecreatedActorsAreActivatedTogether)
{
    new RecordingFactory("bat");
    new RecordingFactory("pet");
    RegionDBase region;
    Add(region, "bat", "first");
    Add(region, "pet", "second");
    Add(region, "pet", "third");
    vyktest::ScopedService<GameSpecificBase, EarlyBatsHook> hook;
    // The hook names bats only, so the two pets stay behind as late actors.
    region.CreateEarlyActors();
    Creature* first = Tick().FindCreatureByName(S("first"));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsEnabled()) << "activated disabled";
    // A switch left on would carry over to creatures made later; the same goes for
    // DeferCreatureActivation below.
    EXPECT_FALSE(ActivateDisabled);
    EXPECT_EQ(Tick().FindCreatureByName(S("second")), nullptr);
    vyk::Array<vyk::String> late;
    region.ListLateActors(late);
    ASSERT_EQ(late.Count(), 2);
    EXPECT_EQ(late[0], S("second"));

    vyk::Set<vyk::String> names;
    // Only names in the set are made, so second must still be missing afterwards although it is of
    // the same type.
    names.Insert(S("third"));
    region.RecreateNamedActors(names);
    Creature* third = Tick().FindCreatureByName(S("third"));
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->IsEnabled());
    EXPECT_FALSE(DeferCreatureActivation);
    EXPECT_EQ(Tick().FindCreatureByName(S("second")), nullptr);
}

TEST_F(RegionCreaturesTest, NewInitDataBringsTheActorsPlaceToItsCreature)
{
    RegionDBase region;
    Add(region, "rock", "stone", {1, 2, 3});
    region.FindActorData(S("stone"))->SetRotation({0, 0.5f, 0});
    // Born passes no place, so the start position and rotation checked below must come from the
    // actor's data.
    Creature* stone = Born(&region, "stone");
    stone->Activate();
    region.SendNewInitData(S("stone"), nullptr);
    EXPECT_EQ(stone->StartPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(stone->StartRotation(), (Vec3{0, 0.5f, 0}));
}

} // namespace
