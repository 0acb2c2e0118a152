/*
 * Checks the creature reset in two halves: the engine's demolish-and-recreate pass over two maps
 * of names by region, and the debug flag that asks for a reset. The first test builds the maps,
 * edits them and hands them straight to ResetAllCreatures. The second goes the whole way round:
 * setting the flag only notes a request, Poll carries it out through the game hook, and the hook
 * runs the engine's reset. The recording hook keeps its calls in order, so both tests can tell
 * which route was taken and how often.
 */
#include "vykScene/region/CreatureReset.h"

#include "tests/support/ScopedService.h"
#include "vykScene/tests/hook/RecordingSceneHook.h"
#include "vykScene/tests/region/RegionManagerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using vyk::String;

// A hook that runs the engine's reset, as the game's does.
class ResettingHook final : public scenetest::RecordingSceneHook {
public:
    // The call is recorded before the reset runs, so "ResetCreatures" stands ahead of the
    // "ResetCamViews" that the reset itself brings about.
    void ResetCreatures() override
    {
        RecordingSceneHook::ResetCreatures();
        vyk::ResetCreatures::Run();
    }
};

class CreatureResetTest : public regionmanagertest::RegionManagerFixture {
protected:
    // The live creatures of the name at home in the region.
    std::vector<Creature*> LiveNamed(const char* name, const RegionDBase* home)
    {
        // Name and home region must both match. A null home picks creatures that were made without
        // a region, which is how the wanderer is looked up.
        std::vector<Creature*> found;
        Tick().LiveCreatures().ForEach([&](Creature* creature) {
            if (creature->Name() == name && creature->HomeRegion() == home)
                found.push_back(creature);
        });
        return found;
    }

    // Members go in reverse order, so the hook is taken down first and the flag scope last.
    vyktest::DebugFlagScope flags;
    regionmanagertest::FakeContents contents;
    vyktest::ScopedService<GameSpecificBase, ResettingHook> hook;
};

TEST_F(CreatureResetTest, WithThePlayersNameRemovedEveryOtherNamedCreatureOfTheRegionsIsReplaced)
{
    RegionDBase* crypt = AddRegion("crypt");
    RegionDBase* hall = AddRegion("hall");
    // A region in the UI space, which the name maps must leave out.
    AddRegion("menu", spaces->UISpace());
    contents.actors[crypt] = {"player", "guard"};
    contents.actors[hall] = {"door"};
    Creature* player = MakeIn(crypt, "player");
    Creature* guard = MakeIn(crypt, "guard");
    Creature* door = MakeIn(hall, "door");
    // A visitor no actor names, and a creature of an actor's name that is in no region.
    Creature* wanderer = Make({}, "wanderer");
    // It has a current region but no home, so the crypt's demolish names hold it and its recreate
    // names do not.
    wanderer->SetCurrentRegion(crypt);
    // It shares its name with an actor of the crypt, so a reset that went by name alone would
    // demolish it too.
    Creature* stray = Make({}, "guard");

    const vyk::RegionNameMap actorNames = vyk::ResetCreatures::ActorNames();
    vyk::RegionNameMap recreateNames = actorNames;
    vyk::RegionNameMap demolishNames = vyk::ResetCreatures::ActorAndCreatureNames();
    ASSERT_EQ(recreateNames.Count(), 2) << "the regions of the common space";
    EXPECT_TRUE(demolishNames[crypt].Contains(String::FromText("wanderer")));
    EXPECT_FALSE(recreateNames[crypt].Contains(String::FromText("wanderer")));
    // The player must leave both maps. Left in the demolish map alone it would fare as the
    // wanderer does: demolished and not made again.
    for (vyk::RegionNameMap* map : {&recreateNames, &demolishNames})
        (*map)[crypt].Erase(String::FromText("player"));
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ResetCreatures);

    vyk::ResetAllCreatures(recreateNames, demolishNames);
    EXPECT_FALSE(player->HasFlags(Creature::kDemolished));
    // Comparing the whole list shows both that the same object lives on and that no second player
    // was made beside it.
    EXPECT_EQ(LiveNamed("player", crypt), std::vector<Creature*>{player});
    EXPECT_FALSE(stray->HasFlags(Creature::kDemolished)) << "a creature without a current region stays";
    // The demolished list still holds the old creatures, so their names can be read here and the
    // old guard's address compared with the new one's below.
    for (Creature* old : {guard, door, wanderer})
        EXPECT_TRUE(Tick().DemolishedCreatures().Contains(old)) << old->Name().CText();
    const std::vector<Creature*> guards = LiveNamed("guard", crypt);
    ASSERT_EQ(guards.size(), 1u);
    EXPECT_NE(guards[0], guard);
    EXPECT_FALSE(guards[0]->HasFlags(Creature::kDemolished));
    EXPECT_EQ(LiveNamed("door", hall).size(), 1u);
    EXPECT_TRUE(LiveNamed("wanderer", nullptr).empty()) << "demolished, not recreated";
    EXPECT_EQ(contents.preloaded.size(), 2u);
    // ResetAllCreatures was called directly, so the hook's own ResetCreatures is not among the
    // calls.
    EXPECT_EQ(hook->calls, Calls{"ResetCamViews"});
    EXPECT_FALSE(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ResetCreatures));
}

TEST_F(CreatureResetTest, TheFlagSetTwiceInAFrameRunsOneResetAtTheNextPollAndReadsOffAfter)
{
    // Connects the flag to the reset: from here on a change of the flag reaches OnDebugFlag, which
    // leaves the work to the next Poll.
    RegisterCommonDebugFlags(nullptr, &vyk::ResetCreatures::OnDebugFlag);
    RegionDBase* crypt = AddRegion("crypt");
    contents.actors[crypt] = {"guard"};
    Creature* guard = MakeIn(crypt, "guard");
    // A poll with no request before it, and then one after the flag is switched off, must both
    // leave the hook alone.
    vyk::ResetCreatures::Poll();
    DebugFlags::Clear(kDebugCommon, CommonDebugFlag::ResetCreatures);
    vyk::ResetCreatures::Poll();
    EXPECT_TRUE(hook->calls.empty()) << "switching the flag off asks for nothing";

    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ResetCreatures);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ResetCreatures);
    EXPECT_TRUE(hook->calls.empty()) << "carried out at the frame's start, not when asked";
    vyk::ResetCreatures::Poll();
    // The UI stack is emptied before any creature goes; then the hook's override runs the engine's
    // reset, which resets the camera views.
    EXPECT_EQ(hook->calls, (Calls{"EmptyUIStack", "ResetCreatures", "ResetCamViews"}));
    EXPECT_TRUE(guard->HasFlags(Creature::kDemolished));
    EXPECT_FALSE(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ResetCreatures));
    // The request was used up by the poll before. A second reset would add three more calls and
    // make the count 6.
    vyk::ResetCreatures::Poll();
    EXPECT_EQ(hook->calls.size(), 3u) << "asked twice, reset once";
}

} // namespace
